/*
 * Turns a scan into what is kept of it: the report's data, built poll by poll, and a record with a
 * summary of each unit. ScanWatch has its header read by the constructor, then takes one row per
 * add; finish closes the report before its bytes are drawn, so it comes last. keepScanSummary
 * copies the run and the units' tallies into a record, hands it to keepScan and says on standard
 * error what came of it.
 */
#include "ctl/scankeeping.h"

#include "core/version.h"
#include "ctl/output.h"
#include "records/recordkeeping.h"
#include "watch/reportbytes.h"

#include <QSysInfo>

#include <algorithm>

namespace kvt::ctl {

namespace {

// Views on the UTF-8 of each field, as the CSV reader gives them; `utf8` holds the bytes.
std::vector<QByteArrayView> fieldViews(const QStringList &fields, QByteArrayList &utf8)
{
    utf8.clear();
    for (const QString &field : fields)
        utf8.append(field.toUtf8());
    // The views are made after the last append and point into the arrays of `utf8`, so the caller
    // must keep that list alive and unchanged while it uses them.
    return std::vector<QByteArrayView>(utf8.cbegin(), utf8.cend());
}

} // namespace

ScanWatch::ScanWatch()
{
    QByteArrayList utf8;
    // The header is kvtctl's own: it names every column a report reads.
    const QString problem = m_report.readHeader(fieldViews(pollCsvHeader(), utf8));
    Q_ASSERT(problem.isEmpty());
}

void ScanWatch::add(const QStringList &csvFields)
{
    QByteArrayList utf8;
    m_report.readRow(fieldViews(csvFields, utf8), ++m_line);
}

QByteArray ScanWatch::finish()
{
    m_report.finish();
    return watch::reportBytes(m_report);
}

bool keepScanSummary(const ScanRun &run, const QList<UnitRecord> &units)
{
    records::ScanRecord record;
    record.id = records::newRecordId();
    record.startedAt = run.startedAt;
    record.endedAt = QDateTime::currentDateTimeUtc();
    record.interrupted = run.interrupted;
    record.station = QSysInfo::machineHostName();
    record.operatorName = records::operatorByDefault();
    record.port = run.port;
    record.device = run.device;
    record.programVersion = QString::fromLatin1(kVersion);
    record.reportData = run.reportData;
    for (const UnitRecord &unit : units) {
        records::ScanUnitRecord kept;
        kept.unit = unit.unit;
        kept.polls = unit.polls;
        kept.answers = unit.answers;
        kept.silences = unit.silences;
        kept.bad = unit.bad;
        kept.stray = unit.stray;
        // A unit with no good answer keeps the record's initial reply times: on an empty list
        // minmax_element gives end iterators, which must not be read.
        if (!unit.replySeconds.isEmpty()) {
            const auto [low, high] =
                std::minmax_element(unit.replySeconds.begin(), unit.replySeconds.end());
            kept.replyMinMs = *low * 1000.0;
            kept.replyMaxMs = *high * 1000.0;
            kept.replyMedianMs = median(unit.replySeconds) * 1000.0;
        }
        record.units.append(kept);
    }
    const records::Kept kept = records::keepScan(record, run.db, run.signalsSeen);
    if (!kept.stored) {
        writeErrLine(
            QStringLiteral("the scan's record %1 was not kept: %2").arg(record.id, kept.problem));
        return false;
    }
    if (kept.waiting)
        writeErrLine(QStringLiteral("%1\nkvtctl: the scan's record %2 waits in %3; send it with "
                                    "kvtctl records sync --db URL")
                         .arg(kept.problem, record.id, kept.where));
    else
        writeErrLine(QStringLiteral("the scan's record %1 is in %2").arg(record.id, kept.where));
    return true;
}

} // namespace kvt::ctl
