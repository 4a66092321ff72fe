/*
 * Keeps the first end signal, a count of them and a pipe that gets a byte for each, all written by
 * one handler and read through the getters. catchEndSignals must run before a wait can watch the
 * pipe. noteEndSignal takes the handler's path without a signal.
 */
#include "core/endsignalpipe.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <initializer_list>
#include <unistd.h>

namespace kvt::core {

namespace {

int g_pipe[2] = {-1, -1};
volatile std::sig_atomic_t g_signal = 0;
volatile std::sig_atomic_t g_count = 0;

void onSignal(int number)
{
    // write may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    if (g_signal == 0)
        g_signal = number;
    g_count = g_count + 1;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

bool catchEndSignals()
{
    if (g_pipe[0] >= 0)
        return true;
    // Made before the handlers that write to it, and non-blocking, so that a full pipe drops the
    // byte instead of hanging the handler; g_count still rises.
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return false;
    }
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(signal, &action, nullptr);
    return true;
}

int endSignalPipe()
{
    return g_pipe[0];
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
    onSignal(number);
}

QString endSignalName(int number)
{
    switch (number) {
    case SIGINT:
        return QStringLiteral("SIGINT");
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGHUP:
        return QStringLiteral("SIGHUP");
    default:
        return QStringLiteral("signal %1").arg(number);
    }
}

} // namespace kvt::core
