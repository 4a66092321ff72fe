/*
 * Moves raw bytes over the master end of a pseudo-terminal with plain POSIX calls, repeating short
 * or interrupted ones.
 */
#include "tests/support/ptyio.h"

#include <QDeadlineTimer>

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace kvt::test {

QByteArray readMaster(int masterFd, qsizetype count, int timeoutMs)
{
    // The result may be longer than count, since one read takes up to 4096 bytes, or shorter once
    // the deadline has passed.
    QByteArray bytes;
    const QDeadlineTimer deadline(timeoutMs);
    while (bytes.size() < count && !deadline.hasExpired()) {
        pollfd fd{masterFd, POLLIN, 0};
        // A timeout or an interrupted poll goes back to the loop's test, which holds the deadline.
        if (::poll(&fd, 1, int(deadline.remainingTime())) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = ::read(masterFd, buffer, sizeof buffer);
        if (n > 0)
            bytes.append(buffer, n);
    }
    return bytes;
}

QByteArray readAvailable(int masterFd)
{
    QByteArray bytes;
    char chunk[512];
    for (;;) {
        const ssize_t got = ::read(masterFd, chunk, sizeof chunk);
        if (got > 0)
            bytes.append(chunk, got);
        else if (got < 0 && errno == EINTR)
            continue;
        else
            return bytes;
    }
}

bool writeMaster(int masterFd, const QByteArray &bytes)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        // A write may take only a part, so sent marks where the next one starts.
        const ssize_t n = ::write(masterFd, bytes.constData() + sent, size_t(bytes.size() - sent));
        if (n > 0)
            sent += n;
        else if (errno != EAGAIN && errno != EINTR)
            return false;
    }
    return true;
}

} // namespace kvt::test
