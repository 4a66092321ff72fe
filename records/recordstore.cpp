#include "records/recordstore.h"

#include "records/databasebounds.h"
#include "records/recorderror.h"
#include "records/schema.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUuid>
#include <QVariant>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <optional>

namespace kvt::records {

namespace {

// A null QString binds as SQL NULL; every text column is NOT NULL, and an empty field is "".
QVariant text(const QString &value)
{
    return value.isNull() ? QVariant(QStringLiteral("")) : QVariant(value);
}

// Qt's SQLite driver binds every text as UTF-16, and SQLite takes a leading U+FEFF or U+FFFE
// of such a text for a byte-order mark: it drops the one, and reads the text behind the other
// with its bytes swapped. A mark of its own in front of such a text is the one dropped.
void keepLeadingMarks(QSqlQuery &query)
{
    const QVariantList values = query.boundValues();
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (values.at(i).typeId() != QMetaType::QString)
            continue;
        const QString value = values.at(i).toString();
        if (value.startsWith(QChar(0xfeff)) || value.startsWith(QChar(0xfffe)))
            query.bindValue(int(i), QString(QChar(0xfeff) + value));
    }
}

// A dead peer is noticed after this much silence and three unanswered probes 2 s apart.
constexpr int kKeepaliveIdleSeconds = 5;
// Serialises two stations bringing one PostgreSQL database forward at once.
constexpr int kMigrationLock = 2109021;

} // namespace

RecordStore::RecordStore(const DatabaseUrl &url, Opening opening)
    : m_url(url)
    , m_connection(QStringLiteral("kvt-records-") + QUuid::createUuid().toString(QUuid::Id128))
{
    // Another station's write to the same SQLite file is waited for, and a central server that
    // cannot be reached or stops answering is given up on, within these bounds, so that the
    // record can wait locally while the technician goes on.
    const DatabaseBounds bounds = databaseBounds();
    const auto statementMs = std::chrono::milliseconds(bounds.statement).count();
    QSqlDatabase db;
    const bool sqlite = url.kind == DatabaseUrl::Kind::Sqlite;
    bool mustHoldRecords = false;
    if (sqlite) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        const QFileInfo file(url.path);
        QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(statementMs);
        if (opening == Opening::Keep || (opening == Opening::Receive && !file.exists())) {
            if (!QDir().mkpath(file.absolutePath()))
                fail(QStringLiteral("open"),
                     QStringLiteral("cannot make the folder %1").arg(file.absolutePath()));
            db.setDatabaseName(url.path);
        } else {
            if (!file.exists())
                fail(QStringLiteral("open"), QStringLiteral("no such file"));
            mustHoldRecords = true;
            // SQLite's own "mode=rw": a file removed meanwhile is not made again.
            db.setDatabaseName(
                QUrl::fromLocalFile(file.absoluteFilePath()).toString(QUrl::FullyEncoded) +
                QStringLiteral("?mode=rw"));
            options += QStringLiteral(";QSQLITE_OPEN_URI");
        }
        db.setConnectOptions(options);
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_connection);
        db.setHostName(url.host);
        if (url.port > 0)
            db.setPort(url.port);
        db.setUserName(url.user);
        db.setDatabaseName(url.name);
        if (!url.password.isEmpty())
            db.setPassword(url.password);
        // libpq's own options: the statements' bounds are set once connected, as a pooler in
        // between may refuse them in the connection's start.
        QString options = QStringLiteral("connect_timeout=%1;keepalives=1;keepalives_idle=%2;"
                                         "keepalives_interval=2;keepalives_count=3;"
                                         "tcp_user_timeout=%3")
                              .arg(bounds.connect.count())
                              .arg(kKeepaliveIdleSeconds)
                              .arg(statementMs);
        if (!url.sslmode.isEmpty())
            options += QStringLiteral(";sslmode=") + url.sslmode;
        db.setConnectOptions(options);
    }
    if (!db.isValid())
        fail(QStringLiteral("open"), QStringLiteral("the Qt SQL driver is not installed"));
    if (!db.open())
        fail(QStringLiteral("open"), db.lastError().text());
    if (mustHoldRecords && !holdsSchema())
        fail(opening == Opening::Read ? QStringLiteral("read") : QStringLiteral("use"),
             QStringLiteral("it holds no kvt records (none of kvtctl's tables), and is left as "
                            "it is"));
    if (url.remote()) {
        // A lock another session holds fails the statement, named as such, rather than
        // holding the station.
        execute(QStringLiteral("SET statement_timeout = %1").arg(statementMs));
        execute(QStringLiteral("SET lock_timeout = %1").arg(statementMs));
        // A station gone in the middle of a write, its network dead so that the server never
        // hears of its end, would leave its transaction open, and the record's id held,
        // against the sync that sends the record again.
        execute(QStringLiteral("SET idle_in_transaction_session_timeout = %1").arg(statementMs));
    }
    migrate();
    // After the tables are brought forward: older ones of a records file are this program's to
    // mend, as every kvtctl does.
    if (sqlite && opening == Opening::Read)
        execute(QStringLiteral("PRAGMA query_only = ON"));
}

RecordStore::~RecordStore()
{
    {
        // The handle lives in an inner block because removeDatabase needs every QSqlDatabase and
        // query on the connection to be gone. Otherwise Qt warns that the connection is still in
        // use, and those left over stop working.
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

// Looks the connection up by name each time instead of keeping a handle in the object, which would
// still hold the connection when the destructor removes it. The false stops Qt from reopening a
// closed connection.
QSqlDatabase RecordStore::database() const
{
    return QSqlDatabase::database(m_connection, false);
}

void RecordStore::fail(const QString &what, const QString &why)
{
    // Ended at once, while the statements that failed are still there: a PostgreSQL transaction
    // a statement broke refuses even the freeing of the statements prepared in it.
    if (m_inTransaction)
        rollback();
    throw RecordError(
        QStringLiteral("cannot %1 the records in %2: %3").arg(what, m_url.shown(), why.trimmed()));
}

// Callers bind values in placeholder order and then pass the query to run. Forward-only means the
// rows can be read just once, with next, which spares keeping the whole result for moving back.
QSqlQuery RecordStore::prepared(const QString &sql)
{
    QSqlQuery query(database());
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        fail(QStringLiteral("use"), query.lastError().text());
    return query;
}

void RecordStore::run(QSqlQuery &query)
{
    if (m_url.kind == DatabaseUrl::Kind::Sqlite)
        keepLeadingMarks(query);
    if (!query.exec())
        fail(QStringLiteral("use"), query.lastError().text());
}

// For statements without values, such as transaction control and schema steps; anything with a
// value goes through prepared.
void RecordStore::execute(const QString &sql)
{
    QSqlQuery query(database());
    if (!query.exec(sql))
        fail(QStringLiteral("use"), query.lastError().text());
}

void RecordStore::begin(bool forWriting)
{
    // SQLite: a transaction that reads before it writes must hold the write lock from its
    // start, or two stations could each read and then neither be let to write.
    if (m_url.kind == DatabaseUrl::Kind::Sqlite && forWriting)
        execute(QStringLiteral("BEGIN IMMEDIATE"));
    else
        execute(QStringLiteral("BEGIN"));
    m_inTransaction = true;
}

void RecordStore::commit()
{
    execute(QStringLiteral("COMMIT"));
    m_inTransaction = false;
}

void RecordStore::rollback()
{
    if (!m_inTransaction)
        return;
    m_inTransaction = false;
    QSqlQuery query(database());
    query.exec(QStringLiteral("ROLLBACK"));
}

bool RecordStore::holdsSchema()
{
    // Asked before it is made: a station's role that may only insert and read may not create,
    // not even "IF NOT EXISTS" a table that is there.
    QSqlQuery exists =
        prepared(m_url.kind == DatabaseUrl::Kind::Postgresql
                     ? QStringLiteral("SELECT to_regclass('kvt_schema') IS NOT NULL")
                     : QStringLiteral("SELECT count(*) > 0 FROM sqlite_master WHERE type = 'table' "
                                      "AND name = 'kvt_schema'"));
    run(exists);
    return exists.next() && exists.value(0).toBool();
}

void RecordStore::migrate()
{
    begin(true);
    try {
        if (m_url.kind == DatabaseUrl::Kind::Postgresql) {
            QSqlQuery lock = prepared(QStringLiteral("SELECT pg_advisory_xact_lock(?)"));
            lock.addBindValue(kMigrationLock);
            run(lock);
        }
        if (!holdsSchema())
            execute(QStringLiteral("CREATE TABLE kvt_schema (version INTEGER NOT NULL)"));
        QSqlQuery read = prepared(QStringLiteral("SELECT version FROM kvt_schema"));
        run(read);
        const bool known = read.next();
        const int version = known ? read.value(0).toInt() : 0;
        read.finish();
        if (version > kSchemaVersion)
            fail(QStringLiteral("use"),
                 QStringLiteral("its tables are of version %1, newer than this program's %2; "
                                "use a newer kvtctl")
                     .arg(version)
                     .arg(kSchemaVersion));
        if (version < kSchemaVersion) {
            for (int step = version + 1; step <= kSchemaVersion; ++step) {
                for (const QString &sql : schemaSteps(step))
                    execute(sql);
            }
            QSqlQuery write = prepared(known ? QStringLiteral("UPDATE kvt_schema SET version = ?")
                                             : QStringLiteral("INSERT INTO kvt_schema (version) "
                                                              "VALUES (?)"));
            write.addBindValue(kSchemaVersion);
            run(write);
        }
        commit();
    } catch (const RecordError &) {
        rollback();
        throw;
    }
}

// Gives 0 when the table has no row, the same reading migrate uses.
int RecordStore::schemaVersion()
{
    QSqlQuery read = prepared(QStringLiteral("SELECT version FROM kvt_schema"));
    run(read);
    return read.next() ? read.value(0).toInt() : 0;
}

bool RecordStore::writeTest(const TestRecord &record, const std::optional<Waiting> &waiting)
{
    begin(true);
    try {
        QSqlQuery insert = prepared(QStringLiteral(
            "INSERT INTO test_records (id, started_at, ended_at, outcome, station, operator, "
            "serial, unit, port, device, program_version, plan_text, plan_hash, problem, attempt) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (id) DO NOTHING"));
        for (const QVariant &value :
             {text(record.id), text(storedTime(record.startedAt)), text(storedTime(record.endedAt)),
              text(outcomeName(record.outcome)), text(record.station), text(record.operatorName),
              text(record.serial), text(record.unit), QVariant(record.port), text(record.device),
              text(record.programVersion), text(record.planText), text(record.planHash),
              text(record.problem), QVariant(record.attempt)})
            insert.addBindValue(value);
        run(insert);
        if (insert.numRowsAffected() == 0) {
            rollback();
            return false;
        }
        // The steps in one statement (a few hundred at most, within SQLite's bound on
        // placeholders): a round trip to a server each would be most of the write.
        constexpr qsizetype kStepsAStatement = 500;
        for (qsizetype from = 0; from < record.steps.size(); from += kStepsAStatement) {
            const qsizetype to = std::min(record.steps.size(), from + kStepsAStatement);
            QStringList rows;
            for (qsizetype i = from; i < to; ++i)
                rows << QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?)");
            QSqlQuery steps = prepared(
                QStringLiteral("INSERT INTO test_steps (record_id, position, name, measured, "
                               "limit_text, verdict, message, answer) VALUES ") +
                rows.join(QStringLiteral(", ")));
            for (qsizetype i = from; i < to; ++i) {
                const StepRecord &s = record.steps.at(i);
                for (const QVariant &value :
                     {text(record.id), QVariant(int(i)), text(s.name), text(s.measured),
                      text(s.limit), text(s.verdict), text(s.message), text(s.answer)})
                    steps.addBindValue(value);
            }
            run(steps);
        }
        if (waiting)
            keepWaiting(*waiting);
        commit();
    } catch (const RecordError &) {
        rollback();
        throw;
    }
    return true;
}

namespace {

// Stored times compare as text (storedTime), which orders them only while the year has four
// digits: a time past the year 9999 in UTC is after every record.
bool afterEveryRecord(const QDateTime &since)
{
    return since.toUTC().date().year() > 9999;
}

// The plan's text is read behind a character of its own: Qt's PostgreSQL driver decodes text
// with QString::fromUtf8, which drops a leading U+FEFF, and the record's hash is of the text
// with it.
constexpr const char *kTestColumns =
    "id, started_at, ended_at, outcome, station, operator, serial, unit, port, device, "
    "program_version, '|' || plan_text, plan_hash, problem, attempt";

TestRecord testFromRow(const QSqlQuery &row)
{
    TestRecord record;
    record.id = row.value(0).toString();
    record.startedAt = timeFromStored(row.value(1).toString());
    record.endedAt = timeFromStored(row.value(2).toString());
    outcomeFromName(row.value(3).toString(), &record.outcome);
    record.station = row.value(4).toString();
    record.operatorName = row.value(5).toString();
    record.serial = row.value(6).toString();
    record.unit = row.value(7).toString();
    record.port = row.value(8).toInt();
    record.device = row.value(9).toString();
    record.programVersion = row.value(10).toString();
    record.planText = row.value(11).toString().mid(1);
    record.planHash = row.value(12).toString();
    record.problem = row.value(13).toString();
    record.attempt = row.value(14).toInt();
    return record;
}

constexpr const char *kScanColumns =
    "id, started_at, ended_at, interrupted, station, operator, port, device, program_version";

ScanRecord scanFromRow(const QSqlQuery &row)
{
    ScanRecord record;
    record.id = row.value(0).toString();
    record.startedAt = timeFromStored(row.value(1).toString());
    record.endedAt = timeFromStored(row.value(2).toString());
    record.interrupted = row.value(3).toInt() != 0;
    record.station = row.value(4).toString();
    record.operatorName = row.value(5).toString();
    record.port = row.value(6).toInt();
    record.device = row.value(7).toString();
    record.programVersion = row.value(8).toString();
    return record;
}

} // namespace

// An unknown id gives nullopt, while a database failure throws, so callers can tell the two apart.
std::optional<TestRecord> RecordStore::loadTest(const QString &id)
{
    QSqlQuery read = prepared(QStringLiteral("SELECT %1 FROM test_records WHERE id = ?")
                                  .arg(QLatin1String(kTestColumns)));
    read.addBindValue(text(id));
    run(read);
    if (!read.next())
        return std::nullopt;
    TestRecord record = testFromRow(read);
    read.finish();

    QSqlQuery steps = prepared(QStringLiteral(
        "SELECT name, measured, limit_text, verdict, message, answer FROM test_steps "
        "WHERE record_id = ? ORDER BY position"));
    steps.addBindValue(text(id));
    run(steps);
    while (steps.next()) {
        StepRecord step;
        step.name = steps.value(0).toString();
        step.measured = steps.value(1).toString();
        step.limit = steps.value(2).toString();
        step.verdict = steps.value(3).toString();
        step.message = steps.value(4).toString();
        step.answer = steps.value(5).toString();
        record.steps.append(step);
    }
    return record;
}

namespace {

// Records a batch: enough that the statements' own cost is small beside the rows', few enough
// that a batch with its steps stays a few megabytes.
constexpr int kBatch = 500;

// Where a batch ended, in the order the records are listed: the next begins after it.
struct BatchEnd {
    QString startedAt; // as stored, the text the order compares
    QString id;
};

// Binds the ids of a batch to a statement's first kBatch placeholders; a short batch repeats
// its last id, which finds nothing more.
void bindIds(QSqlQuery &query, const QStringList &ids)
{
    for (int i = 0; i < kBatch; ++i)
        query.bindValue(i, ids.at(std::min<qsizetype>(i, ids.size() - 1)));
}

// Reads records of `table` that meet `clauses` in batches, oldest first: one statement for the
// first batch and one for each next, after the last record of the one before (by started_at,
// then id, the listing's order, which the index on started_at serves). Each batch's statement
// is ended before the next is run, so that neither SQLite's reader nor a server's result holds
// more than a batch.
class Batches {
public:
    using Prepare = std::function<QSqlQuery(const QString &)>;
    using Run = std::function<void(QSqlQuery &)>;

    // What belongs to a batch's records: a statement of rows that begin with their record's id,
    // its first kBatch placeholders for the batch's ids, and what a row gives its record.
    template <typename Record> struct Children {
        QSqlQuery &query;
        std::function<void(Record &, const QSqlQuery &)> take;
    };

    Batches(const Prepare &prepare, Run run, const QString &select, const QStringList &clauses,
            QVariantList values)
        : m_run(std::move(run))
        , m_values(std::move(values))
        , m_first(prepare(statement(select, clauses)))
        , m_next(
              prepare(statement(select, clauses + QStringList{
                                                      QStringLiteral("started_at >= ?"),
                                                      QStringLiteral("(started_at > ? OR id > ?)"),
                                                  })))
    {
    }

    // Hands each record, read by `fromRow` and given its children, to `sink` in order, until it
    // returns false; a batch and its children are all that is held at a time.
    template <typename Record>
    void each(Record (*fromRow)(const QSqlQuery &),
              std::initializer_list<Children<Record>> children,
              const std::function<bool(const Record &)> &sink)
    {
        std::optional<BatchEnd> end;
        for (;;) {
            QSqlQuery &read = next(end);
            QList<Record> batch;
            QStringList ids;
            QHash<QString, qsizetype> at;
            while (read.next()) {
                batch.append(fromRow(read));
                const QString &id = batch.last().id;
                ids << id;
                at.insert(id, batch.size() - 1);
                end = BatchEnd{read.value(1).toString(), id};
            }
            read.finish();
            if (batch.isEmpty())
                return;
            for (const Children<Record> &child : children) {
                bindIds(child.query, ids);
                m_run(child.query);
                while (child.query.next())
                    child.take(batch[at.value(child.query.value(0).toString())], child.query);
                child.query.finish();
            }
            for (const Record &record : std::as_const(batch)) {
                if (!sink(record))
                    return;
            }
            if (batch.size() < kBatch)
                return;
        }
    }

private:
    // The next batch's statement, run; `end` is where the one before ended, if there was one.
    QSqlQuery &next(const std::optional<BatchEnd> &end)
    {
        QSqlQuery &query = end ? m_next : m_first;
        int at = 0;
        for (const QVariant &value : std::as_const(m_values))
            query.bindValue(at++, value);
        if (end) {
            query.bindValue(at++, end->startedAt);
            query.bindValue(at++, end->startedAt);
            query.bindValue(at++, end->id);
        }
        m_run(query);
        return query;
    }

    static QString statement(const QString &select, const QStringList &where)
    {
        QString sql = select;
        if (!where.isEmpty())
            sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
        return sql + QStringLiteral(" ORDER BY started_at, id LIMIT %1").arg(kBatch);
    }

    Run m_run;
    QVariantList m_values;
    QSqlQuery m_first;
    QSqlQuery m_next;
};

// "?, ?, ..., ?": one placeholder for each record of a batch.
QString batchPlaceholders()
{
    QStringList marks;
    for (int i = 0; i < kBatch; ++i)
        marks << QStringLiteral("?");
    return marks.join(QStringLiteral(", "));
}

// A step read with its record's id first.
StepRecord stepFromRow(const QSqlQuery &row)
{
    StepRecord step;
    step.name = row.value(1).toString();
    step.measured = row.value(2).toString();
    step.limit = row.value(3).toString();
    step.verdict = row.value(4).toString();
    step.message = row.value(5).toString();
    step.answer = row.value(6).toString();
    return step;
}

// A scan's unit from its row, "record_id, " and kUnitColumns.
constexpr const char *kUnitColumns = "unit, polls, answers, silences, bad, stray, reply_min_ms, "
                                     "reply_median_ms, reply_max_ms";

ScanUnitRecord unitFromRow(const QSqlQuery &row)
{
    ScanUnitRecord unit;
    unit.unit = row.value(1).toInt();
    unit.polls = row.value(2).toInt();
    unit.answers = row.value(3).toInt();
    unit.silences = row.value(4).toInt();
    unit.bad = row.value(5).toInt();
    unit.stray = row.value(6).toLongLong();
    unit.replyMinMs = row.value(7).toDouble();
    unit.replyMedianMs = row.value(8).toDouble();
    unit.replyMaxMs = row.value(9).toDouble();
    return unit;
}

} // namespace

QHash<QString, TestRecord> RecordStore::loadTests(const QStringList &ids)
{
    QHash<QString, TestRecord> found;
    QSqlQuery read = prepared(QStringLiteral("SELECT %1 FROM test_records WHERE id IN (%2)")
                                  .arg(QLatin1String(kTestColumns), batchPlaceholders()));
    QSqlQuery steps = prepared(
        QStringLiteral("SELECT record_id, name, measured, limit_text, verdict, message, answer "
                       "FROM test_steps WHERE record_id IN (%1) ORDER BY record_id, position")
            .arg(batchPlaceholders()));
    for (qsizetype from = 0; from < ids.size(); from += kBatch) {
        const QStringList batch = ids.mid(from, kBatch);
        bindIds(read, batch);
        run(read);
        while (read.next()) {
            TestRecord record = testFromRow(read);
            found.insert(record.id, record);
        }
        read.finish();
        bindIds(steps, batch);
        run(steps);
        while (steps.next()) {
            const auto record = found.find(steps.value(0).toString());
            if (record != found.end())
                record->steps.append(stepFromRow(steps));
        }
        steps.finish();
    }
    return found;
}

QList<TestRecord> RecordStore::findTests(const TestFilter &filter)
{
    QList<TestRecord> records;
    eachTest(filter, StepsRead::All, [&records](const TestRecord &record) {
        records.append(record);
        return true;
    });
    return records;
}

void RecordStore::eachTest(const TestFilter &filter, StepsRead stepsRead, const TestSink &sink)
{
    if (filter.since.isValid() && afterEveryRecord(filter.since))
        return;
    // The clauses are fixed texts; only the values come from outside, through placeholders.
    QStringList clauses;
    QVariantList values;
    if (!filter.serial.isEmpty()) {
        clauses << QStringLiteral("serial = ?");
        values << text(filter.serial);
    }
    if (filter.since.isValid()) {
        clauses << QStringLiteral("started_at >= ?");
        values << text(storedTime(filter.since));
    }
    if (filter.outcome == Outcome::Error) {
        // A text that names no outcome reads as error (testFromRow), and is found as one.
        clauses << QStringLiteral("outcome NOT IN (?, ?, ?)");
        for (const Outcome other : {Outcome::Pass, Outcome::Fail, Outcome::Aborted})
            values << text(outcomeName(other));
    } else if (filter.outcome) {
        clauses << QStringLiteral("outcome = ?");
        values << text(outcomeName(*filter.outcome));
    }
    Batches batches([this](const QString &sql) { return prepared(sql); },
                    [this](QSqlQuery &query) { run(query); },
                    QStringLiteral("SELECT %1 FROM test_records").arg(QLatin1String(kTestColumns)),
                    clauses, values);
    QSqlQuery steps = prepared(
        QStringLiteral("SELECT record_id, name, measured, limit_text, verdict, message, answer "
                       "FROM test_steps WHERE record_id IN (%1)%2 ORDER BY record_id, position")
            .arg(batchPlaceholders(), stepsRead == StepsRead::Failed
                                          ? QStringLiteral(" AND verdict = 'fail'")
                                          : QString()));
    batches.each<TestRecord>(testFromRow,
                             {{steps,
                               [](TestRecord &record, const QSqlQuery &row) {
                                   record.steps.append(stepFromRow(row));
                               }}},
                             sink);
}

bool RecordStore::writeScan(const ScanRecord &record, const std::optional<Waiting> &waiting)
{
    begin(true);
    try {
        QSqlQuery insert = prepared(QStringLiteral(
            "INSERT INTO scan_records (id, started_at, ended_at, interrupted, station, operator, "
            "port, device, program_version) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) "
            "ON CONFLICT (id) DO NOTHING"));
        for (const QVariant &value :
             {text(record.id), text(storedTime(record.startedAt)), text(storedTime(record.endedAt)),
              QVariant(record.interrupted ? 1 : 0), text(record.station), text(record.operatorName),
              QVariant(record.port), text(record.device), text(record.programVersion)})
            insert.addBindValue(value);
        run(insert);
        if (insert.numRowsAffected() == 0) {
            rollback();
            return false;
        }
        QSqlQuery unit = prepared(QStringLiteral(
            "INSERT INTO scan_units (record_id, unit, polls, answers, silences, bad, stray, "
            "reply_min_ms, reply_median_ms, reply_max_ms) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        for (const ScanUnitRecord &u : record.units) {
            for (const QVariant &value :
                 {text(record.id), QVariant(u.unit), QVariant(u.polls), QVariant(u.answers),
                  QVariant(u.silences), QVariant(u.bad), QVariant(u.stray), QVariant(u.replyMinMs),
                  QVariant(u.replyMedianMs), QVariant(u.replyMaxMs)})
                unit.addBindValue(value);
            run(unit);
        }
        if (!record.reportData.isEmpty()) {
            QSqlQuery report = prepared(
                QStringLiteral("INSERT INTO scan_reports (record_id, data) VALUES (?, ?)"));
            report.addBindValue(text(record.id));
            report.addBindValue(record.reportData);
            run(report);
        }
        if (waiting)
            keepWaiting(*waiting);
        commit();
    } catch (const RecordError &) {
        rollback();
        throw;
    }
    return true;
}

std::optional<ScanRecord> RecordStore::loadScan(const QString &id, bool withReport)
{
    QSqlQuery read = prepared(QStringLiteral("SELECT %1 FROM scan_records WHERE id = ?")
                                  .arg(QLatin1String(kScanColumns)));
    read.addBindValue(text(id));
    run(read);
    if (!read.next())
        return std::nullopt;
    ScanRecord record = scanFromRow(read);
    read.finish();

    QSqlQuery units = prepared(
        QStringLiteral("SELECT record_id, %1 FROM scan_units WHERE record_id = ? ORDER BY unit")
            .arg(QLatin1String(kUnitColumns)));
    units.addBindValue(text(id));
    run(units);
    while (units.next())
        record.units.append(unitFromRow(units));
    units.finish();

    QSqlQuery report = prepared(withReport ? QStringLiteral("SELECT data FROM scan_reports WHERE "
                                                            "record_id = ?")
                                           : QStringLiteral("SELECT 1 FROM scan_reports WHERE "
                                                            "record_id = ?"));
    report.addBindValue(text(id));
    run(report);
    if (report.next()) {
        record.hasReport = true;
        if (withReport)
            record.reportData = report.value(0).toByteArray();
    }
    return record;
}

QList<ScanRecord> RecordStore::findScans(const QDateTime &since)
{
    QList<ScanRecord> scans;
    eachScan(since, [&scans](const ScanRecord &scan) {
        scans.append(scan);
        return true;
    });
    return scans;
}

void RecordStore::eachScan(const QDateTime &since, const ScanSink &sink)
{
    if (since.isValid() && afterEveryRecord(since))
        return;
    QStringList clauses;
    QVariantList values;
    if (since.isValid()) {
        clauses << QStringLiteral("started_at >= ?");
        values << text(storedTime(since));
    }
    Batches batches([this](const QString &sql) { return prepared(sql); },
                    [this](QSqlQuery &query) { run(query); },
                    QStringLiteral("SELECT %1 FROM scan_records").arg(QLatin1String(kScanColumns)),
                    clauses, values);
    QSqlQuery units = prepared(QStringLiteral("SELECT record_id, %1 FROM scan_units WHERE "
                                              "record_id IN (%2) ORDER BY record_id, unit")
                                   .arg(QLatin1String(kUnitColumns), batchPlaceholders()));
    QSqlQuery reports =
        prepared(QStringLiteral("SELECT record_id FROM scan_reports WHERE record_id IN (%1)")
                     .arg(batchPlaceholders()));
    batches.each<ScanRecord>(scanFromRow,
                             {{units,
                               [](ScanRecord &scan, const QSqlQuery &row) {
                                   scan.units.append(unitFromRow(row));
                               }},
                              {reports,
                               [](ScanRecord &scan, const QSqlQuery &) {
                                   scan.hasReport = true;
                               }}},
                             sink);
}

// Keeping an id that is already waiting changes nothing: the first entry stays with its first
// kept_at, and so keeps its place in the order waiting() returns.
void RecordStore::keepWaiting(const Waiting &waiting)
{
    QSqlQuery insert = prepared(
        QStringLiteral("INSERT INTO outbox (record_id, kind, target, kept_at) VALUES (?, ?, ?, ?) "
                       "ON CONFLICT (record_id) DO NOTHING"));
    for (const QVariant &value : {text(waiting.id), text(waiting.kind), text(waiting.target),
                                  text(storedTime(QDateTime::currentDateTimeUtc()))})
        insert.addBindValue(value);
    run(insert);
}

// The longest-waiting entry comes first, with the record id settling equal times.
QList<Waiting> RecordStore::waiting()
{
    QSqlQuery read =
        prepared(QStringLiteral("SELECT record_id, kind, target FROM outbox ORDER BY kept_at, "
                                "record_id"));
    run(read);
    QList<Waiting> list;
    while (read.next())
        list.append({read.value(0).toString(), read.value(1).toString(), read.value(2).toString()});
    return list;
}

// Removes only the outbox entry, not the record itself. An id that is not waiting is no error.
void RecordStore::sent(const QString &id)
{
    QSqlQuery remove = prepared(QStringLiteral("DELETE FROM outbox WHERE record_id = ?"));
    remove.addBindValue(text(id));
    run(remove);
}

void RecordStore::sent(const QStringList &ids)
{
    if (ids.isEmpty())
        return;
    begin(true);
    try {
        QSqlQuery remove = prepared(QStringLiteral("DELETE FROM outbox WHERE record_id = ?"));
        for (const QString &id : ids) {
            remove.bindValue(0, text(id));
            run(remove);
        }
        commit();
    } catch (const RecordError &) {
        rollback();
        throw;
    }
}

void RecordStore::dropSent(const Waiting &record)
{
    // The children first, as their references ask.
    const QStringList tables = record.kind == u"scan" ? QStringList{QStringLiteral("scan_reports"),
                                                                    QStringLiteral("scan_units")}
                                                      : QStringList{QStringLiteral("test_steps")};
    const QString records =
        record.kind == u"scan" ? QStringLiteral("scan_records") : QStringLiteral("test_records");
    begin(true);
    try {
        for (const QString &table : tables) {
            QSqlQuery remove =
                prepared(QStringLiteral("DELETE FROM %1 WHERE record_id = ?").arg(table));
            remove.addBindValue(text(record.id));
            run(remove);
        }
        QSqlQuery remove = prepared(QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(records));
        remove.addBindValue(text(record.id));
        run(remove);
        sent(record.id);
        commit();
    } catch (const RecordError &) {
        rollback();
        throw;
    }
}

bool RecordStore::answers()
{
    QSqlQuery probe(database());
    return probe.exec(QStringLiteral("SELECT 1"));
}

void loadDrivers(const DatabaseUrl &url)
{
    QStringList drivers{QStringLiteral("QSQLITE")};
    if (url.kind != DatabaseUrl::Kind::Sqlite)
        drivers << QStringLiteral("QPSQL");
    for (const QString &driver : drivers) {
        if (!QSqlDatabase::isDriverAvailable(driver))
            continue;
        const QString name = QStringLiteral("kvt-driver-") + driver;
        QSqlDatabase::addDatabase(driver, name);
        QSqlDatabase::removeDatabase(name);
    }
}

// Opening a store on a missing SQLite file would create it, so a caller that only wants to read
// can ask here first. A server counts as a yes without being contacted.
bool mayHoldRecords(const DatabaseUrl &url)
{
    return url.kind != DatabaseUrl::Kind::Sqlite || QFileInfo::exists(url.path);
}

DatabaseUrl databaseUrlOf(const QString &databaseText)
{
    if (databaseText.isEmpty())
        return localDatabase();
    const core::Parsed<DatabaseUrl> url = parseDatabaseUrl(databaseText);
    if (!url.ok())
        throw RecordError(url.error);
    return url.value;
}

std::optional<TestRecord> loadTestRecord(const QString &databaseText, const QString &id)
{
    RecordStore store(databaseUrlOf(databaseText), RecordStore::Opening::Read);
    return store.loadTest(id);
}

std::optional<ScanRecord> loadScanRecord(const QString &databaseText, const QString &id)
{
    RecordStore store(databaseUrlOf(databaseText), RecordStore::Opening::Read);
    return store.loadScan(id);
}

} // namespace kvt::records
