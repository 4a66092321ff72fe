#include "link/logfile.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvt::logfile {

int openForAppend(const QString &path)
{
    // Non-blocking, so that a FIFO without a reader is an error here and not a hang.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
    if (fd >= 0)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool isRegularFile(int fd, qint64 &size)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    size = st.st_size;
    return true;
}

QByteArray firstLine(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray line;
    char buffer[512];
    off_t offset = 0;
    for (;;) {
        const ssize_t got = ::pread(fd, buffer, sizeof buffer, offset);
        if (got <= 0)
            break;
        const QByteArray chunk(buffer, int(got));
        const qsizetype end = chunk.indexOf('\n');
        if (end >= 0) {
            line += chunk.first(end);
            break;
        }
        line += chunk;
        offset += got;
        if (line.size() > 4096)
            break;
    }
    ::close(fd);
    return line;
}

qint64 writeSome(int fd, const char *data, qint64 size)
{
    return ::write(fd, data, size_t(size));
}

void syncData(int fd)
{
    ::fdatasync(fd);
}

void closeFile(int fd)
{
    ::close(fd);
}

} // namespace kvt::logfile
