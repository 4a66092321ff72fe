#pragma once

#include <QList>
#include <QString>

namespace kvt::report {

// "+01:00", "-05:30", "+00:00".
QString offsetText(int offsetSeconds);

struct TimeTick {
    qint64 utcMs = 0;
    QString label; // local time at the report's offset: "19:40", or "19:40:30" for short steps
};

// Ticks for a time axis from `fromMs` to `toMs`: a round step (1 s to 1 day) giving at most
// `most` ticks, placed on whole steps of local time at the offset.
QList<TimeTick> timeTicks(qint64 fromMs, qint64 toMs, int offsetSeconds, int most);

// Round values for a value axis from 0 to at least `top`: 0, step, 2 step, ... (1, 2, 5 x 10^n).
QList<double> valueTicks(double top, int most);

} // namespace kvt::report
