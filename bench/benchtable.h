#pragma once

#include <QList>
#include <QString>

namespace kvt::bench {

// The one table that a benchmark run prints: a row per measure, with what it is compared
// against and the target it has. It only reports; nothing in it fails a run.
class BenchTable {
public:
    struct Row {
        QString measure;
        QString median;
        QString spread;    // the 99th percentile or the largest sample, as the row says
        QString reference; // the floor or the baseline
        QString ratio;
        QString target;
        QString verdict; // "met", "MISSED", "NOT RUN" or empty where there is no target
        QString note;
    };

    void add(const Row &row) { m_rows.append(row); }
    void print(const QString &title) const;

private:
    QList<Row> m_rows;
};

// Numbers as the table shows them.
QString ms(double seconds, int decimals = 1);
QString percent(double fraction, int decimals = 1);
QString mb(double kilobytes);
QString times(double ratio);
QString verdict(bool met);

} // namespace kvt::bench
