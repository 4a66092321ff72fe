#pragma once

#include "records/testrecord.h"

#include <QByteArray>

namespace kvt::station {

// A listing of records on standard output, written while they are read: gathered into chunks
// of a few tens of kilobytes, each written and checked as the line commands' outputs are
// (ctl/output.h), so that memory stays the same whatever the number of records. The table's
// columns have fixed widths (recordTableHeader), so no line waits for the ones below it.
class RecordListing {
public:
    enum class Format { Table, Csv, Json };
    RecordListing(Format format, bool scans);

    // False once the listing is to end: its output could not be written, or an end signal came.
    bool add(const records::TestRecord &record);
    bool add(const records::ScanRecord &record);
    // What ends the listing, and the rest of it written; false when it could not be.
    bool finish();

private:
    bool put(const QByteArray &bytes);
    bool flush();
    void begin();

    Format m_format;
    bool m_scans;
    bool m_failed = false;
    qint64 m_count = 0;
    QByteArray m_chunk;
};

} // namespace kvt::station
