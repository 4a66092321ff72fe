#pragma once

#include "report/scanstats.h"
#include "report/timeaxis.h"
#include "report/timebuckets.h"

#include <QList>
#include <QString>
#include <QStringList>

class QIODevice;

namespace kvt::report {

// A scan's record read once: its exact numbers, its stretches for drawing, and the rows that
// could not be read (a garbled line, a cut-off last line), counted and the first few kept.
struct ScanReport {
    static constexpr qsizetype kShownUnreadable = 10;
    struct Unreadable {
        qint64 line = 0;
        QString why;
    };

    explicit ScanReport(double stallSeconds)
        : stats(stallSeconds)
    {
    }

    QString title;
    ScanStats stats;
    TimeBuckets buckets;
    qint64 unreadable = 0;
    QList<Unreadable> firstUnreadable;
    int offsetSeconds = 0; // the offset the report's times are shown in: the first row's
};

// Reads a `kvtctl scan --csv` record; false, with the reason, when it is no such record (no
// header with the columns a report needs). Rows are read in one pass, in bounded memory.
bool readScan(QIODevice &device, ScanReport &report, QString *error);

// The same numbers as the picture, as text: the span, per unit the polls, availability and
// reply times, per channel the rate, wraps, resets and stalls, then every event kept.
QStringList summaryLines(const ScanReport &report);

// "2026-12-25 19:37:26 +01:00": a UTC time shown at an offset.
QString localTimeText(qint64 utcMs, int offsetSeconds, bool withDate = true);
// "2 min 5 s", "3 h 20 min", "45 s", "0.8 s".
QString durationText(qint64 ms);
// What an event is, in a few words: "stalled at 0412 for 3 min 10 s".
QString eventText(const ScanEvent &event);

} // namespace kvt::report
