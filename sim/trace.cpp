#include "sim/trace.h"

#include "core/frames.h"

#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvt::sim {

QString traceLine(const QTime &time, Direction direction, const QByteArray &bytes)
{
    return time.toString(QStringLiteral("HH:mm:ss.zzz")) +
           (direction == Direction::In ? QStringLiteral(" in  ") : QStringLiteral(" out ")) +
           kvt::core::visibleBytes(bytes);
}

namespace {

// The trace's lines that bytes end, a line begun before them included; not the notices of lines
// dropped before, which were counted then.
qint64 traceLinesIn(QByteArrayView bytes)
{
    qint64 lines = 0;
    bool notice = false;
    for (qsizetype at = 0; at < bytes.size(); ++at) {
        if (at == 0 || bytes.at(at - 1) == '\n')
            notice = bytes.sliced(at).startsWith("trace: ");
        if (bytes.at(at) == '\n' && !notice)
            ++lines;
    }
    return lines;
}

} // namespace

// A descriptor to the same pipe, terminal or socket on which writes never wait. O_NONBLOCK
// belongs to the open file, which the shell, a pager or the terminal's other programs share:
// a pipe or a terminal is opened afresh through /proc for a file of our own, a socket takes
// MSG_DONTWAIT on each send, and a regular file never keeps a write waiting.
class TraceOutput::Descriptor {
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
        struct stat st {};
        if (::fstat(fd, &st) != 0)
            return;
        if (S_ISSOCK(st.st_mode)) {
            m_socket = true;
            return;
        }
        if (!S_ISFIFO(st.st_mode) && !S_ISCHR(st.st_mode))
            return;
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags >= 0 && (flags & O_NONBLOCK) != 0)
            return;
        const QByteArray path = "/proc/self/fd/" + QByteArray::number(fd);
        const int own = ::open(path.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (own >= 0) {
            m_fd = own;
            m_own = true;
        } else if (flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0) {
            m_restoreFlags = flags; // no /proc: the shared file, put back as it was at the end
        }
    }
    ~Descriptor()
    {
        if (m_own)
            ::close(m_fd);
        else if (m_restoreFlags >= 0)
            ::fcntl(m_fd, F_SETFL, m_restoreFlags);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    int fd() const { return m_fd; }

    // Bytes written, 0 when the descriptor takes none now, -1 when it is gone for good.
    qsizetype write(const char *data, qsizetype size) const
    {
        for (;;) {
            const ssize_t n = m_socket
                                  ? ::send(m_fd, data, size_t(size), MSG_DONTWAIT | MSG_NOSIGNAL)
                                  : ::write(m_fd, data, size_t(size));
            if (n >= 0)
                return n;
            if (errno == EINTR)
                continue;
            return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
        }
    }

private:
    int m_fd;
    bool m_own = false;
    bool m_socket = false;
    int m_restoreFlags = -1;
};

TraceOutput::TraceOutput(int fd, QObject *parent)
    : QObject(parent)
    , m_out(std::make_unique<Descriptor>(fd))
{
}

TraceOutput::~TraceOutput()
{
    m_writable.reset();
    if (m_droppedUnsaid > 0)
        m_queue += droppedText(m_droppedUnsaid).toUtf8() + '\n';
    if (m_written < m_queue.size())
        m_out->write(m_queue.constData() + m_written, m_queue.size() - m_written);
}

QString TraceOutput::droppedText(qint64 lines)
{
    return QStringLiteral("trace: %1 %2 dropped")
        .arg(lines)
        .arg(lines == 1 ? QStringLiteral("line") : QStringLiteral("lines"));
}

void TraceOutput::writeLine(const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    if (m_gone || queuedBytes() + bytes.size() > kMaxQueuedBytes) {
        ++m_dropped;
        ++m_droppedUnsaid;
        return;
    }
    // The notice stands where the lines went missing.
    if (m_droppedUnsaid > 0) {
        m_queue += droppedText(m_droppedUnsaid).toUtf8() + '\n';
        m_droppedUnsaid = 0;
    }
    m_queue += bytes;
    flush();
}

void TraceOutput::flush()
{
    while (m_written < m_queue.size()) {
        const qsizetype n =
            m_out->write(m_queue.constData() + m_written, m_queue.size() - m_written);
        if (n < 0) {
            // The reader has gone: nothing more will ever be read, nor kept.
            m_gone = true;
            m_dropped += traceLinesIn(QByteArrayView(m_queue).sliced(m_written));
            m_droppedUnsaid = 0;
            m_queue.clear();
            m_written = 0;
            m_writable.reset();
            return;
        }
        if (n == 0)
            break;
        m_written += n;
    }
    if (m_written == m_queue.size()) {
        m_queue.clear();
        m_written = 0;
    } else if (m_written > kMaxQueuedBytes) {
        m_queue.remove(0, m_written);
        m_written = 0;
    }
    const bool waiting = !m_queue.isEmpty();
    if (waiting && !m_writable) {
        m_writable = std::make_unique<QSocketNotifier>(m_out->fd(), QSocketNotifier::Write);
        connect(m_writable.get(), &QSocketNotifier::activated, this, &TraceOutput::flush);
    } else if (!waiting && m_writable) {
        m_writable->setEnabled(false);
        m_writable.release()->deleteLater(); // we may be inside its own signal
    }
}

void writeWithoutWaiting(int fd, const QByteArray &text)
{
    TraceOutput output(fd);
    output.writeLine(QString::fromUtf8(text));
}

} // namespace kvt::sim
