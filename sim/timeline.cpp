/*
 * Turns the planned changes in the options into single-shot timers, armed together in the
 * constructor, whose handlers later act on the line or its units. The line is held by reference,
 * so it must outlive the pending timers.
 */
#include "sim/timeline.h"

#include "sim/simulatedline.h"

#include <QTimer>

#include <stdexcept>

namespace kvt::sim {

Timeline::Timeline(SimulatedLine &line, const LineOptions &options, QObject *parent)
    : QObject(parent)
    , m_line(line)
{
    for (const Unplug &unplug : options.unplugs) {
        at(unplug.at, [this, away = unplug.away] {
            m_line.unplug();
            Q_EMIT unplugged(away);
        });
        // Also counted from the start: with the plug pulled at 5000 ms for 2000 ms, this fires at
        // 7000 ms.
        at(unplug.at + unplug.away, [this] {
            // An exception must not escape into Qt's event loop, so a failed return is reported as
            // a signal.
            try {
                m_line.plugIn();
                Q_EMIT pluggedIn();
            } catch (const std::runtime_error &error) {
                Q_EMIT plugInFailed(QString::fromUtf8(error.what()));
            }
        });
    }
    for (const TimedChange &change : options.silentAt) {
        at(change.from, [this, change] { m_line.units().setSilent(change.unit, true); });
        if (change.until)
            at(*change.until, [this, change] { m_line.units().setSilent(change.unit, false); });
    }
    for (const TimedChange &change : options.alarmAt) {
        // Captures the change by value, since the handlers run after the loop variable is gone; a
        // null unit is skipped.
        const auto set = [this, change](bool on) {
            if (Unit *unit = m_line.units().unit(change.unit))
                unit->setAlarm(change.channel, on);
        };
        at(change.from, [set] { set(true); });
        if (change.until)
            at(*change.until, [set] { set(false); });
    }
}

void Timeline::at(std::chrono::milliseconds when, const std::function<void()> &change)
{
    // The times count from the line's start, which is this object's.
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, change);
    timer->start(when);
}

} // namespace kvt::sim
