#pragma once

#include <QByteArray>
#include <QString>

namespace kvt::link {

// A file that a program appends CSV records to under a header line: the exchange log, the scan
// CSV. Opened without blocking (a FIFO that nobody reads is an error, never a hang), for
// appending and never truncated, so that what a file held is never lost. Programs started at
// once on a new file write one header between them: the check and the header are made under
// an exclusive lock on the file.
class RecordFile {
public:
    enum class Opened { Ok, CannotOpen, CannotWrite, OtherRecord };

    RecordFile() = default;
    ~RecordFile();
    RecordFile(const RecordFile &) = delete;
    RecordFile &operator=(const RecordFile &) = delete;

    // `header` is the header line with its line end. An empty file, a new one, a pipe or a
    // terminal get it; a file that starts with another line is OtherRecord, and is left as it
    // was; a file of this record whose last line was cut short gets a line end, so that the
    // rows appended start on a line of their own. error() then has the errno of CannotOpen and
    // CannotWrite.
    Opened open(const QString &path, const QByteArray &header);
    void close();

    int fd() const { return m_fd; }
    bool isRegular() const { return m_regular; }
    int error() const { return m_error; }

private:
    int m_fd = -1;
    bool m_regular = false;
    int m_error = 0;
};

} // namespace kvt::link
