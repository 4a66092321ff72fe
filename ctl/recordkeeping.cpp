/*
 * Stores test and scan records in the database asked for, falls back to the station's own file
 * when a remote one fails, and later sends on what waits there. keepTest and keepScan share one
 * template, which turns a RecordError into text in Kept. A record that fell back is also listed in
 * the local outbox; syncWaiting works through that list.
 */
#include "ctl/recordkeeping.h"

#include "core/loginname.h"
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
    // No station file yet: nothing can wait in it.
    if (!records::mayHoldRecords(records::localDatabase()))
        return synced;
    try {
        RecordStore local(records::localDatabase());
        const QList<records::Waiting> waiting = local.waiting();
        // Counts down as entries are dealt with: of 5 waiting, a failure on the third leaves 3.
        synced.left = int(waiting.size());
        if (waiting.isEmpty())
            return synced;
        RecordStore target(db);
        for (const records::Waiting &item : waiting) {
            bool written = false;
            if (item.kind == kScan) {
                if (const std::optional<records::ScanRecord> scan = local.loadScan(item.id))
                    written = target.writeScan(*scan);
            } else if (const std::optional<records::TestRecord> test = local.loadTest(item.id)) {
                written = target.writeTest(*test);
            }
            // Must follow the write: a RecordError from the target skips this line, so the entry
            // stays for the next sync.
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
