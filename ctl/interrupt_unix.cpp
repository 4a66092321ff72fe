/*
 * Offers the end signal's number, a name for it and a pause that it cuts short, on top of the
 * core's signal pipe. The pipe only wakes the pause's event loop; whether the pause was
 * interrupted is read from the number, which is zero until a signal is noted.
 */
#include "ctl/interrupt.h"

#include "core/endsignalpipe.h"

#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <memory>
#include <unistd.h>

namespace kvt::ctl {

void watchInterrupts()
{
    catchEndSignals();
    ::signal(SIGPIPE, SIG_IGN);
    // A file grown past the size limit (ulimit -f) is a write that fails, said as such, not
    // the end of the program with RTS up.
    ::signal(SIGXFSZ, SIG_IGN);
}

void noteBrokenOutput()
{
    noteEndSignal(SIGPIPE);
}

int interruptSignal()
{
    return endSignalNumber();
}

QString interruptName()
{
    switch (interruptSignal()) {
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGHUP:
        return QStringLiteral("SIGHUP");
    case SIGPIPE:
        return QStringLiteral("a closed output");
    // SIGINT, and also the case of no signal at all.
    default:
        return QStringLiteral("Ctrl-C");
    }
}

bool interrupted()
{
    return endSignalNumber() != 0;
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
    std::unique_ptr<QSocketNotifier> wake;
    if (endSignalPipe() >= 0) {
        wake = std::make_unique<QSocketNotifier>(endSignalPipe(), QSocketNotifier::Read);
        QObject::connect(wake.get(), &QSocketNotifier::activated, &loop, [&loop] {
            char buffer[16];
            // The bytes' values do not matter; the pipe is emptied because the notifier reports it
            // for as long as it is readable.
            while (::read(endSignalPipe(), buffer, sizeof buffer) > 0) {
            }
            loop.quit();
        });
    }
    // Rounds to the nearest millisecond: 0.0126 s gives 12.6 + 0.5, cut to 13.
    timer.start(static_cast<int>(seconds * 1000.0 + 0.5));
    if (!interrupted())
        loop.exec();
    return !interrupted();
}

} // namespace kvt::ctl
