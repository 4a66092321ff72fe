#include "core/interrupt.h"
#include "core/interruptsignals.h"
#include "core/interruptwake.h"

#include "core/endsignalevent.h"
#include "core/endsignalpipe.h"

#include <QWinEventNotifier>

#include <csignal>
#include <memory>

namespace kvt::core {

namespace {

// Numbered as the POSIX signals, so that the exit statuses are those of Linux: 129, 141, 143.
constexpr int kHangUp = 1;
constexpr int kBrokenOutput = 13;

} // namespace

// Ctrl-C in the console comes as SIGINT, Ctrl-Break as SIGTERM and the console's close as
// SIGHUP's number (core/endsignalpipe_win.cpp). Windows has no SIGPIPE: a write to a pipe whose
// reader has gone fails, and the program's writes report that.
void watchInterrupts()
{
    catchEndSignals();
}

int brokenOutputSignal()
{
    return kBrokenOutput;
}

QString endSignalText(int signal)
{
    switch (signal) {
    case SIGTERM:
        return QStringLiteral("Ctrl-Break");
    case kHangUp:
        return QStringLiteral("the console's close");
    default:
        return {};
    }
}

std::unique_ptr<QObject> wakeOnInterrupt(QEventLoop &loop)
{
    if (endSignalEvent() == nullptr)
        return {};
    auto wake = std::make_unique<QWinEventNotifier>(endSignalEvent());
    QObject::connect(wake.get(), &QWinEventNotifier::activated, &loop, &QEventLoop::quit);
    return wake;
}

std::unique_ptr<QObject> wakeOnInterruptAfter(QEventLoop &loop, int /*seen*/)
{
    if (interrupted())
        return {};
    return wakeOnInterrupt(loop);
}

} // namespace kvt::core
