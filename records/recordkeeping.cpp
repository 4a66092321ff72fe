#include "records/recordkeeping.h"

#include "core/boundedwork.h"
#include "core/interrupt.h"
#include "core/loginname.h"
#include "core/wholefile.h"
#include "records/databasebounds.h"
#include "records/recorderror.h"
#include "records/recordstore.h"

#include <memory>

namespace kvt::records {

namespace {

const QString kTest = QStringLiteral("test");
const QString kScan = QStringLiteral("scan");

// Writes the record, with its place in the outbox when `waiting` is given; why it could not,
// or nothing. An SQLite file that another writer holds is waited for within its bound
// (records/databasebounds.h), end signal or not: the record has no other place to go.
template <typename Record, typename Write>
QString writeTo(const DatabaseUrl &url, const Record &record, Write write,
                const std::optional<Waiting> &waiting = std::nullopt)
{
    try {
        RecordStore store(url);
        write(store, record, waiting);
        return {};
    } catch (const RecordError &error) {
        return error.message();
    }
}

// The same for a server, on a thread of its own, so that neither a server that stops answering
// (behind a relay, or a NAT that dropped the connection) nor an end signal holds the station:
// the record then waits in the outbox at once. One that reached the server after all is found
// there by records sync, which only takes it out of the outbox.
template <typename Record, typename Write>
QString writeToServer(const DatabaseUrl &url, const Record &record, Write write, int seen)
{
    const auto problem = std::make_shared<QString>();
    const std::chrono::seconds bound = databaseBounds().remoteWrite();
    loadDrivers(url);
    switch (core::runBounded(
        [url, record, write, problem] { *problem = writeTo(url, record, write); }, seen, bound)) {
    case core::WorkEnd::Done:
        break;
    case core::WorkEnd::TimedOut:
        return QStringLiteral("cannot write the records in %1: no answer within %2 s")
            .arg(url.shown())
            .arg(bound.count());
    case core::WorkEnd::Interrupted:
        return QStringLiteral("the write to %1 was given up on %2")
            .arg(url.shown(), core::interruptName());
    }
    return *problem;
}

// A record meant for a server is in the station's own file, in its outbox, before the server
// is written to, so that a station killed during that write (SIGKILL, the OOM killer, a power
// cut) still has it to send; once the server holds it, it is taken out of the file again, so
// that the file lists what it listed before. A station file that cannot take it does not keep
// the record from the server.
template <typename Record, typename Write>
Kept keep(const Record &record, const std::optional<DatabaseUrl> &db, const QString &kind, int seen,
          Write write)
{
    const DatabaseUrl target = db.value_or(localDatabase());
    Kept kept;
    kept.where = target.shown();
    if (!target.remote()) {
        kept.problem = writeTo(target, record, write);
        kept.stored = kept.problem.isEmpty();
        return kept;
    }
    const DatabaseUrl local = localDatabase();
    const Waiting waiting{record.id, kind, target.shown()};
    const QString aheadProblem = writeTo(local, record, write, waiting);
    kept.problem = writeToServer(target, record, write, seen);
    if (kept.problem.isEmpty()) {
        kept.stored = true;
        if (aheadProblem.isEmpty()) {
            // Left there, it is found on the server by the next records sync, which takes it
            // out of the outbox then.
            try {
                RecordStore(local).dropSent(waiting);
            } catch (const RecordError &) {
            }
        }
        return kept;
    }
    // Tried again when it failed before: the file may have been let go meanwhile.
    const QString localProblem =
        aheadProblem.isEmpty() ? QString() : writeTo(local, record, write, waiting);
    if (!localProblem.isEmpty()) {
        kept.problem += QStringLiteral("; and ") + localProblem;
        return kept;
    }
    kept.stored = true;
    kept.waiting = true;
    kept.where = local.shown();
    return kept;
}

} // namespace

QString operatorByDefault()
{
    if (const QString account = core::loginName(); !account.isEmpty())
        return account;
    for (const char *name : {"USER", "LOGNAME", "USERNAME"}) {
        if (const QString user = qEnvironmentVariable(name); !user.isEmpty())
            return user;
    }
    return QStringLiteral("unknown");
}

Kept keepTest(const TestRecord &record, const std::optional<DatabaseUrl> &db, int seen)
{
    return keep(record, db, kTest, seen,
                [](RecordStore &store, const TestRecord &r, const std::optional<Waiting> &waiting) {
                    store.writeTest(r, waiting);
                });
}

Kept keepScan(const ScanRecord &record, const std::optional<DatabaseUrl> &db, int seen)
{
    return keep(record, db, kScan, seen,
                [](RecordStore &store, const ScanRecord &r, const std::optional<Waiting> &waiting) {
                    store.writeScan(r, waiting);
                });
}

Synced syncWaiting(const DatabaseUrl &db)
{
    Synced synced;
    const DatabaseUrl station = localDatabase();
    // No station file yet: nothing can wait in it.
    if (!mayHoldRecords(station))
        return synced;
    // Sent into the file they wait in, the records would each be found there already and taken
    // out of the outbox, never to reach the server.
    if (!db.remote() && core::sameFile(db.path, station.path)) {
        synced.ownFile = true;
        synced.problem = QStringLiteral("records sync cannot send to %1: it is the station's own "
                                        "file, where the records wait")
                             .arg(db.shown());
        return synced;
    }
    try {
        RecordStore local(station);
        const QList<Waiting> waiting = local.waiting();
        synced.left = int(waiting.size());
        if (waiting.isEmpty())
            return synced;
        RecordStore target(db, RecordStore::Opening::Receive);
        // A batch of the waiting records read at once, and those the database then holds taken
        // out of the outbox together, even when the database goes away meanwhile.
        constexpr qsizetype kBatch = 500;
        for (qsizetype from = 0; from < waiting.size(); from += kBatch) {
            const QList<Waiting> batch = waiting.mid(from, kBatch);
            QStringList testIds;
            for (const Waiting &item : batch) {
                if (item.kind != kScan)
                    testIds << item.id;
            }
            const QHash<QString, TestRecord> tests = local.loadTests(testIds);
            QStringList taken;
            try {
                for (const Waiting &item : batch) {
                    std::optional<ScanRecord> scan;
                    std::optional<TestRecord> test;
                    if (item.kind == kScan)
                        scan = local.loadScan(item.id);
                    else if (const auto found = tests.find(item.id); found != tests.end())
                        test = *found;
                    if (!scan && !test) {
                        // Listed, but not there to send: it stays listed, and is not counted as
                        // sent.
                        synced.refusals
                            << QStringLiteral("the %1 record %2 waits, but is not in %3")
                                   .arg(item.kind, item.id, station.shown());
                        ++synced.refused;
                        --synced.left;
                        continue;
                    }
                    bool written = false;
                    try {
                        written = scan ? target.writeScan(*scan) : target.writeTest(*test);
                    } catch (const RecordError &error) {
                        // A database that has gone away takes none of the rest either.
                        if (!target.answers())
                            throw;
                        synced.refusals << QStringLiteral("the %1 record %2 still waits: %3")
                                               .arg(item.kind, item.id, error.message());
                        ++synced.refused;
                        --synced.left;
                        continue;
                    }
                    taken << item.id;
                    --synced.left;
                    ++(written ? synced.sent : synced.already);
                }
            } catch (const RecordError &) {
                local.sent(taken);
                throw;
            }
            local.sent(taken);
        }
    } catch (const RecordError &error) {
        synced.problem = error.message();
    }
    return synced;
}

} // namespace kvt::records
