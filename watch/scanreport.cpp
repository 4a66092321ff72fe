#include "watch/scanreport.h"

#include "watch/csvreader.h"

namespace kvt::watch {

QString ScanReport::readHeader(const std::vector<QByteArrayView> &fields)
{
    return m_columns.read(fields);
}

void ScanReport::readRow(const std::vector<QByteArrayView> &fields, qint64 line)
{
    const QString problem = m_columns.parse(fields, m_row);
    if (!problem.isEmpty()) {
        unreadableRow(line, problem);
        return;
    }
    if (m_first) {
        offsetSeconds = m_row.offsetSeconds;
        m_first = false;
    }
    stats.add(m_row);
    buckets.add(m_row);
}

void ScanReport::unreadableRow(qint64 line, const QString &why)
{
    ++unreadable;
    if (firstUnreadable.size() < kShownUnreadable)
        firstUnreadable.append({line, why});
}

bool readScan(QIODevice &device, ScanReport &report, QString *error)
{
    CsvReader csv(device);
    // Lines before the header (a comment, a title) are passed over.
    bool header = false;
    while (!header && csv.next()) {
        if (csv.fields().empty() || csv.fields().front().startsWith('#'))
            continue;
        const QString problem = report.readHeader(csv.fields());
        if (!problem.isEmpty()) {
            *error = QStringLiteral("line %1 is no scan record's header: %2")
                         .arg(csv.lineNumber())
                         .arg(problem);
            return false;
        }
        header = true;
    }
    if (!header) {
        *error = QStringLiteral("no scan record in it (kvtctl scan --csv writes one)");
        return false;
    }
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
    report.finish();
    return true;
}

} // namespace kvt::watch
