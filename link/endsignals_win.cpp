#include "link/endsignals.h"

#include "core/endsignalevent.h"
#include "core/endsignalpipe.h"

#include <QCoreApplication>
#include <QWinEventNotifier>

#include <algorithm>
#include <windows.h>

namespace kvt::link {

namespace {

bool g_endsOnSignals = false;

} // namespace

// A window program has no console of its own: these come only when it was started from one,
// whose Ctrl-C, Ctrl-Break or close it then shares. Windows closes a window by a message,
// which Qt delivers as a close event.
void endOnSignals()
{
    if (g_endsOnSignals || !core::catchEndSignals())
        return;
    g_endsOnSignals = true;
    auto *notifier = new QWinEventNotifier(core::endSignalEvent(), qApp);
    QObject::connect(notifier, &QWinEventNotifier::activated, qApp, [] { endOnSignal(); });
}

int endSignalFd()
{
    return -1;
}

void sleepUnlessEnded(std::chrono::nanoseconds duration)
{
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(duration).count();
    const DWORD wait = DWORD(std::max<long long>(0, ms));
    if (!g_endsOnSignals) {
        ::Sleep(wait);
        return;
    }
    if (::WaitForSingleObject(core::endSignalEvent(), wait) == WAIT_OBJECT_0)
        endOnSignal();
}

} // namespace kvt::link
