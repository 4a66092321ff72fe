#pragma once

#include <QDateTime>
#include <QString>

namespace kvt::core {

// A time as every record of the programs writes it: local time to the millisecond with its
// offset from UTC, "2026-12-24T20:29:08.588+01:00", so that rows from different time zones,
// or from either side of a change to summer time, still sort and compare.
QString recordTime(const QDateTime &when = QDateTime::currentDateTime());

} // namespace kvt::core
