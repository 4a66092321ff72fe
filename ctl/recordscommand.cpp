#include "ctl/recordscommand.h"

#include "core/csvwriter.h"
#include "core/safetext.h"
#include "ctl/commandline.h"
#include "ctl/recordkeeping.h"
#include "ctl/recordoutput.h"
#include "ctl/stationoutput.h"
#include "records/recorderror.h"
#include "records/recordstore.h"

#include <QJsonArray>
#include <QJsonDocument>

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

} // namespace

int runRecords(const StationOptions &options)
{
    QList<records::TestRecord> tests;
    QList<records::ScanRecord> scans;
    const records::DatabaseUrl url = databaseOf(options);
    // A file named that is not there is an error, and is not made; the station's own file not
    // made yet holds nothing.
    const bool made = records::mayHoldRecords(url);
    if (!made && !options.dbText.isEmpty()) {
        writeErrLine(
            QStringLiteral("cannot read the records in %1: no such file").arg(url.shown()));
        return kExitPortError;
    }
    try {
        if (made) {
            records::RecordStore store(url, records::RecordStore::Opening::Read);
            if (options.scans) {
                scans = store.findScans(options.since);
            } else {
                records::TestFilter filter;
                filter.serial = options.serialFilter;
                filter.since = options.since;
                filter.outcome = options.outcome;
                tests = store.findTests(filter);
            }
        }
    } catch (const records::RecordError &error) {
        writeErrLine(error.message());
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
    const records::DatabaseUrl target = databaseOf(options);
    const Synced synced = syncWaiting(target);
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
