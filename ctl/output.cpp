/*
 * Writes whole blocks of bytes to a descriptor and messages to standard error, with one time limit
 * shared by every output after an end signal. Output::write keeps the state: the first failure
 * closes the output, later calls at most add to a count, and reportLost, called at the end, turns
 * that count into a message.
 */
#include "ctl/output.h"

#include "core/endsignalpipe.h"
#include "core/interrupt.h"
#include "core/safetext.h"
#include "link/logfile.h"

#include <QDeadlineTimer>

#include <cerrno>
#include <cstdio>

namespace kvt::ctl {

namespace {

// What every output still has, together, once an end signal has come.
constexpr int kEndBoundMs = 1000;

QDeadlineTimer endBound()
{
    // Starts at the first call and is not renewed: when one write after the signal uses 700 ms,
    // all later ones share the remaining 300.
    static const QDeadlineTimer bound(kEndBoundMs);
    return bound;
}

} // namespace

Output::Output(int fd, const QString &name)
    : m_fd(fd)
    , m_name(name)
{
}

bool Output::write(const QByteArray &bytes)
{
    if (m_closed) {
        // After a broken pipe on standard output m_failed stays false, so later lines are refused
        // without being counted.
        if (m_failed)
            ++m_lost;
        return false;
    }
    QByteArrayView rest(bytes);
    bool ending = core::interrupted();
    for (;;) {
        const link::WriteResult wrote = link::writeAll(
            m_fd, rest, ending ? endBound() : QDeadlineTimer(QDeadlineTimer::Forever),
            ending ? -1 : core::endSignalPipe());
        rest = rest.sliced(wrote.written);
        if (rest.isEmpty())
            return true;
        // The part already written is cut from rest, so the retry goes on from there, now with the
        // deadline and without watching the pipe again.
        if (wrote.woken) {
            ending = true;
            continue;
        }
        m_closed = true;
        if (wrote.error == EPIPE && m_fd == fileno(stdout)) {
            core::noteBrokenOutput();
            return false;
        }
        ++m_lost;
        m_failed = true;
        // Bytes left over with no error and no wake-up mean that the deadline ran out.
        m_timedOut = wrote.error == 0;
        if (wrote.error != 0)
            writeErrLine(
                QStringLiteral("cannot write %1: %2").arg(m_name, link::errorText(wrote.error)));
        return false;
    }
}

void Output::reportLost() const
{
    // A single failed write has been said already.
    if (m_timedOut)
        writeErrLine(QStringLiteral("%1 line%2 for %3 given up: nothing read %4 in time")
                         .arg(m_lost)
                         .arg(m_lost == 1 ? QString() : QStringLiteral("s"))
                         .arg(m_name)
                         .arg(m_lost == 1 ? QStringLiteral("it") : QStringLiteral("them")));
    else if (m_lost > 1)
        writeErrLine(QStringLiteral("%1 lines for %2 not written").arg(m_lost).arg(m_name));
}

Output &standardOutput()
{
    static Output output(fileno(stdout), QStringLiteral("standard output"));
    return output;
}

bool writeOut(const QString &text)
{
    return standardOutput().write(text.toUtf8());
}

bool writeOutLine(const QString &line)
{
    return writeOut(line + u'\n');
}

void writeErrLine(const QString &line)
{
    // A message quotes names from outside (a file, a serial, a server's own words): none of
    // them may act on the terminal.
    std::fputs(qUtf8Printable(QStringLiteral("kvtctl: ") + core::safeLines(line) + u'\n'), stderr);
    std::fflush(stderr);
}

} // namespace kvt::ctl
