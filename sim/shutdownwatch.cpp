#include "sim/shutdownwatch.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvt::sim {

namespace {

using namespace std::chrono_literals;

constexpr int kWatchedSignals[] = {SIGINT, SIGTERM, SIGHUP};

int g_pipe[2] = {-1, -1}; // [0] read by the event loop, [1] written by the handler

void onPosixSignal(int number)
{
    const int saved = errno;
    const auto byte = static_cast<char>(number);
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

bool inputEndMeansQuit()
{
    struct stat st {};
    if (::fstat(STDIN_FILENO, &st) != 0)
        return false;
    return ::isatty(STDIN_FILENO) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
}

// A process in the background of a job-control shell is stopped (SIGTTIN) when it reads
// its terminal.
bool inBackgroundOfTerminal()
{
    return ::isatty(STDIN_FILENO) && ::tcgetpgrp(STDIN_FILENO) != ::getpgrp();
}

QString signalName(int number)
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

} // namespace

ShutdownWatch::ShutdownWatch(QObject *parent)
    : QObject(parent)
{
    if (g_pipe[0] >= 0)
        throw std::logic_error("one ShutdownWatch at a time");
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) != 0)
        throw std::runtime_error("cannot create the signal pipe");
    m_signals = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
    connect(m_signals.get(), &QSocketNotifier::activated, this, &ShutdownWatch::onSignal);

    struct sigaction action {};
    action.sa_handler = onPosixSignal;
    ::sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : kWatchedSignals)
        ::sigaction(number, &action, nullptr);
    // Trace output into a pipe whose reader went away must not kill us past the clean-up.
    ::signal(SIGPIPE, SIG_IGN);

    if (inputEndMeansQuit()) {
        m_input = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
        connect(m_input.get(), &QSocketNotifier::activated, this, &ShutdownWatch::onInput);
        m_inputRetry.setSingleShot(true);
        m_inputRetry.setInterval(500ms);
        connect(&m_inputRetry, &QTimer::timeout, m_input.get(),
                [this] { m_input->setEnabled(true); });
    }
}

ShutdownWatch::~ShutdownWatch()
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    ::sigemptyset(&action.sa_mask);
    for (const int number : kWatchedSignals)
        ::sigaction(number, &action, nullptr);
    m_signals.reset();
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void ShutdownWatch::onSignal()
{
    char byte = 0;
    if (::read(g_pipe[0], &byte, 1) == 1)
        Q_EMIT shutdownRequested(signalName(static_cast<unsigned char>(byte)));
}

void ShutdownWatch::onInput()
{
    if (inBackgroundOfTerminal()) {
        // Typing meant for the foreground job keeps the terminal readable; look again later
        // rather than spin on it.
        m_input->setEnabled(false);
        m_inputRetry.start();
        return;
    }
    char buffer[512];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
        m_input->setEnabled(false);
        Q_EMIT shutdownRequested(QStringLiteral("end of standard input"));
    }
    // Anything typed is read and ignored.
}

} // namespace kvt::sim
