/*
 * Turns a finished scan report into a compact block of bytes and back. The block is a four-byte
 * mark, a big-endian format number and a payload packed by qCompress; Writer lays the payload's
 * values one after another without names or tags, and Reader takes them back in the same order and
 * widths. ReportCoder holds that order in pairs of write and read, so a change in one needs the
 * same change in the other and, for bytes already kept, a new format number. Reader remembers its
 * first failure, so the reading code runs on and asks failed() in its loops and at the end.
 */
#include "watch/reportbytes.h"

#include "core/unitlist.h"

#include <QtEndian>

#include <algorithm>
#include <limits>
#include <type_traits>

namespace kvt::watch {

namespace {

// Four bytes are written and compared; the literal's closing zero byte is no part of the mark.
constexpr char kMagic[] = "KVTW";
// 2: polls lost with the port, and the port's outages; format 1 is still read.
constexpr quint16 kFormat = 2;
// The two formats differ in the last event kind allowed, in each unit's lost polls and in the
// three outage totals.
constexpr quint16 kOldestFormat = 1;
// More than 999 units of 512 stretches can need (about 200 MB at the most); a claimed size
// beyond it is damage.
constexpr qsizetype kMostBytes = qsizetype(256) << 20;
// Bounds on the distinct reply times of one unit and on the UTF-8 bytes of one text, tested before
// a loop or a slice uses the number.
constexpr qsizetype kMostReplyTimes = qsizetype(1) << 20;
constexpr qsizetype kMostText = 4096;
// Times (ms since the epoch) within 35,000 years of it, and counts of polls below 2^50: far
// beyond any watch, and small enough that no sum or difference of them overflows.
constexpr qint64 kMostTime = qint64(1) << 50;
constexpr qint64 kMostCount = qint64(1) << 50;

// Appends values in big-endian order, so that the bytes are the same whatever the machine's own
// byte order.
class Writer {
public:
    // The number of bytes written follows from the argument's type: a member that changes its type
    // shifts everything after it. The callers cast int and enum values to pin their width.
    template <typename T> void put(T value)
    {
        static_assert(std::is_integral_v<T>);
        T big = qToBigEndian(value);
        m_bytes.append(reinterpret_cast<const char *>(&big), sizeof big);
    }
    void text(const QString &value)
    {
        // Cut to the longest size Reader::text accepts, so that one long reason cannot make the
        // whole block unreadable. The size written counts UTF-8 bytes, not characters.
        const QByteArray utf8 = value.toUtf8().left(kMostText);
        put(quint32(utf8.size()));
        m_bytes.append(utf8);
    }
    const QByteArray &bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// Reads what Writer wrote; once anything is cut short or out of range it fails, and every
// value after that reads as zero.
class Reader {
public:
    explicit Reader(QByteArrayView bytes)
        : m_bytes(bytes)
    {
    }
    // Reads from any address, aligned or not, and moves on by the size of T. T must be as wide as
    // what put was given: a qint32 read where a qint64 was written leaves every later value four
    // bytes off.
    template <typename T> T get()
    {
        static_assert(std::is_integral_v<T>);
        if (m_failed || m_bytes.size() - m_at < qsizetype(sizeof(T))) {
            fail();
            return T{};
        }
        const T value = qFromBigEndian<T>(m_bytes.data() + m_at);
        m_at += sizeof(T);
        return value;
    }
    // A value that must lie in [low, high].
    template <typename T> T within(T low, T high)
    {
        const T value = get<T>();
        if (value < low || value > high)
            fail();
        // After a failure this is low, a value inside the range, so that the result can still
        // serve as the bound of the next value or as an index.
        return m_failed ? low : value;
    }
    bool flag() { return within<quint8>(0, 1) != 0; }
    qint64 time() { return within<qint64>(-kMostTime, kMostTime); }
    qint64 count() { return within<qint64>(0, kMostCount); }
    QString text()
    {
        // The size is held against the limit and then against the bytes left, since sliced()
        // requires a range inside the view.
        const qsizetype size = within<quint32>(0, kMostText);
        if (m_failed || m_bytes.size() - m_at < size) {
            fail();
            return {};
        }
        const QString value = QString::fromUtf8(m_bytes.sliced(m_at, size));
        m_at += size;
        return value;
    }
    // Keeps the place of the first failure, which the error names. For a value cut short that is
    // where the value starts; for one out of range it is just past it, because get() has already
    // moved on.
    void fail()
    {
        if (!m_failed)
            m_failedAt = m_at;
        m_failed = true;
    }
    bool failed() const { return m_failed; }
    qsizetype failedAt() const { return m_failedAt; }
    bool atEnd() const { return m_at == m_bytes.size(); }

private:
    QByteArrayView m_bytes;
    qsizetype m_at = 0;
    bool m_failed = false;
    qsizetype m_failedAt = 0;
};

} // namespace

// Reaches into the numbers and the stretches, which keep their state to themselves.
struct ReportCoder {
    // The page draws each unit's numbers beside its stretches: both must name the same units,
    // and a report with polls has stretches.
    static bool consistent(const ScanReport &report)
    {
        // Equal sizes, and each key of one found in the other, make the two sets equal: numbers
        // for units 1 and 2 against stretches for 1 and 3 pass the size test and fail at unit 2.
        const auto &stretches = report.buckets.m_units;
        const auto &numbers = report.stats.m_units;
        if (stretches.size() != numbers.size())
            return false;
        for (auto it = numbers.cbegin(); it != numbers.cend(); ++it) {
            if (!stretches.contains(it.key()) || it.value().unit != it.key())
                return false;
        }
        return (report.stats.m_rows > 0) == (report.buckets.m_used > 0);
    }

    // Writes results alone. Pending answers and an open outage are not among them, so
    // ScanStats::finish() must have settled these first.
    static void write(Writer &out, const ScanStats &stats)
    {
        out.put(stats.m_stallMs);
        out.put(stats.m_rows);
        out.put(stats.m_firstMs);
        out.put(stats.m_lastMs);
        out.put(stats.m_eventsLeftOut);
        out.put(quint32(stats.m_events.size()));
        for (const ScanEvent &event : stats.m_events) {
            // The kind goes out as its enumerator's number, so reordering ScanEvent::Kind would
            // change what kept bytes mean.
            out.put(quint8(event.kind));
            out.put(event.atMs);
            out.put(event.untilMs);
            out.put(quint8(event.toTheEnd));
            out.put(qint32(event.unit));
            out.put(qint32(event.channel));
            out.put(qint32(event.from));
            out.put(qint32(event.to));
            out.put(qint32(event.read));
        }
        out.put(quint32(stats.m_units.size()));
        for (const UnitStats &unit : stats.m_units) {
            out.put(qint32(unit.unit));
            for (const qint64 value :
                 {unit.polls, unit.answers, unit.silences, unit.bad, unit.lost, unit.firstMs,
                  unit.lastMs, unit.longestGapMs, unit.lastAnswerMs})
                out.put(value);
            out.put(quint32(unit.replyMs.size()));
            for (auto it = unit.replyMs.cbegin(); it != unit.replyMs.cend(); ++it) {
                out.put(qint32(it.key()));
                out.put(it.value());
            }
            // No count goes before the channels: the type of unit.channels fixes how many there
            // are, and changing that changes the layout.
            for (const ChannelStats &channel : unit.channels) {
                out.put(qint32(channel.first));
                out.put(qint32(channel.last));
                out.put(channel.firstMs);
                out.put(channel.lastMs);
                out.put(channel.advanced);
                for (const int value :
                     {channel.wraps, channel.resets, channel.stalls, channel.outOfLine,
                      channel.raised, channel.cleared, channel.alarmOnce})
                    out.put(qint32(value));
                out.put(quint8(channel.firstAlarm));
                out.put(quint8(channel.lastAlarm));
            }
        }
        // The outage totals come last; in format 1 the stretches begin at this place.
        for (const qint64 value : {stats.m_outages, stats.m_outageMs, stats.m_longestOutageMs})
            out.put(value);
    }

    static void read(Reader &in, ScanStats &stats, quint16 format)
    {
        // The kinds of format 1 end at AlarmOnce, so a higher one in it is damage.
        const auto lastKind = format >= 2 ? ScanEvent::Kind::Outage : ScanEvent::Kind::AlarmOnce;
        stats.m_stallMs = in.within<qint64>(0, kMostTime);
        stats.m_rows = in.count();
        stats.m_firstMs = in.time();
        // The first time is the lower bound of the last, so the span of a watch cannot be
        // negative.
        stats.m_lastMs = in.within<qint64>(stats.m_firstMs, kMostTime);
        stats.m_eventsLeftOut = in.count();
        const quint32 events = in.within<quint32>(0, ScanStats::kMaxEvents);
        // Asking failed() on each turn ends the loop at the first bad event, instead of appending
        // made-up ones up to the claimed count.
        for (quint32 i = 0; i < events && !in.failed(); ++i) {
            ScanEvent event;
            event.kind = ScanEvent::Kind(in.within<quint8>(0, quint8(lastKind)));
            event.atMs = in.time();
            event.untilMs = in.time();
            event.toTheEnd = in.flag();
            event.unit = in.within<qint32>(0, core::kMaxUnitId);
            // An outage is the port's: of no unit and no channel; every other event is a channel's.
            const bool outage = event.kind == ScanEvent::Kind::Outage;
            event.channel =
                outage ? in.within<qint32>(0, 0) : in.within<qint32>(1, core::kChannels);
            if (outage && event.unit != 0)
                in.fail();
            // -1 stands for a count that is not there: an OutOfLine event has it as from when the
            // channel's first answer is left out, and as to when the last one is.
            event.from = in.within<qint32>(-1, kCountLimit - 1);
            event.to = in.within<qint32>(-1, kCountLimit - 1);
            event.read = in.within<qint32>(-1, kCountLimit - 1);
            stats.m_events.append(event);
        }
        // Unit numbers start at 0, so there can be one more of them than the highest number.
        const quint32 units = in.within<quint32>(0, core::kMaxUnitId + 1);
        qint64 polls = 0;
        for (quint32 i = 0; i < units && !in.failed(); ++i) {
            UnitStats unit;
            unit.unit = in.within<qint32>(0, core::kMaxUnitId);
            for (qint64 *value : {&unit.polls, &unit.answers, &unit.silences, &unit.bad})
                *value = in.count();
            // In format 2 this value sits between bad and firstMs, and 90 answers, 6 silences, 3
            // bad and 1 lost must come with 100 polls. In format 1 lost keeps its initial value.
            if (format >= 2)
                unit.lost = in.count();
            // Every poll was answered, silent, bad or lost; every good answer has its reply time.
            if (unit.answers + unit.silences + unit.bad + unit.lost != unit.polls)
                in.fail();
            polls += unit.polls;
            unit.firstMs = in.time();
            unit.lastMs = in.within<qint64>(unit.firstMs, kMostTime);
            // Two times may lie at opposite ends of their range, so a gap can reach twice
            // kMostTime.
            unit.longestGapMs = in.within<qint64>(0, 2 * kMostTime);
            // -1 means no answer; ScanStats takes a value from 0 up as a time.
            unit.lastAnswerMs = in.within<qint64>(-1, kMostTime);
            const quint32 times = in.within<quint32>(0, kMostReplyTimes);
            qint64 timed = 0;
            for (quint32 t = 0; t < times && !in.failed(); ++t) {
                const qint32 ms = in.within<qint32>(0, std::numeric_limits<qint32>::max());
                // For a unit without answers the range runs from 1 to 0, which no value meets, so
                // a reply time there is damage.
                const qint64 n = in.within<qint64>(1, unit.answers);
                timed += n;
                unit.replyMs.insert(ms, n);
            }
            // insert() replaces the value of a key it already has: the times 12, 15 and 12 leave
            // two keys where three were claimed.
            if (unit.replyMs.size() != qsizetype(times) || timed != unit.answers)
                in.fail(); // the same time twice, or answers without their time
            for (ChannelStats &channel : unit.channels) {
                channel.first = in.within<qint32>(-1, kCountLimit - 1);
                channel.last = in.within<qint32>(-1, kCountLimit - 1);
                channel.firstMs = in.time();
                channel.lastMs = in.within<qint64>(channel.firstMs, kMostTime);
                channel.advanced = in.count();
                for (int *value :
                     {&channel.wraps, &channel.resets, &channel.stalls, &channel.outOfLine,
                      &channel.raised, &channel.cleared, &channel.alarmOnce})
                    *value = in.within<qint32>(0, std::numeric_limits<qint32>::max());
                channel.firstAlarm = in.flag();
                channel.lastAlarm = in.flag();
            }
            // A second unit of the same number would replace the first, while the polls of both
            // stayed in the sum.
            if (stats.m_units.contains(unit.unit))
                in.fail();
            stats.m_units.insert(unit.unit, unit);
        }
        // ScanStats::add counts a row once in m_rows and once in its unit's polls, so units with
        // 40 and 60 polls must come with 100 rows.
        if (polls != stats.m_rows)
            in.fail();
        if (format >= 2) {
            stats.m_outages = in.count();
            stats.m_outageMs = in.within<qint64>(0, 2 * kMostTime);
            stats.m_longestOutageMs = in.within<qint64>(0, stats.m_outageMs);
        }
    }

    static void write(Writer &out, const TimeBuckets &buckets)
    {
        out.put(quint8(buckets.m_started));
        out.put(buckets.m_startMs);
        out.put(buckets.m_widthMs);
        out.put(qint32(buckets.m_used));
        out.put(quint32(buckets.m_units.size()));
        for (auto it = buckets.m_units.cbegin(); it != buckets.m_units.cend(); ++it) {
            out.put(qint32(it.key()));
            // Only the first m_used stretches go out; read() leaves the others as newly made.
            for (int i = 0; i < buckets.m_used; ++i) {
                const TimeBuckets::Bucket &bucket = it.value()[i];
                for (const quint32 value :
                     {bucket.polls, bucket.answers, bucket.silences, bucket.bad})
                    out.put(value);
                out.put(bucket.replyMin);
                out.put(bucket.replyMax);
                // Most stretches' reply times fall into a few bins: only those are kept.
                const auto filled = std::count_if(bucket.replyBins.begin(), bucket.replyBins.end(),
                                                  [](quint32 n) { return n > 0; });
                // Bins holding 0, 5, 0, 2 go out as the number 2 and the pairs (1, 5) and (3, 2).
                // Number and index take one byte each, so kReplyBins must stay within a quint8.
                out.put(quint8(filled));
                for (int bin = 0; bin < TimeBuckets::kReplyBins; ++bin) {
                    if (bucket.replyBins[bin] > 0) {
                        out.put(quint8(bin));
                        out.put(bucket.replyBins[bin]);
                    }
                }
                for (const qint16 count : bucket.lastCount)
                    out.put(count);
                out.put(bucket.alarms);
            }
        }
    }

    static void read(Reader &in, TimeBuckets &buckets)
    {
        buckets.m_started = in.flag();
        buckets.m_startMs = in.time();
        // Zero and negative widths are refused along with anything below a second; the upper bound
        // lies just under kMostTime.
        buckets.m_widthMs = in.within<qint64>(1000, qint64(1000) << 40);
        buckets.m_used = in.within<qint32>(0, TimeBuckets::kBuckets);
        const quint32 units = in.within<quint32>(0, core::kMaxUnitId + 1);
        for (quint32 u = 0; u < units && !in.failed(); ++u) {
            const int id = in.within<qint32>(0, core::kMaxUnitId);
            if (buckets.m_units.contains(id))
                in.fail();
            // The list gets all kBuckets stretches whatever m_used is, and m_used is at most
            // kBuckets, so list[i] stays inside it.
            std::vector<TimeBuckets::Bucket> &list = *buckets.m_units.insert(
                id, std::vector<TimeBuckets::Bucket>(TimeBuckets::kBuckets));
            for (int i = 0; i < buckets.m_used && !in.failed(); ++i) {
                TimeBuckets::Bucket &bucket = list[i];
                for (quint32 *value :
                     {&bucket.polls, &bucket.answers, &bucket.silences, &bucket.bad})
                    *value = in.get<quint32>();
                bucket.replyMin = in.within<qint32>(-1, std::numeric_limits<qint32>::max());
                bucket.replyMax = in.within<qint32>(-1, std::numeric_limits<qint32>::max());
                const quint8 filled = in.within<quint8>(0, TimeBuckets::kReplyBins);
                for (quint8 b = 0; b < filled && !in.failed(); ++b) {
                    // This number is used as an index in the next line, even if reading it failed;
                    // within() then gives 0, which is a bin that exists.
                    const quint8 bin = in.within<quint8>(0, TimeBuckets::kReplyBins - 1);
                    bucket.replyBins[bin] = in.get<quint32>();
                }
                for (qint16 &count : bucket.lastCount)
                    count = in.within<qint16>(-1, kCountLimit - 1);
                bucket.alarms = in.get<quint8>();
            }
        }
    }
};

// Call this after finish(). The title is not stored: a report read back has an empty one.
QByteArray reportBytes(const ScanReport &report)
{
    Writer out;
    out.put(qint32(report.offsetSeconds));
    out.put(report.unreadable);
    out.put(quint32(report.firstUnreadable.size()));
    for (const ScanReport::Unreadable &row : report.firstUnreadable) {
        out.put(row.line);
        out.text(row.why);
    }
    ReportCoder::write(out, report.stats);
    ReportCoder::write(out, report.buckets);

    // Mark and format stay outside the compressed part, so that a foreign or newer block is
    // refused without uncompressing it.
    QByteArray bytes(kMagic, 4);
    const quint16 format = qToBigEndian(kFormat);
    bytes.append(reinterpret_cast<const char *>(&format), sizeof format);
    bytes.append(qCompress(out.bytes()));
    return bytes;
}

// *report is assigned once everything has been accepted and is left as it was on a failure; *error
// is written on a failure alone.
bool reportFromBytes(QByteArrayView bytes, ScanReport *report, QString *error)
{
    // Ten bytes are the mark (4), the format (2) and the size that qCompress puts in front of its
    // data (4), all read below without a further test of length.
    if (!bytes.startsWith(QByteArrayView(kMagic, 4)) || bytes.size() < 10) {
        *error = QStringLiteral("these are no scan report's data");
        return false;
    }
    const quint16 format = qFromBigEndian<quint16>(bytes.data() + 4);
    if (format < kOldestFormat || format > kFormat) {
        *error = format > kFormat
                     ? QStringLiteral("its data are of format %1, kept by a newer "
                                      "kvtctl; use a newer kvtctl to draw it")
                           .arg(format)
                     : QStringLiteral("its data are of an unknown format %1").arg(format);
        return false;
    }
    // qCompress puts the size it was given in front: a size beyond any real report is damage,
    // refused before anything is allocated for it.
    const QByteArrayView packed = bytes.sliced(6);
    const qsizetype claimed = qFromBigEndian<quint32>(packed.data());
    const QByteArray payload =
        claimed > 0 && claimed <= kMostBytes
            ? qUncompress(reinterpret_cast<const uchar *>(packed.data()), packed.size())
            : QByteArray();
    // A size that was refused leaves the payload empty, which differs from the size claimed. A
    // claimed 0 would match the empty payload, so it needs its own test.
    if (payload.size() != claimed || claimed == 0) {
        *error = QStringLiteral("its data are damaged (they do not uncompress)");
        return false;
    }

    Reader in(payload);
    // The stall time given here is replaced by the one in the payload.
    ScanReport read(0);
    read.offsetSeconds = in.within<qint32>(-18 * 3600, 18 * 3600);
    read.unreadable = in.count();
    const quint32 shown = in.within<quint32>(0, ScanReport::kShownUnreadable);
    for (quint32 i = 0; i < shown && !in.failed(); ++i) {
        const qint64 line = in.count();
        read.firstUnreadable.append({line, in.text()});
    }
    // The stretches are laid out alike in both formats, so only the numbers need to know which one
    // it is.
    ReportCoder::read(in, read.stats, format);
    ReportCoder::read(in, read.buckets);
    // Bytes left over mean that some count was wrong even though each value lay in its range.
    if (!in.failed() && !in.atEnd())
        in.fail();
    if (!in.failed() && !ReportCoder::consistent(read))
        in.fail();
    if (in.failed()) {
        *error = QStringLiteral("its data are damaged (at byte %1 of %2)")
                     .arg(in.failedAt())
                     .arg(payload.size());
        return false;
    }
    *report = std::move(read);
    return true;
}

} // namespace kvt::watch
