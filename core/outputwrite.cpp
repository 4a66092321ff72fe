/*
 * Writes bytes in a loop: poll() waits for room, the wake descriptor or the deadline, and write()
 * then moves one chunk. The result gathers the count as it goes, so an early end still tells how
 * much went out. A failure returns at once with its errno, while an interruption or a full output
 * goes round again.
 */
#include "core/outputwrite.h"

#include <QString>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvt {

WriteResult writeAll(int fd, QByteArrayView bytes, QDeadlineTimer deadline, int wake)
{
    WriteResult result;
    // A file takes a record in one write, which O_APPEND keeps whole beside another program's.
    struct stat st {};
    const bool pipe = ::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode);
    while (result.written < bytes.size()) {
        pollfd fds[2] = {{fd, POLLOUT, 0}, {wake, POLLIN, 0}};
        // Recomputed on each round, so that retries do not stretch the deadline; a negative value
        // means forever, as it does for poll().
        const qint64 remaining = deadline.remainingTime();
        const int timeout = remaining < 0 ? -1 : int(std::min<qint64>(remaining, INT_MAX));
        const int ready = ::poll(fds, wake >= 0 ? 2 : 1, timeout);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0) {
            result.error = errno;
            return result;
        }
        // Tested before the output, so wake wins when both are ready.
        if (wake >= 0 && (fds[1].revents & POLLIN) != 0) {
            result.woken = true;
            return result;
        }
        if (ready == 0) {
            result.timedOut = true;
            return result;
        }
        if ((fds[0].revents & POLLNVAL) != 0) {
            result.error = EBADF;
            return result;
        }
        // POLLERR and POLLHUP (a reader gone) are for write() to name: EPIPE, EIO.
        const size_t left = size_t(bytes.size() - result.written);
        // With a PIPE_BUF of 4096, 10000 bytes go to a pipe as 4096, 4096 and 1808.
        const size_t chunk = pipe ? std::min<size_t>(left, PIPE_BUF) : left;
        const ssize_t wrote = ::write(fd, bytes.data() + result.written, chunk);
        if (wrote < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (wrote < 0) {
            result.error = errno;
            return result;
        }
        if (wrote == 0) {
            result.error = ENOSPC;
            return result;
        }
        result.written += wrote;
    }
    return result;
}

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace kvt
