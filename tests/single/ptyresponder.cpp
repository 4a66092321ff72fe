/*
 * Plays the device at the master end of a pseudo-terminal: it records all that arrives and, for
 * each line ending in LF, sends the next prepared answer in timed parts.
 */
#include "tests/single/ptyresponder.h"

#include "tests/support/ptyio.h"

#include <QTimer>
#include <cerrno>
#include <unistd.h>

namespace kvt::test {

PtyResponder::PtyResponder(int masterFd, QObject *parent)
    : QObject(parent)
    , m_master(masterFd)
    , m_notifier(masterFd, QSocketNotifier::Read)
{
    connect(&m_notifier, &QSocketNotifier::activated, this, &PtyResponder::readMaster);
}

void PtyResponder::setAnswers(const QList<Answer> &answers)
{
    m_answers = answers;
}

void PtyResponder::readMaster()
{
    const QByteArray bytes = readAvailable(m_master);
    m_received += bytes;
    m_pending += bytes;
    // An unfinished line stays in m_pending until a later read brings its LF.
    for (qsizetype end = m_pending.indexOf('\n'); end >= 0; end = m_pending.indexOf('\n')) {
        m_pending.remove(0, end + 1);
        if (m_answers.isEmpty())
            continue;
        // Each line uses up one answer. The delays all count from now, so parts at 10 and 30 ms go
        // out 20 ms apart.
        for (const Part &part : m_answers.takeFirst())
            QTimer::singleShot(part.afterMs, Qt::PreciseTimer, this,
                               [this, bytes = part.bytes] { send(bytes); });
    }
}

void PtyResponder::send(const QByteArray &bytes)
{
    if (!writeMaster(m_master, bytes))
        qFatal("cannot write to the pseudo-terminal");
}

} // namespace kvt::test
