#pragma once

#include <QByteArrayView>
#include <QDeadlineTimer>

namespace kvt {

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
// PIPE_BUF bytes at a time once poll() says it has room, so that a write into a blocking pipe
// that nobody reads never blocks where a signal cannot end it.
WriteResult writeAll(int fd, QByteArrayView bytes,
                     QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever),
                     int wake = -1);

// The errno text, for a message.
QString errorText(int error);

} // namespace kvt
