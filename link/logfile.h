#pragma once

#include <QByteArray>
#include <QString>

namespace kvt::logfile {

// The exchange log's file on the platform's own calls (logfile_unix.cpp, logfile_win.cpp).

// Opens path for appending, creating it; a FIFO without a reader is an error here and not a
// hang. Returns the descriptor, or -1 with errno set.
int openForAppend(const QString &path);
// Whether the descriptor is a regular file, and then its size.
bool isRegularFile(int fd, qint64 &size);
// The file's first line without its line end; empty when it has none or cannot be read.
QByteArray firstLine(const QString &path);
// One write: the bytes written, or -1 with errno set.
qint64 writeSome(int fd, const char *data, qint64 size);
// Puts what was written on the disk, not only in the system's cache.
void syncData(int fd);
void closeFile(int fd);

} // namespace kvt::logfile
