/*
 * Opens a file that records are appended to and makes sure that it starts with the expected
 * header. An empty file gets the header; one with content is accepted only if its first line
 * matches. A lock on regular files spans the check and the write, so two programs starting
 * together do not both write it. sameFile tells whether two paths mean one file, even before it
 * exists.
 */
#include "core/recordfile.h"

#include "core/outputwrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvt {

namespace {

// The first line of a file, without its line end, read through a descriptor of its own.
QByteArray firstLine(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The limit bounds what is read from a file that has no line ends; a longer first line comes
    // back cut.
    QByteArray line = file.readLine(4096);
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

// Only the folder is made canonical, since canonicalFilePath gives nothing for a file that does
// not exist yet.
QString spelled(const QString &path)
{
    const QFileInfo info(path);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return QDir(folder.isEmpty() ? info.absolutePath() : folder).filePath(info.fileName());
}

} // namespace

RecordFile::~RecordFile()
{
    close();
}

void RecordFile::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

RecordFile::Opened RecordFile::open(const QString &path, const QByteArray &header)
{
    close();
    // O_APPEND puts each write at the current end, even when another program writes too.
    // O_NONBLOCK makes a FIFO without a reader fail at once where the open would otherwise wait
    // for one.
    m_fd = ::open(QFile::encodeName(path).constData(),
                  O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
    if (m_fd < 0) {
        m_error = errno;
        return Opened::CannotOpen;
    }
    struct stat st {};
    // Pipes and devices have no content to compare, so they are not locked and get the header at
    // each open.
    m_regular = ::fstat(m_fd, &st) == 0 && S_ISREG(st.st_mode);
    if (m_regular) {
        // Held until the header is in, so that a program started beside this one sees it.
        while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
        }
        ::fstat(m_fd, &st);
    }
    Opened opened = Opened::Ok;
    if (m_regular && st.st_size > 0) {
        // The header is trimmed because firstLine has already taken off the line end.
        if (firstLine(path) != header.trimmed())
            opened = Opened::OtherRecord;
    } else if (const WriteResult wrote = writeAll(m_fd, header, QDeadlineTimer(2000));
               !wrote.whole(header)) {
        // A write that stopped short without a system error is reported as EAGAIN, so m_error is
        // not 0 after a failure.
        m_error = wrote.error != 0 ? wrote.error : EAGAIN;
        opened = Opened::CannotWrite;
    }
    if (m_regular)
        ::flock(m_fd, LOCK_UN);
    if (opened != Opened::Ok)
        close();
    return opened;
}

bool sameFile(const QString &a, const QString &b)
{
    struct stat first {};
    struct stat second {};
    // Device and inode numbers together identify a file, so hard links and symlinks count as the
    // same one. If either path cannot be looked up, the spellings decide.
    if (::stat(QFile::encodeName(a).constData(), &first) == 0 &&
        ::stat(QFile::encodeName(b).constData(), &second) == 0)
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    return spelled(a) == spelled(b);
}

} // namespace kvt
