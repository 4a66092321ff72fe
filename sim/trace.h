#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTime>

#include <memory>

class QSocketNotifier;

namespace kvt::sim {

enum class Direction { In, Out };

// One line of the trace: "14:03:27.512 in  <STX>(P12/01C001/06)<CR><LF>", bytes shown as
// kvt::core::visibleBytes shows them.
QString traceLine(const QTime &time, Direction direction, const QByteArray &bytes);

// Writes text to a descriptor without ever waiting for it: a pipe that nobody reads, a
// terminal stopped with Ctrl-S. Lines are queued up to kMaxQueuedBytes and written as the
// descriptor takes them; past that they are dropped and counted, and the count is written in
// their place ("trace: 12 lines dropped") once there is room again. Once the reader has gone
// (kvtsim --trace | head), what waited for it and every line after are dropped and counted
// too. The descriptor's own flags are left alone, since a shell or a pager may share it.
class TraceOutput : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kMaxQueuedBytes = 64 * 1024;

    explicit TraceOutput(int fd, QObject *parent = nullptr);
    ~TraceOutput() override;
    TraceOutput(const TraceOutput &) = delete;
    TraceOutput &operator=(const TraceOutput &) = delete;

    void writeLine(const QString &line);
    // Lines dropped since the start.
    qint64 dropped() const { return m_dropped; }
    qsizetype queuedBytes() const { return m_queue.size() - m_written; }

    static QString droppedText(qint64 lines);

private:
    void flush();

    class Descriptor;
    std::unique_ptr<Descriptor> m_out;
    QByteArray m_queue;
    qsizetype m_written = 0;
    qint64 m_dropped = 0;
    qint64 m_droppedUnsaid = 0;
    bool m_gone = false;
    std::unique_ptr<QSocketNotifier> m_writable;
};

// One attempt to write text to a descriptor, never waiting: for what is said on the way out.
void writeWithoutWaiting(int fd, const QByteArray &text);

} // namespace kvt::sim
