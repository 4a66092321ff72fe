#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDeadlineTimer>
#include <QString>

namespace kvt::link {

// The exchange log's file on the platform's own calls (logfile_unix.cpp, logfile_win.cpp).

// Opens path for appending, creating it; a FIFO without a reader is an error here and not a
// hang, and the descriptor stays non-blocking, for writeAll(). Returns the descriptor, or -1
// with errno set.
int openForAppend(const QString &path);
// An exclusive lock on the whole file, between programs: waits for it. And its release.
void lockFile(int fd);
void unlockFile(int fd);
// Whether the descriptor is a regular file, and then its size.
bool isRegularFile(int fd, qint64 &size);
// The file's first line without its line end; empty when it has none or cannot be read.
QByteArray firstLine(const QString &path);
// One write: the bytes written, or -1 with errno set.
qint64 writeSome(int fd, const char *data, qint64 size);

// How a write to an output ended.
struct WriteResult {
    qsizetype written = 0;
    int error = 0;         // the errno of a failed write, 0 otherwise
    bool timedOut = false; // the output took nothing more before the deadline
    bool woken = false;    // `wake` became readable first

    bool whole(QByteArrayView bytes) const { return written == bytes.size(); }
};

// Writes the bytes whole to a descriptor (a file, a pipe, a FIFO or a terminal, blocking or
// not), waiting for room while a pipe is not read, until the deadline, or until `wake` (such as
// endSignalPipe()) becomes readable, which is left for its owner to read. A pipe takes at most
// PIPE_BUF bytes at a time once it has room, so that a write into a blocking pipe that nobody
// reads never blocks where a signal cannot end it; a file takes a record in one write, which
// O_APPEND keeps whole beside another program's.
WriteResult writeAll(int fd, QByteArrayView bytes,
                     QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever),
                     int wake = -1);
// The text of an errno, for a message.
QString errorText(int error);
// Puts what was written on the disk, not only in the system's cache.
void syncData(int fd);
void closeFile(int fd);

} // namespace kvt::link
