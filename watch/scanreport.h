#pragma once

#include "watch/scanrow.h"
#include "watch/scanstats.h"
#include "watch/timebuckets.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

class QIODevice;

namespace kvt::watch {

// A scan's record read once: its exact numbers, its stretches for drawing, and the rows that
// could not be read (a garbled line, a cut-off last line), counted and the first few kept.
struct ScanReport {
    static constexpr qsizetype kShownUnreadable = 10;
    struct Unreadable {
        qint64 line = 0;
        QString why;
    };

    explicit ScanReport(double stallSeconds = kDefaultStallSeconds)
        : stats(stallSeconds)
    {
    }

    // The header, then the rows in order, then finish(): from a CSV or from a scan as it runs.
    // readHeader's error says what the header lacks.
    core::Parsed<void> readHeader(const std::vector<QByteArrayView> &fields);
    void readRow(const std::vector<QByteArrayView> &fields, qint64 line);
    // A row left out, and why: counted, and among the first few kept.
    void unreadableRow(qint64 line, const QString &why);
    void finish() { stats.finish(); }

    QString title;
    ScanStats stats;
    TimeBuckets buckets;
    qint64 unreadable = 0;
    QList<Unreadable> firstUnreadable;
    int offsetSeconds = 0; // the offset the report's times are shown in: the first row's

private:
    ScanColumns m_columns;
    bool m_first = true;
};

// Reads a `kvtctl scan --csv` record into the report; an error when it is no such record (no
// header with the columns a report needs). Rows are read in one pass, in bounded memory.
core::Parsed<void> readScan(QIODevice &device, ScanReport &report);

} // namespace kvt::watch
