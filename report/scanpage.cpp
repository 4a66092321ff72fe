/*
 * Paints a scan report on one page: title and span, legend, a row of panels for each unit, bands
 * where the port was lost, the list of events and a footer. Columns stand at fixed places in
 * points, while the height follows from the number of units, by one formula for the caller's page
 * size and for the painting. The rows share one time range, one set of time ticks and one top for
 * reply times, so that units can be compared by eye. Order matters, since later drawing covers
 * earlier: the bands come after the rows, whose lower edge they need.
 */
#include "report/scanpage.h"

#include "report/pagestyle.h"
#include "report/scansummary.h"
#include "report/timeaxis.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace kvt::report {

using watch::ChannelStats;
using watch::ScanEvent;
using watch::ScanReport;
using watch::ScanStats;
using watch::TimeBuckets;
using watch::UnitStats;

namespace {

// Heights in points. On an A4 page they leave 595 - 92 - 112 - 22 - 28 = 341 points for the units'
// rows.
constexpr qreal kRowsTop = 92;
constexpr qreal kMinRow = 84;
constexpr qreal kMaxRow = 120;
constexpr qreal kEventsHeight = 112;
constexpr qreal kFooter = 22;
constexpr int kEventLines = 8; // a column

constexpr qreal kLabelLeft = kMargin;
constexpr qreal kReplyLeft = 160;
constexpr qreal kReplyRight = 470;
constexpr qreal kCountLeft = 520;
constexpr qreal kCountRight = 760;

// Shares the room on an A4 page among the units, within limits: two units would get 170 points
// each and are held to 120, three get 113.7, five would get 68 and are raised to 84. A report
// without units counts as one, which keeps the division from zero.
qreal rowHeight(const ScanReport &report)
{
    const qsizetype units = std::max<qsizetype>(report.stats.units().size(), 1);
    const qreal room = kA4LandscapeHeight - kRowsTop - kEventsHeight - kFooter - kMargin;
    return std::clamp(room / qreal(units), kMinRow, kMaxRow);
}

// The font and the pen set here stay on the painter after the call.
void text(QPainter &painter, const QRectF &box, int flags, const QString &words, qreal points,
          bool bold = false, const QColor &colour = kInk)
{
    painter.setFont(pageFont(points, bold));
    painter.setPen(colour);
    painter.drawText(box, flags, words);
}

// A title as large as fits the box, down to `smallest`, then cut short with an ellipsis: a
// record's name or a --title may be long.
void titleText(QPainter &painter, const QRectF &box, const QString &words, qreal points,
               qreal smallest)
{
    // Measured in bold, as it is drawn. From 14 points down to 10 this takes eight steps at most.
    while (points > smallest &&
           pageMetrics(painter, points, true).horizontalAdvance(words) > box.width())
        points -= 0.5;
    const QString shown =
        pageMetrics(painter, points, true).elidedText(words, Qt::ElideRight, box.width());
    text(painter, box, Qt::AlignLeft | Qt::AlignTop, shown, points, true);
}

// Maps time to x across a panel.
class TimeScale {
public:
    // The span is at least a second, so a scan of a single moment does not divide by zero in x.
    TimeScale(qint64 fromMs, qint64 toMs, qreal left, qreal right)
        : m_from(fromMs)
        , m_span(std::max<qint64>(toMs - fromMs, 1000))
        , m_left(left)
        , m_right(right)
    {
    }
    // Times outside the range land on the panel's edge, so nothing is drawn beyond it. With 0 to
    // 10000 ms laid over 160 to 470, 2500 ms gives 160 + 310 * 0.25 = 237.5.
    qreal x(qint64 ms) const
    {
        return std::clamp(m_left + (m_right - m_left) * qreal(ms - m_from) / qreal(m_span), m_left,
                          m_right);
    }
    qint64 toMs() const { return m_from + m_span; }

private:
    qint64 m_from;
    qint64 m_span;
    qreal m_left;
    qreal m_right;
};

void timeAxis(QPainter &painter, const TimeScale &scale, const QList<TimeTick> &ticks, qreal y,
              bool labels)
{
    painter.setPen(QPen(kInk, 0.5));
    for (const TimeTick &tick : ticks) {
        const qreal x = scale.x(tick.utcMs);
        painter.drawLine(QPointF(x, y), QPointF(x, y + 2.5));
        if (labels)
            text(painter, QRectF(x - 30, y + 2.5, 60, 9), Qt::AlignHCenter | Qt::AlignTop,
                 tick.label, 6.5);
    }
}

// What the panels of one unit need, mostly by reference: a Row owns none of it and must not
// outlive the loop turn in paintScanPage that makes it. `replyTop` is the same for every row,
// while `top` and `height` place this one.
struct Row {
    const UnitStats &unit;
    const std::vector<TimeBuckets::Bucket> &buckets;
    const TimeBuckets &grid;
    const TimeScale &replyScale;
    const TimeScale &countScale;
    const QList<TimeTick> &ticks;
    const QList<ScanEvent> &events;
    double replyTop;
    qreal top;
    qreal height;
};

// Plain arithmetic, with no look at the buckets, so i may be one past the last used; bucket i ends
// where bucketStart(i + 1) begins.
qint64 bucketStart(const TimeBuckets &grid, int i)
{
    return grid.startMs() + grid.widthMs() * i;
}

void unitLabel(QPainter &painter, const Row &row)
{
    // The heading, the availability and four lines end about 70 points below the row's top, inside
    // the 84 of the lowest row. A further line would come close to that limit. availability() is a
    // share of one: 0.987 is printed as 98.7 %.
    const UnitStats &unit = row.unit;
    const qreal x = kLabelLeft;
    qreal y = row.top + 4;
    text(painter, QRectF(x, y, 120, 14), Qt::AlignLeft | Qt::AlignTop,
         QStringLiteral("Unit %1").arg(unit.unit), 11, true);
    y += 15;
    text(painter, QRectF(x, y, 125, 12), Qt::AlignLeft | Qt::AlignTop,
         QStringLiteral("%1 % available").arg(unit.availability() * 100.0, 0, 'f', 1), 9, true);
    y += 12;
    const QStringList lines{
        QStringLiteral("%1 of %2 polls answered").arg(unit.answers).arg(unit.polls),
        unit.lost > 0 ? QStringLiteral("silent %1, bad %2, lost %3")
                            .arg(unit.silences)
                            .arg(unit.bad)
                            .arg(unit.lost)
                      : QStringLiteral("silent %1, bad %2").arg(unit.silences).arg(unit.bad),
        unit.timed() > 0 ? QStringLiteral("median reply %1 ms").arg(unit.replyMedian(), 0, 'f', 0)
                         : QStringLiteral("no reply time"),
        QStringLiteral("longest without answer %1").arg(durationText(unit.longestGapMs)),
    };
    for (const QString &line : lines) {
        text(painter, QRectF(x, y, 125, 10), Qt::AlignLeft | Qt::AlignTop, line, 7);
        y += 9.5;
    }
}

void replyPanel(QPainter &painter, const Row &row)
{
    // The 30 points kept free at the foot hold the strip of marks, from 2 to 9 below the plot,
    // then the time ticks and their labels, which reach down to 20.5.
    const qreal top = row.top + 6;
    const qreal bottom = row.top + row.height - 30;
    const qreal markTop = bottom + 2;
    const qreal markBottom = bottom + 9;
    // The axis ends at its last tick and not at replyTop itself. `y` divides by that tick, so the
    // list must not be empty and must end above zero. On an axis to 200 ms, a reply of 50 ms lies
    // a quarter of the way up.
    const QList<double> ticks = valueTicks(row.replyTop, 4);
    const double yTop = ticks.last();
    const auto y = [&](double ms) {
        return bottom - (bottom - top) * ms / yTop;
    };

    // The value axis: ms, with grid lines.
    for (const double tick : ticks) {
        painter.setPen(QPen(kFaint, 0.5));
        painter.drawLine(QPointF(kReplyLeft, y(tick)), QPointF(kReplyRight, y(tick)));
        const QString label = QString::number(tick, 'f', 0);
        text(painter, QRectF(kReplyLeft - 40, y(tick) - 5, 37, 10),
             Qt::AlignRight | Qt::AlignVCenter,
             tick == ticks.last() ? label + QStringLiteral(" ms") : label, 6.5);
    }

    QPainterPath median;
    bool drawing = false;
    // The bucket drawn last. The median goes on as a line only from the bucket just before, so a
    // stretch without timed replies leaves a gap and not a line drawn across it. At -2 no bucket
    // counts as the one before bucket 0, so the path starts there with a move.
    int last = -2;
    for (int i = 0; i < row.grid.used(); ++i) {
        const TimeBuckets::Bucket &bucket = row.buckets[i];
        const qreal x0 = row.replyScale.x(bucketStart(row.grid, i));
        // At least 0.6 points wide, or a mark could vanish: a thousand buckets over the panel's
        // 310 points would have 0.31 each.
        const qreal x1 = std::max(row.replyScale.x(bucketStart(row.grid, i + 1)), x0 + 0.6);
        if (bucket.silences > 0)
            painter.fillRect(QRectF(x0, markTop, x1 - x0, markBottom - markTop), kInk);
        // Bad polls take the lower half of the strip. Over the black of a silent mark they turn
        // light, so that a bucket with both shows both.
        if (bucket.bad > 0) {
            const QRectF mark(x0, markTop + (markBottom - markTop) / 2, x1 - x0,
                              (markBottom - markTop) / 2);
            painter.fillRect(mark, bucket.silences > 0 ? kLight : kMid);
        }
        // Left only after the marks are drawn, since a bucket with nothing but silences has marks
        // and no band. A negative replyMin stands for no reply time, and would otherwise be drawn
        // below the axis.
        if (bucket.answers == 0 || bucket.replyMin < 0)
            continue;
        painter.fillRect(QRectF(QPointF(x0, y(bucket.replyMax)), QPointF(x1, y(bucket.replyMin))),
                         kLight);
        const QPointF point((x0 + x1) / 2, y(bucket.replyMedian()));
        if (drawing && last == i - 1)
            median.lineTo(point);
        else
            median.moveTo(point);
        drawing = true;
        last = i;
    }
    // Stroked once after the loop, so that the line lies over all the bands. Without a brush the
    // path stays a line; with one its inside would be filled.
    painter.setPen(QPen(kInk, 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(median);

    painter.setPen(QPen(kInk, 0.5));
    painter.drawLine(QPointF(kReplyLeft, top), QPointF(kReplyLeft, bottom));
    painter.drawLine(QPointF(kReplyLeft, bottom), QPointF(kReplyRight, bottom));
    painter.setPen(QPen(kMid, 0.3));
    painter.drawRect(QRectF(kReplyLeft, markTop, kReplyRight - kReplyLeft, markBottom - markTop));
    timeAxis(painter, row.replyScale, row.ticks, markBottom, true);
    if (row.unit.answers == 0)
        text(painter, QRectF(kReplyLeft, top, kReplyRight - kReplyLeft, bottom - top),
             Qt::AlignCenter, QStringLiteral("no answer in %1 polls").arg(row.unit.polls), 9, true);
}

void countPanel(QPainter &painter, const Row &row)
{
    const qreal top = row.top + 6;
    const qreal bottom = row.top + row.height - 16;
    // One lane for each channel, top to bottom. The 1.5 points taken off each lane below leave a
    // white gap between neighbours.
    const qreal lane = (bottom - top) / core::kChannels;
    for (int k = 0; k < core::kChannels; ++k) {
        const qreal laneTop = top + lane * k;
        const qreal laneBottom = laneTop + lane - 1.5;
        // Each lane from its lowest count to its highest, so that a short watch shows its slope.
        int low = watch::kCountLimit;
        int high = 0;
        for (int i = 0; i < row.grid.used(); ++i) {
            if (row.buckets[i].lastCount[k] >= 0) {
                low = std::min<int>(low, row.buckets[i].lastCount[k]);
                high = std::max<int>(high, row.buckets[i].lastCount[k]);
            }
        }
        // Counts from 120 to 170 give a range of 50, and 145 lies half way up. A count that did
        // not change gives 0, raised to 1, and its line runs along the foot of the lane. With no
        // count at all `low` is still above `high`, and the range is 1 again.
        const double range = std::max(high - low, 1);
        const auto y = [&](int count) {
            return laneBottom - (laneBottom - laneTop) * (count - low) / range;
        };
        painter.fillRect(QRectF(kCountLeft, laneTop, kCountRight - kCountLeft, lane - 1.5), kFaint);
        QPainterPath path;
        int last = -2;
        for (int i = 0; i < row.grid.used(); ++i) {
            const TimeBuckets::Bucket &bucket = row.buckets[i];
            const qreal x0 = row.countScale.x(bucketStart(row.grid, i));
            const qreal x1 = std::max(row.countScale.x(bucketStart(row.grid, i + 1)), x0 + 0.6);
            // Bit k stands for lane k, which is labelled channel k + 1. The shading comes before
            // the check for a count, so an alarm shows in a bucket that has none, and before the
            // path, so the line stays on top.
            if (bucket.alarms & (1u << k))
                painter.fillRect(QRectF(x0, laneTop, x1 - x0, lane - 1.5), kAlarm);
            if (bucket.lastCount[k] < 0)
                continue;
            // Placed at the bucket's right edge, where the reply panel puts its median in the
            // middle: the value is the bucket's last count, not one for the whole of it.
            const QPointF point(x1, y(bucket.lastCount[k]));
            if (last == i - 1)
                path.lineTo(point);
            else
                path.moveTo(point);
            last = i;
        }
        painter.setPen(QPen(kInk, 0.8));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);

        // A negative `first` means that no count was seen, and a dash is shown, so that it is not
        // read as a rate of 0.00.
        const ChannelStats &channel = row.unit.channels[k];
        text(painter, QRectF(kCountLeft - 24, laneTop - 1, 21, lane),
             Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("ch%1").arg(k + 1), 6.5);
        text(painter,
             QRectF(kCountRight + 3, laneTop - 1, kPageWidth - kMargin - kCountRight - 3, lane),
             Qt::AlignRight | Qt::AlignVCenter,
             channel.first >= 0 ? QStringLiteral("%1/s").arg(channel.rate(), 0, 'f', 2)
                                : QStringLiteral("-"),
             6.5);
    }
    // Resets as a mark across their lane, stalls as a bar along its foot.
    for (const ScanEvent &event : row.events) {
        if (event.unit != row.unit.unit)
            continue;
        // Channels in events count from 1 and lanes from 0: channel 3 lies in the third lane, at
        // top + 2 * lane.
        const qreal laneTop = top + lane * (event.channel - 1);
        const qreal laneBottom = laneTop + lane - 1.5;
        if (event.kind == ScanEvent::Kind::Reset) {
            const qreal x = row.countScale.x(event.atMs);
            QPainterPath mark;
            mark.moveTo(x - 2.5, laneTop);
            mark.lineTo(x + 2.5, laneTop);
            mark.lineTo(x, laneTop + 4);
            mark.closeSubpath();
            painter.fillPath(mark, kInk);
            painter.setPen(QPen(kInk, 0.6, Qt::DotLine));
            painter.drawLine(QPointF(x, laneTop + 4), QPointF(x, laneBottom));
        } else if (event.kind == ScanEvent::Kind::OutOfLine) {
            painter.setPen(QPen(kInk, 0.6));
            painter.setBrush(Qt::white);
            painter.drawEllipse(QPointF(row.countScale.x(event.atMs), laneTop + 2), 1.8, 1.8);
        } else if (event.kind == ScanEvent::Kind::Stall) {
            painter.fillRect(QRectF(QPointF(row.countScale.x(event.atMs), laneBottom - 2),
                                    QPointF(row.countScale.x(event.untilMs), laneBottom)),
                             kDark);
        }
    }
    painter.setPen(QPen(kInk, 0.5));
    painter.drawLine(QPointF(kCountLeft, bottom), QPointF(kCountRight, bottom));
    timeAxis(painter, row.countScale, row.ticks, bottom, true);
}

// Each outage of the port as a band across every unit's panels: no unit was asked then.
void outageBands(QPainter &painter, const ScanReport &report, const TimeScale &replyScale,
                 const TimeScale &countScale, qreal top, qreal bottom)
{
    for (const ScanEvent &event : report.stats.events()) {
        if (event.kind != ScanEvent::Kind::Outage)
            continue;
        // The same stretch of time is drawn once in each of the two panels, through that panel's
        // own scale.
        for (const TimeScale *scale : {&replyScale, &countScale}) {
            const qreal x0 = scale->x(event.atMs);
            // A short outage would be thinner than a hair on a long scan, so a band is at least
            // one point wide.
            const qreal x1 = std::max(scale->x(event.untilMs), x0 + 1.0);
            painter.fillRect(QRectF(x0, top, x1 - x0, bottom - top), kOutage);
            painter.setPen(QPen(kDark, 0.4, Qt::DashLine));
            painter.drawLine(QPointF(x0, top), QPointF(x0, bottom));
            painter.drawLine(QPointF(x1, top), QPointF(x1, bottom));
        }
    }
}

// The swatches repeat by hand the colours and shapes that the panels draw; a change to a mark
// there has to be made here too, or the legend no longer matches.
void legend(QPainter &painter, qreal y)
{
    qreal x = kReplyLeft;
    // Draws one swatch with its words and moves `x` past them by their measured width, so each
    // item starts where the one before it ended. Nothing wraps: longer words push the rest towards
    // the right edge.
    const auto item = [&](const auto &swatch, const QString &words) {
        swatch(QRectF(x, y, 12, 7));
        painter.setFont(pageFont(7));
        text(painter, QRectF(x + 15, y - 2, 140, 11), Qt::AlignLeft | Qt::AlignVCenter, words, 7);
        x += 15 + pageMetrics(painter, 7).horizontalAdvance(words) + 14;
    };
    item([&](const QRectF &r) { painter.fillRect(r, kLight); }, QStringLiteral("reply min to max"));
    item(
        [&](const QRectF &r) {
            painter.setPen(QPen(kInk, 1.0));
            painter.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
        },
        QStringLiteral("median"));
    item([&](const QRectF &r) { painter.fillRect(r, kInk); }, QStringLiteral("silent"));
    item(
        [&](const QRectF &r) {
            painter.fillRect(QRectF(r.left(), r.center().y(), r.width(), r.height() / 2), kMid);
        },
        QStringLiteral("bad answer"));
    item([&](const QRectF &r) { painter.fillRect(r, kAlarm); }, QStringLiteral("alarm on"));
    item(
        [&](const QRectF &r) {
            QPainterPath mark;
            mark.moveTo(r.center().x() - 3, r.top());
            mark.lineTo(r.center().x() + 3, r.top());
            mark.lineTo(r.center().x(), r.bottom());
            mark.closeSubpath();
            painter.fillPath(mark, kInk);
        },
        QStringLiteral("reset"));
    item(
        [&](const QRectF &r) {
            painter.fillRect(QRectF(r.left(), r.bottom() - 2, r.width(), 2), kDark);
        },
        QStringLiteral("stall"));
    item(
        [&](const QRectF &r) {
            painter.setPen(QPen(kInk, 0.6));
            painter.setBrush(Qt::white);
            painter.drawEllipse(QPointF(r.center().x(), r.top() + 2), 1.8, 1.8);
        },
        QStringLiteral("answer out of line"));
    item([&](const QRectF &r) { painter.fillRect(r, kOutage); }, QStringLiteral("port lost"));
}

void eventList(QPainter &painter, const ScanReport &report, qreal top)
{
    const ScanStats &stats = report.stats;
    QList<ScanEvent> shown;
    // Wraps are counted and not listed one by one; they come as a single number in the closing
    // note.
    qint64 wraps = 0;
    for (const ScanEvent &event : stats.events()) {
        if (event.kind == ScanEvent::Kind::Wrap)
            ++wraps;
        else
            shown.append(event);
    }
    // What needs a look first: stalls, resets and answers out of line, then alarm changes.
    const auto alarm = [](const ScanEvent &event) {
        return event.kind == ScanEvent::Kind::AlarmRaised ||
               event.kind == ScanEvent::Kind::AlarmCleared ||
               event.kind == ScanEvent::Kind::AlarmOnce;
    };
    // Stable, so that within each of the two groups the events keep the order in which the
    // statistics hold them.
    std::stable_partition(shown.begin(), shown.end(),
                          [&](const ScanEvent &event) { return !alarm(event); });
    // The total takes in the wraps and the events that the statistics left out of their list, so
    // it can be larger than what is shown below.
    const qint64 all = stats.events().size() + stats.eventsLeftOut();
    text(painter, QRectF(kMargin, top, 400, 14), Qt::AlignLeft | Qt::AlignTop,
         QStringLiteral("Events: %1").arg(all), 10, true);
    text(painter, QRectF(kMargin + 70, top + 2, 700, 12), Qt::AlignLeft | Qt::AlignTop,
         QStringLiteral("stall: a count unchanged for longer than %1; a count that goes back: a "
                        "wrap past 9999 or a reset; out of line: one answer's count fits neither "
                        "neighbour")
             .arg(durationText(qint64(stats.stallSeconds() * 1000.0))),
         7, false, kDark);
    qreal y = top + 16;
    const qreal columnWidth = (kPageWidth - 2 * kMargin) / 2;
    const qsizetype room = 2 * kEventLines;
    // Two columns of eight lines hold 16 events. When there are more, 15 are listed and the last
    // place goes to the note: of 20 events, 15 are shown and the note says "5 more events", plus
    // any that the statistics left out.
    const qsizetype listed = shown.size() > room ? room - 1 : shown.size();
    for (qsizetype i = 0; i < listed; ++i) {
        const ScanEvent &event = shown.at(i);
        // The quotient gives the column and the remainder the line: index 10 falls in the second
        // column, on its third line, 21 points down.
        const qreal x = kMargin + columnWidth * qreal(i / kEventLines);
        // An outage belongs to the port, so no unit or channel is named for it.
        const QString where =
            event.kind == ScanEvent::Kind::Outage
                ? QString()
                : QStringLiteral("unit %1 ch%2  ").arg(event.unit).arg(event.channel);
        text(painter, QRectF(x, y + 10.5 * qreal(i % kEventLines), columnWidth - 6, 10),
             Qt::AlignLeft | Qt::AlignTop,
             QStringLiteral("%1  %2%3")
                 .arg(localTimeText(event.atMs, report.offsetSeconds), where, eventText(event)),
             7.5);
    }
    QStringList more;
    if (listed < shown.size())
        more << QStringLiteral("%1 more events").arg(shown.size() - listed + stats.eventsLeftOut());
    if (wraps > 0)
        more << QStringLiteral("%1 wraps past 9999").arg(wraps);
    if (shown.isEmpty() && wraps == 0)
        more << QStringLiteral("none: no stall, reset or alarm change");
    if (!more.isEmpty()) {
        const qsizetype at = listed;
        const qreal x = kMargin + columnWidth * qreal(at / kEventLines);
        text(painter, QRectF(x, y + 10.5 * qreal(at % kEventLines), columnWidth - 6, 10),
             Qt::AlignLeft | Qt::AlignTop,
             more.join(QStringLiteral(", ")) + (listed < shown.size() || wraps > 0
                                                    ? QStringLiteral(": all in the summary")
                                                    : QString()),
             7.5, false, kDark);
    }
}

} // namespace

// The page is never lower than A4 and grows once the rows reach their least height: five units
// need 92 + 5 * 84 + 112 + 22 + 28 = 674 points. The caller sizes its page with this before
// painting.
qreal scanPageHeight(const ScanReport &report)
{
    const qsizetype units = std::max<qsizetype>(report.stats.units().size(), 1);
    return std::max(kA4LandscapeHeight, kRowsTop + rowHeight(report) * qreal(units) +
                                            kEventsHeight + kFooter + kMargin);
}

void paintScanPage(QPainter &painter, const ScanReport &report)
{
    // Worked out again from the same report, which must not change between sizing the page and
    // painting it; otherwise the footer would miss the lower edge.
    const qreal height = scanPageHeight(report);
    painter.fillRect(QRectF(0, 0, kPageWidth, height), Qt::white);
    painter.setRenderHint(QPainter::Antialiasing);
    const ScanStats &stats = report.stats;
    const QList<UnitStats> units = stats.units();
    const int offset = report.offsetSeconds;

    titleText(painter, QRectF(kMargin, kMargin - 6, kPageWidth - 2 * kMargin, 20),
              QStringLiteral("Scan report: %1").arg(report.title), 14, 10);
    // Without rows there is no first or last time to print, so the line says that instead.
    QString span = stats.rows() == 0 ? QStringLiteral("no polls in the record")
                                     : QStringLiteral("%1 to %2 (%3), %4 polls of %5 units")
                                           .arg(localTimeText(stats.firstMs(), offset),
                                                localTimeText(stats.lastMs(), offset, false),
                                                durationText(stats.lastMs() - stats.firstMs()))
                                           .arg(stats.rows())
                                           .arg(units.size());
    if (report.unreadable > 0)
        span += QStringLiteral("; %1 unreadable rows left out").arg(report.unreadable);
    text(painter, QRectF(kMargin, kMargin + 14, 786, 12), Qt::AlignLeft | Qt::AlignTop, span, 9);
    legend(painter, kMargin + 34);

    text(painter, QRectF(kLabelLeft, kRowsTop - 14, 120, 10), Qt::AlignLeft | Qt::AlignBottom,
         QStringLiteral("unit"), 7.5, true);
    text(painter, QRectF(kReplyLeft, kRowsTop - 14, 320, 10), Qt::AlignLeft | Qt::AlignBottom,
         QStringLiteral("reply time (ms) over time; beneath: silent and bad polls"), 7.5, true);
    text(painter, QRectF(kCountLeft - 24, kRowsTop - 14, 300, 10), Qt::AlignLeft | Qt::AlignBottom,
         QStringLiteral("count of each channel, lowest to highest; its rate (counts/s)"), 7.5,
         true);

    const qint64 from = stats.firstMs();
    // The same least span of a second that TimeScale keeps, so that the ticks and both scales
    // cover one range.
    const qint64 to = std::max(stats.lastMs(), from + 1000);
    const TimeScale replyScale(from, to, kReplyLeft, kReplyRight);
    const TimeScale countScale(from, to, kCountLeft, kCountRight);
    const QList<TimeTick> ticks = timeTicks(from, to, offset, 6);
    // The longest reply of any unit sets the axis for all rows, so equal heights mean equal times.
    // Starting from 1 keeps the axis above zero when no reply was timed.
    double replyTop = 1;
    for (const UnitStats &unit : units)
        replyTop = std::max(replyTop, double(unit.replyMax()));

    const qreal rowH = rowHeight(report);
    qreal top = kRowsTop;
    for (const UnitStats &unit : units) {
        painter.setPen(QPen(kLight, 0.5));
        painter.drawLine(QPointF(kMargin, top), QPointF(kPageWidth - kMargin, top));
        // Filled by position, so the order here must follow the fields of Row. The two scales have
        // the same type, and swapping them would still compile but draw each panel over the
        // other's place.
        const Row row{unit,
                      report.buckets.unit(unit.unit),
                      report.buckets,
                      replyScale,
                      countScale,
                      ticks,
                      stats.events(),
                      replyTop,
                      top,
                      rowH};
        unitLabel(painter, row);
        replyPanel(painter, row);
        countPanel(painter, row);
        top += rowH;
    }
    // After the loop `top` is the lower edge of the last row, so the bands run over all the rows
    // at once. Their ink is translucent and has to come after the panels.
    outageBands(painter, report, replyScale, countScale, kRowsTop, top);
    painter.setPen(QPen(kLight, 0.5));
    painter.drawLine(QPointF(kMargin, top), QPointF(kPageWidth - kMargin, top));
    eventList(painter, report, top + 6);

    // Placed from the bottom of the page and not from the event list, so it stays put however many
    // events there are. It gives the width of a bucket, the finest step in time that the panels
    // can show.
    text(painter, QRectF(kMargin, height - kMargin - 4, kPageWidth - 2 * kMargin, 10),
         Qt::AlignLeft | Qt::AlignBottom,
         QStringLiteral("Times are local, UTC%1. Reply times and counts drawn per %2; the numbers "
                        "are exact, from every row.")
             .arg(offsetText(offset), durationText(report.buckets.widthMs())),
         7, false, kDark);
}

} // namespace kvt::report
