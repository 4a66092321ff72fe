/*
 * Sorts its own copy of the samples and reads every figure from it by position; an empty list
 * leaves all of them zero.
 */
#include "bench/stats.h"

#include <algorithm>
#include <cmath>

namespace kvt::bench {

Summary summarize(QList<double> samples)
{
    Summary summary;
    summary.count = samples.size();
    if (samples.isEmpty())
        return summary;
    std::sort(samples.begin(), samples.end());
    const qsizetype n = samples.size();
    summary.median = n % 2 == 1 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
    // For 250 samples, 247.5 rounds up to rank 248, which is index 247.
    const auto rank = static_cast<qsizetype>(std::ceil(0.99 * double(n)));
    summary.p99 = samples[std::clamp<qsizetype>(rank - 1, 0, n - 1)];
    summary.min = samples.first();
    summary.max = samples.last();
    return summary;
}

} // namespace kvt::bench
