#include "link/endsignals.h"

#include "link/fatal.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace kvt {

namespace {

int g_pipe[2] = {-1, -1};

// Only what is safe in a signal handler: one byte into the pipe.
void onSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

void endOnSignals()
{
    if (g_pipe[0] >= 0)
        return;
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    // Heard in every event loop there is: the main loop, a reply wait, a message box.
    auto *notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] { endOnSignal(); });

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(signal, &action, nullptr);
}

int endSignalFd()
{
    return g_pipe[0];
}

void endOnSignal()
{
    EndProgram(0);
}

void sleepUnlessEnded(std::chrono::nanoseconds duration)
{
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(duration).count();
    if (g_pipe[0] < 0) {
        ::usleep(useconds_t(std::max<long long>(0, duration.count() / 1000)));
        return;
    }
    pollfd pfd{g_pipe[0], POLLIN, 0};
    if (::poll(&pfd, 1, int(ms)) > 0 && (pfd.revents & POLLIN))
        endOnSignal();
}

} // namespace kvt
