// The records in a real database: an SQLite file, or (KVT_TEST_DATABASE=postgresql, under
// pg_virtualenv) a PostgreSQL server. Records read back field by field, awkward values stored
// exactly, a record written twice stored once, two writers at once, an old schema brought
// forward and a newer one refused, the filters, scans and the outbox.
#include "records/recorderror.h"
#include "records/recordstore.h"
#include "records/schema.h"
#include "tests/support/testdatabase.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <thread>

using namespace kvt::records;
using kvt::test::TestDatabase;

namespace {

QDateTime at(const QString &text)
{
    return QDateTime::fromString(text, Qt::ISODateWithMs);
}

// A scan written with its report's data, read back with them.
bool scanKeptWithItsReport(RecordStore &store)
{
    ScanRecord scan;
    scan.id = newRecordId();
    scan.startedAt = scan.endedAt = QDateTime::currentDateTimeUtc();
    scan.reportData = QByteArrayLiteral("KVTW report");
    return store.writeScan(scan) && store.loadScan(scan.id)->reportData == scan.reportData;
}

TestRecord sampleRecord(const QString &serial = QStringLiteral("SN-0001"))
{
    TestRecord record;
    record.id = newRecordId();
    record.startedAt = at(QStringLiteral("2026-12-25T20:15:01.250+01:00"));
    record.endedAt = at(QStringLiteral("2026-12-25T20:15:04.500+01:00"));
    record.outcome = Outcome::Fail;
    record.station = QStringLiteral("bench-3");
    record.operatorName = QStringLiteral("mara");
    record.serial = serial;
    record.unit = QStringLiteral("1");
    record.port = 6;
    record.device = QStringLiteral("/dev/pts/7");
    record.programVersion = QStringLiteral("1.0.0");
    record.planText = QStringLiteral("{\"steps\": []}");
    record.planHash = QStringLiteral("ab12");
    record.attempt = 3;
    StepRecord first;
    first.name = QStringLiteral("count");
    first.measured = QStringLiteral("71 ms");
    first.limit = QStringLiteral("<= 500 ms");
    first.verdict = QStringLiteral("pass");
    first.answer = QStringLiteral("<STX>(P12/01C...)<CR><LF>");
    StepRecord second;
    second.name = QStringLiteral("reset-all");
    second.measured = QStringLiteral("1348 0003");
    second.limit = QStringLiteral("<= 5");
    second.verdict = QStringLiteral("fail");
    second.message = QStringLiteral("channel 1 reads 1348");
    record.steps = {first, second};
    return record;
}

void compareRecords(const TestRecord &got, const TestRecord &want)
{
    QCOMPARE(got.id, want.id);
    QCOMPARE(got.startedAt, want.startedAt);
    QCOMPARE(got.endedAt, want.endedAt);
    QCOMPARE(got.startedAt.offsetFromUtc(), 0);
    QCOMPARE(got.outcome, want.outcome);
    QCOMPARE(got.station, want.station);
    QCOMPARE(got.operatorName, want.operatorName);
    QCOMPARE(got.serial, want.serial);
    QCOMPARE(got.unit, want.unit);
    QCOMPARE(got.port, want.port);
    QCOMPARE(got.device, want.device);
    QCOMPARE(got.programVersion, want.programVersion);
    QCOMPARE(got.planText, want.planText);
    QCOMPARE(got.planHash, want.planHash);
    QCOMPARE(got.problem, want.problem);
    QCOMPARE(got.attempt, want.attempt);
    QCOMPARE(got.steps.size(), want.steps.size());
    for (qsizetype i = 0; i < want.steps.size(); ++i) {
        const StepRecord &g = got.steps.at(i);
        const StepRecord &w = want.steps.at(i);
        QCOMPARE(g.name, w.name);
        QCOMPARE(g.measured, w.measured);
        QCOMPARE(g.limit, w.limit);
        QCOMPARE(g.verdict, w.verdict);
        QCOMPARE(g.message, w.message);
        QCOMPARE(g.answer, w.answer);
    }
}

#define FRESH_DATABASE(name)                                                                       \
    TestDatabase name;                                                                             \
    QVERIFY2(name.failure().isEmpty(), qPrintable(name.failure()))

} // namespace

class TestRecordStore : public QObject {
    Q_OBJECT

private slots:
    void readBackFieldByField_data();
    void readBackFieldByField();
    void planTextWithItsByteOrderMark();
    void writtenOnceById();
    void twoWritersAtOnce();
    void oldSchemaBroughtForward_data();
    void oldSchemaBroughtForward();
    void readerChangesNothing();
    void newerSchemaRefused();
    void filters();
    void damagedRowReadsAsDamaged();
    void scanReadBack();
    void scansListedInBatches();
    void outbox();
    void keptUntilSent();
    void unreachableServer();
    void stationRoleMayOnlyInsertAndRead();
    void databaseUrls_data();
    void databaseUrls();
};

void TestRecordStore::readBackFieldByField_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("plain") << QStringLiteral("SN-0001");
    QTest::newRow("empty") << QString();
    QTest::newRow("quotes") << QStringLiteral("it's \"3\" o'clock");
    QTest::newRow("sql-text") << QStringLiteral("x'); DROP TABLE test_records; --");
    QTest::newRow("backslash-percent") << QStringLiteral("C:\\units\\%_1");
    QTest::newRow("line-ends") << QStringLiteral("first\nsecond\r\nthird\t");
    QTest::newRow("non-ascii") << QStringLiteral("Zähler Ωmega 計数 \u00ff\u00fe");
    QTest::newRow("garbled-answer") << QStringLiteral("<STX>(P12/01C<FF><80>'\"\n<CR><LF>");
}

void TestRecordStore::readBackFieldByField()
{
    QFETCH(QString, value);
    FRESH_DATABASE(database);
    TestRecord record = sampleRecord(value);
    record.operatorName = value;
    record.station = value;
    record.planText = value;
    record.problem = value;
    record.steps[1].message = value;
    record.steps[1].answer = value;
    record.steps[0].measured = value;
    {
        RecordStore store(database.url());
        QCOMPARE(store.schemaVersion(), kSchemaVersion);
        QVERIFY(store.writeTest(record));
    }
    // Read back through the function a certificate uses, from the --db text.
    const std::optional<TestRecord> read = loadTestRecord(database.text(), record.id);
    QVERIFY(read);
    if (value.isNull())
        record.serial = record.operatorName = record.station = record.planText = record.problem =
            record.steps[1].message = record.steps[1].answer = record.steps[0].measured =
                QStringLiteral("");
    compareRecords(*read, record);
    QVERIFY(!loadTestRecord(database.text(), newRecordId()));
}

// A plan file saved with a byte-order mark: the record keeps it, as its hash was taken with it.
// SQLite drops a leading U+FEFF as it is bound, Qt's PostgreSQL driver as it is read.
void TestRecordStore::planTextWithItsByteOrderMark()
{
    FRESH_DATABASE(database);
    TestRecord record = sampleRecord();
    record.planText = QChar(0xfeff) + QStringLiteral("{\"steps\": [{\"step\": \"count\"}]}\r\n");
    {
        RecordStore store(database.url());
        QVERIFY(store.writeTest(record));
        QCOMPARE(store.findTests().first().planText, record.planText);
    }
    const std::optional<TestRecord> read = loadTestRecord(database.text(), record.id);
    QVERIFY(read);
    QCOMPARE(read->planText, record.planText);
}

void TestRecordStore::writtenOnceById()
{
    FRESH_DATABASE(database);
    RecordStore store(database.url());
    const TestRecord record = sampleRecord();
    QVERIFY(store.writeTest(record));
    TestRecord again = record;
    again.serial = QStringLiteral("other");
    again.steps.removeLast();
    QVERIFY(!store.writeTest(again));
    const QList<TestRecord> all = store.findTests();
    QCOMPARE(all.size(), 1);
    compareRecords(all.first(), record);
}

void TestRecordStore::twoWritersAtOnce()
{
    FRESH_DATABASE(database);
    constexpr int kEach = 40;
    // Two stations, each with its own connection, writing as fast as they can.
    QList<QString> failures[2];
    const auto station = [&](int which) {
        try {
            RecordStore store(database.url());
            for (int i = 0; i < kEach; ++i) {
                TestRecord record = sampleRecord(QStringLiteral("S%1-%2").arg(which).arg(i));
                record.station = QStringLiteral("station-%1").arg(which);
                record.steps[0].message = record.serial;
                if (!store.writeTest(record))
                    failures[which] << QStringLiteral("%1 not written").arg(record.serial);
            }
        } catch (const RecordError &error) {
            failures[which] << error.message();
        }
    };
    std::thread first(station, 0);
    std::thread second(station, 1);
    first.join();
    second.join();
    QVERIFY2(failures[0].isEmpty(), qPrintable(failures[0].join(u'\n')));
    QVERIFY2(failures[1].isEmpty(), qPrintable(failures[1].join(u'\n')));

    RecordStore store(database.url());
    const QList<TestRecord> all = store.findTests();
    QCOMPARE(all.size(), 2 * kEach);
    for (const TestRecord &record : all) {
        // Each record whole and its own: the serial names the station that wrote it.
        QVERIFY(record.serial.startsWith(QStringLiteral("S%1-").arg(record.station.back())));
        QCOMPARE(record.steps.size(), 2);
        QCOMPARE(record.steps[0].message, record.serial);
    }
}

void TestRecordStore::oldSchemaBroughtForward_data()
{
    QTest::addColumn<bool>("readerFirst"); // the first to open it after an upgrade only reads
    QTest::newRow("by-a-writer") << false;
    QTest::newRow("by-a-reader") << true;
}

void TestRecordStore::oldSchemaBroughtForward()
{
    QFETCH(bool, readerFirst);
    FRESH_DATABASE(database);
    // A database a version-1 program left, with one record in it.
    QString error;
    for (const QString &sql : schemaSteps(1))
        QVERIFY2(database.execute(sql, &error), qPrintable(error));
    QVERIFY(database.execute(QStringLiteral("CREATE TABLE kvt_schema (version INTEGER NOT NULL)")));
    QVERIFY(database.execute(QStringLiteral("INSERT INTO kvt_schema VALUES (1)")));
    QVERIFY2(database.execute(
                 QStringLiteral("INSERT INTO test_records VALUES ('old-1', "
                                "'2026-01-02T03:04:05.000+00:00', '2026-01-02T03:04:09.000+00:00', "
                                "'pass', 'bench-1', 'ola', 'SN-OLD', '2', 3, '/dev/ttyS2', "
                                "'0.9.0', '{}', 'ff', '')"),
                 &error),
             qPrintable(error));

    if (readerFirst) {
        RecordStore reader(database.url(), RecordStore::Opening::Read);
        QCOMPARE(reader.schemaVersion(), kSchemaVersion);
        QVERIFY(reader.loadTest(QStringLiteral("old-1")));
    }
    RecordStore store(database.url());
    QCOMPARE(store.schemaVersion(), kSchemaVersion);
    const std::optional<TestRecord> old = store.loadTest(QStringLiteral("old-1"));
    QVERIFY(old);
    QCOMPARE(old->serial, QStringLiteral("SN-OLD"));
    QCOMPARE(old->outcome, Outcome::Pass);
    QCOMPARE(old->startedAt, at(QStringLiteral("2026-01-02T03:04:05Z")));
    // Kept before attempts were counted: a first test.
    QCOMPARE(old->attempt, 1);
    // What versions 2 to 4 brought works.
    QVERIFY(scanKeptWithItsReport(store));
    QVERIFY(store.writeTest(sampleRecord()));
    QCOMPARE(store.findTests().size(), 2);
}

// A records file opened only to read takes no write, should a reader ever attempt one.
void TestRecordStore::readerChangesNothing()
{
    if (TestDatabase::postgresql())
        return; // a server's readers are kept apart by its roles
    FRESH_DATABASE(database);
    {
        RecordStore store(database.url());
        QVERIFY(store.writeTest(sampleRecord()));
    }
    RecordStore reader(database.url(), RecordStore::Opening::Read);
    try {
        reader.writeTest(sampleRecord());
        QFAIL("a reader wrote a record");
    } catch (const RecordError &error) {
        QVERIFY2(error.message().contains(QStringLiteral("readonly")), qPrintable(error.message()));
    }
    QCOMPARE(reader.findTests().size(), 1);
}

void TestRecordStore::newerSchemaRefused()
{
    FRESH_DATABASE(database);
    {
        RecordStore store(database.url());
    }
    QVERIFY(database.execute(
        QStringLiteral("UPDATE kvt_schema SET version = %1").arg(kSchemaVersion + 1)));
    try {
        RecordStore store(database.url());
        QFAIL("a newer schema was used");
    } catch (const RecordError &error) {
        QVERIFY2(error.message().contains(QStringLiteral("newer than this program's")),
                 qPrintable(error.message()));
    }
}

void TestRecordStore::filters()
{
    FRESH_DATABASE(database);
    RecordStore store(database.url());
    TestRecord a = sampleRecord(QStringLiteral("A"));
    a.outcome = Outcome::Pass;
    a.startedAt = at(QStringLiteral("2026-12-01T10:00:00Z"));
    TestRecord b = sampleRecord(QStringLiteral("B"));
    b.startedAt = at(QStringLiteral("2026-12-20T10:00:00Z"));
    TestRecord c = sampleRecord(QStringLiteral("A"));
    c.startedAt = at(QStringLiteral("2026-12-24T23:30:00-02:00")); // 25th, 01:30 UTC
    for (const TestRecord &record : {c, a, b})
        QVERIFY(store.writeTest(record));

    const auto serials = [&](const TestFilter &filter) {
        QStringList list;
        for (const TestRecord &record : store.findTests(filter))
            list << record.serial;
        return list.join(u' ');
    };
    QCOMPARE(serials({}), QStringLiteral("A B A"));
    QCOMPARE(serials({QStringLiteral("A"), {}, {}}), QStringLiteral("A A"));
    QCOMPARE(serials({{}, at(QStringLiteral("2026-12-25T00:00:00Z")), {}}), QStringLiteral("A"));
    QCOMPARE(serials({{}, {}, Outcome::Fail}), QStringLiteral("B A"));
    QCOMPARE(serials({QStringLiteral("A"), {}, Outcome::Pass}), QStringLiteral("A"));
    QCOMPARE(serials({QStringLiteral("A' OR '1'='1"), {}, {}}), QString());
    // Later than any record can be: in UTC it is the year 10000.
    const QDateTime beyond = at(QStringLiteral("9999-12-31T23:59:59-14:00"));
    QCOMPARE(serials({{}, beyond, {}}), QString());
    ScanRecord scan;
    scan.id = newRecordId();
    scan.startedAt = scan.endedAt = a.startedAt;
    QVERIFY(store.writeScan(scan));
    QCOMPARE(store.findScans(a.startedAt).size(), 1);
    QVERIFY(store.findScans(beyond).isEmpty());
}

// A row that another program or a damaged disk left: an outcome that is no outcome reads as
// error and is found as one; times that are no times read as none, not as a time.
void TestRecordStore::damagedRowReadsAsDamaged()
{
    FRESH_DATABASE(database);
    RecordStore store(database.url());
    QVERIFY(store.writeTest(sampleRecord(QStringLiteral("GOOD"))));
    QString error;
    QVERIFY2(database.execute(QStringLiteral("INSERT INTO test_records VALUES ('bad-1', "
                                             "'yesterday', '', 'PASSED', 'bench-1', 'ola', "
                                             "'DAMAGED', '2', 3, '/dev/ttyS2', '0.9.0', '{}', "
                                             "'ff', '', 1)"),
                              &error),
             qPrintable(error));
    const QList<TestRecord> errors = store.findTests({{}, {}, Outcome::Error});
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.first().serial, QStringLiteral("DAMAGED"));
    QCOMPARE(errors.first().outcome, Outcome::Error);
    QCOMPARE(storedTime(errors.first().startedAt), QString());
    QCOMPARE(storedTime(errors.first().endedAt), QString());
    QCOMPARE(store.findTests({{}, {}, Outcome::Pass}).size(), 0);
    QCOMPARE(store.findTests({{}, {}, Outcome::Fail}).size(), 1);
}

void TestRecordStore::scanReadBack()
{
    FRESH_DATABASE(database);
    RecordStore store(database.url());
    ScanRecord scan;
    scan.id = newRecordId();
    scan.startedAt = at(QStringLiteral("2026-12-25T08:00:00.125Z"));
    scan.endedAt = at(QStringLiteral("2026-12-25T09:00:00.000Z"));
    scan.interrupted = true;
    scan.station = QStringLiteral("line-2");
    scan.operatorName = QStringLiteral("jo");
    scan.port = 3;
    scan.device = QStringLiteral("/dev/ttyUSB0");
    scan.programVersion = QStringLiteral("1.0.0");
    scan.units = {{1, 100, 98, 1, 1, 4, 61.5, 70, 120.25}, {2, 100, 0, 100, 0, 0, -1, -1, -1}};
    // The report's data are binary: every byte value, NUL first, and more than a page of them.
    for (int i = 0; i < 3 * 65536; ++i)
        scan.reportData.append(char(i % 256 ^ i / 256));
    QVERIFY(store.writeScan(scan));
    QVERIFY(!store.writeScan(scan));
    // One kept without a report (by an older kvtctl) reads back without one.
    ScanRecord plain = scan;
    plain.id = newRecordId();
    plain.reportData.clear();
    QVERIFY(store.writeScan(plain));
    QVERIFY(loadScanRecord(database.text(), plain.id)->reportData.isEmpty());
    const std::optional<ScanRecord> read = loadScanRecord(database.text(), scan.id);
    QVERIFY(read);
    QCOMPARE(read->startedAt, scan.startedAt);
    QCOMPARE(read->endedAt, scan.endedAt);
    QCOMPARE(read->interrupted, true);
    QCOMPARE(read->station, scan.station);
    QCOMPARE(read->operatorName, scan.operatorName);
    QCOMPARE(read->port, 3);
    QCOMPARE(read->device, scan.device);
    QCOMPARE(read->reportData, scan.reportData);
    QCOMPARE(read->units.size(), 2);
    for (qsizetype i = 0; i < 2; ++i) {
        const ScanUnitRecord &g = read->units.at(i);
        const ScanUnitRecord &w = scan.units.at(i);
        QCOMPARE(g.unit, w.unit);
        QCOMPARE(g.polls, w.polls);
        QCOMPARE(g.answers, w.answers);
        QCOMPARE(g.silences, w.silences);
        QCOMPARE(g.bad, w.bad);
        QCOMPARE(g.stray, w.stray);
        QCOMPARE(g.replyMinMs, w.replyMinMs);
        QCOMPARE(g.replyMedianMs, w.replyMedianMs);
        QCOMPARE(g.replyMaxMs, w.replyMaxMs);
    }
}

// More scans than a batch holds, all started at one time, so that the batches meet scans ordered
// by id alone: each listed once, in order, with its own units and whether it has a report.
void TestRecordStore::scansListedInBatches()
{
    FRESH_DATABASE(database);
    constexpr int kScans = 1201;
    {
        RecordStore store(database.url());
        ScanRecord model;
        model.id = QStringLiteral("model");
        model.startedAt = model.endedAt = at(QStringLiteral("2026-12-25T08:00:00Z"));
        model.units = {{1, 10, 10, 0, 0, 0, 60, 70, 80}, {2, 10, 9, 1, 0, 0, 61, 71, 81}};
        model.reportData = QByteArrayLiteral("KVTW report");
        QVERIFY(store.writeScan(model));
    }
    // Scan s<i> has i polls of unit 1 and unit 2's row, and a report when i is a multiple of 3.
    const QString numbers = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + "
                                           "1 FROM n WHERE i < %1) ")
                                .arg(kScans - 1);
    QVERIFY(database.execute(
        numbers + QStringLiteral("INSERT INTO scan_records SELECT 's' || n.i, started_at, "
                                 "ended_at, interrupted, station, operator, port, device, "
                                 "program_version FROM n, scan_records WHERE id = 'model'")));
    QVERIFY(database.execute(
        numbers + QStringLiteral("INSERT INTO scan_units SELECT 's' || n.i, u.unit, CASE WHEN "
                                 "u.unit = 1 THEN n.i ELSE u.polls END, u.answers, u.silences, "
                                 "u.bad, u.stray, u.reply_min_ms, u.reply_median_ms, "
                                 "u.reply_max_ms FROM n, scan_units u WHERE u.record_id = "
                                 "'model'")));
    QVERIFY(database.execute(
        numbers + QStringLiteral("INSERT INTO scan_reports SELECT 's' || n.i, r.data FROM n, "
                                 "scan_reports r WHERE r.record_id = 'model' AND n.i % 3 = 0")));

    RecordStore store(database.url());
    QStringList ids;
    bool whole = true;
    store.eachScan({}, [&](const ScanRecord &scan) {
        const int i = scan.id.sliced(1).toInt();
        const bool model = scan.id == u"model";
        whole = whole && scan.units.size() == 2 && scan.units.at(0).unit == 1 &&
                scan.units.at(1).unit == 2 && scan.units.at(0).polls == (model ? 10 : i) &&
                scan.hasReport == (model || i % 3 == 0);
        ids << scan.id;
        return true;
    });
    QCOMPARE(ids.size(), kScans);
    QVERIFY(whole);
    QStringList sorted = ids;
    sorted.sort();
    QCOMPARE(ids, sorted);
    sorted.removeDuplicates();
    QCOMPARE(sorted.size(), kScans);
}

void TestRecordStore::outbox()
{
    FRESH_DATABASE(database);
    RecordStore store(database.url());
    store.keepWaiting({QStringLiteral("t1"), QStringLiteral("test"), QStringLiteral("db-a")});
    store.keepWaiting({QStringLiteral("s1"), QStringLiteral("scan"), QStringLiteral("db-a")});
    store.keepWaiting({QStringLiteral("t1"), QStringLiteral("test"), QStringLiteral("db-a")});
    QList<Waiting> waiting = store.waiting();
    QCOMPARE(waiting.size(), 2);
    store.sent(QStringLiteral("t1"));
    waiting = store.waiting();
    QCOMPARE(waiting.size(), 1);
    QCOMPARE(waiting.first().id, QStringLiteral("s1"));
    QCOMPARE(waiting.first().kind, QStringLiteral("scan"));
    QCOMPARE(waiting.first().target, QStringLiteral("db-a"));
}

// A record kept on its way to a server goes in with its place in the outbox, and once the
// server holds it goes out whole: written again under its id, it finds none of its steps, units
// or report left. Another that waits stays as it was.
void TestRecordStore::keptUntilSent()
{
    FRESH_DATABASE(database);
    RecordStore store(database.url());
    const TestRecord test = sampleRecord();
    const TestRecord other = sampleRecord(QStringLiteral("SN-0002"));
    ScanRecord scan;
    scan.id = newRecordId();
    scan.startedAt = scan.endedAt = QDateTime::currentDateTimeUtc();
    scan.units = {{1, 10, 9, 1, 0, 0, 61.5, 70, 120.25}};
    scan.reportData = QByteArrayLiteral("KVTW report");
    const Waiting testWaits{test.id, QStringLiteral("test"), QStringLiteral("db-a")};
    const Waiting scanWaits{scan.id, QStringLiteral("scan"), QStringLiteral("db-a")};
    QVERIFY(store.writeTest(test, testWaits));
    QVERIFY(store.writeScan(scan, scanWaits));
    QVERIFY(
        store.writeTest(other, Waiting{other.id, QStringLiteral("test"), QStringLiteral("db-a")}));
    QCOMPARE(store.waiting().size(), 3);

    store.dropSent(testWaits);
    store.dropSent(scanWaits);
    QVERIFY(!store.loadTest(test.id));
    QVERIFY(!store.loadScan(scan.id));
    const QList<Waiting> waiting = store.waiting();
    QCOMPARE(waiting.size(), 1);
    QCOMPARE(waiting.first().id, other.id);
    QCOMPARE(store.loadTest(other.id)->steps.size(), 2);
    QVERIFY(store.writeTest(test));
    QCOMPARE(store.loadTest(test.id)->steps.size(), 2);
    QVERIFY(store.writeScan(scan));
    QCOMPARE(store.loadScan(scan.id)->units.size(), 1);
}

void TestRecordStore::unreachableServer()
{
    // Nothing listens on port 1; the password given must not show in the message.
    const kvt::core::Parsed<DatabaseUrl> url =
        parseDatabaseUrl(QStringLiteral("postgresql://kvt:s3cr%27et@127.0.0.1:1/kvt"));
    QVERIFY(url.ok());
    try {
        RecordStore store(url.value);
        QFAIL("a server that is not there was opened");
    } catch (const RecordError &failure) {
        QVERIFY2(failure.message().startsWith(QStringLiteral(
                     "cannot open the records in postgresql://kvt@127.0.0.1:1/kvt: ")),
                 qPrintable(failure.message()));
        QVERIFY(!failure.message().contains(QStringLiteral("s3cr")));
    }
}

void TestRecordStore::stationRoleMayOnlyInsertAndRead()
{
    if (!TestDatabase::postgresql())
        return; // a PostgreSQL matter; SQLite has no roles
    FRESH_DATABASE(database);
    {
        RecordStore owner(database.url());
    }
    // The grants of docs/station.md, for a role of this test's own.
    const QString role = QStringLiteral("kvt_station_") + database.url().name.right(8);
    QString error;
    for (const QString &sql :
         {QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'p''a:w@rd/%'"),
          QStringLiteral("GRANT CONNECT ON DATABASE %2 TO %1"),
          QStringLiteral("GRANT USAGE ON SCHEMA public TO %1"),
          QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA public TO %1"),
          QStringLiteral("GRANT INSERT ON test_records, test_steps, scan_records, scan_units, "
                         "scan_reports TO %1")})
        QVERIFY2(database.execute(QString(sql)
                                      .replace(QStringLiteral("%1"), role)
                                      .replace(QStringLiteral("%2"), database.url().name),
                                  &error),
                 qPrintable(error));

    // The station reaches it with the password in the URL, escaped as a URL escapes it.
    DatabaseUrl station = database.url();
    const kvt::core::Parsed<DatabaseUrl> url = parseDatabaseUrl(
        QStringLiteral("postgresql://") + role + QStringLiteral(":p%27a%3Aw%40rd%2F%25@") +
        station.host + u':' + QString::number(station.port) + u'/' + station.name);
    QVERIFY2(url.ok(), qPrintable(url.error));
    QVERIFY(!url.value.shown().contains(QStringLiteral("w@rd")));
    try {
        RecordStore store(url.value);
        const TestRecord record = sampleRecord();
        QVERIFY(store.writeTest(record));
        QVERIFY(!store.writeTest(record));
        compareRecords(*store.loadTest(record.id), record);
        QVERIFY(scanKeptWithItsReport(store));
    } catch (const RecordError &failure) {
        QFAIL(qPrintable(failure.message()));
    }
    // A record, once written, cannot be changed by a station.
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), role);
        db.setHostName(station.host);
        db.setPort(station.port);
        db.setDatabaseName(station.name);
        db.setUserName(role);
        db.setPassword(QStringLiteral("p'a:w@rd/%"));
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        QSqlQuery update(db);
        QVERIFY(!update.exec(QStringLiteral("UPDATE test_records SET serial = 'x'")));
        QVERIFY2(update.lastError().text().contains(QStringLiteral("permission denied")),
                 qPrintable(update.lastError().text()));
        QSqlQuery remove(db);
        QVERIFY(!remove.exec(QStringLiteral("DELETE FROM test_steps")));
        db.close();
    }
    QSqlDatabase::removeDatabase(role);
}

void TestRecordStore::databaseUrls_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown"); // empty: refused
    QTest::addColumn<QString>("error");
    QTest::newRow("sqlite") << QStringLiteral("sqlite:/tmp/r.sqlite")
                            << QStringLiteral("sqlite:/tmp/r.sqlite") << QString();
    QTest::newRow("sqlite-relative")
        << QStringLiteral("sqlite:r.sqlite") << QStringLiteral("sqlite:r.sqlite") << QString();
    QTest::newRow("sqlite-no-path")
        << QStringLiteral("sqlite:") << QString() << QStringLiteral("sqlite: needs a file");
    QTest::newRow("postgresql") << QStringLiteral("postgresql://kvt@db.example/kvt")
                                << QStringLiteral("postgresql://kvt@db.example/kvt") << QString();
    QTest::newRow("postgres-port-sslmode")
        << QStringLiteral("postgres://kvt@db.example:5433/line2?sslmode=require")
        << QStringLiteral("postgresql://kvt@db.example:5433/line2?sslmode=require") << QString();
    QTest::newRow("password-never-shown")
        << QStringLiteral("postgresql://kvt:hunter2@db.example/kvt")
        << QStringLiteral("postgresql://kvt@db.example/kvt") << QString();
    QTest::newRow("no-database") << QStringLiteral("postgresql://kvt:hunter2@db.example/")
                                 << QString() << QStringLiteral("needs a database name");
    QTest::newRow("other-option") << QStringLiteral("postgresql://kvt@h/kvt?host=evil") << QString()
                                  << QStringLiteral("takes only sslmode=");
    QTest::newRow("bad-sslmode") << QStringLiteral("postgresql://kvt@h/kvt?sslmode=x;host=evil")
                                 << QString() << QStringLiteral("sslmode must be one of");
    QTest::newRow("other-scheme") << QStringLiteral("mysql://kvt:hunter2@h/kvt") << QString()
                                  << QStringLiteral("must be sqlite:PATH or");
    QTest::newRow("plain-path") << QStringLiteral("/tmp/r.sqlite") << QString()
                                << QStringLiteral("must be sqlite:PATH or");
}

void TestRecordStore::databaseUrls()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QFETCH(QString, error);
    const kvt::core::Parsed<DatabaseUrl> url = parseDatabaseUrl(text);
    QCOMPARE(url.ok(), !shown.isEmpty());
    if (url.ok()) {
        QCOMPARE(url.value.shown(), shown);
    } else {
        QVERIFY2(url.error.contains(error), qPrintable(url.error));
        QVERIFY(!url.error.contains(QStringLiteral("hunter2")));
    }
}

QTEST_GUILESS_MAIN(TestRecordStore)
#include "tst_recordstore.moc"
