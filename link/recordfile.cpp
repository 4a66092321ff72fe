/*
 * Opens a file for appending and checks or writes its header line before the caller adds records.
 * Unless open() returns Ok, no descriptor stays open.
 */
#include "link/recordfile.h"

#include "link/logfile.h"

#include <cerrno>

namespace kvt {

RecordFile::~RecordFile()
{
    close();
}

void RecordFile::close()
{
    if (m_fd >= 0)
        logfile::closeFile(m_fd);
    m_fd = -1;
}

RecordFile::Opened RecordFile::open(const QString &path, const QByteArray &header)
{
    close();
    m_fd = logfile::openForAppend(path);
    if (m_fd < 0) {
        m_error = errno;
        return Opened::CannotOpen;
    }
    qint64 size = 0;
    m_regular = logfile::isRegularFile(m_fd, size);
    if (m_regular) {
        // Held until the header is in, so that a program started beside this one sees it.
        logfile::lockFile(m_fd);
        // Measured again under the lock: another program may have written its header since the
        // first look, and a stale size of 0 would add a second one.
        logfile::isRegularFile(m_fd, size);
    }
    Opened opened = Opened::Ok;
    if (m_regular && size > 0) {
        QByteArray first = logfile::firstLine(path);
        if (first.endsWith('\r'))
            first.chop(1);
        if (first != header.trimmed())
            opened = Opened::OtherRecord;
    } else if (const logfile::WriteResult wrote =
                   logfile::writeAll(m_fd, header, QDeadlineTimer(2000));
               !wrote.whole(header)) {
        // A short write that carries no error code is reported as EAGAIN, so error() is not 0.
        m_error = wrote.error != 0 ? wrote.error : EAGAIN;
        opened = Opened::CannotWrite;
    }
    if (m_regular)
        logfile::unlockFile(m_fd);
    if (opened != Opened::Ok)
        close();
    return opened;
}

} // namespace kvt
