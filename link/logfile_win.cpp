#include "link/logfile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

namespace kvt::link {

int openForAppend(const QString &path)
{
    // A named pipe opens at once whether or not anyone reads it.
    return ::_wopen(reinterpret_cast<const wchar_t *>(path.utf16()),
                    _O_WRONLY | _O_APPEND | _O_CREAT | _O_BINARY | _O_NOINHERIT,
                    _S_IREAD | _S_IWRITE);
}

void lockFile(int fd)
{
    OVERLAPPED whole{};
    ::LockFileEx(reinterpret_cast<HANDLE>(::_get_osfhandle(fd)), LOCKFILE_EXCLUSIVE_LOCK, 0,
                 MAXDWORD, MAXDWORD, &whole);
}

void unlockFile(int fd)
{
    OVERLAPPED whole{};
    ::UnlockFileEx(reinterpret_cast<HANDLE>(::_get_osfhandle(fd)), 0, MAXDWORD, MAXDWORD, &whole);
}

bool isRegularFile(int fd, qint64 &size)
{
    struct _stat64 st {};
    if (::_fstat64(fd, &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG)
        return false;
    size = st.st_size;
    return true;
}

QByteArray firstLine(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray line = file.readLine(4096 + 512);
    if (line.endsWith('\n'))
        line.chop(1);
    return line;
}

qint64 writeSome(int fd, const char *data, qint64 size)
{
    return ::_write(fd, data, unsigned(std::min<qint64>(size, 1 << 30)));
}

// Windows has no poll on a file descriptor: the write blocks until the output takes it, and
// the deadline and the wake are not looked at (a console or a pipe that is read does not hold
// it up for long).
WriteResult writeAll(int fd, QByteArrayView bytes, QDeadlineTimer deadline, int wake)
{
    Q_UNUSED(deadline);
    Q_UNUSED(wake);
    WriteResult result;
    while (result.written < bytes.size()) {
        const qint64 wrote =
            writeSome(fd, bytes.data() + result.written, bytes.size() - result.written);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            result.error = wrote < 0 ? errno : ENOSPC;
            return result;
        }
        result.written += wrote;
    }
    return result;
}

void syncData(int fd)
{
    ::_commit(fd);
}

void closeFile(int fd)
{
    ::_close(fd);
}

} // namespace kvt::link
