#include "ctl/interrupt.h"

#include "core/endsignalevent.h"
#include "core/endsignalpipe.h"

#include <QEventLoop>
#include <QTimer>
#include <QWinEventNotifier>

#include <csignal>
#include <memory>

namespace kvt::ctl {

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

void noteBrokenOutput()
{
    noteEndSignal(kBrokenOutput);
}

int interruptSignal()
{
    return endSignalNumber();
}

QString interruptName()
{
    switch (interruptSignal()) {
    case SIGTERM:
        return QStringLiteral("Ctrl-Break");
    case kHangUp:
        return QStringLiteral("the console's close");
    case kBrokenOutput:
        return QStringLiteral("a closed output");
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
    std::unique_ptr<QWinEventNotifier> wake;
    if (endSignalEvent() != nullptr) {
        wake = std::make_unique<QWinEventNotifier>(endSignalEvent());
        QObject::connect(wake.get(), &QWinEventNotifier::activated, &loop, &QEventLoop::quit);
    }
    timer.start(static_cast<int>(seconds * 1000.0 + 0.5));
    if (!interrupted())
        loop.exec();
    return !interrupted();
}

} // namespace kvt::ctl
