#pragma once

#include "records/databaseurl.h"
#include "records/testrecord.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace kvt::records {

// Who a record names when no operator is given: the account's own name, else the login name the
// environment gives (USER, LOGNAME, USERNAME), else "unknown".
QString operatorByDefault();

// Where a record went.
struct Kept {
    bool stored = false;  // in the database asked for, or waiting in the station's own file
    bool waiting = false; // the central server could not be reached: it waits locally
    QString where;        // the database, as DatabaseUrl::shown() writes it
    QString problem;      // why it waits, or why it could not be kept at all
};

// Keeps a record in the database given (the station's own file when none): a central server
// that cannot be reached, does not answer within its bound (records/databasebounds.h) or is
// waited on when an end signal after the `seen` first (interruptCount()) comes, has the record
// wait in the station's own file, in its outbox, for `kvtctl records sync`. It waits there
// from before the server is written to until the server holds it, so that a station killed
// meanwhile loses nothing.
Kept keepTest(const TestRecord &record, const std::optional<DatabaseUrl> &db, int seen);
Kept keepScan(const ScanRecord &record, const std::optional<DatabaseUrl> &db, int seen);

struct Synced {
    int sent = 0;         // written to the database
    int already = 0;      // it held them already (sent before, and the outbox not told)
    int refused = 0;      // the database would not take them, or the station's file lacks them
    int left = 0;         // not tried: sending failed before them
    QStringList refusals; // one line for each refused: the record and why
    QString problem;
    bool ownFile = false; // the database given is the station's own file: nothing was done
};

// Sends the records waiting in the station's own file to a database, once each: a record is
// taken out of the outbox only once the database holds it. One the database refuses goes on
// waiting while the rest are sent; the station's own file is never a database to send to.
Synced syncWaiting(const DatabaseUrl &db);

} // namespace kvt::records
