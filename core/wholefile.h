#pragma once

#include <QByteArrayView>
#include <QString>

#include <chrono>
#include <functional>

namespace kvt::core {

// The one way the programs write a whole file (a JUnit file, a report's page): a regular file,
// or one not there yet, is replaced whole or not at all, by a file beside it that is renamed
// over it once every byte is on the disk, so that a full disk or a failed write leaves the old
// file as it was; the new file keeps the old one's permissions, and a link is followed to its
// file. A FIFO or a device (/dev/stdout) is written in place, since a file put there would
// replace it: a FIFO must have its reader already (an open would otherwise wait without end),
// and a write held by a slow reader gives way to `wake` (such as endSignalPipe()) once it is
// readable, waiting `afterWake` at most from then on.
// Returns an empty text, or the system's reason ("No space left on device").
QString writeWholeFile(const QString &path, QByteArrayView bytes, int wake = -1,
                       std::chrono::milliseconds afterWake = std::chrono::seconds(1));

// The same for a file too large to hold: `produce` hands the bytes over piece by piece to the
// writer it is given (false once a piece could not be written), and returns an empty text, or
// why it could not make them all; the file is then left as it was, as for a failed write.
using WholeFileWriter = std::function<bool(QByteArrayView)>;
QString writeWholeFile(const QString &path,
                       const std::function<QString(const WholeFileWriter &)> &produce,
                       int wake = -1,
                       std::chrono::milliseconds afterWake = std::chrono::seconds(1));

// Whether two paths name one file (a link, "./", a hard link, another spelling): by device and
// inode for files that exist, by their folders' real paths for one not there yet.
bool sameFile(const QString &a, const QString &b);

} // namespace kvt::core
