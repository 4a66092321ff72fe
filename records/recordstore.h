#pragma once

#include "records/databaseurl.h"
#include "records/testrecord.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QSqlDatabase;
class QSqlQuery;

namespace kvt::records {

// Which test records to list; an empty field does not filter.
struct TestFilter {
    QString serial;
    QDateTime since; // records started at or after it
    std::optional<Outcome> outcome;
};

// Which of a test record's steps a reading hands over: all of them, or only the failed ones (by
// name and verdict), as a list shows them.
enum class StepsRead { All, Failed };

// Handed each record as it is read, oldest first; false ends the reading there.
using TestSink = std::function<bool(const TestRecord &)>;
using ScanSink = std::function<bool(const ScanRecord &)>;

// A record that waits in the station's own file to be sent to a central database.
struct Waiting {
    QString id;
    QString kind;   // "test" or "scan"
    QString target; // the database it was meant for, as DatabaseUrl::shown() writes it
};

// The records in one database, through Qt SQL: opened (and its tables brought to this
// program's version) when made, closed when it goes. Every value goes in through a
// placeholder. A record is written whole in one transaction or not at all, and its id is its
// key, so that two stations writing at once never mix their records and a record sent twice is
// stored once. Failures throw RecordError.
class RecordStore {
public:
    // What a program does with an SQLite file. Only a file that is not there, or one that
    // holds the kvt tables, is made use of for records, except by those that keep their own
    // (test, scan), which make it or add the tables to it; any other file is someone else's and
    // is left as it is. A server's tables are made by the first program to reach it, whatever
    // it does, as the setup of a central server relies on.
    enum class Opening {
        Keep,    // the file, its folder and its tables made when missing
        Receive, // records written to it (a sync's target): made when missing
        Read,    // only read, and no statement may change it; never made
    };

    explicit RecordStore(const DatabaseUrl &url, Opening opening = Opening::Keep);
    ~RecordStore();
    RecordStore(const RecordStore &) = delete;
    RecordStore &operator=(const RecordStore &) = delete;

    const DatabaseUrl &url() const { return m_url; }
    int schemaVersion();

    // False when a record with this id is there already; then nothing is written. With
    // `waiting`, the record's place in the outbox goes in with it, in the same transaction.
    bool writeTest(const TestRecord &record, const std::optional<Waiting> &waiting = {});
    std::optional<TestRecord> loadTest(const QString &id);
    // The records of these ids that are there, by id, read a batch at a time.
    QHash<QString, TestRecord> loadTests(const QStringList &ids);
    // Oldest first.
    QList<TestRecord> findTests(const TestFilter &filter = {});
    // The same, handed to `sink` as they are read, in batches of a few hundred records with
    // their steps (two statements a batch, each over an index), so that memory stays the same
    // whatever the number, and no statement holds the database for longer than a batch.
    void eachTest(const TestFilter &filter, StepsRead steps, const TestSink &sink);

    bool writeScan(const ScanRecord &record, const std::optional<Waiting> &waiting = {});
    // Without its report's data when `withReport` is false, as for a list.
    std::optional<ScanRecord> loadScan(const QString &id, bool withReport = true);
    // Oldest first; those started at or after `since` when it is valid.
    QList<ScanRecord> findScans(const QDateTime &since = {});
    // The same as they are read, without their reports' data, in batches as eachTest.
    void eachScan(const QDateTime &since, const ScanSink &sink);

    // The outbox of records that could not be sent.
    void keepWaiting(const Waiting &waiting);
    QList<Waiting> waiting();
    void sent(const QString &id);
    // The same for many, in one transaction.
    void sent(const QStringList &ids);
    // A record this file held only until its server did: out of the outbox and out of the
    // file, in one transaction.
    void dropSent(const Waiting &record);

    // Whether the database still answers, after a statement it refused.
    bool answers();

private:
    QSqlDatabase database() const;
    QSqlQuery prepared(const QString &sql);
    void run(QSqlQuery &query);
    void execute(const QString &sql);
    void begin(bool forWriting);
    void commit();
    void rollback();
    bool holdsSchema();
    void migrate();
    [[noreturn]] void fail(const QString &what, const QString &why);

    DatabaseUrl m_url;
    QString m_connection;
    bool m_inTransaction = false;
};

// Whether a database may hold records: a server may; an SQLite file only once it is there.
// Those that only read ask first, to tell a file that is not there from one that cannot be read.
bool mayHoldRecords(const DatabaseUrl &url);

// Loads, on the calling thread, the Qt SQL driver that url needs and the SQLite one of the
// station's own file, where they are installed. Work on a database may then go to a thread of
// its own: on Windows a driver plugin (and libpq behind it) that a worker thread loaded first
// keeps the program from ending once that thread is gone.
void loadDrivers(const DatabaseUrl &url);

// The database a --db text names; no text: the station's own file, where kvtctl test keeps its
// records. Throws RecordError for a text that names none.
DatabaseUrl databaseUrlOf(const QString &databaseText);

// One record by id from a --db text (empty: the station's own file), or nothing when the
// database holds none by that id.
std::optional<TestRecord> loadTestRecord(const QString &databaseText, const QString &id);
std::optional<ScanRecord> loadScanRecord(const QString &databaseText, const QString &id);

} // namespace kvt::records
