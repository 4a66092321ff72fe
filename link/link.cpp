/*
 * Runs the programs' port operations inside guarded(), which hands a PortError to fatal() and so
 * ends the program; callers need no error handling of their own. CollectReply() keeps the event
 * loop running while it waits, so a handler can start another wait inside it, and a shared depth
 * count tracks that nesting. HoldPause() is the opposite kind of wait: it sleeps in slices and
 * runs no events.
 */
#include "link/link.h"

#include "core/boxnumbers.h"
#include "core/frames.h"
#include "core/porterror.h"
#include "link/clock.h"
#include "link/endsignals.h"
#include "link/fatal.h"
#include "link/port.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace kvt::link {

namespace {

// 0 outside any reply wait, 2 while a handler run by one wait is itself waiting for a reply.
int g_replyWaitDepth = 0;

// Runs a port operation; a failure goes to the error path and never returns.
template <typename Operation> auto guarded(Operation operation)
{
    try {
        return operation();
    } catch (const core::PortError &error) {
        // fatal() is [[noreturn]], so this path needs no value even where the operation returns
        // one.
        fatal(error);
    }
}

void configureAndOpen(Port &port, const QString &portText, bool rtsAtOpen)
{
    port.setPortNumber(core::portNumber(portText));
    port.setSettings(QString::fromLatin1(kLineSettings));
    port.setInputLength(0);
    if (rtsAtOpen)
        port.setRts(true);
    port.open();
}

qint16 waitingCount(Port &port)
{
    // Clamped before the cast: 40000 waiting bytes count as 32767, where the bare cast would give
    // -25536 and look like an empty port.
    return static_cast<qint16>(
        std::clamp<qint64>(port.bytesWaiting(), 0, std::numeric_limits<qint16>::max()));
}

class DepthGuard {
public:
    DepthGuard() { ++g_replyWaitDepth; }
    ~DepthGuard() { --g_replyWaitDepth; }
    DepthGuard(const DepthGuard &) = delete;
    DepthGuard &operator=(const DepthGuard &) = delete;
};

} // namespace

void OpenPortIfClosed(Port &port, const QString &portText)
{
    guarded([&] {
        if (!port.isOpen())
            configureAndOpen(port, portText, false);
    });
}

void ReopenPort(Port &port, const QString &portText, bool rtsAtOpen)
{
    guarded([&] {
        if (port.isOpen())
            port.close();
        if (!port.isOpen())
            configureAndOpen(port, portText, rtsAtOpen);
    });
}

void SendFrame(Port &port, const QString &frame)
{
    guarded([&] { port.write(core::lineBytes(frame)); });
}

void raiseRts(Port &port)
{
    guarded([&] { port.setRts(true); });
}

void dropRts(Port &port)
{
    guarded([&] { port.setRts(false); });
}

QString CollectReply(Port &port, double limitSeconds, qint16 moreThanBytes)
{
    // Counts down on every way out of the function, an exception included.
    const DepthGuard depth;
    const QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents;

    QTimer deadline;
    deadline.setTimerType(Qt::PreciseTimer);
    deadline.setSingleShot(true);

    const double start = clock();
    const double end = start + limitSeconds;
    // Pending events get one turn before the first look, even with a limit of 0 or a reply already
    // there.
    QCoreApplication::processEvents(flags);
    for (;;) {
        const qint16 waiting = guarded([&] { return waitingCount(port); });
        const double now = clock();
        if (now > end || waiting > moreThanBytes)
            break;
        // Sleep until something happens: a click, a byte from the port, or the limit.
        deadline.start(waiting > 0 ? msecondsUntilNextLook(end, now) : msecondsUntilPast(end, now));
        // The timer's expiry is itself an event: without it, a silent line could keep this call
        // asleep beyond the limit.
        QCoreApplication::processEvents(flags | QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents(flags);
    }
    // After a timeout this returns whatever has arrived, perhaps nothing.
    return core::lineText(guarded([&] { return port.readAll(); }));
}

void HoldPause(double seconds)
{
    const double end = clock() + seconds;
    for (double now = clock(); !(now > end); now = clock()) {
        // The extra 50 microseconds carry the last sleep past the end instead of just up to it. A
        // hold of 0.25 s sleeps about 100, 100 and 50 ms.
        const auto slice = std::chrono::duration<double>(end - now) + std::chrono::microseconds(50);
        // A signal that asks for the end ends the hold at once.
        sleepUnlessEnded(std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::min<std::chrono::duration<double>>(slice, std::chrono::milliseconds(100))));
    }
}

int replyWaitDepth()
{
    return g_replyWaitDepth;
}

bool refusesDeeperCommands(int depth)
{
    return depth > kMaxReplyWaitNesting;
}

} // namespace kvt::link
