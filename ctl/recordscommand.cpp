#include "ctl/recordscommand.h"

#include "core/csvwriter.h"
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

} // namespace

namespace {

int listScans(const StationOptions &options)
{
    QList<records::ScanRecord> found;
    try {
        records::RecordStore store(databaseOf(options));
        found = store.findScans(options.since);
    } catch (const records::RecordError &error) {
        writeErrLine(error.message());
        return kExitPortError;
    }
    QString text;
    if (options.json) {
        QJsonArray array;
        for (const records::ScanRecord &record : found)
            array.append(scanRecordJson(record));
        text = QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented));
    } else if (options.csv) {
        QByteArray csv = csvLine(scanCsvHeader());
        for (const records::ScanRecord &record : found)
            csv += csvLine(scanCsvFields(record));
        text = QString::fromUtf8(csv);
    } else {
        text = scanTable(found).join(u'\n') + u'\n';
    }
    return writeOut(text) ? kExitOk : kExitOutputError;
}

} // namespace

int runRecords(const StationOptions &options)
{
    if (options.scans)
        return listScans(options);
    QList<records::TestRecord> found;
    try {
        records::RecordStore store(databaseOf(options));
        records::TestFilter filter;
        filter.serial = options.serialFilter;
        filter.since = options.since;
        filter.outcome = options.outcome;
        found = store.findTests(filter);
    } catch (const records::RecordError &error) {
        writeErrLine(error.message());
        return kExitPortError;
    }

    QString text;
    if (options.json) {
        QJsonArray array;
        for (const records::TestRecord &record : found)
            array.append(testRecordJson(record));
        text = QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented));
    } else if (options.csv) {
        // The one CSV writer of the programs (RFC 4180, CR LF).
        QByteArray csv = csvLine(recordCsvHeader());
        for (const records::TestRecord &record : found)
            csv += csvLine(recordCsvFields(record));
        text = QString::fromUtf8(csv);
    } else {
        text = recordTable(found).join(u'\n') + u'\n';
    }
    int status = writeOut(text) ? kExitOk : kExitOutputError;
    if (!options.junitFile.isEmpty()) {
        QString error;
        if (!writeFile(options.junitFile, junitXml(found), &error)) {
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
    QString line = QStringLiteral("sent %1 record(s) to %2").arg(synced.sent).arg(target.shown());
    if (synced.already > 0)
        line += QStringLiteral("; %1 were there already").arg(synced.already);
    if (synced.left > 0)
        line += QStringLiteral("; %1 still wait").arg(synced.left);
    const bool written = writeOutLine(line);
    if (!synced.problem.isEmpty()) {
        writeErrLine(synced.problem);
        return kExitPortError;
    }
    return written ? kExitOk : kExitOutputError;
}

} // namespace kvt::ctl
