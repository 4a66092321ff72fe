#include "link/recordfile.h"

#include "link/logfile.h"

#include <QFile>

#include <cerrno>

namespace kvt::link {

namespace {

// Whether a file ends in a line end, as every record written whole does. A line cut short (a
// crash, a full disk) does not, and a row appended to it would be read as the rest of that line.
bool endsInLineEnd(const QString &path, qint64 size)
{
    QFile file(path);
    char last = '\n';
    return !file.open(QIODevice::ReadOnly) || !file.seek(size - 1) || !file.getChar(&last) ||
           last == '\n';
}

} // namespace

RecordFile::~RecordFile()
{
    close();
}

void RecordFile::close()
{
    if (m_fd >= 0)
        closeFile(m_fd);
    m_fd = -1;
}

RecordFile::Opened RecordFile::open(const QString &path, const QByteArray &header)
{
    close();
    m_fd = openForAppend(path);
    if (m_fd < 0) {
        m_error = errno;
        return Opened::CannotOpen;
    }
    qint64 size = 0;
    m_regular = isRegularFile(m_fd, size);
    if (m_regular) {
        // Held until the header is in, so that a program started beside this one sees it.
        lockFile(m_fd);
        isRegularFile(m_fd, size);
    }
    Opened opened = Opened::Ok;
    if (m_regular && size > 0) {
        QByteArray first = firstLine(path);
        if (first.endsWith('\r'))
            first.chop(1);
        if (first != header.trimmed()) {
            opened = Opened::OtherRecord;
        } else if (!endsInLineEnd(path, size)) {
            // The cut line stays as it was, a row of its own that a reader leaves out. Were
            // another program writing its row at this moment, this only makes an empty line
            // after it, which readers pass over: O_APPEND puts each write whole after the other.
            const QByteArray lineEnd("\r\n");
            if (const WriteResult wrote = writeAll(m_fd, lineEnd, QDeadlineTimer(2000));
                !wrote.whole(lineEnd)) {
                m_error = wrote.error != 0 ? wrote.error : EAGAIN;
                opened = Opened::CannotWrite;
            }
        }
    } else if (const WriteResult wrote = writeAll(m_fd, header, QDeadlineTimer(2000));
               !wrote.whole(header)) {
        m_error = wrote.error != 0 ? wrote.error : EAGAIN;
        opened = Opened::CannotWrite;
    }
    if (m_regular)
        unlockFile(m_fd);
    if (opened != Opened::Ok)
        close();
    return opened;
}

} // namespace kvt::link
