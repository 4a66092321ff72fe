#include "ctl/recordkeeping.h"

#include "core/loginname.h"
#include "link/logfile.h"
#include "records/recorderror.h"
#include "records/recordstore.h"

namespace kvt::ctl {

namespace {

using records::DatabaseUrl;
using records::RecordError;
using records::RecordStore;

// The kind kept with an outbox entry: syncWaiting loads an entry of kind kScan as a scan and any
// other as a test.
const QString kTest = QStringLiteral("test");
const QString kScan = QStringLiteral("scan");

template <typename Record, typename Write>
Kept keep(const Record &record, const std::optional<DatabaseUrl> &db, const QString &kind,
          Write write)
{
    const DatabaseUrl target = db.value_or(records::localDatabase());
    Kept kept;
    kept.where = target.shown();
    try {
        RecordStore store(target);
        write(store, record);
        kept.stored = true;
        return kept;
    } catch (const RecordError &error) {
        kept.problem = error.message();
    }
    // A local target has nothing to fall back on: stored stays false and problem says why.
    if (!target.remote())
        return kept;
    // The record and its place in the outbox go in one after the other; a record found in the
    // file but not in the outbox is still in the local list, and a sync of it is harmless.
    const DatabaseUrl local = records::localDatabase();
    // The result changes only after both writes. If this fails too, where still names the remote
    // target and problem holds both texts.
    try {
        RecordStore store(local);
        write(store, record);
        store.keepWaiting({record.id, kind, target.shown()});
        kept.stored = true;
        kept.waiting = true;
        kept.where = local.shown();
    } catch (const RecordError &error) {
        kept.problem += QStringLiteral("; and ") + error.message();
    }
    return kept;
}

} // namespace

QString operatorByDefault()
{
    if (const QString account = loginName(); !account.isEmpty())
        return account;
    // An empty variable counts as unset, so the search goes on to the next name.
    for (const char *name : {"USER", "LOGNAME", "USERNAME"}) {
        if (const QString user = qEnvironmentVariable(name); !user.isEmpty())
            return user;
    }
    return QStringLiteral("unknown");
}

Kept keepTest(const records::TestRecord &record, const std::optional<DatabaseUrl> &db)
{
    return keep(record, db, kTest,
                [](RecordStore &store, const records::TestRecord &r) { store.writeTest(r); });
}

Kept keepScan(const records::ScanRecord &record, const std::optional<DatabaseUrl> &db)
{
    return keep(record, db, kScan,
                [](RecordStore &store, const records::ScanRecord &r) { store.writeScan(r); });
}

Synced syncWaiting(const DatabaseUrl &db)
{
    Synced synced;
    const DatabaseUrl station = records::localDatabase();
    // No station file yet: nothing can wait in it.
    if (!records::mayHoldRecords(station))
        return synced;
    // Sent into the file they wait in, the records would each be found there already and taken
    // out of the outbox, never to reach the server.
    if (!db.remote() && logfile::sameFile(db.path, station.path)) {
        synced.ownFile = true;
        synced.problem = QStringLiteral("records sync cannot send to %1: it is the station's own "
                                        "file, where the records wait")
                             .arg(db.shown());
        return synced;
    }
    try {
        RecordStore local(station);
        const QList<records::Waiting> waiting = local.waiting();
        synced.left = int(waiting.size());
        if (waiting.isEmpty())
            return synced;
        RecordStore target(db, RecordStore::Opening::Receive);
        for (const records::Waiting &item : waiting) {
            std::optional<records::ScanRecord> scan;
            std::optional<records::TestRecord> test;
            if (item.kind == kScan)
                scan = local.loadScan(item.id);
            else
                test = local.loadTest(item.id);
            if (!scan && !test) {
                // Listed, but not there to send: it stays listed, and is not counted as sent.
                synced.refusals << QStringLiteral("the %1 record %2 waits, but is not in %3")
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
            local.sent(item.id);
            --synced.left;
            ++(written ? synced.sent : synced.already);
        }
    } catch (const RecordError &error) {
        synced.problem = error.message();
    }
    return synced;
}

} // namespace kvt::ctl
