#include "station/recordscommand.h"
#include "ctl/output.h"

#include "core/boundedwork.h"
#include "core/exitstatus.h"
#include "core/interrupt.h"
#include "core/safetext.h"
#include "ctl/exitstatus.h"
#include "records/recorderror.h"
#include "records/recordkeeping.h"
#include "records/recordstore.h"
#include "station/junitfile.h"
#include "station/recordlisting.h"
#include "station/recordoutput.h"

#include <QFileInfo>
#include <QTemporaryFile>

#include <functional>
#include <memory>

namespace kvt::station {

namespace {

records::DatabaseUrl databaseOf(const StationOptions &options)
{
    return options.db.value_or(records::localDatabase());
}

// Runs the reading or sending on a thread of its own, so that an end signal ends the command
// even while a server that stopped answering holds a statement; false, said, when one did.
bool finishedUnlessInterrupted(std::function<void()> work, const records::DatabaseUrl &url)
{
    records::loadDrivers(url);
    if (core::runBounded(std::move(work), 0) == core::WorkEnd::Done)
        return true;
    // A reader of the listing that went away ends it quietly, as it ends a scan.
    if (!core::outputWentAway())
        ctl::writeErrLine(QStringLiteral("stopped by %1 while waiting on %2")
                              .arg(core::interruptName(), url.shown()));
    return false;
}

} // namespace

int runRecords(const StationOptions &options)
{
    core::watchInterrupts();
    // What the reading thread found: its own, as it may outlive this call.
    struct Found {
        QString problem;
        // The JUnit's body, written while the records are read, and what is put in at its start
        // once they all are (station/recordoutput.h's JUnitWriter).
        std::unique_ptr<QTemporaryFile> junitBody;
        qint64 totalsAt = 0;
        QByteArray totals;
        bool junitWritten = true;
    };
    const auto found = std::make_shared<Found>();
    const records::DatabaseUrl url = databaseOf(options);
    // A file named that is not there is an error, and is not made; the station's own file not
    // made yet holds nothing.
    const bool made = records::mayHoldRecords(url);
    if (!made && options.db) {
        ctl::writeErrLine(
            QStringLiteral("cannot read the records in %1: no such file").arg(url.shown()));
        return core::kExitUnavailable;
    }
    const bool junit = !options.junitFile.isEmpty();
    if (junit) {
        // Beside the JUnit, where its folder takes it (a FIFO's or a device's may not).
        const QFileInfo file(options.junitFile);
        found->junitBody =
            std::make_unique<QTemporaryFile>(file.absolutePath() + QStringLiteral("/.") +
                                             file.fileName() + QStringLiteral(".XXXXXX"));
        if (!file.isFile() && file.exists())
            found->junitBody = std::make_unique<QTemporaryFile>();
        if (!found->junitBody->open()) {
            ctl::writeErrLine(QStringLiteral("cannot write %1: %2")
                                  .arg(options.junitFile, found->junitBody->errorString()));
            return core::kExitOutputError;
        }
    }
    // With --junit the file is the output, and no table is printed; --json and --csv are asked
    // for as well.
    const bool printed = options.junitFile.isEmpty() || options.json || options.csv;
    const RecordListing::Format format = options.json  ? RecordListing::Format::Json
                                         : options.csv ? RecordListing::Format::Csv
                                                       : RecordListing::Format::Table;
    // The reading thread writes the listing as it reads it; an end signal ends the command at
    // once all the same, as the thread is left to its wait, and the listing's own writes give
    // way to it (ctl/output.h).
    const auto list = [url, options, found, made, printed, format, junit] {
        RecordListing listing(format, options.scans);
        std::optional<JUnitWriter> junitWriter;
        if (junit)
            junitWriter.emplace(found->junitBody.get());
        try {
            if (made) {
                records::RecordStore store(url, records::RecordStore::Opening::Read);
                if (options.scans) {
                    store.eachScan(options.since, [&](const records::ScanRecord &record) {
                        return !printed || listing.add(record);
                    });
                } else {
                    records::TestFilter filter;
                    filter.serial = options.serialFilter;
                    filter.since = options.since;
                    filter.outcome = options.outcome;
                    const bool everyStep = options.json || junit;
                    store.eachTest(filter,
                                   everyStep ? records::StepsRead::All : records::StepsRead::Failed,
                                   [&](const records::TestRecord &record) {
                                       if (junitWriter && !junitWriter->add(record)) {
                                           found->junitWritten = false;
                                           return false;
                                       }
                                       return !printed || listing.add(record);
                                   });
                }
            }
        } catch (const records::RecordError &error) {
            found->problem = error.message();
            return;
        }
        if (printed)
            listing.finish();
        if (junitWriter) {
            found->junitWritten =
                found->junitWritten && junitWriter->finish() && found->junitBody->flush();
            found->totalsAt = junitWriter->totalsAt();
            found->totals = junitWriter->totals();
        }
    };
    if (!finishedUnlessInterrupted(list, url))
        return ctl::interruptStatus();
    if (!found->problem.isEmpty()) {
        ctl::writeErrLine(found->problem);
        return core::kExitUnavailable;
    }
    // The listing's own failure is told by its output (program.cpp's finished()).
    int status = core::kExitOk;
    if (junit && !core::interrupted()) {
        QTemporaryFile &body = *found->junitBody;
        QString error = found->junitWritten ? QString() : body.errorString();
        if (error.isEmpty() && body.seek(0)) {
            const QByteArray head = body.read(found->totalsAt) + found->totals;
            writeFile(options.junitFile, head, body, &error);
        }
        if (!error.isEmpty()) {
            ctl::writeErrLine(QStringLiteral("cannot write %1: %2").arg(options.junitFile, error));
            status = core::kExitOutputError;
        }
    }
    return status;
}

int runSync(const StationOptions &options)
{
    core::watchInterrupts();
    const records::DatabaseUrl target = databaseOf(options);
    const auto result = std::make_shared<records::Synced>();
    // Stopped, what was sent is on the server, and what was sent but not yet taken out of the
    // outbox is found there by the next sync.
    if (!finishedUnlessInterrupted([target, result] { *result = syncWaiting(target); }, target))
        return ctl::interruptStatus();
    const records::Synced &synced = *result;
    if (synced.ownFile) {
        ctl::writeErrLine(synced.problem);
        return core::kExitUsage;
    }
    QString line = QStringLiteral("sent %1 record(s) to %2")
                       .arg(synced.sent)
                       .arg(core::safeText(target.shown()));
    if (synced.already > 0)
        line += QStringLiteral("; %1 were there already").arg(synced.already);
    if (synced.refused > 0)
        line += QStringLiteral("; %1 refused, left waiting").arg(synced.refused);
    if (synced.left > 0)
        line += QStringLiteral("; %1 still wait").arg(synced.left);
    const bool written = ctl::writeOutLine(line);
    for (const QString &refusal : synced.refusals)
        ctl::writeErrLine(refusal);
    if (!synced.problem.isEmpty())
        ctl::writeErrLine(synced.problem);
    if (!synced.problem.isEmpty() || synced.refused > 0)
        return core::kExitUnavailable;
    return written ? core::kExitOk : core::kExitOutputError;
}

} // namespace kvt::station
