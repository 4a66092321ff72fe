#include "sim/shutdownwatch.h"

#include "core/endsignalpipe.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace kvt::sim {

namespace {

using namespace std::chrono_literals;

bool g_watching = false;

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

} // namespace

ShutdownWatch::ShutdownWatch(QObject *parent)
    : QObject(parent)
{
    if (g_watching)
        throw std::logic_error("one ShutdownWatch at a time");
    // The pipe of core, which the wait for the alias directory's lock watches too, so that a
    // signal that comes before the event loop runs ends that wait as well.
    if (!core::catchEndSignals())
        throw std::runtime_error("cannot create the signal pipe");
    g_watching = true;
    m_signals = std::make_unique<QSocketNotifier>(core::endSignalPipe(), QSocketNotifier::Read);
    connect(m_signals.get(), &QSocketNotifier::activated, this, &ShutdownWatch::onSignal);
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
    // The handlers stay: a signal after this, as the program unwinds, is one more byte in a
    // pipe nobody reads, and the program ends all the same.
    m_signals.reset();
    g_watching = false;
}

void ShutdownWatch::onSignal()
{
    char buffer[64];
    while (::read(core::endSignalPipe(), buffer, sizeof buffer) > 0) {
    }
    // One request is enough; the first signal is the one named.
    if (m_requested || core::endSignalNumber() == 0)
        return;
    m_requested = true;
    Q_EMIT shutdownRequested(core::endSignalName(core::endSignalNumber()));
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
