#include "core/endsignalevent.h"
#include "core/endsignalpipe.h"

#include <atomic>
#include <csignal>
#include <windows.h>

namespace kvt::core {

namespace {

// Windows has no SIGHUP; the console's close is numbered as it, as the exit statuses say.
constexpr int kHangUp = 1;

HANDLE g_event = nullptr;
std::atomic<int> g_signal = 0;
std::atomic<int> g_count = 0;

void note(int number)
{
    int none = 0;
    g_signal.compare_exchange_strong(none, number);
    ++g_count;
    ::SetEvent(g_event);
}

// Runs on a thread of its own that the system starts for each console event.
BOOL WINAPI onConsoleEvent(DWORD type)
{
    switch (type) {
    case CTRL_C_EVENT:
        note(SIGINT);
        return TRUE;
    case CTRL_BREAK_EVENT:
        note(SIGTERM);
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        // The process ends when this returns: the program has until then (the system allows
        // five seconds) to drop RTS and close its port.
        note(kHangUp);
        ::Sleep(4000);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

bool catchEndSignals()
{
    if (g_event != nullptr)
        return true;
    g_event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (g_event == nullptr)
        return false;
    ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
    return true;
}

int endSignalPipe()
{
    return -1;
}

void *endSignalEvent()
{
    return g_event;
}

int endSignalNumber()
{
    return g_signal;
}

int endSignalCount()
{
    return g_count;
}

void noteEndSignal(int number)
{
    if (g_event != nullptr) {
        note(number);
    } else {
        g_signal = number;
        ++g_count;
    }
}

} // namespace kvt::core
