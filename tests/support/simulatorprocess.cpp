/*
 * Starts a child process, waits for its first line and matches it against one pattern, from which
 * the device and the alias path are taken later. A line that does not match is kept for the
 * failure message but leaves the banner empty. Stopping and destruction share one helper.
 */
#include "tests/support/simulatorprocess.h"

#include <QDeadlineTimer>
#include <QRegularExpression>

namespace kvt::test {

namespace {

constexpr int kStartMs = 10000;

QRegularExpressionMatch bannerMatch(const QString &banner)
{
    // Anchored at both ends, so a line with more before or after it is no match. Group 1 is the
    // device, group 2 the alias path, which may hold spaces.
    static const QRegularExpression line(
        QStringLiteral("^kvtsim: port -?\\d+ is (\\S+) \\(alias (.+)\\), units \\S+$"));
    return line.match(banner);
}

} // namespace

void endProcess(QProcess &process, int graceMs)
{
    // Lets the destructor follow stop() without harm.
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(graceMs))
        process.kill();
    process.waitForFinished();
}

SimulatorProcess::SimulatorProcess(const QString &program, const QStringList &arguments,
                                   Input input)
{
    if (input == Input::Null)
        m_process.setStandardInputFile(QProcess::nullDevice());
    m_process.start(program, arguments);
    // The line may come in pieces; a start that ends the process says why on standard error.
    const QDeadlineTimer deadline(kStartMs);
    while (!m_process.canReadLine() && m_process.state() != QProcess::NotRunning &&
           !deadline.hasExpired())
        m_process.waitForReadyRead(int(deadline.remainingTime()));
    if (!m_process.canReadLine())
        return;
    // canReadLine() has made sure of a line end, which chopped(1) takes off.
    m_firstLine = QString::fromLocal8Bit(m_process.readLine()).chopped(1);
    if (bannerMatch(m_firstLine).hasMatch())
        m_banner = m_firstLine;
}

SimulatorProcess::~SimulatorProcess()
{
    endProcess(m_process);
}

QString SimulatorProcess::device() const
{
    return bannerMatch(m_banner).captured(1);
}

QString SimulatorProcess::aliasPath() const
{
    return bannerMatch(m_banner).captured(2);
}

QString SimulatorProcess::failure()
{
    QString said = m_firstLine;
    // This empties the error output, so a second call no longer has it.
    said += QString::fromLocal8Bit(m_process.readAllStandardError());
    return QStringLiteral("kvtsim did not start: ") + said.trimmed();
}

bool SimulatorProcess::waitForEnd(int timeoutMs)
{
    // waitForFinished() is false for a process that has ended already.
    return m_process.state() == QProcess::NotRunning || m_process.waitForFinished(timeoutMs);
}

} // namespace kvt::test
