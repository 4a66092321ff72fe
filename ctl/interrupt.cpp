/*
 * Keeps the first end signal in a flag and wakes a waiting pause through a pipe. The handler sets
 * the flag and writes one byte; the pause watches the pipe's read end in its own event loop, so a
 * signal cuts the wait short. watchInterrupts has to run first, as it installs the handler and
 * makes the pipe.
 */
#include "ctl/interrupt.h"

#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace kvt::ctl {

namespace {

volatile std::sig_atomic_t g_signal = 0;
int g_wakeRead = -1;
int g_wakeWrite = -1;

void onSignal(int number)
{
    // The first signal wins: SIGTERM after SIGINT still reports SIGINT.
    if (g_signal == 0)
        g_signal = number;
    if (g_wakeWrite >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(g_wakeWrite, &byte, 1);
    }
}

} // namespace

void watchInterrupts()
{
    int fds[2];
    // Non-blocking, so that the handler cannot hang on a full pipe and the draining read ends once
    // it is empty.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        g_wakeRead = fds[0];
        g_wakeWrite = fds[1];
    }
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(number, &action, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
}

void noteBrokenOutput()
{
    onSignal(SIGPIPE);
}

int interruptSignal()
{
    return g_signal;
}

bool interrupted()
{
    return g_signal != 0;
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
    if (g_wakeRead >= 0) {
        wake = std::make_unique<QSocketNotifier>(g_wakeRead, QSocketNotifier::Read);
        QObject::connect(wake.get(), &QSocketNotifier::activated, &loop, [&loop] {
            char buffer[16];
            while (::read(g_wakeRead, buffer, sizeof buffer) > 0) {
            }
            loop.quit();
        });
    }
    timer.start(static_cast<int>(seconds * 1000.0 + 0.5));
    // A signal since the first check is already in the flag, so the loop is not entered.
    if (!interrupted())
        loop.exec();
    return !interrupted();
}

} // namespace kvt::ctl
