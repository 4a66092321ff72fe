#include "core/interrupt.h"
#include "core/interruptsignals.h"
#include "core/interruptwake.h"

#include "core/endsignalpipe.h"

#include <QSocketNotifier>

#include <csignal>
#include <memory>
#include <unistd.h>

namespace kvt::core {

void watchInterrupts()
{
    catchEndSignals();
    ::signal(SIGPIPE, SIG_IGN);
    // A file grown past the size limit (ulimit -f) is a write that fails, said as such, not
    // the end of the program with RTS up.
    ::signal(SIGXFSZ, SIG_IGN);
}

int brokenOutputSignal()
{
    return SIGPIPE;
}

QString endSignalText(int signal)
{
    switch (signal) {
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGHUP:
        return QStringLiteral("SIGHUP");
    default:
        return {};
    }
}

namespace {

// The pipe holds a byte for each signal not yet seen by a wait.
void drainSignalPipe()
{
    char buffer[16];
    while (::read(endSignalPipe(), buffer, sizeof buffer) > 0) {
    }
}

} // namespace

std::unique_ptr<QObject> wakeOnInterrupt(QEventLoop &loop)
{
    if (endSignalPipe() < 0)
        return {};
    auto wake = std::make_unique<QSocketNotifier>(endSignalPipe(), QSocketNotifier::Read);
    QObject::connect(wake.get(), &QSocketNotifier::activated, &loop, [&loop] {
        drainSignalPipe();
        loop.quit();
    });
    return wake;
}

std::unique_ptr<QObject> wakeOnInterruptAfter(QEventLoop &loop, int seen)
{
    if (endSignalPipe() < 0)
        return {};
    auto wake = std::make_unique<QSocketNotifier>(endSignalPipe(), QSocketNotifier::Read);
    QObject::connect(wake.get(), &QSocketNotifier::activated, &loop, [&loop, seen] {
        drainSignalPipe();
        if (endSignalCount() > seen)
            loop.quit();
    });
    return wake;
}

} // namespace kvt::core
