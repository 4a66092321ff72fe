#include "watch/scanstats.h"

#include <algorithm>
#include <cmath>

namespace kvt::watch {

double ChannelStats::rate() const
{
    const qint64 span = lastMs - firstMs;
    return span > 0 ? double(advanced) * 1000.0 / double(span) : 0;
}

int UnitStats::replyMin() const
{
    return replyMs.isEmpty() ? -1 : replyMs.firstKey();
}

int UnitStats::replyMax() const
{
    return replyMs.isEmpty() ? -1 : replyMs.lastKey();
}

qint64 UnitStats::timed() const
{
    qint64 total = 0;
    for (const qint64 n : replyMs)
        total += n;
    return total;
}

double UnitStats::replyMedian() const
{
    const qint64 total = timed();
    if (total == 0)
        return -1;
    // The middle one of an odd number, the mean of the two middle ones of an even number.
    const qint64 low = (total - 1) / 2;
    const qint64 high = total / 2;
    qint64 seen = 0;
    int lowValue = -1;
    for (auto it = replyMs.cbegin(); it != replyMs.cend(); ++it) {
        if (lowValue < 0 && seen + it.value() > low)
            lowValue = it.key();
        if (seen + it.value() > high)
            return (lowValue + it.key()) / 2.0;
        seen += it.value();
    }
    return lowValue;
}

bool inLine(int from, int to, double rate, double seconds)
{
    if (rate <= 0)
        return true;
    const int forward = (to - from + kCountLimit) % kCountLimit;
    return forward <= 2.0 * rate * seconds + 10.0;
}

bool pendingOutOfLine(int last, qint64 lastMs, int pending, qint64 pendingMs, int next,
                      qint64 nextMs, double rate)
{
    const auto seconds = [](qint64 from, qint64 to) {
        return double(to - from) / 1000.0;
    };
    if (rate <= 0 || !inLine(last, next, rate, seconds(lastMs, nextMs)))
        return false;
    // A count neither goes back nor leaps ahead, and a reset would not be followed by a count
    // that fits the one before it.
    if (!inLine(last, pending, rate, seconds(lastMs, pendingMs)))
        return true;
    if (inLine(pending, next, rate, seconds(pendingMs, nextMs)))
        return false;
    // Each fits the one before, not each other: one of the two is garbled, the one further
    // from where the rate puts it. Judging by the gap alone would name a good answer before a
    // count garbled upwards; judging by the one before alone would miss one garbled upwards
    // a little.
    const auto off = [&](int count, qint64 ms) {
        const int forward = (count - last + kCountLimit) % kCountLimit;
        return std::abs(double(forward) - rate * seconds(lastMs, ms));
    };
    return off(pending, pendingMs) > off(next, nextMs);
}

bool firstOutOfLine(const ChannelStats &channel, int next, qint64 nextMs)
{
    // Only the first answer is taken, the second waits: the first went back at the second, and
    // the second and the next are in line, forward at a rate of their own.
    if (channel.lastMs != channel.firstMs || channel.advanced != 0 || !channel.pending ||
        channel.pendingCount >= channel.last || next < channel.pendingCount ||
        nextMs <= channel.pendingMs)
        return false;
    const double rate =
        double(next - channel.pendingCount) * 1000.0 / double(nextMs - channel.pendingMs);
    const double gap = double(channel.pendingMs - channel.lastMs) / 1000.0;
    const bool reset = channel.pendingCount <= 2.0 * rate * gap + 10.0;
    return !isWrap(channel.last, channel.pendingCount, rate, gap) && !reset;
}

bool isWrap(int from, int to, double rate, double seconds)
{
    const int forward = to + kCountLimit - from;
    if (rate > 0)
        return forward <= 2.0 * rate * seconds + 10.0;
    return forward < from - to;
}

ScanStats::ScanStats(double stallSeconds, int silentAfter)
    : m_stallMs(qint64(stallSeconds * 1000.0))
    , m_silentAfter(std::max(silentAfter, 1))
{
}

void ScanStats::note(const ScanEvent &event)
{
    if (m_events.size() < kMaxEvents)
        m_events.append(event);
    else
        ++m_eventsLeftOut;
    tell(event);
}

void ScanStats::tell(const ScanEvent &event) const
{
    if (m_observer)
        m_observer(event);
}

// An outage runs from its first lost poll to the first poll after it, of any unit, whatever
// that poll's answer: the port was back for it.
void ScanStats::watchPort(const ScanRow &row)
{
    const bool lost = row.status == ScanRow::Status::Lost;
    if (lost && !m_inOutage) {
        m_inOutage = true;
        m_outageFromMs = row.utcMs;
        ScanEvent event;
        event.kind = ScanEvent::Kind::PortLost;
        event.atMs = event.untilMs = row.utcMs;
        tell(event);
    } else if (!lost && m_inOutage) {
        endOutage(row.utcMs, false);
    }
}

void ScanStats::endOutage(qint64 untilMs, bool toTheEnd)
{
    m_inOutage = false;
    const qint64 length = std::max<qint64>(untilMs - m_outageFromMs, 0);
    ++m_outages;
    m_outageMs += length;
    m_longestOutageMs = std::max(m_longestOutageMs, length);
    ScanEvent event;
    event.kind = ScanEvent::Kind::Outage;
    event.atMs = m_outageFromMs;
    event.untilMs = m_outageFromMs + length;
    event.toTheEnd = toTheEnd;
    note(event);
}

void ScanStats::unitEvent(ScanEvent::Kind kind, const UnitStats &unit, qint64 ms,
                          qint64 fromMs) const
{
    ScanEvent event;
    event.kind = kind;
    event.atMs = ms;
    event.untilMs = fromMs;
    event.unit = unit.unit;
    tell(event);
}

// A unit silent for a run of polls, or answering badly, is told once the run is long enough,
// and told back at the first answer (for a silence) or good answer (for bad ones) after it. A
// poll lost with the port asks the unit nothing: it neither makes a run nor ends one.
void ScanStats::watchRuns(UnitStats &unit, const ScanRow &row)
{
    switch (row.status) {
    case ScanRow::Status::Lost:
        return;
    case ScanRow::Status::Silent:
        unit.badRun = 0;
        if (unit.silentRun++ == 0)
            unit.runFromMs = row.utcMs;
        if (unit.silentRun == m_silentAfter && !unit.toldSilent) {
            unit.toldSilent = true;
            unitEvent(ScanEvent::Kind::UnitSilent, unit, row.utcMs, unit.runFromMs);
        }
        return;
    case ScanRow::Status::Bad:
        if (unit.toldSilent)
            unitEvent(ScanEvent::Kind::UnitBack, unit, row.utcMs, unit.runFromMs);
        unit.toldSilent = false;
        unit.silentRun = 0;
        if (unit.badRun++ == 0)
            unit.runFromMs = row.utcMs;
        if (unit.badRun == m_silentAfter && !unit.toldBad) {
            unit.toldBad = true;
            unitEvent(ScanEvent::Kind::UnitBad, unit, row.utcMs, unit.runFromMs);
        }
        return;
    case ScanRow::Status::Answered:
        if (unit.toldSilent)
            unitEvent(ScanEvent::Kind::UnitBack, unit, row.utcMs, unit.runFromMs);
        if (unit.toldBad)
            unitEvent(ScanEvent::Kind::UnitGood, unit, row.utcMs, unit.runFromMs);
        unit.toldSilent = unit.toldBad = false;
        unit.silentRun = unit.badRun = 0;
        return;
    }
}

void ScanStats::add(const ScanRow &row)
{
    if (m_rows == 0)
        m_firstMs = row.utcMs;
    ++m_rows;
    m_firstMs = std::min(m_firstMs, row.utcMs);
    m_lastMs = std::max(m_lastMs, row.utcMs);

    auto found = m_units.find(row.unit);
    if (found == m_units.end()) {
        found = m_units.insert(row.unit, UnitStats());
        found->unit = row.unit;
        found->firstMs = row.utcMs;
    }
    UnitStats &unit = *found;
    ++unit.polls;
    unit.lastMs = row.utcMs;
    watchPort(row);
    watchRuns(unit, row);
    switch (row.status) {
    case ScanRow::Status::Answered:
        answered(unit, row);
        break;
    case ScanRow::Status::Silent:
        ++unit.silences;
        break;
    case ScanRow::Status::Bad:
        ++unit.bad;
        break;
    case ScanRow::Status::Lost:
        ++unit.lost;
        break;
    }
}

void ScanStats::answered(UnitStats &unit, const ScanRow &row)
{
    ++unit.answers;
    ++unit.replyMs[row.replyMs];
    const qint64 since = unit.lastAnswerMs >= 0 ? unit.lastAnswerMs : unit.firstMs;
    unit.longestGapMs = std::max(unit.longestGapMs, row.utcMs - since);
    unit.lastAnswerMs = row.utcMs;

    for (int k = 0; k < core::kChannels; ++k)
        counted(unit, k, row.counts[k], row.alarms[k], row.utcMs);
}

// The pending answer's alarm flag, judged by the one after it (`next`): a change that the next
// answer takes back is a flag in one answer only (a bit garbled on the line, or an alarm too
// short for the polls to see twice), reported as such rather than as raised and cleared.
void ScanStats::alarmed(UnitStats &unit, int k, bool next)
{
    ChannelStats &channel = unit.channels[k];
    if (channel.pendingAlarm == channel.lastAlarm)
        return;
    ScanEvent event;
    event.atMs = channel.pendingMs;
    event.unit = unit.unit;
    event.channel = k + 1;
    if (next == channel.lastAlarm) {
        event.kind = ScanEvent::Kind::AlarmOnce;
        ++channel.alarmOnce;
    } else {
        event.kind =
            channel.pendingAlarm ? ScanEvent::Kind::AlarmRaised : ScanEvent::Kind::AlarmCleared;
        ++(channel.pendingAlarm ? channel.raised : channel.cleared);
        channel.lastAlarm = channel.pendingAlarm;
    }
    note(event);
}

// A count is judged one answer late: a single answer whose count is off the line of the one
// before and the one after, while those two are in line (a digit garbled on the line that is
// still a digit), is reported and left out, rather than taken for a reset and a jump.
void ScanStats::counted(UnitStats &unit, int k, int count, bool alarm, qint64 ms)
{
    ChannelStats &channel = unit.channels[k];
    if (channel.first < 0) {
        channel.firstAlarm = alarm;
        channel.lastAlarm = alarm;
        channel.first = count;
        channel.firstMs = ms;
        channel.last = count;
        channel.lastMs = ms;
        channel.runSinceMs = ms;
        channel.runLastMs = ms;
        return;
    }
    if (channel.pending) {
        alarmed(unit, k, alarm);
        if (firstOutOfLine(channel, count, ms)) {
            // The first answer has none before it to be judged by: it is known out of line
            // once the next two show a rate that neither a wrap nor a reset before the second
            // answer fits. The watch of this channel starts again at the second answer.
            leftOut(unit, k, channel.firstMs, -1, channel.pendingCount, channel.first);
            channel.first = channel.last = channel.pendingCount;
            channel.firstMs = channel.lastMs = channel.pendingMs;
            channel.runSinceMs = channel.runLastMs = channel.pendingMs;
            channel.firstAlarm = channel.lastAlarm;
            channel.pending = true;
            channel.pendingCount = count;
            channel.pendingAlarm = alarm;
            channel.pendingMs = ms;
            return;
        }
        if (pendingOutOfLine(channel.last, channel.lastMs, channel.pendingCount, channel.pendingMs,
                             count, ms, channel.rate())) {
            leftOut(unit, k, channel.pendingMs, channel.last, count, channel.pendingCount);
        } else {
            accept(unit, k, channel.pendingCount, channel.pendingMs);
        }
    }
    channel.pending = true;
    channel.pendingCount = count;
    channel.pendingAlarm = alarm;
    channel.pendingMs = ms;
}

void ScanStats::leftOut(UnitStats &unit, int k, qint64 ms, int from, int to, int read)
{
    ++unit.channels[k].outOfLine;
    ScanEvent event;
    event.kind = ScanEvent::Kind::OutOfLine;
    event.atMs = ms;
    event.unit = unit.unit;
    event.channel = k + 1;
    event.from = from;
    event.to = to;
    event.read = read;
    note(event);
}

void ScanStats::accept(UnitStats &unit, int k, int count, qint64 ms)
{
    ChannelStats &channel = unit.channels[k];
    if (count != channel.last) {
        closeRun(unit, k, false);
        channel.runSinceMs = ms;
        channel.stalling = false;
        ScanEvent event;
        event.atMs = ms;
        event.unit = unit.unit;
        event.channel = k + 1;
        event.from = channel.last;
        event.to = count;
        if (count > channel.last) {
            channel.advanced += count - channel.last;
        } else if (isWrap(channel.last, count, channel.rate(),
                          double(ms - channel.lastMs) / 1000.0)) {
            channel.advanced += count + kCountLimit - channel.last;
            ++channel.wraps;
            event.kind = ScanEvent::Kind::Wrap;
            note(event);
        } else {
            // Counted up again from 0 since the reset.
            channel.advanced += count;
            ++channel.resets;
            event.kind = ScanEvent::Kind::Reset;
            note(event);
        }
    }
    channel.last = count;
    channel.lastMs = ms;
    channel.runLastMs = ms;
    if (!channel.stalling && channel.runLastMs - channel.runSinceMs > m_stallMs) {
        // Told while it lasts; the stall is kept, with its length, once it ends.
        channel.stalling = true;
        ScanEvent event;
        event.kind = ScanEvent::Kind::Stalling;
        event.atMs = channel.runSinceMs;
        event.untilMs = channel.runLastMs;
        event.unit = unit.unit;
        event.channel = k + 1;
        event.from = event.to = count;
        tell(event);
    }
}

void ScanStats::closeRun(UnitStats &unit, int channel, bool toTheEnd)
{
    ChannelStats &stats = unit.channels[channel];
    if (stats.runLastMs - stats.runSinceMs <= m_stallMs)
        return;
    ++stats.stalls;
    ScanEvent event;
    event.kind = ScanEvent::Kind::Stall;
    event.atMs = stats.runSinceMs;
    event.untilMs = stats.runLastMs;
    event.toTheEnd = toTheEnd;
    event.unit = unit.unit;
    event.channel = channel + 1;
    event.from = event.to = stats.last;
    note(event);
}

void ScanStats::finish()
{
    if (m_inOutage)
        endOutage(m_lastMs, true);
    for (UnitStats &unit : m_units) {
        const qint64 since = unit.lastAnswerMs >= 0 ? unit.lastAnswerMs : unit.firstMs;
        unit.longestGapMs = std::max(unit.longestGapMs, unit.lastMs - since);
        for (int k = 0; k < core::kChannels; ++k) {
            ChannelStats &channel = unit.channels[k];
            if (channel.pending) {
                // The last answer has none after it: an alarm change in it is taken as it
                // stands, a count out of line with the one before is left out, since nothing
                // tells a reset from a garbled digit.
                alarmed(unit, k, channel.pendingAlarm);
                if (inLine(channel.last, channel.pendingCount, channel.rate(),
                           double(channel.pendingMs - channel.lastMs) / 1000.0)) {
                    accept(unit, k, channel.pendingCount, channel.pendingMs);
                } else {
                    leftOut(unit, k, channel.pendingMs, channel.last, -1, channel.pendingCount);
                }
                channel.pending = false;
            }
            if (channel.first >= 0)
                closeRun(unit, k, true);
        }
    }
    std::stable_sort(m_events.begin(), m_events.end(),
                     [](const ScanEvent &a, const ScanEvent &b) { return a.atMs < b.atMs; });
}

QList<UnitStats> ScanStats::units() const
{
    return m_units.values();
}

} // namespace kvt::watch
