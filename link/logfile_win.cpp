#include "link/logfile.h"

#include <QFile>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

namespace kvt::logfile {

int openForAppend(const QString &path)
{
    // A named pipe opens at once whether or not anyone reads it.
    return ::_wopen(reinterpret_cast<const wchar_t *>(path.utf16()),
                    _O_WRONLY | _O_APPEND | _O_CREAT | _O_BINARY | _O_NOINHERIT,
                    _S_IREAD | _S_IWRITE);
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

void syncData(int fd)
{
    ::_commit(fd);
}

void closeFile(int fd)
{
    ::_close(fd);
}

} // namespace kvt::logfile
