#pragma once

#include "link/exchangelog.h"

#include <QStringList>

namespace kvt::link {

// The exchange log's columns of a count reply, which kvt1 and kvtctl give their logs: the eight
// counts and the eight alarm states (1 for an alarm) of a reply that passes the marker test,
// empty otherwise.
QStringList countHeader();
QStringList countColumns(const LogRow &row);

} // namespace kvt::link
