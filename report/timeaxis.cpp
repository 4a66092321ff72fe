/*
 * Works out where the ticks of an axis go and how they read. Both tick functions look for the
 * smallest round step that keeps to the tick limit, then walk the axis by it. Tick times stay in
 * UTC milliseconds; the offset decides where round local times fall and what the labels say.
 */
#include "report/timeaxis.h"

#include <QDateTime>
#include <QTimeZone>

#include <array>
#include <cmath>

namespace kvt::report {

QString offsetText(int offsetSeconds)
{
    const int minutes = std::abs(offsetSeconds) / 60;
    return QStringLiteral("%1%2:%3")
        .arg(offsetSeconds < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QList<TimeTick> timeTicks(qint64 fromMs, qint64 toMs, int offsetSeconds, int most)
{
    static constexpr std::array<qint64, 20> kSteps = {
        1,   2,    5,    10,   15,    30,    60,    120,   300,    600,
        900, 1800, 3600, 7200, 10800, 21600, 43200, 86400, 172800, 604800};
    const qint64 span = std::max<qint64>(toMs - fromMs, 1);
    most = std::max(most, 2);
    // Beyond the longest step (a watch of months, or a clock set back by years mid-watch):
    // whole multiples of it, still at most `most` ticks.
    const qint64 longest = kSteps.back() * 1000;
    qint64 step = (span / (most - 1) / longest + 1) * longest;
    for (const qint64 seconds : kSteps) {
        // A span of n whole steps can hold n + 1 ticks. An hour with `most` 7 passes over 300 s
        // (12 + 1) and takes 600 s (6 + 1).
        if (span / (seconds * 1000) + 1 <= most) {
            step = seconds * 1000;
            break;
        }
    }
    const qint64 offsetMs = qint64(offsetSeconds) * 1000;
    const qint64 localFrom = fromMs + offsetMs;
    // Rounds up in local time, then goes back to UTC. With offset 19800, an hourly step and a
    // start at 00:10 UTC, local 05:40 becomes 06:00, so the first tick is 00:30 UTC.
    qint64 tick = (localFrom / step + (localFrom % step != 0 ? 1 : 0)) * step - offsetMs;
    const QTimeZone zone = QTimeZone(offsetSeconds);
    // Steps of a day or more fall on midnight: their dates tell them apart.
    const QString format = step < 60000      ? QStringLiteral("HH:mm:ss")
                           : step < 86400000 ? QStringLiteral("HH:mm")
                                             : QStringLiteral("MM-dd");
    QList<TimeTick> ticks;
    for (; tick <= toMs; tick += step)
        ticks.append({tick, QDateTime::fromMSecsSinceEpoch(tick, zone).toString(format)});
    return ticks;
}

QList<double> valueTicks(double top, int most)
{
    top = std::max(top, 1.0);
    const double raw = top / std::max(most - 1, 1);
    // With top 7 and `most` 5, raw is 1.75 and power 1, so the step is 2 and the ticks run from 0
    // to 8.
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    double step = 10 * power;
    for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
        if (factor * power >= raw) {
            step = factor * power;
            break;
        }
    }
    QList<double> ticks;
    // The factor 0.999 keeps rounding errors in the sum from adding a tick when top is a whole
    // number of steps.
    for (double value = 0; value < top + step * 0.999; value += step)
        ticks.append(value);
    return ticks;
}

} // namespace kvt::report
