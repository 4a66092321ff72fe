#pragma once

#include "link/recordfile.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QMap>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

namespace kvt::link {

// Why a log could not be opened, as a sentence for the user. `otherRecord`: the file holds
// another kind of record, which is the user's choice of file rather than a fault of the output.
struct ExchangeLogError : std::runtime_error {
    ExchangeLogError(const QString &text, bool other)
        : std::runtime_error(text.toStdString())
        , otherRecord(other)
    {
    }
    bool otherRecord;
};

// One row of the exchange log, as a program's own columns see it.
struct LogRow {
    // Stray: bytes that came outside any reply wait and were discarded, no one's answer; their
    // row has no columns of the program's own.
    enum class Direction { Sent, Read, Stray };

    Direction direction = Direction::Sent;
    QByteArray bytes;
    // For a reply: the program's columns of the frame it answers, the frame sent by the command
    // whose reply wait read it (a command run inside another's wait has a wait of its own).
    QStringList answering;
};

// A record of every frame sent and every reply read, appended to a CSV file with a header line:
// local time, program, port number, device, direction, length, the bytes in the visible
// notation and in hex, then the program's own columns. The port hands each exchange over as
// it happens (SerialPort::setExchangeLog). A row goes into a file at once, one write that lands
// in the page cache, so that a crash of the program loses nothing; a thread of the log's own
// puts it on the disk (a data sync), so that a slow disk never holds up the line or a wait.
// Into a pipe or a terminal, which may not be read for a while, the thread writes the rows too.
class ExchangeLog {
public:
    // The program's own columns of a row, as many as its header names.
    using Columns = std::function<QStringList(const LogRow &row)>;

    // Opens the file for appending, creating it, and writes the header into an empty file. Throws
    // std::runtime_error with a sentence for the user when it cannot be opened, or when it holds
    // another kind of record (its first line is not this header).
    ExchangeLog(const QString &path, const QString &program, const QStringList &ownHeader,
                Columns columns = {});
    // Every row handed over is written first (into a pipe that is not read, for a moment at
    // most; the rest are then given up, and said to be).
    ~ExchangeLog();
    // As the destructor does: no row is taken after it.
    void close();
    ExchangeLog(const ExchangeLog &) = delete;
    ExchangeLog &operator=(const ExchangeLog &) = delete;

    // The program's columns may need its window, which is made after the log has been opened.
    void setColumns(Columns columns);

    // waitDepth: how many reply waits run inside one another as the row is made (link.h), 0
    // outside any. A frame is sent by a command at the depth of waits it runs in; its reply is
    // read by that command's own wait, one deeper, which pairs the two.
    void record(LogRow::Direction direction, int portNumber, const QString &device,
                const QByteArray &bytes, int waitDepth = 0);

    // Waits, at most timeoutMs, until every row handed over so far is in the file.
    void flush(int timeoutMs = 2000);
    // Flushes every log there is, as the end of the program does before it ends the process.
    static void flushAll();

    static QStringList header(const QStringList &ownHeader);

    // Rows that did not reach the file: failed writes, and rows given up at the end.
    qint64 lostRows() const { return m_lost.load(); }

private:
    void writeLoop();
    void writeToPipe(const QByteArray &line);
    // Says once that the record has a gap; the program goes on.
    void reportWrite(int error);

    QString m_path;
    QString m_program;
    int m_ownColumns = 0;
    Columns m_columns;
    RecordFile m_file;
    int m_fd = -1;
    // The program's columns of the frame each reply wait answers, by the depth it was sent at.
    QMap<int, QStringList> m_sentAt;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_drained;
    std::deque<QByteArray> m_queue;
    bool m_regular = false;
    bool m_syncDue = false;
    bool m_writing = false;
    std::atomic<bool> m_stop = false;
    bool m_failed = false;
    std::atomic<qint64> m_lost = 0;
    qint64 m_givenUp = 0; // of the writer, read after it has ended
    std::optional<QDeadlineTimer> m_endBound;
    std::thread m_writer;
};

} // namespace kvt::link
