/*
 * Times kvtctl's record commands on large databases and adds the figures to the table. One real
 * record is made by running kvtctl test against the simulator; Filler then multiplies it inside
 * the database, and kvtctl runs as a separate process to list, export, look up or sync the result,
 * so that time and peak memory are its own. When the records cannot be made, a NOT RUN row takes
 * the place of the figures still to come and the later measurements go on. SQLite comes first,
 * PostgreSQL only with PGHOST set.
 */
#include "bench/recordsbench.h"

#include "bench/benchoptions.h"
#include "bench/benchtable.h"
#include "bench/spawned.h"
#include "records/recorderror.h"
#include "records/recordstore.h"
#include "tests/support/simulatorprocess.h"
#include "tests/support/testdatabase.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <memory>
#include <vector>

extern char **environ;

namespace kvt::bench {

namespace {

constexpr int kPort = 9;
constexpr double kPeakBoundKb = 64 * 1024;

// kvtctl on its own, its standard output to /dev/null, waited for with its own figures.
Spawned kvtctl(const QStringList &arguments, const QString &dataHome)
{
    // An inherited XDG_DATA_HOME is left out of the copy and the benchmark's own appended, so the
    // child finds just one entry of that name. With two, which one counts would depend on how the
    // child looks it up, and a run could touch the user's own records.
    QByteArrayList environment;
    for (char **entry = environ; *entry != nullptr; ++entry) {
        if (!QByteArray(*entry).startsWith("XDG_DATA_HOME="))
            environment << QByteArray(*entry);
    }
    environment << "XDG_DATA_HOME=" + QFile::encodeName(dataHome);
    return spawnMeasured(QStringList{QStringLiteral(KVTCTL_PATH)} + arguments, environment, true);
}

// A database the benchmark fills with copies of one record, by SQL on the database's side:
// one statement for the records and one for their steps, in one transaction, so that a million
// take seconds rather than a million round trips.
class Filler {
public:
    explicit Filler(const records::DatabaseUrl &url)
        : m_url(url)
        , m_postgresql(url.kind == records::DatabaseUrl::Kind::Postgresql)
    {
        // The connection has one fixed name, by which run() and the destructor look it up again.
        // Adding a second of that name would replace the first, so two Fillers must not live at
        // once.
        QSqlDatabase db = QSqlDatabase::addDatabase(
            m_postgresql ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"), kConnection);
        if (m_postgresql) {
            db.setHostName(url.host);
            if (url.port > 0)
                db.setPort(url.port);
            db.setUserName(url.user);
            db.setDatabaseName(url.name);
        } else {
            db.setDatabaseName(url.path);
        }
        if (!db.open())
            m_error = db.lastError().text();
    }
    ~Filler()
    {
        // No handle or query may still use the connection when it is removed: the one here is a
        // temporary gone by the end of this statement, and the queries live only inside run().
        QSqlDatabase::database(kConnection, false).close();
        QSqlDatabase::removeDatabase(kConnection);
    }
    Filler(const Filler &) = delete;
    Filler &operator=(const Filler &) = delete;

    const QString &error() const { return m_error; }

    // Records numbered first to last, copies of `model` started 6 s apart, each with its own
    // serial; `waiting`: each waits in the outbox for a sync to `target`.
    bool copy(const QString &model, int first, int last, bool waiting = false,
              const QString &target = {})
    {
        // A table n whose column i counts from first to last: 1 and 3 give 1, 2, 3. PostgreSQL
        // needs the casts because generate_series exists for several types and a bare placeholder
        // would not choose one.
        const QString numbers =
            m_postgresql ? QStringLiteral("generate_series(?::integer, ?::integer) AS n(i)")
                         : QStringLiteral("(WITH RECURSIVE c(i) AS (SELECT ? UNION ALL SELECT "
                                          "i + 1 FROM c WHERE i < ?) SELECT i FROM c) AS n");
        // Nine digits with leading zeros make the order of the text the order of the numbers,
        // which the range condition below depends on: without padding, bench-10 would sort before
        // bench-2.
        const QString id = m_postgresql ? QStringLiteral("'bench-' || lpad(n.i::text, 9, '0')")
                                        : QStringLiteral("printf('bench-%09d', n.i)");
        const QString serial = m_postgresql ? QStringLiteral("'SN-' || lpad(n.i::text, 9, '0')")
                                            : QStringLiteral("printf('SN-%09d', n.i)");
        // Start and end as ISO text in UTC, with milliseconds in both dialects. Record 10 starts
        // at 10 * 6 + 0 = 60 s, 2026-01-01T00:01:00.000+00:00, and ends with offset 2 at
        // 00:01:02.000.
        const auto time = [this](int offset) {
            return m_postgresql
                       ? QStringLiteral("to_char(timestamp '2026-01-01' + (n.i * 6 + %1) * "
                                        "interval '1 second', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS') || "
                                        "'+00:00'")
                             .arg(offset)
                       : QStringLiteral("strftime('%Y-%m-%dT%H:%M:%f', '2026-01-01', '+' || "
                                        "(n.i * 6 + %1) || ' seconds') || '+00:00'")
                             .arg(offset);
        };
        const QString range = QStringLiteral("r.id >= ? AND r.id <= ?");
        // Must spell an id exactly as the SQL above does: idOf(42) is bench-000000042.
        const auto idOf = [](int n) {
            return QStringLiteral("bench-%1").arg(n, 9, 10, QChar(u'0'));
        };
        if (!run(QStringLiteral("BEGIN")))
            return false;
        // The number series is crossed with the single model row, so each number yields one
        // record. The values are bound in the order of the placeholders in the finished text,
        // where the series in %5 comes before t.id. One arg() call fills the five markers in a
        // single pass and leaves the %09d of SQLite's printf alone.
        bool ok = run(QStringLiteral("INSERT INTO test_records (id, started_at, ended_at, "
                                     "outcome, station, operator, serial, unit, port, device, "
                                     "program_version, plan_text, plan_hash, problem) SELECT %1, "
                                     "%2, %3, t.outcome, t.station, t.operator, %4, t.unit, "
                                     "t.port, t.device, t.program_version, t.plan_text, "
                                     "t.plan_hash, t.problem FROM %5, test_records t WHERE t.id "
                                     "= ?")
                          .arg(id, time(0), time(2), serial, numbers),
                      QVariantList{first, last, model});
        // Every new record is paired with every step of the model: 300,000 records of 12 steps
        // give 3.6 million rows. It has to follow the insert above, as it reads the new ids from
        // test_records.
        ok = ok && run(QStringLiteral("INSERT INTO test_steps (record_id, position, name, "
                                      "measured, limit_text, verdict, message, answer) SELECT "
                                      "r.id, s.position, s.name, s.measured, s.limit_text, "
                                      "s.verdict, s.message, s.answer FROM test_records r, "
                                      "test_steps s WHERE s.record_id = ? AND %1")
                           .arg(range),
                       QVariantList{model, idOf(first), idOf(last)});
        if (waiting)
            ok = ok && run(QStringLiteral("INSERT INTO outbox (record_id, kind, target, kept_at) "
                                          "SELECT r.id, 'test', ?, r.started_at FROM "
                                          "test_records r WHERE %1")
                               .arg(range),
                           QVariantList{target, idOf(first), idOf(last)});
        // The statement that ends the transaction runs in either case, hence its place before &&
        // ok; a rollback that succeeds must still return false.
        ok = run(ok ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK")) && ok;
        // The planner's figures, as a server's autovacuum keeps them for records that come a
        // few at a time: without them, a million rows copied at once are planned as unknown.
        return ok && run(QStringLiteral("ANALYZE"));
    }

private:
    static constexpr const char *kConnection = "kvt-bench-filler";

    // Runs one statement, its values bound by position, and keeps the text of the first failure
    // only, so that a failing ROLLBACK does not hide the error that led to it.
    bool run(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery query(QSqlDatabase::database(kConnection, false));
        // Only statements with values are prepared. The others are BEGIN, COMMIT, ROLLBACK and
        // ANALYZE, which PostgreSQL does not accept in a PREPARE, so they go to exec() as text.
        bool ok = values.isEmpty() || query.prepare(sql);
        for (const QVariant &value : values)
            query.addBindValue(value);
        ok = ok && (values.isEmpty() ? query.exec(sql) : query.exec());
        if (!ok && m_error.isEmpty())
            m_error = query.lastError().text();
        return ok;
    }

    records::DatabaseUrl m_url;
    bool m_postgresql;
    QString m_error;
};

// The record kvtctl test of the built-in plan keeps, against kvtsim: the model of the rest.
QString modelRecord(const QString &dataHome, const records::DatabaseUrl &url, QString *error)
{
    test::SimulatorProcess simulator(QStringLiteral(KVTSIM_PATH),
                                     {QStringLiteral("--port"), QString::number(kPort),
                                      QStringLiteral("--units"), QStringLiteral("1")});
    if (!simulator.started()) {
        *error = simulator.failure();
        return {};
    }
    if (!kvtctl({QStringLiteral("test"), QStringLiteral("--port"), QString::number(kPort),
                 QStringLiteral("--unit"), QStringLiteral("1"), QStringLiteral("--db"),
                 url.shown()},
                dataHome)
             .ok) {
        *error = QStringLiteral("kvtctl test of the built-in plan did not pass");
        return {};
    }
    try {
        // The test ran in its own process, so its record is read back from the database. Exactly
        // one is expected, which means that the database must have been empty before; none or
        // several end in the error below.
        records::RecordStore store(url, records::RecordStore::Opening::Read);
        const QList<records::TestRecord> found = store.findTests();
        if (found.size() == 1)
            return found.first().id;
    } catch (const records::RecordError &problem) {
        *error = problem.message();
        return {};
    }
    *error = QStringLiteral("no record kept");
    return {};
}

struct Kind {
    QString name; // "SQLite", "PostgreSQL"
    records::DatabaseUrl url;
};

void notRun(BenchTable &table, const QString &measure, const QString &why)
{
    table.add({measure, {}, {}, {}, {}, {}, QStringLiteral("NOT RUN"), why});
}

// records --csv or --json of all: its rate and peak memory.
void listing(BenchTable &table, const Kind &kind, const QString &dataHome, const QString &format,
             int count, double rateTarget, std::optional<double> secondsTarget)
{
    const Spawned run = kvtctl(
        {QStringLiteral("records"), QStringLiteral("--db"), kind.url.shown(), format}, dataHome);
    // The count must include the model record, as the output goes to /dev/null and is not counted
    // here. 300,001 records in 2.5 s make 120,000 a second.
    const double rate = double(count) / run.seconds;
    // With secondsTarget the time is judged and rateTarget ignored; without it the rate is. The
    // memory bound holds in both cases: 2.5 s passes a target of 3.0 s, but not with a peak of
    // 70,000 kB.
    const bool met = run.ok && run.peakKb < kPeakBoundKb &&
                     (secondsTarget ? run.seconds <= *secondsTarget : rate >= rateTarget);
    table.add({QStringLiteral("records %1, %2: %3 records, records a second")
                   .arg(format, kind.name)
                   .arg(count),
               run.ok ? QString::number(qRound64(rate)) : QString(),
               {},
               {},
               {},
               secondsTarget ? QStringLiteral("all in <= %1 s, < 64 MB").arg(*secondsTarget)
                             : QStringLiteral(">= %1 a second, < 64 MB").arg(rateTarget),
               run.ok ? verdict(met) : QStringLiteral("NOT RUN"),
               QStringLiteral("%1 s, peak RSS %2 (stdout to /dev/null)")
                   .arg(run.seconds, 0, 'f', 2)
                   .arg(mb(run.peakKb))});
}

// The database grows between the measurements: the model, a first fill, a CSV listing, the rest of
// the copies, then both formats and the look-up. It has to be empty at the start, because
// modelRecord accepts only a single record in it.
void benchKind(BenchTable &table, const BenchOptions &options, const Kind &kind,
               const QString &folder)
{
    const QString dataHome = QDir(folder).filePath(QStringLiteral("data"));
    QString error;
    const QString model = modelRecord(dataHome, kind.url, &error);
    if (model.isEmpty()) {
        notRun(table, QStringLiteral("records, %1").arg(kind.name), error);
        return;
    }
    // The size the first listing is asked for at (300,000 on a file, 100,000 on a server), then
    // the million.
    const int shown = options.quick ? 2000 : kind.url.remote() ? 100000 : 300000;
    const int million = options.quick ? 5000 : 1000000;
    {
        // The block ends the Filler, and with it its connection, before kvtctl opens the database.
        // Connecting is not timed, as the clock starts after it.
        Filler filler(kind.url);
        QElapsedTimer clock;
        clock.start();
        if (!filler.error().isEmpty() || !filler.copy(model, 1, shown)) {
            notRun(table, QStringLiteral("records, %1").arg(kind.name), filler.error());
            return;
        }
        table.add({QStringLiteral("records, %1: %2 records made").arg(kind.name).arg(shown),
                   QStringLiteral("%1 s").arg(double(clock.nsecsElapsed()) / 1e9, 0, 'f', 1),
                   {},
                   {},
                   {},
                   {},
                   {},
                   QStringLiteral("copies of a real built-in-plan record, 12 steps each")});
    }
    // One more than was copied, for the model itself. The rate of 0 is unused beside the target in
    // seconds.
    listing(table, kind, dataHome, QStringLiteral("--csv"), shown + 1, 0,
            kind.url.remote() ? 1.5 : 3.0);
    {
        // Goes on with the number after the first fill, so no id is made twice: on a file, 300,001
        // to 1,000,000.
        Filler filler(kind.url);
        if (!filler.copy(model, shown + 1, million)) {
            notRun(table, QStringLiteral("records, %1").arg(kind.name), filler.error());
            return;
        }
    }
    listing(table, kind, dataHome, QStringLiteral("--csv"), million + 1, 100000, std::nullopt);
    listing(table, kind, dataHome, QStringLiteral("--json"), million + 1, 30000, std::nullopt);
    // A serial from the middle of the series, padded as copy() writes it: a million gives
    // SN-000500000, which one copy carries.
    const Spawned serial = kvtctl({QStringLiteral("records"), QStringLiteral("--db"),
                                   kind.url.shown(), QStringLiteral("--serial"),
                                   QStringLiteral("SN-%1").arg(million / 2, 9, 10, QChar(u'0'))},
                                  dataHome);
    table.add({QStringLiteral("records --serial, %1: one unit among %2 records")
                   .arg(kind.name)
                   .arg(million + 1),
               ms(serial.seconds, 1),
               {},
               {},
               {},
               QStringLiteral("< 50 ms"),
               serial.ok ? verdict(serial.seconds < 0.05) : QStringLiteral("NOT RUN"),
               QStringLiteral("the whole program, its start included")});
}

// records sync of records waiting in the station's own file, to a database of `kind`.
void benchSync(BenchTable &table, const BenchOptions &options, const Kind &kind,
               const QString &folder)
{
    const QString dataHome = QDir(folder).filePath(QStringLiteral("sync"));
    // The station's own file lies where kvtctl() points XDG_DATA_HOME, so records sync finds it
    // without being told; its --db names the database to send to.
    const records::DatabaseUrl station = [&] {
        records::DatabaseUrl url;
        url.path = QDir(dataHome).filePath(QStringLiteral("kvt/records.sqlite"));
        return url;
    }();
    QString error;
    const QString model = modelRecord(dataHome, station, &error);
    const int count = options.quick ? 200 : 10000;
    const QString measure =
        QStringLiteral("records sync, %1: %2 waiting records").arg(kind.name).arg(count);
    if (model.isEmpty()) {
        notRun(table, measure, error);
        return;
    }
    {
        Filler filler(station);
        // The target written to the outbox is the very text passed to sync as --db below.
        if (!filler.copy(model, 1, count, true, kind.url.shown())) {
            notRun(table, measure, filler.error());
            return;
        }
    }
    const Spawned run = kvtctl({QStringLiteral("records"), QStringLiteral("sync"),
                                QStringLiteral("--db"), kind.url.shown()},
                               dataHome);
    table.add({measure,
               QStringLiteral("%1 s").arg(run.seconds, 0, 'f', 2),
               {},
               {},
               {},
               QStringLiteral("< 10 s"),
               run.ok ? verdict(run.seconds < 10) : QStringLiteral("NOT RUN"),
               QStringLiteral("peak RSS %1").arg(mb(run.peakKb))});
}

// Stations writing at once to one database, as tst_manystations checks them: the time until the
// last is done.
void benchStations(BenchTable &table, const Kind &kind, int stations)
{
    constexpr int kRecords = 50;
    const QString measure = QStringLiteral("many stations, %1: %2 processes writing %3 records "
                                           "each at once")
                                .arg(kind.name)
                                .arg(stations)
                                .arg(kRecords);
    try {
        // Opened once and closed again before any station starts, so that a database out of reach
        // is reported as such and not as a crowd of failed writers.
        records::RecordStore store(kind.url);
    } catch (const records::RecordError &error) {
        notRun(table, measure, error.message());
        return;
    }
    QElapsedTimer clock;
    clock.start();
    std::vector<std::unique_ptr<QProcess>> writers;
    // All are started before the first is waited for, so that they write at the same time; the
    // number keeps their station names apart.
    for (int i = 0; i < stations; ++i) {
        auto process = std::make_unique<QProcess>();
        process->start(
            QStringLiteral(KVT_STATIONWRITER_PATH),
            {kind.url.shown(), QStringLiteral("station%1").arg(i), QString::number(kRecords)});
        writers.push_back(std::move(process));
    }
    bool ok = true;
    // waitForFinished stands first so that a process is waited for even after another has failed;
    // each wait lasts up to 300,000 ms, which is five minutes.
    for (auto &process : writers)
        ok = process->waitForFinished(300000) && process->exitCode() == 0 && ok;
    // Taken before the records are counted, so that reading them back is not in the figure.
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    // Counts what the database really holds. The verdict wants exactly stations * kRecords, 250
    // for five stations, so neither a missing record nor an extra one passes.
    int stored = 0;
    try {
        records::RecordStore store(kind.url, records::RecordStore::Opening::Read);
        store.eachTest({}, records::StepsRead::Failed, [&stored](const records::TestRecord &) {
            ++stored;
            return true;
        });
    } catch (const records::RecordError &) {
        ok = false;
    }
    table.add({measure,
               QStringLiteral("%1 s").arg(seconds, 0, 'f', 2),
               {},
               {},
               {},
               QStringLiteral("every record once"),
               verdict(ok && stored == stations * kRecords),
               QStringLiteral("%1 records stored; %2 records a second")
                   .arg(stored)
                   .arg(qRound64(double(stored) / seconds))});
}

} // namespace

void runRecordsBench(BenchTable &table, const BenchOptions &options)
{
    QTemporaryDir folder;
    records::DatabaseUrl file;
    file.path = QDir(folder.path()).filePath(QStringLiteral("records.sqlite"));
    benchKind(table, options, {QStringLiteral("SQLite"), file}, folder.path());
    QTemporaryDir syncFolder;
    records::DatabaseUrl target;
    target.path = QDir(syncFolder.path()).filePath(QStringLiteral("target.sqlite"));
    benchSync(table, options, {QStringLiteral("SQLite"), target}, syncFolder.path());
    {
        QTemporaryDir shared;
        records::DatabaseUrl one;
        one.path = QDir(shared.path()).filePath(QStringLiteral("bench.sqlite"));
        benchStations(table, {QStringLiteral("SQLite"), one}, 5);
    }

    if (qEnvironmentVariableIsEmpty("PGHOST")) {
        notRun(table, QStringLiteral("records, PostgreSQL"),
               QStringLiteral("no server: scripts/bench.sh runs under pg_virtualenv"));
        return;
    }
    qputenv("KVT_TEST_DATABASE", "postgresql");
    {
        // The three server measurements have a database each: the first needs an empty one for its
        // model, and benchStations counts all that is stored.
        const test::TestDatabase server;
        QTemporaryDir serverFolder;
        if (!server.failure().isEmpty())
            notRun(table, QStringLiteral("records, PostgreSQL"), server.failure());
        else
            benchKind(table, options, {QStringLiteral("PostgreSQL"), server.url()},
                      serverFolder.path());
    }
    {
        const test::TestDatabase stations;
        if (stations.failure().isEmpty())
            benchStations(table, {QStringLiteral("PostgreSQL"), stations.url()}, 20);
    }
    const test::TestDatabase syncServer;
    QTemporaryDir serverSync;
    if (syncServer.failure().isEmpty())
        benchSync(table, options, {QStringLiteral("PostgreSQL"), syncServer.url()},
                  serverSync.path());
}

} // namespace kvt::bench
