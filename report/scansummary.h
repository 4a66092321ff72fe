#pragma once

#include "watch/scanreport.h"

#include <QString>
#include <QStringList>

namespace kvt::report {

// The same numbers as the picture, as text: the span, per unit the polls, availability and
// reply times, per channel the rate, wraps, resets and stalls, then every event kept.
QStringList summaryLines(const watch::ScanReport &report);

// "2026-12-25 19:37:26 +01:00": a UTC time shown at an offset.
QString localTimeText(qint64 utcMs, int offsetSeconds, bool withDate = true);
// "2 min 5 s", "3 h 20 min", "45 s", "0.8 s".
QString durationText(qint64 ms);
// What an event is, in a few words: "stalled at 0412 for 3 min 10 s".
QString eventText(const watch::ScanEvent &event);
// An event kept, with its time and where it was: "<time>  unit 1 channel 3: alarm raised", or
// for the port's "<time>  port lost for 4.2 s".
QString eventLine(const watch::ScanEvent &event, int offsetSeconds);
// "Port lost 2 times, 8.1 s in all, the longest 4.2 s; ...", or empty for a watch that kept it.
QString outagesText(const watch::ScanStats &stats);

} // namespace kvt::report
