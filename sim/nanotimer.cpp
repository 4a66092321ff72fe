/*
 * Wraps a timerfd as a Qt object: start and stop set the kernel timer, and the event loop calls
 * expired, which emits timeout.
 */
#include "sim/nanotimer.h"

#include <QSocketNotifier>

#include <algorithm>
#include <cstdint>
#include <sys/timerfd.h>
#include <unistd.h>

namespace kvt::sim {

NanoTimer::NanoTimer(QObject *parent)
    : QObject(parent)
    , m_fd(::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC))
{
    if (m_fd < 0)
        qFatal("kvtsim: no timerfd for the line's pacing");
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &NanoTimer::expired);
}

NanoTimer::~NanoTimer()
{
    // Goes before the descriptor is closed; left to the parent's clean-up, it would still be
    // watching a closed one.
    delete m_notifier;
    ::close(m_fd);
}

void NanoTimer::start(std::chrono::nanoseconds wait)
{
    using std::chrono::nanoseconds;
    using std::chrono::seconds;
    // An it_value of zero would disarm the timer rather than fire it at once.
    const nanoseconds due = std::max(wait, nanoseconds(1));
    // The interval stays zero, which makes the timer fire once.
    itimerspec spec{};
    spec.it_value.tv_sec = static_cast<time_t>(std::chrono::floor<seconds>(due).count());
    // The kernel wants nanoseconds below one second: 1.5 s becomes 1 and 500000000.
    spec.it_value.tv_nsec = static_cast<long>((due % seconds(1)).count());
    ::timerfd_settime(m_fd, 0, &spec, nullptr);
}

void NanoTimer::stop()
{
    const itimerspec disarmed{};
    ::timerfd_settime(m_fd, 0, &disarmed, nullptr);
}

void NanoTimer::expired()
{
    std::uint64_t expirations = 0;
    // Reading also clears the count; without it the descriptor would stay readable and wake the
    // loop again and again.
    if (::read(m_fd, &expirations, sizeof expirations) != sizeof expirations)
        return; // stopped or restarted since it became readable
    Q_EMIT timeout();
}

} // namespace kvt::sim
