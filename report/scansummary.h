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

} // namespace kvt::report
