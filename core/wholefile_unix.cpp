/*
 * Writes a file from blocks of bytes that a producer callback hands over, so that a regular file
 * is either replaced whole or left as it was. An existing target of another kind, such as a FIFO
 * or a device, is written in place; anything else goes through a temporary file renamed over the
 * target. Both ways send their blocks through produceInto to writeAll, and errors travel as text,
 * with the empty string for success.
 */
#include "core/wholefile.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvt::core {

namespace {

QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Writes the bytes whole, waiting in poll() while a pipe has no room, so that a reader that is
// slow never holds a write where a signal cannot end it.
QString writeAll(int fd, bool pipe, QByteArrayView bytes, int wake,
                 std::chrono::milliseconds afterWake)
{
    // Deadline and `wake` are local to this call: the next block starts without a limit and gets
    // `afterWake` anew if the descriptor is still readable.
    QDeadlineTimer deadline(QDeadlineTimer::Forever);
    qsizetype written = 0;
    while (written < bytes.size()) {
        pollfd fds[2] = {{fd, POLLOUT, 0}, {wake, POLLIN, 0}};
        const qint64 remaining = deadline.remainingTime();
        const int ready = ::poll(fds, wake >= 0 ? 2 : 1,
                                 remaining < 0 ? -1 : int(std::min<qint64>(remaining, INT_MAX)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return reason(errno);
        if (wake >= 0 && (fds[1].revents & POLLIN) != 0) {
            // Nothing is read from `wake`, so it would stay readable and spin the loop; from here
            // poll() waits on fd alone.
            wake = -1;
            deadline.setRemainingTime(afterWake);
            continue;
        }
        // Reached only once `wake` has set a deadline; before that the timeout is -1 and poll()
        // waits on.
        if (ready == 0)
            return QStringLiteral("nothing read it in time");
        const size_t left = size_t(bytes.size() - written);
        // A pipe takes up to PIPE_BUF bytes in one piece. With a PIPE_BUF of 4096, 10000 bytes go
        // as 4096, 4096 and 1808, with a poll() before each.
        const ssize_t wrote =
            ::write(fd, bytes.data() + written, pipe ? std::min<size_t>(left, PIPE_BUF) : left);
        if (wrote < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (wrote < 0)
            return reason(errno);
        // No progress and no error would loop forever, so it is told as a full disk.
        if (wrote == 0)
            return reason(ENOSPC);
        written += wrote;
    }
    return {};
}

using Producer = std::function<QString(const WholeFileWriter &)>;

// Hands `produce` a writer onto fd; the first failure of either is the one told.
QString produceInto(int fd, bool pipe, const Producer &produce, int wake,
                    std::chrono::milliseconds afterWake)
{
    QString problem;
    const QString produced = produce([&](QByteArrayView bytes) {
        // After a failed block the later ones are refused unwritten.
        if (problem.isEmpty())
            problem = writeAll(fd, pipe, bytes, wake, afterWake);
        return problem.isEmpty();
    });
    return problem.isEmpty() ? produced : problem;
}

QString writeInPlace(const QByteArray &path, const Producer &produce, int wake,
                     std::chrono::milliseconds afterWake)
{
    // Non-blocking, so that a FIFO without a reader is an error here and not a hang.
    const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return reason(errno);
    struct stat st {};
    const bool pipe = ::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode);
    QString problem = produceInto(fd, pipe, produce, wake, afterWake);
    if (::close(fd) != 0 && problem.isEmpty() && errno != EINTR)
        problem = reason(errno);
    return problem;
}

// The temporary file lies in the target's own folder because rename() works only within one file
// system. The old file is untouched until then.
QString replace(const QString &target, const Producer &produce, int wake,
                std::chrono::milliseconds afterWake)
{
    const QByteArray name = QFile::encodeName(target);
    const QFileInfo info(target);
    const QString prefix = info.absolutePath() + QStringLiteral("/.") + info.fileName();
    // Made as any new file is, so that the umask rules it; an old file's mode is then kept.
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        // For /data/a.csv this gives a name such as /data/.a.csv.0000beef. Only the suffix goes
        // through arg(), so a % in the file name stays as it is.
        temporary = QFile::encodeName(
            prefix + QStringLiteral(".%1").arg(QRandomGenerator::global()->generate(), 8, 16,
                                               QLatin1Char('0')));
        fd =
            ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return reason(errno);
    }
    if (fd < 0)
        return reason(EEXIST);
    struct stat old {};
    if (::stat(name.constData(), &old) == 0)
        ::fchmod(fd, old.st_mode & 07777);
    QString problem = produceInto(fd, false, produce, wake, afterWake);
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // a file with missing content.
    if (problem.isEmpty() && ::fdatasync(fd) != 0)
        problem = reason(errno);
    if (::close(fd) != 0 && problem.isEmpty() && errno != EINTR)
        problem = reason(errno);
    if (problem.isEmpty() && ::rename(temporary.constData(), name.constData()) != 0)
        problem = reason(errno);
    if (!problem.isEmpty())
        ::unlink(temporary.constData());
    return problem;
}

QString spelled(const QString &path)
{
    const QFileInfo info(path);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return QDir(folder.isEmpty() ? info.absolutePath() : folder).filePath(info.fileName());
}

} // namespace

QString writeWholeFile(const QString &path, const Producer &produce, int wake,
                       std::chrono::milliseconds afterWake)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode))
        return writeInPlace(QFile::encodeName(path), produce, wake, afterWake);
    const QFileInfo info(path);
    // Resolving a link first keeps the link and replaces the file it points to; rename() onto the
    // link would put a plain file in its place.
    const QString target = info.isSymLink() && info.exists() ? info.canonicalFilePath() : path;
    return replace(target, produce, wake, afterWake);
}

// Device and inode together identify a file, so hard and symbolic links to it compare equal. If
// either path cannot be looked up, the resolved folder and the name as typed decide.
bool sameFile(const QString &a, const QString &b)
{
    struct stat first {};
    struct stat second {};
    if (::stat(QFile::encodeName(a).constData(), &first) == 0 &&
        ::stat(QFile::encodeName(b).constData(), &second) == 0)
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    return spelled(a) == spelled(b);
}

} // namespace kvt::core
