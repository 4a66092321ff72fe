#pragma once

#include "core/parsed.h"
#include "watch/scanreport.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace kvt::watch {

// A finished scan report as bytes, to be kept with the scan's record, and back: the exact
// numbers, the events and the stretches, so that the record draws the very page its CSV would.
// The bytes are compressed and carry their own format number.
QByteArray reportBytes(const ScanReport &report);

// The report the bytes hold, already finished; an error for bytes that are damaged, cut short or
// of a newer format. Bytes from a database are outside input: every count and index is checked
// before it is used.
core::Parsed<ScanReport> reportFromBytes(QByteArrayView bytes);

} // namespace kvt::watch
