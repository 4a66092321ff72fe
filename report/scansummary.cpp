/*
 * Turns a scan's collected numbers into plain text. summaryLines builds the whole summary from top
 * to bottom: the span and what went wrong as a whole, a table of units, a table of channels, then
 * the events. The small formatters above it give counts, rates, times and durations one look in
 * every part, and eventLine wraps eventText with the time and place. Nothing is computed from raw
 * rows here and no state is kept: the figures come from the report's stats, and all times are
 * shown at the report's one offset.
 */
#include "report/scansummary.h"

#include "core/safetext.h"
#include "report/timeaxis.h"

#include <QDateTime>
#include <QTimeZone>

namespace kvt::report {

using watch::ChannelStats;
using watch::ScanEvent;
using watch::ScanReport;
using watch::ScanStats;
using watch::UnitStats;

namespace {

// The 'f' format keeps plain decimals, so a very small or large value does not switch to an
// exponent and upset the columns.
QString number(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

// Pads to the four digits of a counter, so 412 reads 0412. The padding goes in front of a sign too
// (-1 would read 00-1), so the out-of-line texts test for a value below 0 before they come here.
QString count(int value)
{
    return QString::number(value).rightJustified(4, u'0');
}

// Keeps about three significant digits: 0.35 stays 0.35 and 12.34 becomes 12.3. The choice is made
// before rounding, so 9.996 prints as 10.00.
QString rateText(double rate)
{
    return number(rate, rate < 10 ? 2 : 1);
}

} // namespace

QString localTimeText(qint64 utcMs, int offsetSeconds, bool withDate)
{
    // The zone is a fixed offset, not a place, so no daylight saving change can shift times within
    // one report. With 0 ms and 3600 s the result is "1970-01-01 01:00:00 +01:00".
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(utcMs, QTimeZone(offsetSeconds));
    return time.toString(withDate ? QStringLiteral("yyyy-MM-dd HH:mm:ss")
                                  : QStringLiteral("HH:mm:ss")) +
           u' ' + offsetText(offsetSeconds);
}

QString durationText(qint64 ms)
{
    if (ms < 10000)
        return number(double(ms) / 1000.0, 1) + QStringLiteral(" s");
    // Rounding to whole seconds comes before the unit is chosen, so 59600 ms becomes 60 s and
    // prints "1 min 0 s", not "60 s".
    const qint64 seconds = (ms + 500) / 1000;
    if (seconds < 60)
        return QStringLiteral("%1 s").arg(seconds);
    if (seconds < 3600)
        return QStringLiteral("%1 min %2 s").arg(seconds / 60).arg(seconds % 60);
    // Hours are rounded to the minute in the same way: 3629 s gives "1 h 0 min", 3630 s gives "1 h
    // 1 min".
    const qint64 minutes = (seconds + 30) / 60;
    return QStringLiteral("%1 h %2 min").arg(minutes / 60).arg(minutes % 60);
}

QString eventText(const ScanEvent &event)
{
    // The texts carry no time, unit or channel; eventLine adds those. A kind without a text of its
    // own ends in the empty string at the bottom.
    switch (event.kind) {
    case ScanEvent::Kind::Stall:
        return QStringLiteral("stalled at %1 for %2%3")
            .arg(count(event.from), durationText(event.untilMs - event.atMs),
                 event.toTheEnd ? QStringLiteral(", to the end") : QString());
    case ScanEvent::Kind::Reset:
        return QStringLiteral("went back from %1 to %2: reset")
            .arg(count(event.from), count(event.to));
    case ScanEvent::Kind::Wrap:
        return QStringLiteral("wrapped from %1 to %2").arg(count(event.from), count(event.to));
    case ScanEvent::Kind::OutOfLine:
        // A value below 0 in to or from means there is no neighbouring count on that side, so the
        // text names only the other one.
        if (event.to < 0)
            return QStringLiteral("read %1 in the last answer, after %2: left out")
                .arg(count(event.read), count(event.from));
        if (event.from < 0)
            return QStringLiteral("read %1 in the first answer, before %2: left out")
                .arg(count(event.read), count(event.to));
        return QStringLiteral("read %1 once, between %2 and %3: left out")
            .arg(count(event.read), count(event.from), count(event.to));
    case ScanEvent::Kind::AlarmOnce:
        return QStringLiteral("alarm flag changed in one answer only");
    case ScanEvent::Kind::AlarmRaised:
        return QStringLiteral("alarm raised");
    case ScanEvent::Kind::AlarmCleared:
        return QStringLiteral("alarm cleared");
    case ScanEvent::Kind::Outage:
        return QStringLiteral("port lost for %1%2")
            .arg(durationText(event.untilMs - event.atMs),
                 event.toTheEnd ? QStringLiteral(", to the end") : QString());
    default: // told as they happen, never kept
        break;
    }
    return {};
}

QString eventLine(const ScanEvent &event, int offsetSeconds)
{
    // An outage concerns the port and thus all units, so its line leaves out unit and channel.
    if (event.kind == ScanEvent::Kind::Outage)
        return QStringLiteral("%1  %2").arg(localTimeText(event.atMs, offsetSeconds),
                                            eventText(event));
    return QStringLiteral("%1  unit %2 channel %3: %4")
        .arg(localTimeText(event.atMs, offsetSeconds))
        .arg(event.unit)
        .arg(event.channel)
        .arg(eventText(event));
}

QString outagesText(const ScanStats &stats)
{
    if (stats.outages() == 0)
        return {};
    return QStringLiteral("Port lost %1 %2, %3 in all, the longest %4; the polls it cost count "
                          "as not answered")
        .arg(stats.outages())
        .arg(stats.outages() == 1 ? QStringLiteral("time") : QStringLiteral("times"))
        .arg(durationText(stats.outageMs()), durationText(stats.longestOutageMs()));
}

QStringList summaryLines(const ScanReport &report)
{
    const ScanStats &stats = report.stats;
    const QList<UnitStats> units = stats.units();
    const int offset = report.offsetSeconds;
    QStringList lines;
    lines << QStringLiteral("Scan report: %1").arg(core::safeText(report.title));
    // An empty record has no first or last time to show. The tables and the event count below are
    // still written, so the layout stays the same.
    if (stats.rows() == 0) {
        lines << QStringLiteral("No polls in the record.");
    } else {
        // The first arg call fills %1 to %3 together; the two after it then take the lowest
        // markers left, %4 and %5.
        lines << QStringLiteral("From %1 to %2 (%3): %4 polls of %5 units")
                     .arg(localTimeText(stats.firstMs(), offset),
                          localTimeText(stats.lastMs(), offset),
                          durationText(stats.lastMs() - stats.firstMs()))
                     .arg(stats.rows())
                     .arg(units.size());
    }
    if (stats.outages() > 0)
        lines << outagesText(stats);
    if (report.unreadable > 0) {
        QStringList where;
        for (const ScanReport::Unreadable &row : report.firstUnreadable)
            where << QStringLiteral("line %1: %2").arg(row.line).arg(row.why);
        // The total counts every unreadable row while the list holds only the first ones, so ";
        // ..." is added when, say, 12 were counted and 10 kept.
        lines << QStringLiteral("Unreadable rows, left out: %1 (%2%3)")
                     .arg(report.unreadable)
                     .arg(where.join(QStringLiteral("; ")))
                     .arg(report.unreadable > report.firstUnreadable.size()
                              ? QStringLiteral("; ...")
                              : QString());
    }
    lines << QString();
    // The polls lost with the port have a column only in a watch that lost it.
    const bool lost = stats.outages() > 0;
    // The widths in this heading must match the rightJustified calls below: 4, then 9 for each
    // number of polls, 11, 8, 11 and 8. The optional "lost" is 9 wide in both places.
    lines << QStringLiteral("unit    polls  answers   silent      bad%1  available  min ms  "
                            "median ms  max ms  longest without answer")
                 .arg(lost ? QStringLiteral("     lost") : QString());
    for (const UnitStats &unit : units) {
        // Without a timed answer there is no minimum, median or maximum, so the three cells show
        // "-".
        const bool timed = unit.timed() > 0;
        lines << QString::number(unit.unit).rightJustified(4) +
                     QString::number(unit.polls).rightJustified(9) +
                     QString::number(unit.answers).rightJustified(9) +
                     QString::number(unit.silences).rightJustified(9) +
                     QString::number(unit.bad).rightJustified(9) +
                     (lost ? QString::number(unit.lost).rightJustified(9) : QString()) +
                     (number(unit.availability() * 100.0, 1) + u'%').rightJustified(11) +
                     (timed ? QString::number(unit.replyMin()) : QStringLiteral("-"))
                         .rightJustified(8) +
                     (timed ? number(unit.replyMedian(), 1) : QStringLiteral("-"))
                         .rightJustified(11) +
                     (timed ? QString::number(unit.replyMax()) : QStringLiteral("-"))
                         .rightJustified(8) +
                     QStringLiteral("  ") + durationText(unit.longestGapMs);
    }
    lines << QString();
    lines << QStringLiteral("Channels: counts a second between the first and last answer; beneath "
                            "it wraps/resets/stalls (unchanged over %1)/answers out of line")
                 .arg(durationText(qint64(stats.stallSeconds() * 1000.0)));
    QString header = QStringLiteral("unit");
    // Headings step by 13, the width of a channel cell in both rows beneath, and so keep the same
    // place over each channel.
    for (int k = 1; k <= core::kChannels; ++k)
        header += QStringLiteral("ch%1").arg(k).rightJustified(k == 1 ? 12 : 13);
    lines << header;
    for (const UnitStats &unit : units) {
        QString rates = QString::number(unit.unit).rightJustified(4);
        QString marks = QStringLiteral("    ");
        for (const ChannelStats &channel : unit.channels) {
            // A first count below 0 means that no count was taken for the channel; both of its
            // cells then show "-" instead of zeros that would look measured.
            const bool seen = channel.first >= 0;
            rates += (seen ? rateText(channel.rate()) + QStringLiteral("/s") : QStringLiteral("-"))
                         .rightJustified(13);
            // The order of the four numbers is the one the heading line promises; change both
            // together.
            marks += (seen ? QStringLiteral("%1/%2/%3/%4")
                                 .arg(channel.wraps)
                                 .arg(channel.resets)
                                 .arg(channel.stalls)
                                 .arg(channel.outOfLine)
                           : QStringLiteral("-"))
                         .rightJustified(13);
        }
        lines << rates << marks;
    }
    lines << QString();
    // The total includes events that were not kept: 200 kept and 5 left out give "Events: 205",
    // and the last line accounts for the 5.
    lines << QStringLiteral("Events: %1").arg(stats.events().size() + stats.eventsLeftOut());
    for (const ScanEvent &event : stats.events())
        lines << eventLine(event, offset);
    if (stats.eventsLeftOut() > 0)
        lines << QStringLiteral("... and %1 more events, not kept").arg(stats.eventsLeftOut());
    return lines;
}

} // namespace kvt::report
