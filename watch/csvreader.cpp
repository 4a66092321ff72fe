#include "watch/csvreader.h"

#include <QIODevice>

#include <algorithm>

namespace kvt::watch {

CsvReader::CsvReader(QIODevice &device)
    : m_device(device)
{
}

bool CsvReader::readLine()
{
    m_line.resize(0); // keeps its capacity
    // Read in pieces into the same buffer, so that a line costs no allocation of its own.
    constexpr qint64 kPiece = 4096;
    bool any = false;
    bool ended = false;
    while (m_line.size() < kMaxRecordBytes) {
        const qsizetype at = m_line.size();
        m_line.resize(at + kPiece + 1); // readLine() ends what it read with a 0
        const qint64 got = m_device.readLine(m_line.data() + at, kPiece + 1);
        m_line.resize(at + std::max<qint64>(got, 0));
        if (got <= 0) {
            ended = true;
            break;
        }
        any = true;
        if (m_line.endsWith('\n')) {
            ended = true;
            break;
        }
    }
    if (!ended) {
        // Over the limit: the rest of the line is passed over, up to its line end.
        m_flaw = Flaw::TooLong;
        char skipped[kPiece + 1];
        qint64 got = 0;
        while ((got = m_device.readLine(skipped, sizeof skipped)) > 0 && skipped[got - 1] != '\n') {
        }
    }
    if (any)
        ++m_lineNumber;
    return any;
}

bool CsvReader::next()
{
    m_fields.clear();
    do {
        m_flaw = Flaw::None;
        if (!readLine())
            return false;
        while (m_line.endsWith('\n') || m_line.endsWith('\r'))
            m_line.chop(1);
    } while (m_line.isEmpty() && m_flaw == Flaw::None);

    // Fields are unquoted in place: a quoted field's text is never longer than its quotes.
    char *data = m_line.data();
    const qsizetype size = m_line.size();
    qsizetype read = 0;
    while (true) {
        const qsizetype start = read;
        qsizetype write = read;
        if (read < size && data[read] == '"') {
            ++read;
            bool closed = false;
            while (read < size) {
                if (data[read] == '"') {
                    if (read + 1 < size && data[read + 1] == '"') {
                        data[write++] = '"';
                        read += 2;
                        continue;
                    }
                    ++read;
                    closed = true;
                    break;
                }
                data[write++] = data[read++];
            }
            if (!closed && m_flaw == Flaw::None)
                m_flaw = Flaw::OpenQuote;
            // Anything between a closing quote and the comma is kept, as most readers do.
            while (read < size && data[read] != ',')
                data[write++] = data[read++];
        } else {
            while (read < size && data[read] != ',')
                ++read;
            write = read;
        }
        m_fields.emplace_back(data + start, write - start);
        if (read >= size)
            break;
        ++read; // the comma
    }
    return true;
}

} // namespace kvt::watch
