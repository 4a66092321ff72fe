/*
 * Streams test or scan records to standard output as a table, CSV or JSON. Each add() formats one
 * record into a shared chunk, which is written once it reaches 64 KiB; finish() adds the closing
 * text and writes what is left. A failed write is remembered, and later calls then report false.
 */
#include "station/recordlisting.h"

#include "core/csvwriter.h"
#include "core/interrupt.h"
#include "ctl/output.h"
#include "station/recordoutput.h"

namespace kvt::station {

namespace {

// A pipe's or a terminal's worth a write: few system calls, and the first lines soon.
constexpr qsizetype kChunkBytes = 64 * 1024;

QByteArray lines(const QStringList &lines)
{
    return (lines.join(u'\n') + u'\n').toUtf8();
}

} // namespace

RecordListing::RecordListing(Format format, bool scans)
    : m_format(format)
    , m_scans(scans)
{
    // A chunk is measured only after a record has gone in, so it can pass the limit; the double
    // size leaves room for that.
    m_chunk.reserve(kChunkBytes * 2);
    // The CSV's header stands above no rows too.
    if (m_format == Format::Csv)
        m_chunk += core::csvLine(m_scans ? scanCsvHeader() : recordCsvHeader());
}

void RecordListing::begin()
{
    // The count rises before the record is formatted, so the first record sees m_count == 1, which
    // opens the JSON array.
    if (m_count++ == 0 && m_format == Format::Table)
        m_chunk += lines({m_scans ? scanTableHeader() : recordTableHeader()});
}

bool RecordListing::add(const records::TestRecord &record)
{
    begin();
    switch (m_format) {
    case Format::Json:
        return put(testRecordJsonElement(record, m_count == 1));
    case Format::Csv:
        return put(core::csvLine(recordCsvFields(record)));
    case Format::Table:
        return put(lines(recordTableLines(record)));
    }
    return false;
}

bool RecordListing::add(const records::ScanRecord &record)
{
    begin();
    switch (m_format) {
    case Format::Json:
        return put(jsonArrayElement(scanRecordJson(record), m_count == 1));
    case Format::Csv:
        return put(core::csvLine(scanCsvFields(record)));
    case Format::Table:
        return put(lines({scanTableLine(record)}));
    }
    return false;
}

bool RecordListing::finish()
{
    if (m_format == Format::Json)
        m_chunk += jsonArrayEnd(m_count == 0);
    else if (m_format == Format::Table && m_count == 0)
        m_chunk += lines({m_scans ? scanTableNone() : recordTableNone()});
    return flush();
}

bool RecordListing::put(const QByteArray &bytes)
{
    m_chunk += bytes;
    if (m_chunk.size() >= kChunkBytes && !flush())
        return false;
    // An end signal ends the listing where it is, as it ends a scan.
    return !m_failed && !core::interrupted();
}

bool RecordListing::flush()
{
    if (!m_failed && !m_chunk.isEmpty())
        m_failed = !ctl::standardOutput().write(m_chunk);
    // Cleared after a failure too, so that unwritable bytes do not pile up.
    m_chunk.clear();
    return !m_failed;
}

} // namespace kvt::station
