/*
 * Looks a record up by its id and hands back what its page is drawn from: a certificate's fields
 * for a test, a rebuilt scan report for a scan. It first asks whether the database may hold
 * records at all, then opens the store for reading and tries the tests before the scans. The kind
 * in the answer tells the caller which optional value is set, or how the error text is to be
 * taken. A RecordError thrown on the way ends here as a Failed answer.
 */
#include "report/recordsource.h"

#include "records/recorderror.h"
#include "records/recordstore.h"
#include "report/scansummary.h"
#include "watch/reportbytes.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace kvt::report {

// A plan text that is no JSON object, or has no "plan" string in it, gives an empty plan name and
// not an error.
Certificate certificateOf(const records::TestRecord &record)
{
    Certificate certificate;
    certificate.recordId = record.id;
    certificate.unit = record.unit;
    certificate.serialNumber = record.serial;
    certificate.station = record.station;
    certificate.operatorName = record.operatorName;
    // Records keep UTC; the certificate shows the time where it is read, with that offset.
    certificate.testedAt = record.startedAt.toLocalTime();
    certificate.programVersion = record.programVersion;
    // The plan is kept whole, as it was run: its name is in its text.
    certificate.planName = QJsonDocument::fromJson(record.planText.toUtf8())
                               .object()
                               .value(QStringLiteral("plan"))
                               .toString();
    certificate.planHash = record.planHash;
    certificate.port = record.port;
    certificate.device = record.device;
    // Without both times there is no duration to work out, and the field keeps its default.
    if (record.startedAt.isValid() && record.endedAt.isValid())
        certificate.durationMs = record.startedAt.msecsTo(record.endedAt);
    certificate.outcome = records::outcomeName(record.outcome);
    certificate.problem = record.problem;
    for (const records::StepRecord &step : record.steps)
        certificate.steps.append(
            {step.name, step.measured, step.limit, step.verdict, step.message});
    return certificate;
}

QString scanRecordTitle(const records::ScanRecord &record)
{
    // The offset printed is the one in force at the scan's start, not at the time of drawing, so a
    // winter scan drawn in summer keeps its winter time.
    const QDateTime local = record.startedAt.toLocalTime();
    QStringList parts{QStringLiteral("record ") + record.id};
    if (!record.station.isEmpty())
        parts << record.station;
    parts << QStringLiteral("port %1").arg(record.port);
    parts << QStringLiteral("from ") +
                 localTimeText(local.toMSecsSinceEpoch(), local.offsetFromUtc());
    return parts.join(QStringLiteral(", "));
}

LoadedRecord loadRecord(const std::optional<records::DatabaseUrl> &database, const QString &id)
{
    LoadedRecord loaded;
    try {
        const records::DatabaseUrl url = database.value_or(records::localDatabase());
        if (!records::mayHoldRecords(url)) {
            // A station that has kept nothing yet, or a file name mistyped: nothing is made.
            if (!database) {
                // The kind stays Missing, its default: for the station's own database, having no
                // records yet is no failure. A database that was asked for by name gives Failed
                // instead, and so another exit status.
                loaded.error = QStringLiteral("no test or scan record %1: this station has kept "
                                              "none yet (%2)")
                                   .arg(id, url.shown());
            } else {
                loaded.kind = LoadedRecord::Kind::Failed;
                loaded.error =
                    QStringLiteral("cannot read the records in %1: no such file").arg(url.shown());
            }
            return loaded;
        }
        records::RecordStore store(url, records::RecordStore::Opening::Read);
        if (const std::optional<records::TestRecord> test = store.loadTest(id)) {
            loaded.kind = LoadedRecord::Kind::Test;
            loaded.certificate = certificateOf(*test);
            return loaded;
        }
        const std::optional<records::ScanRecord> scan = store.loadScan(id);
        if (!scan) {
            loaded.error = QStringLiteral("no test or scan record %1 in the database").arg(id);
            return loaded;
        }
        // Set ahead of the checks, so that each early return below already carries it; only a
        // report that was rebuilt in full turns it into Scan.
        loaded.kind = LoadedRecord::Kind::Unreadable;
        if (scan->reportData.isEmpty()) {
            loaded.error =
                QStringLiteral("the scan record %1 was kept without what its report is drawn "
                               "from (by an older kvtctl); draw it from the scan's CSV instead")
                    .arg(id);
            return loaded;
        }
        watch::ScanReport report;
        QString why;
        if (!watch::reportFromBytes(scan->reportData, &report, &why)) {
            loaded.error = QStringLiteral("the scan record %1 cannot be drawn: %2").arg(id, why);
            return loaded;
        }
        // Set after the bytes have been read into the report, so that reading them cannot replace
        // it.
        report.title = scanRecordTitle(*scan);
        loaded.kind = LoadedRecord::Kind::Scan;
        loaded.scan = std::move(report);
    } catch (const records::RecordError &failure) {
        // The error may come after another kind was set, so the kind is set anew here.
        loaded.kind = LoadedRecord::Kind::Failed;
        loaded.error = failure.message();
    }
    return loaded;
}

} // namespace kvt::report
