/*
 * Builds a CSV row for each exchange on the caller's thread and gets it to its file or pipe. For a
 * regular file record() writes the row itself and the writer thread only syncs; otherwise record()
 * queues the row and the writer thread writes it. m_mutex guards the queue and the flags both
 * threads use, m_wake calls the writer and m_drained tells flush() that nothing is left. A global
 * list of open logs serves flushAll(), and close() ends the writer after the remaining work.
 */
#include "link/exchangelog.h"

#include "core/bytenotation.h"
#include "core/csvwriter.h"
#include "core/recordtime.h"
#include "core/safetext.h"
#include "link/logfile.h"

#include <chrono>
#include <cstdio>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace kvt::link {

namespace {

std::mutex g_logsMutex;
QList<ExchangeLog *> &liveLogs()
{
    static QList<ExchangeLog *> logs;
    return logs;
}

// How long the rows still waiting for a pipe at the end have, before they are given up.
constexpr int kEndBoundMs = 1000;
// How often a write that waits for a pipe's reader looks whether the log is closing.
constexpr int kStopCheckMs = 100;

QString directionWord(LogRow::Direction direction)
{
    switch (direction) {
    case LogRow::Direction::Sent:
        return u"sent"_s;
    case LogRow::Direction::Read:
        break;
    case LogRow::Direction::Stray:
        return u"stray"_s;
    }
    return u"read"_s;
}

} // namespace

ExchangeLog::ExchangeLog(const QString &path, const QString &program, const QStringList &ownHeader,
                         Columns columns)
    : m_path(path)
    , m_program(program)
    , m_ownColumns(int(ownHeader.size()))
    , m_columns(std::move(columns))
{
    switch (m_file.open(path, core::csvLine(header(ownHeader)))) {
    case RecordFile::Opened::Ok:
        break;
    case RecordFile::Opened::CannotOpen:
        throw ExchangeLogError(
            u"cannot open the log %1: %2."_s.arg(path, errorText(m_file.error())), false);
    case RecordFile::Opened::CannotWrite:
        throw ExchangeLogError(
            u"cannot write the log %1: %2."_s.arg(path, errorText(m_file.error())), false);
    case RecordFile::Opened::OtherRecord:
        throw ExchangeLogError(
            u"the log %1 holds another record (its first line is not the "
            "header of %2's log); give a new file or one that %2 wrote."_s.arg(path, program),
            true);
    }
    // The thread starts only after these are set, because writeLoop uses them without further
    // checks. A failed open has thrown by now, leaving no thread and no entry in liveLogs. The
    // first sync due covers the header.
    m_fd = m_file.fd();
    m_regular = m_file.isRegular();
    m_syncDue = m_regular;
    m_writer = std::thread([this] { writeLoop(); });
    const std::lock_guard lock(g_logsMutex);
    liveLogs().append(this);
}

ExchangeLog::~ExchangeLog()
{
    close();
}

void ExchangeLog::close()
{
    // A second close(), or the destructor after close(), ends here.
    if (!m_writer.joinable())
        return;
    {
        // flushAll holds this mutex while it flushes, so a log cannot go away under it.
        const std::lock_guard lock(g_logsMutex);
        liveLogs().removeOne(this);
    }
    {
        // m_stop is atomic for writeToPipe, which reads it without the lock. It is still set under
        // the lock, or the writer could miss the wake between testing its condition and going to
        // sleep.
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    m_writer.join();
    if (m_givenUp > 0)
        std::fprintf(stderr, "%s: %lld rows of the log %s were given up: nothing read them.\n",
                     qUtf8Printable(m_program), static_cast<long long>(m_givenUp),
                     qUtf8Printable(core::safeText(m_path)));
}

void ExchangeLog::setColumns(Columns columns)
{
    // No lock is taken here or where record() calls the function, so both belong on the same
    // thread.
    m_columns = std::move(columns);
}

QStringList ExchangeLog::header(const QStringList &ownHeader)
{
    return QStringList{u"time"_s,      u"program"_s, u"port"_s,  u"device"_s,
                       u"direction"_s, u"length"_s,  u"bytes"_s, u"hex"_s} +
           ownHeader;
}

void ExchangeLog::record(LogRow::Direction direction, int portNumber, const QString &device,
                         const QByteArray &bytes, int waitDepth)
{
    LogRow row{direction, bytes, {}};
    // A frame sent at depth 0 is answered at depth 1. A command run inside that wait sends at
    // depth 1 and reads at depth 2, so the outer frame's columns are still there for the outer
    // reply.
    if (direction == LogRow::Direction::Read)
        row.answering = m_sentAt.value(waitDepth - 1);
    QStringList own =
        m_columns && direction != LogRow::Direction::Stray ? m_columns(row) : QStringList();
    // Pads or cuts to the header's width, so a stray row gets blank fields instead of a shorter
    // line.
    own.resize(m_ownColumns);
    if (direction == LogRow::Direction::Sent)
        m_sentAt.insert(waitDepth, own);

    // The order must match header(). Bytes "AB" have length 2 and hex "41 42".
    const QStringList fields =
        QStringList{core::recordTime(),          m_program,
                    QString::number(portNumber), device,
                    directionWord(direction),    QString::number(bytes.size()),
                    core::visibleBytes(bytes),   QString::fromLatin1(bytes.toHex(' ').toUpper())} +
        own;
    const QByteArray line = core::csvLine(fields);
    {
        const std::lock_guard lock(m_mutex);
        if (m_regular)
            m_syncDue = true;
        else
            m_queue.push_back(line);
    }
    // A write into a file's page cache takes microseconds and survives the program's crash.
    if (m_regular)
        reportWrite(writeAll(m_fd, line).error);
    m_wake.notify_one();
}

// Counts every failure but prints only at the first of a run; a success resets m_failed, so a
// later failure is said again. Only one thread calls this for a given log: the recording one for a
// regular file, the writer for the rest.
void ExchangeLog::reportWrite(int error)
{
    if (error != 0)
        ++m_lost;
    if (error != 0 && !m_failed)
        std::fprintf(stderr,
                     "%s: cannot write the log %s: %s; exchanges are not recorded while this "
                     "lasts.\n",
                     qUtf8Printable(m_program), qUtf8Printable(core::safeText(m_path)),
                     qUtf8Printable(errorText(error)));
    m_failed = error != 0;
}

void ExchangeLog::writeLoop()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || m_syncDue || !m_queue.empty(); });
        if (m_syncDue) {
            // Cleared before the sync, so a row recorded meanwhile asks for another one. Several
            // rows arriving during a slow sync share the next.
            m_syncDue = false;
            // Keeps flush() waiting while the lock is released and the work is out of the queue
            // but not done.
            m_writing = true;
            lock.unlock();
            // On the disk, not only in the page cache: a pulled plug loses nothing written.
            syncData(m_fd);
            lock.lock();
        } else if (!m_queue.empty()) {
            const QByteArray line = m_queue.front();
            m_queue.pop_front();
            m_writing = true;
            lock.unlock();
            writeToPipe(line);
            // Tested last, so a stop takes effect only once no sync is due and the queue is empty.
            lock.lock();
        } else if (m_stop) {
            return;
        }
        m_writing = false;
        if (m_queue.empty() && !m_syncDue)
            m_drained.notify_all();
    }
}

void ExchangeLog::writeToPipe(const QByteArray &line)
{
    // A reader that does not read holds the row until the log closes, and then for a moment
    // more; a reader that is gone (EPIPE) is said once.
    QByteArrayView rest(line);
    for (;;) {
        // Read once a turn, so that m_endBound is sure to be set wherever this turn uses it.
        const bool stopping = m_stop.load();
        // Set once and shared by all the rows left: 50 waiting rows have 1000 ms together, not
        // each.
        if (stopping && !m_endBound)
            m_endBound = QDeadlineTimer(kEndBoundMs);
        const WriteResult wrote =
            writeAll(m_fd, rest, stopping ? *m_endBound : QDeadlineTimer(kStopCheckMs));
        // A write that ran out of time may have taken part of the row; the next turn goes on from
        // there.
        rest = rest.sliced(wrote.written);
        if (wrote.error != 0 || rest.isEmpty()) {
            reportWrite(wrote.error);
            return;
        }
        if (stopping && m_endBound->hasExpired()) {
            ++m_givenUp;
            ++m_lost;
            return;
        }
    }
}

void ExchangeLog::flush(int timeoutMs)
{
    std::unique_lock lock(m_mutex);
    // Returns in silence when the time runs out, whether or not the rows are through.
    m_drained.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                       [this] { return m_queue.empty() && !m_syncDue && !m_writing; });
}

void ExchangeLog::flushAll()
{
    const std::lock_guard lock(g_logsMutex);
    // One after another, each with flush()'s own 2000 ms: three stuck logs can take 6 seconds.
    for (ExchangeLog *log : liveLogs())
        log->flush();
}

} // namespace kvt::link
