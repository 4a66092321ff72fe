#include "link/endsignals.h"

#include "core/endsignalpipe.h"
#include "link/fatal.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <algorithm>
#include <poll.h>
#include <unistd.h>

namespace kvt {

namespace {

// Only a program that asked for it is ended by the link's waits: kvtctl catches the same
// signals to finish the exchange in progress first.
bool g_endsOnSignals = false;

} // namespace

void endOnSignals()
{
    if (g_endsOnSignals || !catchEndSignals())
        return;
    g_endsOnSignals = true;
    // Heard in every event loop there is: the main loop, a reply wait, a message box.
    auto *notifier = new QSocketNotifier(endSignalPipe(), QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] { endOnSignal(); });
}

int endSignalFd()
{
    return g_endsOnSignals ? endSignalPipe() : -1;
}

void endOnSignal()
{
    EndProgram(0);
}

void sleepUnlessEnded(std::chrono::nanoseconds duration)
{
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(duration).count();
    if (endSignalFd() < 0) {
        ::usleep(useconds_t(std::max<long long>(0, duration.count() / 1000)));
        return;
    }
    pollfd pfd{endSignalFd(), POLLIN, 0};
    if (::poll(&pfd, 1, int(ms)) > 0 && (pfd.revents & POLLIN))
        endOnSignal();
}

} // namespace kvt
