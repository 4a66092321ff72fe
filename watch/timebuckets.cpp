/*
 * Gathers scan rows into per-unit stretches of time that a chart can draw. Each row first fixes or
 * widens the common time scale, then adds to its unit's stretch. All units share one start and
 * width, so widening has to fold every unit together.
 */
#include "watch/timebuckets.h"

#include <algorithm>
#include <cmath>

namespace kvt::watch {

namespace {

constexpr int kLinearBins = 16;
constexpr double kStep = 1.2;

// `from` has to be the later stretch: where it has a count, that count replaces the earlier one as
// the last.
void merge(TimeBuckets::Bucket &into, const TimeBuckets::Bucket &from)
{
    into.polls += from.polls;
    into.answers += from.answers;
    into.silences += from.silences;
    into.bad += from.bad;
    if (from.replyMin >= 0)
        into.replyMin = into.replyMin < 0 ? from.replyMin : std::min(into.replyMin, from.replyMin);
    into.replyMax = std::max(into.replyMax, from.replyMax);
    for (int i = 0; i < TimeBuckets::kReplyBins; ++i)
        into.replyBins[i] += from.replyBins[i];
    for (int k = 0; k < core::kChannels; ++k) {
        if (from.lastCount[k] >= 0)
            into.lastCount[k] = from.lastCount[k];
    }
    into.alarms |= from.alarms;
}

} // namespace

int TimeBuckets::replyBin(int ms)
{
    if (ms < kLinearBins)
        return std::max(ms, 0);
    // 20 ms gives log(1.25) / log(1.2), about 1.2, so bin 17; the last bin also takes every longer
    // time.
    const int bin = kLinearBins + int(std::log(double(ms) / kLinearBins) / std::log(kStep));
    return std::min(bin, kReplyBins - 1);
}

double TimeBuckets::binMs(int bin)
{
    if (bin < kLinearBins)
        return bin;
    return kLinearBins * std::pow(kStep, bin - kLinearBins + 0.5);
}

double TimeBuckets::Bucket::replyMedian() const
{
    quint64 total = 0;
    for (const quint32 n : replyBins)
        total += n;
    if (total == 0)
        return -1;
    quint64 seen = 0;
    for (int i = 0; i < kReplyBins; ++i) {
        seen += replyBins[i];
        // Stops at the bin holding the middle reply. The clamp keeps the bin's middle within the
        // times really seen: a lone 20 ms reply falls in bin 17, whose middle is about 21, and
        // gives 20.
        if (2 * seen >= total)
            return std::clamp(binMs(i), double(replyMin), double(replyMax));
    }
    return replyMax;
}

void TimeBuckets::widen()
{
    for (std::vector<Bucket> &buckets : m_units) {
        for (int i = 0; i < kBuckets / 2; ++i) {
            // Folding in place works because pair 2i, 2i+1 is read before any write reaches it,
            // and the copy keeps the first pair intact.
            Bucket merged = buckets[2 * i];
            merge(merged, buckets[2 * i + 1]);
            buckets[i] = merged;
        }
        std::fill(buckets.begin() + kBuckets / 2, buckets.end(), Bucket());
    }
    m_widthMs *= 2;
    // Rounds up so that an unpaired last stretch still counts: 5 used become 3.
    m_used = (m_used + 1) / 2;
}

void TimeBuckets::add(const ScanRow &row)
{
    if (!m_started) {
        m_started = true;
        m_startMs = row.utcMs - row.utcMs % 1000;
    }
    // A row 2000 s after the start widens twice, from 512 s to 2048 s in all, and lands at index
    // 500. An offset equal to the whole span must widen too, or the index would be 512, one past
    // the end.
    while (row.utcMs - m_startMs >= m_widthMs * kBuckets)
        widen();
    // A clock set back during the watch puts its rows into the first stretch.
    const int index = int(std::max<qint64>(row.utcMs - m_startMs, 0) / m_widthMs);
    m_used = std::max(m_used, index + 1);

    auto found = m_units.find(row.unit);
    if (found == m_units.end())
        found = m_units.insert(row.unit, std::vector<Bucket>(kBuckets));
    Bucket &bucket = (*found)[index];
    ++bucket.polls;
    switch (row.status) {
    case ScanRow::Status::Answered:
        ++bucket.answers;
        for (int k = 0; k < core::kChannels; ++k) {
            bucket.lastCount[k] = qint16(row.counts[k]);
            if (row.alarms[k])
                bucket.alarms |= quint8(1u << k);
        }
        bucket.replyMin =
            bucket.replyMin < 0 ? row.replyMs : std::min(bucket.replyMin, row.replyMs);
        bucket.replyMax = std::max(bucket.replyMax, row.replyMs);
        ++bucket.replyBins[replyBin(row.replyMs)];
        break;
    case ScanRow::Status::Silent:
        ++bucket.silences;
        break;
    case ScanRow::Status::Bad:
        ++bucket.bad;
        break;
    case ScanRow::Status::Lost:
        // Drawn as the outage's band across every unit, from the numbers' outages.
        break;
    }
}

const std::vector<TimeBuckets::Bucket> &TimeBuckets::unit(int id) const
{
    static const std::vector<Bucket> none;
    const auto found = m_units.find(id);
    return found == m_units.end() ? none : *found;
}

} // namespace kvt::watch
