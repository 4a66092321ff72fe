#include "ctl/recordscommand.h"

#include "core/csvwriter.h"
#include "core/safetext.h"
#include "ctl/boundedwork.h"
#include "ctl/commandline.h"
#include "ctl/exitstatus.h"
#include "ctl/interrupt.h"
#include "ctl/recordkeeping.h"
#include "ctl/recordoutput.h"
#include "ctl/stationoutput.h"
#include "records/recorderror.h"
#include "records/recordstore.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <functional>
#include <memory>

namespace kvt::ctl {

namespace {

records::DatabaseUrl databaseOf(const StationOptions &options)
{
    if (options.dbText.isEmpty())
        return records::localDatabase();
    return records::parseDatabaseUrl(options.dbText).value;
}

// The records as the options ask: JSON, CSV (the one CSV writer of the programs: RFC 4180,
// CR LF) or a table for a person.
template <typename Record, typename Json, typename Fields, typename Table>
QString listed(const StationOptions &options, const QList<Record> &found, Json json,
               const QStringList &csvHeader, Fields csvFields, Table table)
{
    // JSON is looked at first, so it wins where both json and csv are set. With no records it
    // still gives an array, an empty one.
    if (options.json) {
        QJsonArray array;
        for (const Record &record : found)
            array.append(json(record));
        return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented));
    }
    if (options.csv) {
        QByteArray csv = csvLine(csvHeader);
        for (const Record &record : found)
            csv += csvLine(csvFields(record));
        return QString::fromUtf8(csv);
    }
    return table(found).join(u'\n') + u'\n';
}

// Runs the reading or sending on a thread of its own, so that an end signal ends the command
// even while a server that stopped answering holds a statement; false, said, when one did.
bool finishedUnlessInterrupted(std::function<void()> work, const records::DatabaseUrl &url)
{
    records::loadDrivers(url);
    if (runBounded(std::move(work), 0) == WorkEnd::Done)
        return true;
    writeErrLine(
        QStringLiteral("stopped by %1 while waiting on %2").arg(interruptName(), url.shown()));
    return false;
}

} // namespace

int runRecords(const StationOptions &options)
{
    watchInterrupts();
    // What the reading thread found: its own, as it may outlive this call.
    struct Found {
        QList<records::TestRecord> tests;
        QList<records::ScanRecord> scans;
        QString problem;
    };
    const auto found = std::make_shared<Found>();
    const QList<records::TestRecord> &tests = found->tests;
    const QList<records::ScanRecord> &scans = found->scans;
    const records::DatabaseUrl url = databaseOf(options);
    // A file named that is not there is an error, and is not made; the station's own file not
    // made yet holds nothing.
    const bool made = records::mayHoldRecords(url);
    if (!made && !options.dbText.isEmpty()) {
        writeErrLine(
            QStringLiteral("cannot read the records in %1: no such file").arg(url.shown()));
        return kExitPortError;
    }
    const auto read = [url, options, found] {
        try {
            records::RecordStore store(url, records::RecordStore::Opening::Read);
            if (options.scans) {
                found->scans = store.findScans(options.since);
            } else {
                records::TestFilter filter;
                filter.serial = options.serialFilter;
                filter.since = options.since;
                filter.outcome = options.outcome;
                found->tests = store.findTests(filter);
            }
        } catch (const records::RecordError &error) {
            found->problem = error.message();
        }
    };
    if (made && !finishedUnlessInterrupted(read, url))
        return interruptStatus();
    if (!found->problem.isEmpty()) {
        writeErrLine(found->problem);
        return kExitPortError;
    }

    // With --junit the file is the output, and no table is printed; --json and --csv are asked
    // for as well.
    int status = kExitOk;
    if (options.junitFile.isEmpty() || options.json || options.csv) {
        const QString text =
            options.scans
                ? listed(options, scans, scanRecordJson, scanCsvHeader(), scanCsvFields, scanTable)
                : listed(options, tests, testRecordJson, recordCsvHeader(), recordCsvFields,
                         recordTable);
        if (!writeOut(text))
            status = kExitOutputError;
    }
    if (!options.junitFile.isEmpty()) {
        QString error;
        if (!writeFile(options.junitFile, junitXml(tests), &error)) {
            writeErrLine(QStringLiteral("cannot write %1: %2").arg(options.junitFile, error));
            status = kExitOutputError;
        }
    }
    return status;
}

int runSync(const StationOptions &options)
{
    watchInterrupts();
    const records::DatabaseUrl target = databaseOf(options);
    const auto result = std::make_shared<Synced>();
    // Stopped, what was sent is on the server, and what was sent but not yet taken out of the
    // outbox is found there by the next sync.
    if (!finishedUnlessInterrupted([target, result] { *result = syncWaiting(target); }, target))
        return interruptStatus();
    const Synced &synced = *result;
    if (synced.ownFile) {
        writeErrLine(synced.problem);
        return kExitUsage;
    }
    QString line =
        QStringLiteral("sent %1 record(s) to %2").arg(synced.sent).arg(safeText(target.shown()));
    if (synced.already > 0)
        line += QStringLiteral("; %1 were there already").arg(synced.already);
    if (synced.refused > 0)
        line += QStringLiteral("; %1 refused, left waiting").arg(synced.refused);
    if (synced.left > 0)
        line += QStringLiteral("; %1 still wait").arg(synced.left);
    const bool written = writeOutLine(line);
    for (const QString &refusal : synced.refusals)
        writeErrLine(refusal);
    if (!synced.problem.isEmpty())
        writeErrLine(synced.problem);
    if (!synced.problem.isEmpty() || synced.refused > 0)
        return kExitPortError;
    return written ? kExitOk : kExitOutputError;
}

} // namespace kvt::ctl
