/*
 * Starts the test executable again as a child process and gathers its standard output in one
 * buffer, which waitForLine searches and finish returns whole. A line that came earlier is
 * therefore found at once.
 */
#include "tests/reliability/runningchild.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcessEnvironment>

namespace kvt::test {

RunningChild::RunningChild(const QList<QPair<QString, QString>> &environment)
    : m_process(std::make_unique<QProcess>())
{
    QProcessEnvironment childEnvironment = QProcessEnvironment::systemEnvironment();
    childEnvironment.insert(QStringLiteral("KVT_TEST_CHILD"), QStringLiteral("reliability"));
    childEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Inserted last, so the caller's values replace inherited ones and the two defaults above.
    for (const auto &[name, value] : environment)
        childEnvironment.insert(name, value);
    m_process->setProcessEnvironment(childEnvironment);
    m_process->start(QCoreApplication::applicationFilePath(), {});
}

RunningChild::~RunningChild()
{
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished();
    }
}

bool RunningChild::waitForLine(const QString &line, int timeoutMs)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!m_out.split(u'\n').contains(line)) {
        // The timeout covers the whole wait, not each read: after 15000 of 20000 ms, the next read
        // may take 5000.
        const int left = timeoutMs - int(elapsed.elapsed());
        if (left <= 0 || !m_process->waitForReadyRead(left))
            return false;
        m_out += QString::fromUtf8(m_process->readAllStandardOutput());
    }
    return true;
}

ChildResult RunningChild::finish(int timeoutMs)
{
    // A child that overruns is killed and waited for, so its exit status is then
    // QProcess::CrashExit.
    if (!m_process->waitForFinished(timeoutMs)) {
        m_process->kill();
        m_process->waitForFinished();
    }
    m_out += QString::fromUtf8(m_process->readAllStandardOutput());
    return {m_process->exitStatus(), m_process->exitCode(), m_out,
            QString::fromUtf8(m_process->readAllStandardError())};
}

} // namespace kvt::test
