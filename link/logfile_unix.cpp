/*
 * Does the log file's work with POSIX calls on descriptors that the caller opens and closes;
 * firstLine() alone opens and closes its own. writeAll() goes round a loop of poll() and write()
 * until all the bytes are out, or until an error, the deadline or the wake descriptor stops it,
 * and its result then still tells how much was written.
 */
#include "link/logfile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvt::link {

int openForAppend(const QString &path)
{
    // Non-blocking, so that a FIFO without a reader is an error here and not a hang.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
    return fd;
}

void lockFile(int fd)
{
    // A signal can break the wait with EINTR; leaving the loop then would mean going on without
    // the lock.
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
}

void unlockFile(int fd)
{
    ::flock(fd, LOCK_UN);
}

// Sets size only when it returns true; otherwise the caller's value stays.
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
        // A first line of 700 bytes takes two reads: 512 bytes with no line end in them, then the
        // 188 before it.
        const qsizetype end = chunk.indexOf('\n');
        if (end >= 0) {
            line += chunk.first(end);
            break;
        }
        line += chunk;
        offset += got;
        // Bounds the memory used on a file without line ends: with full chunks, 8 reads give 4096,
        // which is not over the limit, and the ninth stops at 4608.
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

WriteResult writeAll(int fd, QByteArrayView bytes, QDeadlineTimer deadline, int wake)
{
    WriteResult result;
    struct stat st {};
    const bool pipe = ::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode);
    while (result.written < bytes.size()) {
        pollfd fds[2] = {{fd, POLLOUT, 0}, {wake, POLLIN, 0}};
        const qint64 remaining = deadline.remainingTime();
        // A deadline that never expires reports -1, which poll() also takes as no limit; an
        // expired one gives 0, a single look without waiting.
        const int timeout = remaining < 0 ? -1 : int(std::min<qint64>(remaining, INT_MAX));
        const int ready = ::poll(fds, wake >= 0 ? 2 : 1, timeout);
        // The next turn asks the deadline again, so repeated signals do not lengthen the wait.
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0) {
            result.error = errno;
            return result;
        }
        // Looked at before the output, so a wake wins even when there is room to write.
        if (wake >= 0 && (fds[1].revents & POLLIN) != 0) {
            result.woken = true;
            return result;
        }
        if (ready == 0) {
            result.timedOut = true;
            return result;
        }
        // poll() reports a descriptor that is not open here, not through errno.
        if ((fds[0].revents & POLLNVAL) != 0) {
            result.error = EBADF;
            return result;
        }
        // POLLERR and POLLHUP (a reader gone) are for write() to name: EPIPE, EIO.
        const size_t left = size_t(bytes.size() - result.written);
        // With a PIPE_BUF of 4096, 10000 bytes go to a pipe as 4096, 4096 and 1808 if each write
        // is taken whole.
        const size_t chunk = pipe ? std::min<size_t>(left, PIPE_BUF) : left;
        const ssize_t wrote = ::write(fd, bytes.data() + result.written, chunk);
        if (wrote < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (wrote < 0) {
            result.error = errno;
            return result;
        }
        // A write of nothing sets no errno, and going on could loop forever without progress.
        if (wrote == 0) {
            result.error = ENOSPC;
            return result;
        }
        result.written += wrote;
    }
    return result;
}

void syncData(int fd)
{
    ::fdatasync(fd);
}

void closeFile(int fd)
{
    ::close(fd);
}

} // namespace kvt::link
