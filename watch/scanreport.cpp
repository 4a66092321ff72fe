/*
 * Feeds a scan's CSV into a report: readScan looks for the header, then hands each sound record to
 * readRow, which parses it and adds it to both the exact numbers and the stretches. A bad row is
 * counted and the reading goes on; a missing or incomplete header ends it with an error.
 */
#include "watch/scanreport.h"

#include "watch/csvreader.h"

namespace kvt::watch {

core::Parsed<void> ScanReport::readHeader(const std::vector<QByteArrayView> &fields)
{
    return m_columns.read(fields);
}

void ScanReport::readRow(const std::vector<QByteArrayView> &fields, qint64 line)
{
    const core::Parsed<ScanRow> row = m_columns.parse(fields);
    if (!row.ok()) {
        unreadableRow(line, row.error);
        return;
    }
    // The offset comes from the first row that parses; unreadable rows before it have already
    // returned.
    if (m_first) {
        offsetSeconds = row.value.offsetSeconds;
        m_first = false;
    }
    stats.add(row.value);
    buckets.add(row.value);
}

void ScanReport::unreadableRow(qint64 line, const QString &why)
{
    // After 25 bad rows the counter is 25 and the list holds the first 10.
    ++unreadable;
    if (firstUnreadable.size() < kShownUnreadable)
        firstUnreadable.append({line, why});
}

core::Parsed<void> readScan(QIODevice &device, ScanReport &report)
{
    CsvReader csv(device);
    // Lines before the header (a comment, a title) are passed over.
    bool header = false;
    while (!header && csv.next()) {
        if (csv.fields().empty() || csv.fields().front().startsWith('#'))
            continue;
        const core::Parsed<void> read = report.readHeader(csv.fields());
        if (!read.ok())
            return {QStringLiteral("line %1 is no scan record's header: %2")
                        .arg(csv.lineNumber())
                        .arg(read.error)};
        header = true;
    }
    if (!header)
        return {QStringLiteral("no scan record in it (kvtctl scan --csv writes one)")};
    while (csv.next()) {
        switch (csv.flaw()) {
        case CsvReader::Flaw::None:
            report.readRow(csv.fields(), csv.lineNumber());
            break;
        case CsvReader::Flaw::OpenQuote:
            report.unreadableRow(csv.lineNumber(), QStringLiteral("cut inside quotes"));
            break;
        case CsvReader::Flaw::TooLong:
            report.unreadableRow(csv.lineNumber(), QStringLiteral("longer than 1 MiB"));
            break;
        }
    }
    // Judges the counts still pending from the last answers; without it they would be missing from
    // the numbers.
    report.finish();
    return {};
}

} // namespace kvt::watch
