#include "link/endsignals.h"

#include "core/endsignalpipe.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <algorithm>
#include <csignal>
#include <poll.h>
#include <unistd.h>

namespace kvt::link {

namespace {

// Only a program that asked for it is ended by the link's waits: kvtctl catches the same
// signals to finish the exchange in progress first.
bool g_endsOnSignals = false;

} // namespace

void endOnSignals()
{
    // A reader of the log's pipe that goes away is a gap in the record, which the log says;
    // never a reason to die with the port's RTS up and its lock file left behind.
    ::signal(SIGPIPE, SIG_IGN);
    // So is a log grown past the size limit (ulimit -f).
    ::signal(SIGXFSZ, SIG_IGN);
    if (g_endsOnSignals || !core::catchEndSignals())
        return;
    g_endsOnSignals = true;
    // Heard in every event loop there is: the main loop, a reply wait, a message box.
    auto *notifier = new QSocketNotifier(core::endSignalPipe(), QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] { endOnSignal(); });
}

int endSignalFd()
{
    return g_endsOnSignals ? core::endSignalPipe() : -1;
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

} // namespace kvt::link
