#include "link/exchangelog.h"

#include "core/bytenotation.h"
#include "core/countreply.h"
#include "core/csvwriter.h"
#include "core/recordtime.h"
#include "link/link.h"
#include "link/logfile.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace kvt {

namespace {

std::mutex g_logsMutex;
QList<ExchangeLog *> &liveLogs()
{
    static QList<ExchangeLog *> logs;
    return logs;
}

std::runtime_error failure(const QString &text)
{
    return std::runtime_error(text.toStdString());
}

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

ExchangeLog::ExchangeLog(const QString &path, const QString &program, const QStringList &ownHeader,
                         Columns columns)
    : m_path(path)
    , m_program(program)
    , m_ownColumns(int(ownHeader.size()))
    , m_columns(std::move(columns))
{
    m_fd = logfile::openForAppend(path);
    if (m_fd < 0)
        throw failure(u"cannot open the log %1: %2."_s.arg(path, errnoText(errno)));

    const QByteArray headerLine = csvLine(header(ownHeader));
    qint64 size = 0;
    m_regular = logfile::isRegularFile(m_fd, size);
    if (m_regular && size > 0) {
        // Read apart: this descriptor is opened for writing only.
        const QByteArray first = logfile::firstLine(path);
        if (first.chopped(first.endsWith('\r') ? 1 : 0) != headerLine.chopped(2)) {
            logfile::closeFile(m_fd);
            throw failure(u"the log %1 holds another record (its first line is not the header of "
                          "%2's log); give a new file or one that %2 wrote."_s.arg(path, program));
        }
    } else {
        if (const int error = writeNow(headerLine); error != 0) {
            logfile::closeFile(m_fd);
            throw failure(u"cannot write the log %1: %2."_s.arg(path, errnoText(error)));
        }
    }
    m_syncDue = m_regular;
    m_writer = std::thread([this] { writeLoop(); });
    const std::lock_guard lock(g_logsMutex);
    liveLogs().append(this);
}

ExchangeLog::~ExchangeLog()
{
    {
        const std::lock_guard lock(g_logsMutex);
        liveLogs().removeOne(this);
    }
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    m_writer.join();
    logfile::closeFile(m_fd);
}

void ExchangeLog::setColumns(Columns columns)
{
    m_columns = std::move(columns);
}

QStringList ExchangeLog::header(const QStringList &ownHeader)
{
    return QStringList{u"time"_s,      u"program"_s, u"port"_s,  u"device"_s,
                       u"direction"_s, u"length"_s,  u"bytes"_s, u"hex"_s} +
           ownHeader;
}

void ExchangeLog::record(LogRow::Direction direction, int portNumber, const QString &device,
                         const QByteArray &bytes)
{
    LogRow row{direction, bytes, {}};
    // A frame is sent by a command at the depth of waits it runs in; its reply is read by that
    // command's own wait, one deeper.
    const int depth = replyWaitDepth();
    if (direction == LogRow::Direction::Read)
        row.answering = m_sentAt.value(depth - 1);
    QStringList own = m_columns ? m_columns(row) : QStringList();
    own.resize(m_ownColumns);
    if (direction == LogRow::Direction::Sent)
        m_sentAt.insert(depth, own);

    const QStringList fields =
        QStringList{recordTime(),
                    m_program,
                    QString::number(portNumber),
                    device,
                    direction == LogRow::Direction::Sent ? u"sent"_s : u"read"_s,
                    QString::number(bytes.size()),
                    visibleBytes(bytes),
                    QString::fromLatin1(bytes.toHex(' ').toUpper())} +
        own;
    const QByteArray line = csvLine(fields);
    {
        const std::lock_guard lock(m_mutex);
        if (m_regular)
            m_syncDue = true;
        else
            m_queue.push_back(line);
    }
    // A write into a file's page cache takes microseconds and survives the program's crash.
    if (m_regular)
        reportWrite(writeNow(line));
    m_wake.notify_one();
}

void ExchangeLog::reportWrite(int error)
{
    if (error != 0 && !m_failed)
        std::fprintf(stderr,
                     "%s: cannot write the log %s: %s; exchanges are not recorded while this "
                     "lasts.\n",
                     qUtf8Printable(m_program), qUtf8Printable(m_path),
                     qUtf8Printable(errnoText(error)));
    m_failed = error != 0;
}

void ExchangeLog::writeLoop()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || m_syncDue || !m_queue.empty(); });
        if (m_syncDue) {
            m_syncDue = false;
            m_writing = true;
            lock.unlock();
            // On the disk, not only in the page cache: a pulled plug loses nothing written.
            logfile::syncData(m_fd);
            lock.lock();
        } else if (!m_queue.empty()) {
            const QByteArray line = m_queue.front();
            m_queue.pop_front();
            m_writing = true;
            lock.unlock();
            reportWrite(writeNow(line));
            lock.lock();
        } else if (m_stop) {
            return;
        }
        m_writing = false;
        if (m_queue.empty() && !m_syncDue)
            m_drained.notify_all();
    }
}

int ExchangeLog::writeNow(const QByteArray &line)
{
    qsizetype done = 0;
    while (done < line.size()) {
        const qint64 wrote = logfile::writeSome(m_fd, line.constData() + done, line.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return wrote < 0 ? errno : ENOSPC;
        done += wrote;
    }
    return 0;
}

void ExchangeLog::flush(int timeoutMs)
{
    std::unique_lock lock(m_mutex);
    m_drained.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                       [this] { return m_queue.empty() && !m_syncDue && !m_writing; });
}

void ExchangeLog::flushAll()
{
    const std::lock_guard lock(g_logsMutex);
    for (ExchangeLog *log : liveLogs())
        log->flush();
}

QStringList countHeader()
{
    QStringList header;
    for (int k = 1; k <= kChannels; ++k)
        header.append(u"count %1"_s.arg(k));
    for (int k = 1; k <= kChannels; ++k)
        header.append(u"alarm %1"_s.arg(k));
    return header;
}

QStringList countColumns(const LogRow &row)
{
    const QString reply = lineText(row.bytes);
    if (row.direction != LogRow::Direction::Read || !isCountReply(reply))
        return {};
    QStringList columns;
    for (int k = 1; k <= kChannels; ++k)
        columns.append(channelCount(reply, k));
    for (int k = 1; k <= kChannels; ++k)
        columns.append(channelAlarm(reply, k) ? u"1"_s : u"0"_s);
    return columns;
}

} // namespace kvt
