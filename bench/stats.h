#pragma once

#include <QList>

namespace kvt::bench {

// Samples of one measure, summed up as robustly as a noisy machine allows.
struct Summary {
    qsizetype count = 0;
    double median = 0;
    double p99 = 0; // the 99th percentile, nearest rank: the largest sample when under 100
    double min = 0;
    double max = 0;
};

Summary summarize(QList<double> samples);

} // namespace kvt::bench
