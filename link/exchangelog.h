#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace kvt {

// One row of the exchange log, as a program's own columns see it.
struct LogRow {
    enum class Direction { Sent, Read };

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
    // Every row handed over is written first.
    ~ExchangeLog();
    ExchangeLog(const ExchangeLog &) = delete;
    ExchangeLog &operator=(const ExchangeLog &) = delete;

    // The program's columns may need its window, which is made after the log has been opened.
    void setColumns(Columns columns);

    void record(LogRow::Direction direction, int portNumber, const QString &device,
                const QByteArray &bytes);

    // Waits, at most timeoutMs, until every row handed over so far is in the file.
    void flush(int timeoutMs = 2000);
    // Flushes every log there is, as the end of the program does before it ends the process.
    static void flushAll();

    static QStringList header(const QStringList &ownHeader);

private:
    void writeLoop();
    // 0, or the errno of the failed write.
    int writeNow(const QByteArray &line);
    // Says once that the record has a gap; the program goes on.
    void reportWrite(int error);

    QString m_path;
    QString m_program;
    int m_ownColumns = 0;
    Columns m_columns;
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
    bool m_stop = false;
    bool m_failed = false;
    std::thread m_writer;
};

// kvt1's own columns: the eight counts and the eight alarm states (1 for an alarm) of a reply
// that passes the marker test, empty otherwise.
QStringList countHeader();
QStringList countColumns(const LogRow &row);

} // namespace kvt
