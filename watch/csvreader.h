#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <vector>

class QIODevice;

namespace kvt::watch {

// Reads a CSV file (RFC 4180 fields: quoted, quotes doubled; line ends LF or CR LF) one record
// at a time, in one pass and in the memory of one record: a watch of a day is read as it
// streams by, never held whole. A record is one line: the programs never write a line end into
// a field (a unit's bytes are in the byte notation), so a quote still open at the line's end is
// a line cut short (a crash, a full disk), and the next line is the next record rather than the
// rest of a field that would swallow every row after it.
class CsvReader {
public:
    // A record longer than this is ended here; the rest of its line is passed over.
    static constexpr qint64 kMaxRecordBytes = 1 << 20;

    // What is wrong with the record just read, so that it is counted as unreadable.
    enum class Flaw { None, OpenQuote, TooLong };

    explicit CsvReader(QIODevice &device);

    // The next record, its fields viewing a buffer that the next call overwrites; false at the
    // end of the input. An empty line is no record.
    bool next();
    const std::vector<QByteArrayView> &fields() const { return m_fields; }
    Flaw flaw() const { return m_flaw; }
    // The line the record is on, counted from 1.
    qint64 lineNumber() const { return m_lineNumber; }

private:
    bool readLine();

    QIODevice &m_device;
    QByteArray m_line;
    std::vector<QByteArrayView> m_fields;
    Flaw m_flaw = Flaw::None;
    qint64 m_lineNumber = 0;
};

} // namespace kvt::watch
