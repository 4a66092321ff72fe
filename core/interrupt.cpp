/*
 * Tells whether and why the program was asked to end, from the state the end signal functions
 * keep, and offers a wait that such a request cuts short. A broken output is noted there as one
 * more signal number, so the same checks see it.
 */
#include "core/interrupt.h"

#include "core/endsignalpipe.h"
#include "core/interruptsignals.h"
#include "core/interruptwake.h"

#include <QEventLoop>
#include <QTimer>

namespace kvt::core {

int interruptSignal()
{
    return endSignalNumber();
}

int interruptCount()
{
    return endSignalCount();
}

bool interrupted()
{
    return endSignalNumber() != 0;
}

void noteBrokenOutput()
{
    noteEndSignal(brokenOutputSignal());
}

bool outputWentAway()
{
    return interruptSignal() == brokenOutputSignal();
}

QString interruptName()
{
    const int signal = interruptSignal();
    if (signal == brokenOutputSignal())
        return QStringLiteral("a closed output");
    // SIGINT has no text of its own and so becomes "Ctrl-C".
    const QString text = endSignalText(signal);
    return text.isEmpty() ? QStringLiteral("Ctrl-C") : text;
}

bool pauseUnlessInterrupted(double seconds)
{
    if (interrupted())
        return false;
    if (seconds <= 0)
        return true;
    QEventLoop loop;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // Connected before the check below, so that a signal arriving between that check and exec
    // still wakes the loop.
    const std::unique_ptr<QObject> wake = wakeOnInterrupt(loop);
    // Rounds to the nearest millisecond: 0.0126 seconds waits 13.
    timer.start(static_cast<int>(seconds * 1000.0 + 0.5));
    if (!interrupted())
        loop.exec();
    return !interrupted();
}

} // namespace kvt::core
