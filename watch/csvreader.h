#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <vector>

class QIODevice;

namespace kvt::watch {

// Reads a CSV file (RFC 4180: quoted fields, doubled quotes, line ends LF or CR LF, a line end
// inside quotes kept) one record at a time, in one pass and in the memory of one record: a
// watch of a day is read as it streams by, never held whole.
class CsvReader {
public:
    explicit CsvReader(QIODevice &device);

    // The next record, its fields viewing a buffer that the next call overwrites; false at the
    // end of the input. An empty line is no record.
    bool next();
    const std::vector<QByteArrayView> &fields() const { return m_fields; }
    // The line the record began on, counted from 1.
    qint64 lineNumber() const { return m_lineNumber; }

private:
    bool readLine(bool append);

    QIODevice &m_device;
    QByteArray m_line;
    std::vector<QByteArrayView> m_fields;
    qint64 m_lineNumber = 0;
    qint64 m_linesRead = 0;
};

} // namespace kvt::watch
