// kvtctl test and kvtctl records as a test station runs them: against kvtsim on a private
// alias directory, writing to a real database (an SQLite file, or with
// KVT_TEST_DATABASE=postgresql the PostgreSQL server of pg_virtualenv). A healthy unit passes
// and its record reads back whole; each faulty unit fails at its step with its message; JUnit
// that xmllint takes; awkward values stored exactly; two stations writing at once; a central
// server that is away (the record waits and is sent once); Ctrl-C; and a password never shown.
#include "core/loginname.h"
#include "records/recorderror.h"
#include "records/recordstore.h"
#include "tests/support/privateruntimedir.h"
#include "tests/support/programrun.h"
#include "tests/support/simulatorprocess.h"
#include "tests/support/tcprelay.h"
#include "tests/support/testdatabase.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <QXmlStreamReader>

#include <algorithm>
#include <csignal>
#include <memory>

#include <unistd.h>

using kvt::test::SimulatorProcess;
using kvt::test::TestDatabase;

namespace {

constexpr int kPort = 7;
// The variables a login name is read from, none of them set in a service or from cron.
const QStringList kLoginNames{QStringLiteral("USER"), QStringLiteral("LOGNAME"),
                              QStringLiteral("USERNAME")};

using Run = kvt::test::ProgramRun;
using kvt::test::finishProgram;
using kvt::test::runKvtctl;
using kvt::test::shown;

QStringList words(const char *text)
{
    return QString::fromLatin1(text).split(u' ', Qt::SkipEmptyParts);
}

// `bytes` as the file `name` in `folder`, written whole: its path, or empty when it could not be.
QString fileIn(const QTemporaryDir &folder, const QString &name, const QByteArray &bytes)
{
    QFile file(folder.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
        return {};
    return file.fileName();
}

// A plan whose watch runs for a minute between a count and the alarms: long enough to be ended.
constexpr QByteArrayView kWatchPlan = R"({"plan": "watch", "steps": [{"step": "count"},
        {"step": "watch", "seconds": 60, "minPerSecond": 0.5, "maxPerSecond": 20},
        {"step": "alarms"}]})";

std::unique_ptr<SimulatorProcess> simulator(const QStringList &arguments, int port = kPort)
{
    return std::make_unique<SimulatorProcess>(
        QStringLiteral(KVTSIM_PATH),
        QStringList{QStringLiteral("--port"), QString::number(port)} + arguments);
}

// kvtctl as a station runs it, keeping its records and its outbox in dataHome (XDG_DATA_HOME).
kvt::test::ProgramSetup stationIn(const QString &dataHome)
{
    return {.environment = {{QStringLiteral("XDG_DATA_HOME"), dataHome}}};
}

QJsonObject stepNamed(const QJsonObject &record, const QString &name)
{
    for (const QJsonValue &step : record.value(QStringLiteral("steps")).toArray()) {
        if (step.toObject().value(QStringLiteral("name")).toString() == name)
            return step.toObject();
    }
    return {};
}

// The frames a test's --log shows sent, each as its command: "C001 T001 R000 ...".
QString framesSent(const QString &log)
{
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("no log");
    const QRegularExpression command(QStringLiteral("([A-Z]\\d{3})/06\\)<CR><LF>"));
    QStringList frames;
    for (const QByteArray &row : file.readAll().split('\n')) {
        if (row.contains(",sent,"))
            frames << command.match(QString::fromLatin1(row)).captured(1);
    }
    return frames.join(u' ');
}

// The frames of the built-in plan: a Return Count, Calibrate, Reset all and its Return Count,
// then each channel's reset and its Return Count, whose last one the alarms step reads.
QString builtInPlanFrames()
{
    QStringList frames = words("C001 T001 R000 C001");
    for (int channel = 1; channel <= 8; ++channel)
        frames << QStringLiteral("R00%1").arg(channel) << QStringLiteral("C001");
    return frames.join(u' ');
}

// A record's steps in order, each as "name:verdict".
QString stepVerdicts(const QJsonObject &record)
{
    QStringList steps;
    for (const QJsonValue &step : record.value(QStringLiteral("steps")).toArray())
        steps << step.toObject().value(QStringLiteral("name")).toString() + u':' +
                     step.toObject().value(QStringLiteral("verdict")).toString();
    return steps.join(u' ');
}

// Steps as a pattern of what stepVerdicts() writes, from their names and one letter a verdict:
// p pass, f fail, s skipped, ? pass or fail.
QString steps(const QStringList &names, const char *letters)
{
    QStringList steps;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const char letter = i < qsizetype(qstrlen(letters)) ? letters[i] : '?';
        steps << names.at(i) + u':' +
                     (letter == 'p'   ? QStringLiteral("pass")
                      : letter == 'f' ? QStringLiteral("fail")
                      : letter == 's' ? QStringLiteral("skipped")
                      : letter == '?' ? QStringLiteral("(pass|fail)")
                                      : QStringLiteral("no verdict"));
    }
    return steps.join(u' ');
}

QStringList resetChannelSteps()
{
    QStringList names;
    for (int channel = 1; channel <= 8; ++channel)
        names << QStringLiteral("reset-channel-%1").arg(channel);
    return names;
}

QStringList builtInPlanSteps()
{
    return words("count calibrate reset-all") + resetChannelSteps() + words("alarms");
}

// The station's own file under XDG_DATA_HOME `home`, where kvtctl keeps its outbox.
kvt::records::DatabaseUrl stationFile(const QString &home)
{
    kvt::records::DatabaseUrl url;
    url.path = QDir(home).filePath(QStringLiteral("kvt/records.sqlite"));
    return url;
}

kvt::records::TestRecord testRecord(const QString &id, const QString &serial)
{
    kvt::records::TestRecord record;
    record.id = id;
    record.startedAt = record.endedAt = QDateTime::currentDateTimeUtc();
    record.outcome = kvt::records::Outcome::Pass;
    record.serial = serial;
    return record;
}

// Tests kept in the station's file under `home` that wait for a server, as when it was away.
void keepWaiting(const QString &home, const QStringList &ids)
{
    kvt::records::RecordStore station(stationFile(home));
    for (const QString &id : ids) {
        station.writeTest(testRecord(id, QStringLiteral("SN-") + id));
        station.keepWaiting({id, QStringLiteral("test"), QStringLiteral("postgresql://h/kvt")});
    }
}

QStringList waitingIds(const QString &home)
{
    kvt::records::RecordStore station(stationFile(home));
    QStringList ids;
    for (const kvt::records::Waiting &waiting : station.waiting())
        ids << waiting.id;
    return ids;
}

// `count` records of three steps each, all started at one time, so that the listing's batches
// meet records it orders by id alone; copied by SQL from one written as a station writes it.
bool manyRecords(TestDatabase &database, int count)
{
    kvt::records::TestRecord model = testRecord(QStringLiteral("model"), QStringLiteral("SN-1"));
    for (const char *name : {"count", "calibrate", "alarms"})
        model.steps.append({QString::fromLatin1(name),
                            QStringLiteral("92 ms"),
                            QStringLiteral("<= 500 ms"),
                            QStringLiteral("pass"),
                            {},
                            {}});
    model.steps.last().verdict = QStringLiteral("fail");
    {
        kvt::records::RecordStore store(database.url());
        store.writeTest(model);
    }
    const QString numbers = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i "
                                           "+ 1 FROM n WHERE i < %1) ")
                                .arg(count - 1);
    return database.execute(
               numbers + QStringLiteral("INSERT INTO test_records SELECT 'r' || "
                                        "n.i, started_at, ended_at, outcome, station, operator, "
                                        "serial, unit, port, device, program_version, plan_text, "
                                        "plan_hash, problem, attempt FROM n, test_records WHERE id "
                                        "= 'model'")) &&
           database.execute(QStringLiteral(
               "INSERT INTO test_steps SELECT r.id, s.position, s.name, s.measured, "
               "s.limit_text, s.verdict, s.message, s.answer FROM test_records r, test_steps s "
               "WHERE s.record_id = 'model' AND r.id <> 'model'"));
}

QByteArray md5Of(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5).toHex();
}

// Another program's SQLite database, with a table of its own and a row in it.
bool makeForeignDatabase(const QString &path)
{
    bool made = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), path);
        db.setDatabaseName(path);
        QSqlQuery query(db);
        made = db.open() && query.exec(QStringLiteral("CREATE TABLE parts (name TEXT)")) &&
               query.exec(QStringLiteral("INSERT INTO parts VALUES ('gear')"));
        query.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(path);
    return made;
}

// A second connection that holds a database, as another station or a tool would: the SQLite
// file in a write transaction, or test_records locked on the server, until released.
class Holder {
public:
    explicit Holder(const kvt::records::DatabaseUrl &url)
        : m_name(QStringLiteral("kvt-holder-") + QUuid::createUuid().toString(QUuid::Id128))
    {
        {
            kvt::records::RecordStore tables(url);
        }
        QSqlDatabase db = QSqlDatabase::addDatabase(
            url.remote() ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(url.remote() ? url.name : url.path);
        db.setHostName(url.host);
        db.setPort(url.port);
        db.setUserName(url.user);
        const QStringList hold =
            url.remote() ? QStringList{QStringLiteral("BEGIN"),
                                       QStringLiteral("LOCK TABLE test_records IN ACCESS "
                                                      "EXCLUSIVE MODE")}
                         : QStringList{QStringLiteral("BEGIN IMMEDIATE")};
        m_held = db.open();
        for (const QString &sql : hold)
            m_held = m_held && QSqlQuery(db).exec(sql);
    }
    ~Holder()
    {
        release();
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    bool held() const { return m_held; }
    void release()
    {
        if (m_held)
            QSqlQuery(QSqlDatabase::database(m_name, false)).exec(QStringLiteral("ROLLBACK"));
        m_held = false;
    }

private:
    QString m_name;
    bool m_held = false;
};

QString recordId(const Run &run)
{
    return QRegularExpression(QStringLiteral("record ([0-9a-f-]{36})"))
        .match(run.out + run.err)
        .captured(1);
}

#define FRESH_DATABASE(name)                                                                       \
    TestDatabase name;                                                                             \
    QVERIFY2(name.failure().isEmpty(), qPrintable(name.failure()))

} // namespace

class StationTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void healthyUnitPasses();
    void operatorIsTheAccountByDefault();
    void faultyUnitsFail_data();
    void faultyUnitsFail();
    void slowBenchPassesItsResets();
    void stepsShareAnAnswer_data();
    void stepsShareAnAnswer();
    void awkwardValuesStoredExactly();
    void outsideTextInTheRecords_data();
    void outsideTextInTheRecords();
    void outsideTextOnTheTestsLines_data();
    void outsideTextOnTheTestsLines();
    void twoStationsAtOnce();
    void serverAwayRecordWaitsAndIsSentOnce();
    void ctrlCAbortsAndRecords();
    void junitShowsWhatDidNotPass_data();
    void junitShowsWhatDidNotPass();
    void scanRecordsItsSummary();
    void scanRecordDrawsAsItsCsv();
    void readersMakeNoDatabase();
    void readersLeaveOtherFilesAlone_data();
    void readersLeaveOtherFilesAlone();
    void syncNeverIntoTheStationsOwnFile_data();
    void syncNeverIntoTheStationsOwnFile();
    void syncSendsAroundARefusal_data();
    void syncSendsAroundARefusal();
    void recordWriteThatBlocks_data();
    void recordWriteThatBlocks();
    void recordMeantForAServerSurvivesAKill_data();
    void recordMeantForAServerSurvivesAKill();
    void scanRecordWriteEndsOnSignal();
    void readersEndOnSignals_data();
    void readersEndOnSignals();
    void longListingsWhole_data();
    void longListingsWhole();
    void listingEndsWithItsReader_data();
    void listingEndsWithItsReader();
    void plansAndUsage_data();
    void plansAndUsage();
    void planKeptAsItsFile();

private:
    QStringList test(const TestDatabase &database, const char *more = "")
    {
        return words("test --port 7") + words(more) +
               QStringList{QStringLiteral("--db"), database.text()};
    }

    kvt::test::PrivateRuntimeDir m_runtime;
    QTemporaryDir m_data; // the station's own folder: XDG_DATA_HOME
    const kvt::test::ProgramSetup m_station = stationIn(m_data.path());
};

void StationTest::healthyUnitPasses()
{
    FRESH_DATABASE(database);
    const auto sim = simulator({});
    QVERIFY2(sim->started(), qPrintable(sim->failure()));
    const QString junit = m_data.filePath(QStringLiteral("healthy.xml"));
    const QString log = m_data.filePath(QStringLiteral("healthy.log"));
    const Run run =
        runKvtctl(test(database, "--serial SN-100 --operator ola --station bench-2") +
                      QStringList{QStringLiteral("--junit"), junit, QStringLiteral("--log"), log},
                  m_station);
    QVERIFY2(run.status == 0, qPrintable(shown(run)));
    QVERIFY2(run.out.contains(QStringLiteral("\nPASS\n")), qPrintable(shown(run)));
    QVERIFY2(run.out.contains(QStringLiteral("record ")), qPrintable(shown(run)));

    // Every exchange of the test in the log, each frame sent with its answer read, the first
    // a Return Count to unit 01 whose answer's counts are decoded.
    QFile logged(log);
    QVERIFY(logged.open(QIODevice::ReadOnly));
    const QList<QByteArray> rows = logged.readAll().split('\n');
    QVERIFY2(rows.size() > 24, rows.first().constData());
    QCOMPARE(rows.at(1).split(',').at(4), QByteArray("sent"));
    QVERIFY(rows.at(1).contains("<STX>(P12/01C001/06)<CR><LF>"));
    QCOMPARE(rows.at(2).split(',').at(4), QByteArray("read"));
    // Its last sixteen columns: the eight counts, four digits each, and the eight alarm flags.
    const QList<QByteArray> fields = rows.at(2).trimmed().split(',');
    QVERIFY(fields.size() > 16);
    for (qsizetype i = fields.size() - 16; i < fields.size(); ++i) {
        const bool count = i < fields.size() - 8;
        QVERIFY2(count ? fields.at(i).size() == 4 : fields.at(i) == "0", rows.at(2).constData());
    }
    qsizetype sent = 0;
    qsizetype read = 0;
    for (const QByteArray &row : rows) {
        sent += row.contains(",sent,") ? 1 : 0;
        read += row.contains(",read,") ? 1 : 0;
    }
    QCOMPARE(read, sent);
    // Twenty frames: each reset's Return Count is the next one's reading before it, and the last
    // is the alarms step's.
    QCOMPARE(framesSent(log), builtInPlanFrames());

    const Run listed = runKvtctl({QStringLiteral("records"), QStringLiteral("--json"),
                                  QStringLiteral("--db"), database.text()},
                                 m_station);
    QCOMPARE(listed.status, 0);
    const QJsonArray records = QJsonDocument::fromJson(listed.out.toUtf8()).array();
    QCOMPARE(records.size(), 1);
    const QJsonObject record = records.first().toObject();
    QCOMPARE(record.value(QStringLiteral("outcome")).toString(), QStringLiteral("pass"));
    QCOMPARE(record.value(QStringLiteral("serial")).toString(), QStringLiteral("SN-100"));
    QCOMPARE(record.value(QStringLiteral("operator")).toString(), QStringLiteral("ola"));
    QCOMPARE(record.value(QStringLiteral("station")).toString(), QStringLiteral("bench-2"));
    QCOMPARE(record.value(QStringLiteral("unit")).toString(), QStringLiteral("1"));
    QCOMPARE(record.value(QStringLiteral("port")).toInt(), kPort);
    QCOMPARE(record.value(QStringLiteral("device")).toString(), sim->device());
    QVERIFY(record.value(QStringLiteral("startedAt")).toString().endsWith(u"+00:00"));
    QCOMPARE(record.value(QStringLiteral("planHash")).toString().size(), 64);
    QStringList names;
    for (const QJsonValue &step : record.value(QStringLiteral("steps")).toArray()) {
        names << step.toObject().value(QStringLiteral("name")).toString();
        QCOMPARE(step.toObject().value(QStringLiteral("verdict")).toString(),
                 QStringLiteral("pass"));
        QVERIFY(step.toObject().value(QStringLiteral("answer")).toString().startsWith(u"<STX>"));
    }
    QCOMPARE(names.join(u' '),
             QStringLiteral("count calibrate reset-all reset-channel-1 reset-channel-2 "
                            "reset-channel-3 reset-channel-4 reset-channel-5 reset-channel-6 "
                            "reset-channel-7 reset-channel-8 alarms"));
    QVERIFY(stepNamed(record, QStringLiteral("count"))
                .value(QStringLiteral("measured"))
                .toString()
                .endsWith(u" ms"));

    // The plan the record keeps is the plan --print-plan writes.
    const std::optional<kvt::records::TestRecord> stored = kvt::records::loadTestRecord(
        database.text(), record.value(QStringLiteral("id")).toString());
    QVERIFY(stored);
    const Run plan = runKvtctl(words("test --print-plan"), m_station);
    QCOMPARE(stored->planText, plan.out);

    QProcess xmllint;
    xmllint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), junit});
    QVERIFY(xmllint.waitForFinished(10000));
    QVERIFY2(xmllint.exitCode() == 0, xmllint.readAllStandardError().constData());
    QFile xml(junit);
    QVERIFY(xml.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(xml.readAll());
    for (const QString &name : names)
        QVERIFY2(text.contains(QStringLiteral("<testcase name=\"%1\"").arg(name)),
                 qPrintable(name));
}

// A session without USER or LOGNAME (a service, cron) still records who ran the test.
void StationTest::operatorIsTheAccountByDefault()
{
    FRESH_DATABASE(database);
    const auto sim = simulator({});
    QVERIFY2(sim->started(), qPrintable(sim->failure()));
    QVERIFY(!kvt::core::loginName().isEmpty());
    kvt::test::ProgramSetup setup = m_station;
    setup.unset = kLoginNames;
    const Run run = runKvtctl(test(database), setup);
    QVERIFY2(run.status == 0, qPrintable(shown(run)));
    const Run listed = runKvtctl({QStringLiteral("records"), QStringLiteral("--json"),
                                  QStringLiteral("--db"), database.text()},
                                 m_station);
    const QJsonArray records = QJsonDocument::fromJson(listed.out.toUtf8()).array();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first().toObject().value(QStringLiteral("operator")).toString(),
             kvt::core::loginName());
}

void StationTest::faultyUnitsFail_data()
{
    QTest::addColumn<QStringList>("simulator");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QString>("step");    // the first step that fails
    QTest::addColumn<QString>("message"); // in its message
    QTest::addColumn<QByteArray>("plan"); // empty: the built-in plan
    QTest::addColumn<QString>("steps");   // every step and its verdict
    QTest::addColumn<QString>("frames");  // sent, as the log shows them

    const QStringList builtIn = builtInPlanSteps();
    // Every answer bad: no step's reading is another's.
    const QString everyAnswerBad =
        QStringLiteral("C001 T001 R000") + QStringLiteral(" C001").repeated(9);
    QTest::newRow("silent") << words("--silent 1") << 3 << QStringLiteral("error")
                            << QStringLiteral("count")
                            << QStringLiteral("no answer to Return Count within 500 ms")
                            << QByteArray() << steps(builtIn, "fsssssssssss")
                            << QStringLiteral("C001");
    QTest::newRow("garbling") << words("--garble 1") << 4 << QStringLiteral("fail")
                              << QStringLiteral("count")
                              << QStringLiteral("Return Count: bad answer: ") << QByteArray()
                              << steps(builtIn, "ffffffffffff") << everyAnswerBad;
    QTest::newRow("stray") << words("--stray") << 4 << QStringLiteral("fail")
                           << QStringLiteral("count")
                           << QStringLiteral("Return Count: bad answer: 1 stray byte in front")
                           << QByteArray() << steps(builtIn, "ffffffffffff") << everyAnswerBad;
    QTest::newRow("echo") << words("--echo") << 4 << QStringLiteral("fail")
                          << QStringLiteral("count")
                          << QStringLiteral("Return Count: bad answer: the frame sent came back")
                          << QByteArray() << steps(builtIn, "ffffffffffff") << everyAnswerBad;
    QTest::newRow("no-reset") << words("--no-reset 1") << 4 << QStringLiteral("fail")
                              << QStringLiteral("reset-all")
                              << QStringLiteral("after Reset all, channels 1 (") << QByteArray()
                              << steps(builtIn, "ppfffffffffp") << builtInPlanFrames();
    QTest::newRow("alarm") << words("--alarm 1:6") << 4 << QStringLiteral("fail")
                           << QStringLiteral("alarms") << QStringLiteral("channel 6 is in alarm")
                           << QByteArray() << steps(builtIn, "pppppppppppf") << builtInPlanFrames();
    // Without a reset of all first, so that the channel zeroed by the fault had counts to lose.
    // The last reset zeroes channel 1, reset about a second before: at one count a second it has
    // lost a count or none, as the bench's pace has it.
    QTest::newRow("cross-reset") << words("--cross-reset 1") << 4 << QStringLiteral("fail")
                                 << QStringLiteral("reset-channel-1")
                                 << QStringLiteral("channel 2 went from ")
                                 << QByteArray(R"({"steps": [{"step": "reset-channels"}]})")
                                 << steps(resetChannelSteps(), "fffffff?")
                                 << builtInPlanFrames().mid(
                                        QStringLiteral("C001 T001 R000 ").size());
}

void StationTest::faultyUnitsFail()
{
    QFETCH(QStringList, simulator);
    QFETCH(int, status);
    QFETCH(QString, outcome);
    QFETCH(QString, step);
    QFETCH(QString, message);
    QFETCH(QByteArray, plan);
    QFETCH(QString, steps);
    QFETCH(QString, frames);
    FRESH_DATABASE(database);
    const auto sim = ::simulator(simulator);
    QVERIFY2(sim->started(), qPrintable(sim->failure()));
    const QString junit = m_data.filePath(QStringLiteral("fault.xml"));
    const QString log = m_data.filePath(QStringLiteral("fault.log"));
    QFile::remove(log);
    QStringList arguments = test(database, "--json") + QStringList{QStringLiteral("--junit"), junit,
                                                                   QStringLiteral("--log"), log};
    QTemporaryDir folder;
    if (!plan.isEmpty()) {
        const QString path = fileIn(folder, QStringLiteral("plan.json"), plan);
        QVERIFY(!path.isEmpty());
        arguments << QStringLiteral("--plan") << path;
    }
    const Run run = runKvtctl(arguments, m_station);
    QVERIFY2(run.status == status, qPrintable(shown(run)));
    const QJsonObject record = QJsonDocument::fromJson(run.out.toUtf8()).object();
    QCOMPARE(record.value(QStringLiteral("outcome")).toString(), outcome);
    QCOMPARE(record.value(QStringLiteral("recordKept")).toBool(), true);
    QString first;
    QString firstMessage;
    for (const QJsonValue &value : record.value(QStringLiteral("steps")).toArray()) {
        if (value.toObject().value(QStringLiteral("verdict")).toString() == u"fail") {
            first = value.toObject().value(QStringLiteral("name")).toString();
            firstMessage = value.toObject().value(QStringLiteral("message")).toString();
            break;
        }
    }
    QCOMPARE(first, step);
    QVERIFY2(firstMessage.contains(message), qPrintable(firstMessage));
    QVERIFY2(QRegularExpression(QStringLiteral("^%1$").arg(steps))
                 .match(stepVerdicts(record))
                 .hasMatch(),
             qPrintable(stepVerdicts(record)));
    QCOMPARE(framesSent(log), frames);

    // The record in the database is the one kvtctl reported, and the JUnit file names the
    // failure.
    const std::optional<kvt::records::TestRecord> stored = kvt::records::loadTestRecord(
        database.text(), record.value(QStringLiteral("id")).toString());
    QVERIFY(stored);
    QCOMPARE(kvt::records::outcomeName(stored->outcome), outcome);
    QCOMPARE(stored->steps.size(), record.value(QStringLiteral("steps")).toArray().size());
    for (const kvt::records::StepRecord &s : stored->steps) {
        const QJsonObject reported = stepNamed(record, s.name);
        QCOMPARE(s.message, reported.value(QStringLiteral("message")).toString());
        QCOMPARE(s.answer, reported.value(QStringLiteral("answer")).toString());
        QCOMPARE(s.measured, reported.value(QStringLiteral("measured")).toString());
    }
    QProcess xmllint;
    xmllint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), junit});
    QVERIFY(xmllint.waitForFinished(10000));
    QVERIFY2(xmllint.exitCode() == 0, xmllint.readAllStandardError().constData());
}

// On a slow bench (kvtctl under Wine: 0.45 s before each frame) the counts run on between a
// reset and the reading after it: the channel is judged by what it can have counted at its
// rate since, with the plan's limit as the floor, and the record says both.
void StationTest::slowBenchPassesItsResets()
{
    FRESH_DATABASE(database);
    const auto sim = simulator(words("--late 800"));
    QVERIFY2(sim->started(), qPrintable(sim->failure()));
    QTemporaryDir folder;
    const QString plan = fileIn(folder, QStringLiteral("resets.json"),
                                R"({"steps": [{"step": "reset-channels", "maxCount": 5}]})");
    QVERIFY(!plan.isEmpty());
    const Run run = runKvtctl(test(database, "--json --timeout 3") +
                                  QStringList{QStringLiteral("--plan"), plan},
                              m_station);
    QVERIFY2(run.status == 0, qPrintable(shown(run)));
    // Channel 8 counts 8 a second, and is read over 0.8 s after its reset: above 5.
    const QJsonObject step = stepNamed(QJsonDocument::fromJson(run.out.toUtf8()).object(),
                                       QStringLiteral("reset-channel-8"));
    QVERIFY2(step.value(QStringLiteral("measured")).toString().toInt() > 5, qPrintable(shown(run)));
    QVERIFY2(step.value(QStringLiteral("limit"))
                 .toString()
                 .contains(QRegularExpression(QStringLiteral(
                     "^channel 8 <= \\d+ \\(the plan's 5, or \\d+\\.\\d\\d a second for the "
                     "\\d+\\.\\d\\d s since the reset\\), the others untouched$"))),
             qPrintable(shown(run)));
}

// A step that begins by reading the counts takes the last exchange's answer when that was a
// good Return Count that came within the wait a reading has: never a count step's own, never
// across another command, never an answer slower than the wait (whose step would have had
// none).
void StationTest::stepsShareAnAnswer_data()
{
    QTest::addColumn<QStringList>("simulator");
    QTest::addColumn<QByteArray>("plan");
    QTest::addColumn<QString>("steps");  // every step and its verdict
    QTest::addColumn<QString>("frames"); // sent, as the log shows them
    QTest::addColumn<int>("status");

    QTest::newRow("alarms-after-a-count")
        << QStringList() << QByteArray(R"({"steps": [{"step": "count"}, {"step": "alarms"}]})")
        << QStringLiteral("count:pass alarms:pass") << QStringLiteral("C001") << 0;
    QTest::newRow("a-count-asks-again")
        << QStringList() << QByteArray(R"({"steps": [{"step": "count"}, {"step": "count"}]})")
        << QStringLiteral("count:pass count:pass") << QStringLiteral("C001 C001") << 0;
    QTest::newRow("never-across-a-command")
        << QStringList()
        << QByteArray(
               R"({"steps": [{"step": "alarms"}, {"step": "calibrate"}, {"step": "alarms"}]})")
        << QStringLiteral("alarms:pass calibrate:pass alarms:pass")
        << QStringLiteral("C001 T001 C001") << 0;
    QTest::newRow("a-watch-from-the-last-reading")
        << QStringList()
        << QByteArray(R"({"steps": [{"step": "alarms"}, {"step": "watch", "seconds": 1,
            "minPerSecond": 0.5, "maxPerSecond": 12}]})")
        << QStringLiteral("alarms:pass watch:pass") << QStringLiteral("C001 C001") << 0;
    // The count took 0.7 s, within its own limit: an alarms step asking with the wait of 0.5 s
    // has no answer.
    QTest::newRow("never-an-answer-slower-than-the-wait")
        << words("--late 700")
        << QByteArray(R"({"steps": [{"step": "count", "replyLimitMs": 2000}, {"step": "alarms"}]})")
        << QStringLiteral("count:pass alarms:fail") << QStringLiteral("C001 C001") << 4;
}

void StationTest::stepsShareAnAnswer()
{
    QFETCH(QStringList, simulator);
    QFETCH(QByteArray, plan);
    QFETCH(QString, steps);
    QFETCH(QString, frames);
    QFETCH(int, status);
    FRESH_DATABASE(database);
    const auto sim = ::simulator(simulator);
    QVERIFY2(sim->started(), qPrintable(sim->failure()));
    QTemporaryDir folder;
    const QString planFile = fileIn(folder, QStringLiteral("plan.json"), plan);
    QVERIFY(!planFile.isEmpty());
    const QString log = folder.filePath(QStringLiteral("test.log"));
    const Run run =
        runKvtctl(test(database, "--json --timeout 0.5") +
                      QStringList{QStringLiteral("--plan"), planFile, QStringLiteral("--log"), log},
                  m_station);
    QVERIFY2(run.status == status, qPrintable(shown(run)));
    const QJsonObject record = QJsonDocument::fromJson(run.out.toUtf8()).object();
    QCOMPARE(stepVerdicts(record), steps);
    QCOMPARE(framesSent(log), frames);
    if (status != 0)
        QCOMPARE(
            stepNamed(record, QStringLiteral("alarms")).value(QStringLiteral("message")).toString(),
            QStringLiteral("no answer to Return Count within 500 ms"));
}

void StationTest::awkwardValuesStoredExactly()
{
    FRESH_DATABASE(database);
    const auto sim = simulator({});
    QVERIFY2(sim->started(), qPrintable(sim->failure()));
    const QString serial = QStringLiteral("SN 'x\"; DROP TABLE test_records; --");
    const QString operatorName = QStringLiteral("Zoë Ångström\nsecond line 計");
    const Run run = runKvtctl(test(database, "--json") +
                                  QStringList{QStringLiteral("--serial"), serial,
                                              QStringLiteral("--operator"), operatorName},
                              m_station);
    QVERIFY2(run.status == 0, qPrintable(shown(run)));
    const QString id =
        QJsonDocument::fromJson(run.out.toUtf8()).object().value(QStringLiteral("id")).toString();
    const Run listed =
        runKvtctl({QStringLiteral("records"), QStringLiteral("--json"), QStringLiteral("--serial"),
                   serial, QStringLiteral("--db"), database.text()},
                  m_station);
    const QJsonArray records = QJsonDocument::fromJson(listed.out.toUtf8()).array();
    QVERIFY2(records.size() == 1, qPrintable(shown(listed)));
    QCOMPARE(records.first().toObject().value(QStringLiteral("id")).toString(), id);
    QCOMPARE(records.first().toObject().value(QStringLiteral("serial")).toString(), serial);
    QCOMPARE(records.first().toObject().value(QStringLiteral("operator")).toString(), operatorName);

    // CSV and JUnit carry them as their formats allow.
    const QString junit = m_data.filePath(QStringLiteral("awkward.xml"));
    const Run csv =
        runKvtctl({QStringLiteral("records"), QStringLiteral("--csv"), QStringLiteral("--db"),
                   database.text(), QStringLiteral("--junit"), junit},
                  m_station);
    QCOMPARE(csv.status, 0);
    QVERIFY2(csv.out.contains(QStringLiteral("\"SN 'x\"\"; DROP TABLE test_records; --\"")),
             qPrintable(csv.out));
    QVERIFY2(csv.out.contains(u'"' + operatorName + u'"'), qPrintable(csv.out));
    QProcess xmllint;
    xmllint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), junit});
    QVERIFY(xmllint.waitForFinished(10000));
    QVERIFY2(xmllint.exitCode() == 0, xmllint.readAllStandardError().constData());
}

// Texts from outside as a hostile station or database holds them: a spreadsheet formula in
// every text of the CSV is made text, a terminal's escapes and a bidi override in the tables
// are shown, not acted on, and JSON carries them exactly.
void StationTest::outsideTextInTheRecords_data()
{
    QTest::addColumn<QStringList>("arguments"); // after "records"
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<bool>("terminal"); // a table: no control character, no bidi override

    QTest::newRow("table") << QStringList()
                           << QStringList{QStringLiteral("SN\\x1b[2J\\x1b]0;owned\\x07"),
                                          QStringLiteral("ttyUSB\\u202e0gpj"),
                                          QStringLiteral("\\x09cmd")}
                           << true;
    QTest::newRow("csv")
        << words("--csv")
        << QStringList{QStringLiteral("\"'=HYPERLINK(\"\"http://evil.example/\"\",\"\"open\"\")\""),
                       QStringLiteral(",'+cmd|' /C calc'!A0,"),
                       QStringLiteral(",'-2+3,"),
                       QStringLiteral(",'@SUM(A1),"),
                       QStringLiteral(",1,7,"),
                       QStringLiteral(",'\tcmd\r\n")}
        << false;
    QTest::newRow("json")
        << words("--json")
        << QStringList{QStringLiteral(
                           "\"serial\": \"=HYPERLINK(\\\"http://evil.example/\\\",\\\"open\\\")\""),
                       QStringLiteral("\"serial\": \"SN\\u001b[2J\\u001b]0;owned\\u0007\"")}
        << false;
    QTest::newRow("scans-table") << words("--scans") << QStringList{QStringLiteral("=1+1\\x1b[31m")}
                                 << true;
    QTest::newRow("scans-csv") << words("--scans --csv")
                               << QStringList{QStringLiteral(",'=1+1\x1b[31m,"),
                                              QStringLiteral(",'@dev,")}
                               << false;
}

void StationTest::outsideTextInTheRecords()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, texts);
    QFETCH(bool, terminal);
    FRESH_DATABASE(database);
    {
        kvt::records::RecordStore store(database.url());
        kvt::records::TestRecord formulas;
        formulas.id = kvt::records::newRecordId();
        formulas.startedAt = formulas.endedAt = QDateTime::currentDateTimeUtc();
        formulas.outcome = kvt::records::Outcome::Error;
        formulas.serial = QStringLiteral("=HYPERLINK(\"http://evil.example/\",\"open\")");
        formulas.operatorName = QStringLiteral("+cmd|' /C calc'!A0");
        formulas.station = QStringLiteral("-2+3");
        formulas.device = QStringLiteral("@SUM(A1)");
        formulas.unit = QStringLiteral("1");
        formulas.port = kPort;
        formulas.problem = QStringLiteral("\tcmd");
        QVERIFY(store.writeTest(formulas));
        kvt::records::TestRecord escapes = formulas;
        escapes.id = kvt::records::newRecordId();
        escapes.serial = QStringLiteral("SN\x1b[2J\x1b]0;owned\x07");
        escapes.station = QStringLiteral("ttyUSB\u202E0gpj");
        QVERIFY(store.writeTest(escapes));
        kvt::records::ScanRecord scan;
        scan.id = kvt::records::newRecordId();
        scan.startedAt = scan.endedAt = formulas.startedAt;
        scan.station = QStringLiteral("=1+1\x1b[31m");
        scan.device = QStringLiteral("@dev");
        scan.port = kPort;
        QVERIFY(store.writeScan(scan));
    }
    const Run run = runKvtctl(QStringList{QStringLiteral("records")} + arguments +
                                  QStringList{QStringLiteral("--db"), database.text()},
                              m_station);
    QVERIFY2(run.status == 0, qPrintable(shown(run)));
    for (const QString &text : texts)
        QVERIFY2(run.out.contains(text), qPrintable(text + u'\n' + run.out));
    if (terminal) {
        QVERIFY2(!run.out.contains(u'\x1b') && !run.out.contains(u'\x07') &&
                     !run.out.contains(u'\t') && !run.out.contains(QChar(0x202E)),
                 qPrintable(run.out));
    }
}

// The test's own lines show a serial and a plan's name as the tables do.
void StationTest::outsideTextOnTheTestsLines_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("plan"); // the plan's name
    QTest::addColumn<QString>("header");

    QTest::newRow("escapes-in-the-serial")
        << QStringLiteral("SN\x1b[2J\x1b]0;owned\x07") << QStringLiteral("p")
        << QStringLiteral("plan p, serial SN\\x1b[2J\\x1b]0;owned\\x07");
    QTest::newRow("bidi-in-the-serial") << QStringLiteral("SN\u202E1234") << QStringLiteral("p")
                                        << QStringLiteral("plan p, serial SN\\u202e1234");
    QTest::newRow("escapes-in-the-plan-name")
        << QStringLiteral("SN1") << QStringLiteral("line\x1b[31m\rPASS")
        << QStringLiteral("plan line\\x1b[31m\\x0dPASS, serial SN1");
}

void StationTest::outsideTextOnTheTestsLines()
{
    QFETCH(QString, serial);
    QFETCH(QString, plan);
    QFETCH(QString, header);
    FRESH_DATABASE(database);
    const auto sim = simulator({});
    QVERIFY2(sim->started(), qPrintable(sim->failure()));
    QTemporaryDir folder;
    const QString planFile =
        fileIn(folder, QStringLiteral("plan.json"),
               QJsonDocument(QJsonObject{{QStringLiteral("plan"), plan},
                                         {QStringLiteral("steps"),
                                          QJsonArray{QJsonObject{
                                              {QStringLiteral("step"), QStringLiteral("count")}}}}})
                   .toJson());
    QVERIFY(!planFile.isEmpty());
    const Run run = runKvtctl(test(database) + QStringList{QStringLiteral("--serial"), serial,
                                                           QStringLiteral("--plan"), planFile},
                              m_station);
    QVERIFY2(run.status == 0, qPrintable(shown(run)));
    QVERIFY2(run.out.contains(header), qPrintable(shown(run)));
    QVERIFY2(!run.out.contains(u'\x1b') && !run.out.contains(u'\r') &&
                 !run.out.contains(QChar(0x202E)),
             qPrintable(shown(run)));
}

void StationTest::twoStationsAtOnce()
{
    FRESH_DATABASE(database);
    const auto first = simulator({});
    const auto second = simulator(words("--no-reset 1"), kPort + 1);
    QVERIFY2(first->started(), qPrintable(first->failure()));
    QVERIFY2(second->started(), qPrintable(second->failure()));
    QProcess a;
    QProcess b;
    kvt::test::startKvtctl(a, test(database, "--serial A --station one"), m_station);
    kvt::test::startKvtctl(b,
                           words("test --port 8 --serial B --station two") +
                               QStringList{QStringLiteral("--db"), database.text()},
                           m_station);
    const Run ra = finishProgram(a);
    const Run rb = finishProgram(b);
    QVERIFY2(ra.status == 0, qPrintable(shown(ra)));
    QVERIFY2(rb.status == 4, qPrintable(shown(rb)));

    kvt::records::RecordStore store(database.url());
    const QList<kvt::records::TestRecord> records = store.findTests();
    QCOMPARE(records.size(), 2);
    for (const kvt::records::TestRecord &record : records) {
        // Each whole, and its steps its own: only B's unit failed its resets.
        QCOMPARE(record.steps.size(), 12);
        const bool isA = record.serial == u"A";
        QCOMPARE(record.station, isA ? QStringLiteral("one") : QStringLiteral("two"));
        QCOMPARE(record.device, isA ? first->device() : second->device());
        QCOMPARE(record.steps.at(2).verdict, isA ? QStringLiteral("pass") : QStringLiteral("fail"));
    }
}

void StationTest::serverAwayRecordWaitsAndIsSentOnce()
{
    FRESH_DATABASE(database);
    const auto sim = simulator({});
    QVERIFY2(sim->started(), qPrintable(sim->failure()));
    QTemporaryDir data; // a station file of this test's own
    const auto run = [&](const QStringList &arguments) {
        return runKvtctl(arguments, stationIn(data.path()));
    };
    // With PostgreSQL the server itself is stopped; otherwise the central server is one that
    // nothing answers for. Its password is never shown.
    QString central = database.text();
    if (TestDatabase::postgresql())
        QVERIFY(TestDatabase::stopServer());
    else
        central = QStringLiteral("postgresql://kvt:TopSecret@127.0.0.1:1/kvt");
    const Run away = run(words("test --port 7 --json --serial SN-W --db") + QStringList{central});
    if (TestDatabase::postgresql())
        QVERIFY(TestDatabase::startServer());
    QVERIFY2(away.status == 0, qPrintable(shown(away)));
    QVERIFY2(away.err.contains(QStringLiteral("waits in sqlite:")), qPrintable(shown(away)));
    QVERIFY2(away.err.contains(QStringLiteral("records sync")), qPrintable(shown(away)));
    QVERIFY(!away.out.contains(QStringLiteral("TopSecret")));
    QVERIFY(!away.err.contains(QStringLiteral("TopSecret")));
    const QJsonObject reported = QJsonDocument::fromJson(away.out.toUtf8()).object();
    QCOMPARE(reported.value(QStringLiteral("recordWaiting")).toBool(), true);
    const QString id = reported.value(QStringLiteral("id")).toString();

    // Sent once, however often sync runs.
    const QStringList sync{QStringLiteral("records"), QStringLiteral("sync"),
                           QStringLiteral("--db"), database.text()};
    const Run sent = run(sync);
    QVERIFY2(sent.status == 0, qPrintable(shown(sent)));
    QVERIFY2(sent.out.startsWith(QStringLiteral("sent 1 record(s) to ")), qPrintable(shown(sent)));
    const Run again = run(sync);
    QVERIFY2(again.out.startsWith(QStringLiteral("sent 0 record(s) to ")),
             qPrintable(shown(again)));
    kvt::records::RecordStore store(database.url());
    const QList<kvt::records::TestRecord> records = store.findTests();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first().id, id);
    QCOMPARE(records.first().serial, QStringLiteral("SN-W"));
    QCOMPARE(records.first().steps.size(), 12);
}

void StationTest::ctrlCAbortsAndRecords()
{
    FRESH_DATABASE(database);
    const auto sim = simulator({});
    QVERIFY2(sim->started(), qPrintable(sim->failure()));
    QTemporaryDir folder;
    const QString plan = fileIn(folder, QStringLiteral("watch.json"), kWatchPlan.toByteArray());
    QVERIFY(!plan.isEmpty());
    QProcess process;
    kvt::test::startKvtctl(process, test(database) + QStringList{QStringLiteral("--plan"), plan},
                           m_station);
    QVERIFY(process.waitForStarted());
    // The watch has begun once the count step's line is out.
    QByteArray out;
    QTRY_VERIFY_WITH_TIMEOUT((out += process.readAllStandardOutput()).contains("count"), 20000);
    ::kill(static_cast<pid_t>(process.processId()), SIGINT);
    const Run run = finishProgram(process);
    QVERIFY2(run.status == 130, qPrintable(shown(run) + QString::fromUtf8(out)));
    kvt::records::RecordStore store(database.url());
    const QList<kvt::records::TestRecord> records = store.findTests();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first().outcome, kvt::records::Outcome::Aborted);
    QCOMPARE(records.first().steps.size(), 3);
    QCOMPARE(records.first().steps.at(0).verdict, QStringLiteral("pass"));
    QCOMPARE(records.first().steps.at(1).verdict, QStringLiteral("skipped"));
}

// A test that ended in error or was stopped is an error in its JUnit, with the reason, as kvtctl
// test writes it and as records --junit writes it again from the record: a CI server or an MES
// importer that judges by the errors and failures never takes it for a pass.
void StationTest::junitShowsWhatDidNotPass_data()
{
    QTest::addColumn<QStringList>("simulator");
    QTest::addColumn<QString>("end"); // "sigint", "port-lost" once the watch runs, or none
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("reason");

    QTest::newRow("never-answered")
        << words("--silent 1") << QString() << 3 << QStringLiteral("unit 1 never answered");
    QTest::newRow("ctrl-c") << QStringList() << QStringLiteral("sigint") << 130
                            << QStringLiteral("stopped by signal 2");
    QTest::newRow("port-lost") << QStringList() << QStringLiteral("port-lost") << 1
                               << QStringLiteral("the device went away");
}

void StationTest::junitShowsWhatDidNotPass()
{
    QFETCH(QStringList, simulator);
    QFETCH(QString, end);
    QFETCH(int, status);
    QFETCH(QString, reason);
    FRESH_DATABASE(database);
    auto sim = ::simulator(simulator);
    QVERIFY2(sim->started(), qPrintable(sim->failure()));
    QTemporaryDir folder;
    const QString plan = fileIn(folder, QStringLiteral("watch.json"), kWatchPlan.toByteArray());
    QVERIFY(!plan.isEmpty());
    const QString junit = folder.filePath(QStringLiteral("test.xml"));
    QProcess process;
    kvt::test::startKvtctl(process,
                           test(database) + QStringList{QStringLiteral("--plan"), plan,
                                                        QStringLiteral("--junit"), junit},
                           m_station);
    QVERIFY(process.waitForStarted());
    if (!end.isEmpty()) {
        QByteArray out;
        QTRY_VERIFY_WITH_TIMEOUT((out += process.readAllStandardOutput()).contains("count"), 20000);
        if (end == u"sigint")
            ::kill(static_cast<pid_t>(process.processId()), SIGINT);
        else
            sim.reset();
    }
    const Run run = finishProgram(process);
    QVERIFY2(run.status == status, qPrintable(shown(run)));

    const QString again = folder.filePath(QStringLiteral("records.xml"));
    const Run records = runKvtctl({QStringLiteral("records"), QStringLiteral("--db"),
                                   database.text(), QStringLiteral("--junit"), again},
                                  m_station);
    QVERIFY2(records.status == 0, qPrintable(shown(records)));
    for (const QString &written : {junit, again}) {
        QFile xml(written);
        QVERIFY(xml.open(QIODevice::ReadOnly));
        QXmlStreamReader reader(&xml);
        QString errors;
        QStringList messages;
        while (!reader.atEnd()) {
            if (reader.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (reader.name() == u"testsuites")
                errors = reader.attributes().value(QStringLiteral("errors")).toString();
            if (reader.name() == u"error")
                messages << reader.attributes().value(QStringLiteral("message")).toString();
        }
        QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
        QCOMPARE(errors, QStringLiteral("1"));
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.first().contains(reason), qPrintable(messages.first()));
    }
}

void StationTest::scanRecordsItsSummary()
{
    FRESH_DATABASE(database);
    const auto sim = simulator(words("--units 1-2 --silent 2"));
    QVERIFY2(sim->started(), qPrintable(sim->failure()));
    const Run run = runKvtctl(words("scan --port 7 --units 1-2 --interval 0 --rounds 3 --db") +
                                  QStringList{database.text()},
                              m_station);
    QVERIFY2(run.status == 3, qPrintable(shown(run)));
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("the scan's record (\\S+) is in ")).match(run.err);
    QVERIFY2(match.hasMatch(), qPrintable(shown(run)));
    const std::optional<kvt::records::ScanRecord> scan =
        kvt::records::loadScanRecord(database.text(), match.captured(1));
    QVERIFY(scan);
    QCOMPARE(scan->port, kPort);
    QCOMPARE(scan->device, sim->device());
    QCOMPARE(scan->interrupted, false);
    QCOMPARE(scan->units.size(), 2);
    const kvt::records::ScanUnitRecord &answering = scan->units.at(0);
    QCOMPARE(answering.unit, 1);
    QCOMPARE(answering.polls, 3);
    QCOMPARE(answering.answers, 3);
    QVERIFY(answering.replyMinMs > 0);
    QVERIFY(answering.replyMinMs <= answering.replyMedianMs);
    QVERIFY(answering.replyMedianMs <= answering.replyMaxMs);
    const kvt::records::ScanUnitRecord &silent = scan->units.at(1);
    QCOMPARE(silent.unit, 2);
    QCOMPARE(silent.silences, 3);
    QCOMPARE(silent.answers, 0);
    QCOMPARE(silent.replyMedianMs, -1.0);
}

// A scan kept with --db draws, from the database alone, the very page and summary that its CSV
// draws: a silent unit, an alarm and a garbled line, kept through the real database.
void StationTest::scanRecordDrawsAsItsCsv()
{
    FRESH_DATABASE(database);
    const auto sim = simulator(words("--units 1-3 --silent 3 --garble 0.01 --alarm 2:7"));
    QVERIFY2(sim->started(), qPrintable(sim->failure()));
    const QString csv = m_data.filePath(QStringLiteral("scan.csv"));
    const QStringList arguments =
        words("scan --port 7 --rs485 --units 1-3 --interval 0 --rounds 25 --csv") +
        QStringList{csv, QStringLiteral("--db"), database.text()};
    // As from a service or cron: no login name in the environment.
    kvt::test::ProgramSetup setup = m_station;
    setup.unset = kLoginNames;
    const Run scan = runKvtctl(arguments, setup);
    QVERIFY2(scan.status == 3 || scan.status == 4, qPrintable(shown(scan)));
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("the scan's record (\\S+) is in ")).match(scan.err);
    QVERIFY2(match.hasMatch(), qPrintable(shown(scan)));
    const QString id = match.captured(1);
    QVERIFY(!kvt::records::loadScanRecord(database.text(), id)->operatorName.isEmpty());
    // Listed with its id, as the one scan of the database, its report kept.
    const Run listed =
        runKvtctl({QStringLiteral("records"), QStringLiteral("--scans"), QStringLiteral("--json"),
                   QStringLiteral("--db"), database.text()},
                  m_station);
    QVERIFY2(listed.status == 0, qPrintable(shown(listed)));
    const QJsonArray scans = QJsonDocument::fromJson(listed.out.toUtf8()).array();
    QCOMPARE(scans.size(), 1);
    QCOMPARE(scans.first()[QStringLiteral("id")].toString(), id);
    QCOMPARE(scans.first()[QStringLiteral("report")].toBool(), true);
    QCOMPARE(scans.first()[QStringLiteral("units")].toArray().size(), 3);
    QVERIFY(scans.first()[QStringLiteral("units")][2][QStringLiteral("replyMedianMs")].isNull());

    // The same title on both, so that the pages may be compared byte for byte.
    const auto draw = [&](const QStringList &from, const QString &name) {
        const QString page = m_data.filePath(name + QStringLiteral(".svg"));
        const Run run =
            runKvtctl(QStringList{QStringLiteral("report")} + from +
                          QStringList{QStringLiteral("--title"), QStringLiteral("bench 2"),
                                      QStringLiteral("-o"), page},
                      m_station);
        QFile svg(page);
        QFile text(m_data.filePath(name + QStringLiteral(".txt")));
        if (run.status != 0 || !svg.open(QIODevice::ReadOnly) || !text.open(QIODevice::ReadOnly))
            return QByteArray("failed: ") + shown(run).toUtf8();
        return svg.readAll() + text.readAll();
    };
    const QByteArray fromCsv = draw({csv}, QStringLiteral("csv"));
    const QByteArray fromRecord =
        draw({QStringLiteral("--record"), id, QStringLiteral("--db"), database.text()},
             QStringLiteral("record"));
    QVERIFY2(fromCsv.contains("Scan report: bench 2"), fromCsv.left(300).constData());
    QVERIFY(fromCsv.contains("75 polls of 3 units"));
    QVERIFY(fromCsv == fromRecord);

    // Untitled, the page names the record: its id, where and when it was kept.
    const Run untitled = runKvtctl({QStringLiteral("report"), QStringLiteral("--record"), id,
                                    QStringLiteral("--db"), database.text(), QStringLiteral("-o"),
                                    m_data.filePath(QStringLiteral("untitled.svg"))},
                                   m_station);
    QVERIFY2(untitled.status == 0, qPrintable(shown(untitled)));
    QFile summary(m_data.filePath(QStringLiteral("untitled.txt")));
    QVERIFY(summary.open(QIODevice::ReadOnly));
    const QString first = QString::fromUtf8(summary.readLine());
    QVERIFY2(first.startsWith(QStringLiteral("Scan report: record ") + id) &&
                 first.contains(QStringLiteral(", port 7, from ")),
             qPrintable(first));
}

// Listing, drawing or syncing records reads them: a file name mistyped is an error, and a
// station that has kept nothing yet has nothing to show; neither makes a database.
void StationTest::readersMakeNoDatabase()
{
    QTemporaryDir home;
    const QString typo = home.filePath(QStringLiteral("recrods.sqlite"));
    const QString own = home.filePath(QStringLiteral("kvt/records.sqlite"));
    const auto run = [&](const QStringList &arguments) {
        return runKvtctl(arguments, stationIn(home.path()));
    };
    const Run mistyped =
        run({QStringLiteral("records"), QStringLiteral("--db"), QStringLiteral("sqlite:") + typo});
    QCOMPARE(mistyped.status, 1);
    QVERIFY2(mistyped.err.contains(QStringLiteral("recrods.sqlite: no such file")),
             qPrintable(shown(mistyped)));
    const Run none = run({QStringLiteral("records"), QStringLiteral("--scans")});
    QVERIFY2(none.status == 0 && none.out == QStringLiteral("no scan records\n"),
             qPrintable(shown(none)));
    const Run report =
        run({QStringLiteral("report"), QStringLiteral("--record"), QStringLiteral("x"),
             QStringLiteral("-o"), home.filePath(QStringLiteral("x.pdf"))});
    QVERIFY2(report.status == 2 && report.err.contains(QStringLiteral("has kept none yet")),
             qPrintable(shown(report)));
    const Run sync = run({QStringLiteral("records"), QStringLiteral("sync"), QStringLiteral("--db"),
                          QStringLiteral("sqlite:") + home.filePath(QStringLiteral("central"))});
    QVERIFY2(sync.status == 0, qPrintable(shown(sync)));
    for (const QString &path : {typo, own, home.filePath(QStringLiteral("central"))})
        QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
}

// A file that is not kvtctl's, a 0-byte one or another program's database, is no records file:
// listing, drawing or syncing into it says so and leaves it byte for byte as it was.
void StationTest::readersLeaveOtherFilesAlone_data()
{
    QTest::addColumn<bool>("empty"); // a 0-byte file; else another program's SQLite database
    QTest::addColumn<QStringList>("arguments"); // FILE: the file, HOME: the station's folder
    for (const bool empty : {true, false}) {
        const char *kind = empty ? "empty-file" : "foreign-database";
        QTest::addRow("records-%s", kind) << empty << words("records --db sqlite:FILE");
        QTest::addRow("scans-%s", kind) << empty << words("records --scans --db sqlite:FILE");
        QTest::addRow("report-%s", kind)
            << empty << words("report --record x -o HOME/x.svg --db sqlite:FILE");
        QTest::addRow("sync-target-%s", kind) << empty << words("records sync --db sqlite:FILE");
    }
}

void StationTest::readersLeaveOtherFilesAlone()
{
    QFETCH(bool, empty);
    QFETCH(QStringList, arguments);
    QTemporaryDir home;
    keepWaiting(home.path(), {QStringLiteral("waiting-1")}); // for sync to reach its target
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("other.db"));
    if (empty) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else {
        QVERIFY(makeForeignDatabase(path));
    }
    const QByteArray before = md5Of(path);
    arguments.replaceInStrings(QStringLiteral("FILE"), path);
    arguments.replaceInStrings(QStringLiteral("HOME"), home.path());
    QProcess process;
    kvt::test::startKvtctl(process, arguments, stationIn(home.path()));
    const Run run = finishProgram(process);
    QVERIFY2(run.status == 1, qPrintable(shown(run)));
    QVERIFY2(run.err.contains(QStringLiteral("sqlite:%1: it holds no kvt records").arg(path)),
             qPrintable(shown(run)));
    QCOMPARE(md5Of(path), before);
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("other.db")});
    QCOMPARE(waitingIds(home.path()), QStringList{QStringLiteral("waiting-1")});
}

// The station's own file, however it is named, is not a database to send its outbox to: the
// records would each be found there and taken out of the outbox, never to reach the server.
void StationTest::syncNeverIntoTheStationsOwnFile_data()
{
    QTest::addColumn<QString>("spelling"); // how --db names the station's file
    QTest::newRow("its-own-path") << QStringLiteral("own");
    QTest::newRow("dotted-path") << QStringLiteral("dotted");
    QTest::newRow("symbolic-link") << QStringLiteral("symlink");
    QTest::newRow("hard-link") << QStringLiteral("hardlink");
}

void StationTest::syncNeverIntoTheStationsOwnFile()
{
    QFETCH(QString, spelling);
    QTemporaryDir home;
    const QStringList ids{QStringLiteral("waiting-1"), QStringLiteral("waiting-2")};
    keepWaiting(home.path(), ids);
    const QString own = stationFile(home.path()).path;
    QString target = own;
    if (spelling == u"dotted") {
        target = home.filePath(QStringLiteral("kvt/./../kvt/records.sqlite"));
    } else if (spelling == u"symlink") {
        target = home.filePath(QStringLiteral("link.sqlite"));
        QVERIFY(QFile::link(own, target));
    } else if (spelling == u"hardlink") {
        target = home.filePath(QStringLiteral("copy.sqlite"));
        QCOMPARE(::link(QFile::encodeName(own).constData(), QFile::encodeName(target).constData()),
                 0);
    }
    const QByteArray before = md5Of(own);
    QProcess process;
    kvt::test::startKvtctl(process,
                           {QStringLiteral("records"), QStringLiteral("sync"),
                            QStringLiteral("--db"), QStringLiteral("sqlite:") + target},
                           stationIn(home.path()));
    const Run run = finishProgram(process);
    QVERIFY2(run.status == 2, qPrintable(shown(run)));
    QVERIFY2(run.err.contains(QStringLiteral("it is the station's own file")),
             qPrintable(shown(run)));
    QCOMPARE(md5Of(own), before);
    QCOMPARE(waitingIds(home.path()), ids);
}

// A record the server refuses waits on, with its reason, while the ones behind it are sent;
// one listed in the outbox but missing from the station's file is never counted as sent.
void StationTest::syncSendsAroundARefusal_data()
{
    QTest::addColumn<QString>("encoding"); // of the PostgreSQL database; empty: the server's
    QTest::addColumn<QString>("refusedSerial");
    QTest::addColumn<QString>("refusal"); // SQL that makes the database refuse it; empty: none
    QTest::addColumn<QString>("reason");  // in the refused record's line
    QTest::newRow("constraint")
        << QString() << QStringLiteral("SN-BAD")
        << (TestDatabase::postgresql()
                ? QStringLiteral("ALTER TABLE test_records ADD CONSTRAINT line_two "
                                 "CHECK (serial <> 'SN-BAD')")
                : QStringLiteral("CREATE TRIGGER line_two BEFORE INSERT ON test_records WHEN "
                                 "NEW.serial = 'SN-BAD' BEGIN SELECT RAISE(ABORT, 'line_two'); "
                                 "END"))
        << QStringLiteral("line_two");
    if (TestDatabase::postgresql())
        QTest::newRow("character-the-encoding-lacks")
            << QStringLiteral("LATIN1") << QStringLiteral("SN-計") << QString()
            << QStringLiteral("has no equivalent in encoding \"LATIN1\"");
}

void StationTest::syncSendsAroundARefusal()
{
    QFETCH(QString, encoding);
    QFETCH(QString, refusedSerial);
    QFETCH(QString, refusal);
    QFETCH(QString, reason);
    TestDatabase database(encoding);
    QVERIFY2(database.failure().isEmpty(), qPrintable(database.failure()));
    {
        kvt::records::RecordStore made(database.url());
    }
    QString error;
    if (!refusal.isEmpty())
        QVERIFY2(database.execute(refusal, &error), qPrintable(error));

    // In the outbox: a test, the refused test, a scan with its report, a test, and one whose
    // record is not in the file.
    QTemporaryDir home;
    kvt::records::ScanRecord scan;
    scan.id = QStringLiteral("rec-3");
    scan.startedAt = scan.endedAt = QDateTime::currentDateTimeUtc();
    scan.units = {{1, 10, 10, 0, 0, 0, 60, 61, 62}};
    scan.reportData = QByteArrayLiteral("the scan's report\0with a NUL");
    {
        kvt::records::RecordStore station(stationFile(home.path()));
        const QString target = database.text();
        for (const auto &[id, serial] :
             {std::pair{QStringLiteral("rec-1"), QStringLiteral("SN-1")},
              std::pair{QStringLiteral("rec-2"), refusedSerial},
              std::pair{QStringLiteral("rec-4"), QStringLiteral("SN-4")}})
            QVERIFY(station.writeTest(testRecord(id, serial)));
        QVERIFY(station.writeScan(scan));
        for (const char *id : {"rec-1", "rec-2", "rec-3", "rec-4", "rec-5"})
            station.keepWaiting({QLatin1String(id),
                                 QLatin1String(qstrcmp(id, "rec-3") == 0 ? "scan" : "test"),
                                 target});
    }

    QProcess process;
    kvt::test::startKvtctl(process,
                           {QStringLiteral("records"), QStringLiteral("sync"),
                            QStringLiteral("--db"), database.text()},
                           stationIn(home.path()));
    const Run run = finishProgram(process);
    QVERIFY2(run.status == 1, qPrintable(shown(run)));
    QVERIFY2(run.out == QStringLiteral("sent 3 record(s) to %1; 2 refused, left waiting\n")
                            .arg(database.text()),
             qPrintable(shown(run)));
    // Each named with its reason; and nothing of Qt's own noise about the refused statement.
    const qsizetype refused =
        run.err.indexOf(QStringLiteral("kvtctl: the test record rec-2 still waits: "));
    const qsizetype missing = run.err.indexOf(
        QStringLiteral("kvtctl: the test record rec-5 waits, but is not in sqlite:"));
    QVERIFY2(refused == 0 && missing > refused && run.err.left(missing).contains(reason),
             qPrintable(shown(run)));
    QVERIFY2(!run.err.contains(QStringLiteral("Unable to free")), qPrintable(shown(run)));
    QCOMPARE(waitingIds(home.path()),
             (QStringList{QStringLiteral("rec-2"), QStringLiteral("rec-5")}));

    // The rest are there, the scan with its report.
    kvt::records::RecordStore central(database.url());
    QStringList sent;
    for (const kvt::records::TestRecord &record : central.findTests())
        sent << record.id;
    QCOMPARE(sent, (QStringList{QStringLiteral("rec-1"), QStringLiteral("rec-4")}));
    const std::optional<kvt::records::ScanRecord> kept = central.loadScan(scan.id);
    QVERIFY(kept);
    QCOMPARE(kept->reportData, scan.reportData);
}

// A record's write that another writer or the network holds up: the verdict is out first, the
// write is bounded, and an end signal during it ends it; a record meant for a server then
// waits in the station's outbox, one for a file that stays held is not kept (status 5). The
// status follows the record kept, signal or not. "held": the test's database, its table locked
// on the server or its SQLite file in a write transaction; "stalled": a relay to the server
// that goes dead at the record's INSERT; "silent": a server that takes the connection and never
// answers; "held-both": the server's table and the station's own file held.
void StationTest::recordWriteThatBlocks_data()
{
    QTest::addColumn<QString>("blocker");
    QTest::addColumn<int>("signal");   // sent once the verdict is out; 0: none
    QTest::addColumn<bool>("release"); // the holder lets go once the signal is sent
    QTest::addColumn<int>("timeout");  // KVT_DB_TIMEOUT: long where only the signal may end it
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("where"); // "outbox", "database" or "nowhere"

    const QString outbox = QStringLiteral("outbox");
    const QString nowhere = QStringLiteral("nowhere");
    QTest::newRow("silent-server-bound")
        << QStringLiteral("silent") << 0 << false << 1 << 0 << outbox;
    QTest::newRow("silent-server-sigint")
        << QStringLiteral("silent") << int(SIGINT) << false << 600 << 0 << outbox;
    if (!TestDatabase::postgresql()) {
        QTest::newRow("file-held-bound")
            << QStringLiteral("held") << 0 << false << 1 << 5 << nowhere;
        QTest::newRow("file-held-sigterm")
            << QStringLiteral("held") << int(SIGTERM) << false << 5 << 5 << nowhere;
        QTest::newRow("file-held-sigint-then-freed")
            << QStringLiteral("held") << int(SIGINT) << true << 600 << 0
            << QStringLiteral("database");
        return;
    }
    for (const auto &[name, blocker] :
         {std::pair{"table-locked", "held"}, std::pair{"relay-dead", "stalled"}}) {
        QTest::addRow("%s-bound", name)
            << QString::fromLatin1(blocker) << 0 << false << 1 << 0 << outbox;
        QTest::addRow("%s-sigterm", name)
            << QString::fromLatin1(blocker) << int(SIGTERM) << false << 600 << 0 << outbox;
        QTest::addRow("%s-sigint", name)
            << QString::fromLatin1(blocker) << int(SIGINT) << false << 600 << 0 << outbox;
    }
    QTest::newRow("table-and-station-file-held")
        << QStringLiteral("held-both") << 0 << false << 1 << 5 << nowhere;
}

void StationTest::recordWriteThatBlocks()
{
    QFETCH(QString, blocker);
    QFETCH(int, signal);
    QFETCH(bool, release);
    QFETCH(int, timeout);
    QFETCH(int, status);
    QFETCH(QString, where);
    FRESH_DATABASE(database);
    const auto sim = simulator({});
    QVERIFY2(sim->started(), qPrintable(sim->failure()));
    QTemporaryDir station; // the station's own file, and its outbox
    kvt::records::DatabaseUrl own;
    own.path = station.filePath(QStringLiteral("kvt/records.sqlite"));

    std::unique_ptr<kvt::test::TcpRelay> relay;
    std::unique_ptr<Holder> held;
    std::unique_ptr<Holder> ownHeld;
    QString target = database.text();
    if (blocker == u"silent" || blocker == u"stalled") {
        relay = std::make_unique<kvt::test::TcpRelay>(
            database.url().host.isEmpty() ? QStringLiteral("127.0.0.1") : database.url().host,
            database.url().port > 0 ? database.url().port : 5432,
            blocker == u"silent" ? QByteArray() : QByteArray("INSERT INTO test_records"));
        QVERIFY(relay->port() > 0);
        // In the clear, so that the relay sees the INSERT go by.
        target =
            QStringLiteral("postgresql://%1@127.0.0.1:%2/%3?sslmode=disable")
                .arg(database.url().user.isEmpty() ? QStringLiteral("kvt") : database.url().user)
                .arg(relay->port())
                .arg(database.url().remote() ? database.url().name : QStringLiteral("kvt"));
    } else {
        held = std::make_unique<Holder>(database.url());
        QVERIFY(held->held());
        if (blocker == u"held-both") {
            ownHeld = std::make_unique<Holder>(own);
            QVERIFY(ownHeld->held());
        }
    }

    QProcess process;
    kvt::test::ProgramSetup setup = stationIn(station.path());
    setup.environment.append({QStringLiteral("KVT_DB_TIMEOUT"), QString::number(timeout)});
    kvt::test::startKvtctl(process, words("test --port 7 --serial SN-B --db") + QStringList{target},
                           setup);
    QVERIFY(process.waitForStarted());
    // The verdict comes before the record's write, however long that is held up.
    QByteArray out;
    QTRY_VERIFY_WITH_TIMEOUT((out += process.readAllStandardOutput()).contains("\nPASS\n"), 20000);
    if (signal != 0) {
        QVERIFY2(process.state() == QProcess::Running, "ended before its record was kept");
        ::kill(static_cast<pid_t>(process.processId()), signal);
    }
    if (release)
        held->release();
    Run run = finishProgram(process);
    run.out.prepend(QString::fromUtf8(out));
    QVERIFY2(run.status == status, qPrintable(shown(run)));
    const QString id = recordId(run);
    QVERIFY2(!id.isEmpty(), qPrintable(shown(run)));
    QVERIFY2(run.out.indexOf(QStringLiteral("\nPASS\n")) >= 0, qPrintable(shown(run)));
    held.reset();
    ownHeld.reset();

    const auto holds = [&](const kvt::records::DatabaseUrl &url) {
        if (!kvt::records::mayHoldRecords(url))
            return false;
        kvt::records::RecordStore store(url);
        const std::optional<kvt::records::TestRecord> record = store.loadTest(id);
        return record && record->outcome == kvt::records::Outcome::Pass;
    };
    QCOMPARE(holds(database.url()), where == u"database");
    QCOMPARE(holds(own), where == u"outbox");
    if (where == u"outbox") {
        QVERIFY2(run.err.contains(QStringLiteral("waits in sqlite:")), qPrintable(shown(run)));
        kvt::records::RecordStore store(own);
        QCOMPARE(store.waiting().size(), 1);
    }
    if (where == u"nowhere")
        QVERIFY2(run.err.contains(QStringLiteral("was not kept")), qPrintable(shown(run)));
    // Sent once from the outbox when the server is back to itself.
    if (where == u"outbox" && database.url().remote()) {
        QProcess sync;
        kvt::test::startKvtctl(sync,
                               {QStringLiteral("records"), QStringLiteral("sync"),
                                QStringLiteral("--db"), database.text()},
                               stationIn(station.path()));
        const Run sent = finishProgram(sync);
        QVERIFY2(sent.status == 0 && sent.out.startsWith(QStringLiteral("sent 1 record(s)")),
                 qPrintable(shown(sent)));
        kvt::records::RecordStore store(database.url());
        QCOMPARE(store.findTests().size(), 1);
    }
}

// A record meant for a server is in the station's outbox before the server is written to, and
// out of the station's file once the server holds it: a SIGKILL at any point of the write
// leaves it on the server or waiting, and records sync sends it once. "none": a pass, nothing
// left behind; "silent": killed while a server that never answers is connected to;
// "stalled": a relay that goes dead at `stallAt`, and stays dead when "deaf" (the server's
// session outlives the station); "server-holds-it": killed once the server has it, before the
// outbox is told. `synced`: what records sync then says, straight to the server.
void StationTest::recordMeantForAServerSurvivesAKill_data()
{
    QTest::addColumn<QString>("kill");
    QTest::addColumn<QByteArray>("stallAt");
    QTest::addColumn<QString>("synced");

    QTest::newRow("killed-while-connecting")
        << QStringLiteral("silent") << QByteArray() << QString();
    if (!TestDatabase::postgresql())
        return;
    QTest::newRow("pass-leaves-nothing") << QStringLiteral("none") << QByteArray() << QString();
    QTest::newRow("killed-at-the-insert")
        << QStringLiteral("stalled") << QByteArray("INSERT INTO test_records")
        << QStringLiteral("sent 1 record(s) to %1");
    QTest::newRow("killed-mid-record-network-dead")
        << QStringLiteral("deaf") << QByteArray("INSERT INTO test_steps")
        << QStringLiteral("sent 1 record(s) to %1");
    QTest::newRow("killed-once-the-server-holds-it")
        << QStringLiteral("server-holds-it") << QByteArray()
        << QStringLiteral("sent 0 record(s) to %1; 1 were there already");
}

void StationTest::recordMeantForAServerSurvivesAKill()
{
    QFETCH(QString, kill);
    QFETCH(QByteArray, stallAt);
    QFETCH(QString, synced);
    FRESH_DATABASE(database);
    const auto sim = simulator({});
    QVERIFY2(sim->started(), qPrintable(sim->failure()));
    QTemporaryDir station;
    const kvt::records::DatabaseUrl own = stationFile(station.path());
    // What the station's file holds, read while kvtctl may be writing it.
    const auto ownHolds = [&own](QStringList *waiting, QStringList *kept) {
        if (!kvt::records::mayHoldRecords(own))
            return true;
        try {
            kvt::records::RecordStore store(own, kvt::records::RecordStore::Opening::Read);
            for (const kvt::records::Waiting &item : store.waiting())
                *waiting << item.id;
            for (const kvt::records::TestRecord &record : store.findTests())
                *kept << record.id;
            return true;
        } catch (const kvt::records::RecordError &) {
            return false; // not made yet, or held for longer than its bound
        }
    };
    const auto firstWaiting = [&ownHolds] {
        QStringList waiting;
        QStringList kept;
        return ownHolds(&waiting, &kept) && !waiting.isEmpty() ? waiting.first() : QString();
    };

    std::unique_ptr<kvt::test::TcpRelay> relay;
    std::unique_ptr<Holder> serverHeld;
    QString target = database.text();
    if (kill == u"silent") {
        relay = std::make_unique<kvt::test::TcpRelay>(QStringLiteral("127.0.0.1"), 9, stallAt);
        QVERIFY(relay->port() > 0);
        target = QStringLiteral("postgresql://kvt@127.0.0.1:%1/kvt").arg(relay->port());
    } else if (kill == u"stalled" || kill == u"deaf") {
        relay = std::make_unique<kvt::test::TcpRelay>(
            database.url().host.isEmpty() ? QStringLiteral("127.0.0.1") : database.url().host,
            database.url().port > 0 ? database.url().port : 5432, stallAt,
            kill == u"deaf" ? kvt::test::TcpRelay::ClientEnd::Deaf
                            : kvt::test::TcpRelay::ClientEnd::PassedOn);
        QVERIFY(relay->port() > 0);
        target =
            QStringLiteral("postgresql://%1@127.0.0.1:%2/%3?sslmode=disable")
                .arg(database.url().user.isEmpty() ? QStringLiteral("kvt") : database.url().user)
                .arg(relay->port())
                .arg(database.url().name);
    } else if (kill == u"server-holds-it") {
        serverHeld = std::make_unique<Holder>(database.url());
        QVERIFY(serverHeld->held());
    }

    QProcess process;
    kvt::test::ProgramSetup setup = stationIn(station.path());
    // Long, so that only the kill ends the write; a dead network's session is ended by the
    // server within it.
    setup.environment.append({QStringLiteral("KVT_DB_TIMEOUT"),
                              kill == u"deaf" ? QStringLiteral("3") : QStringLiteral("600")});
    kvt::test::startKvtctl(process, words("test --port 7 --serial SN-K --db") + QStringList{target},
                           setup);
    QVERIFY(process.waitForStarted());
    if (kill == u"none") {
        const Run run = finishProgram(process);
        QVERIFY2(run.status == 0, qPrintable(shown(run)));
        const QString id = recordId(run);
        QVERIFY2(run.out.contains(QStringLiteral("record %1 in %2").arg(id, database.text())),
                 qPrintable(shown(run)));
        QStringList waiting;
        QStringList kept;
        QVERIFY(ownHolds(&waiting, &kept));
        QCOMPARE(waiting, QStringList());
        QCOMPARE(kept, QStringList());
        kvt::records::RecordStore central(database.url());
        QVERIFY(central.loadTest(id));
        return;
    }

    // In the outbox before the server is written to.
    QString id;
    QTRY_VERIFY_WITH_TIMEOUT(!(id = firstWaiting()).isEmpty(), 20000);
    if (relay)
        QTRY_VERIFY_WITH_TIMEOUT(stallAt.isEmpty() ? relay->connections() > 0 : relay->stalled(),
                                 20000);
    std::unique_ptr<Holder> ownHeld;
    if (serverHeld) {
        // The server takes the record, and the station's file is held before the outbox is
        // told.
        ownHeld = std::make_unique<Holder>(own);
        QVERIFY(ownHeld->held());
        serverHeld->release();
        QTRY_VERIFY_WITH_TIMEOUT(kvt::records::RecordStore(database.url()).loadTest(id), 20000);
    }
    QVERIFY2(process.state() == QProcess::Running, "ended before it was killed");
    process.kill();
    QVERIFY(process.waitForFinished(kvt::test::kProgramBoundMs));
    ownHeld.reset();

    QStringList waiting;
    QStringList kept;
    QVERIFY(ownHolds(&waiting, &kept));
    QCOMPARE(waiting, QStringList{id});
    QCOMPARE(kept, QStringList{id});
    if (synced.isEmpty())
        return;
    QProcess sync;
    kvt::test::startKvtctl(sync,
                           {QStringLiteral("records"), QStringLiteral("sync"),
                            QStringLiteral("--db"), database.text()},
                           stationIn(station.path()));
    const Run sent = finishProgram(sync);
    QVERIFY2(sent.status == 0 && sent.out.startsWith(synced.arg(database.text())),
             qPrintable(shown(sent)));
    kvt::records::RecordStore central(database.url());
    const QList<kvt::records::TestRecord> records = central.findTests();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first().id, id);
    QCOMPARE(records.first().steps.size(), 12);
}

// A scan's record given up on SIGTERM while a server holds its write waits in the outbox, and
// the scan's status is its own: every unit answered.
void StationTest::scanRecordWriteEndsOnSignal()
{
    const auto sim = simulator({});
    QVERIFY2(sim->started(), qPrintable(sim->failure()));
    QTemporaryDir station;
    kvt::test::TcpRelay silent(QStringLiteral("127.0.0.1"), 9, QByteArray());
    QVERIFY(silent.port() > 0);
    QProcess process;
    kvt::test::ProgramSetup setup = stationIn(station.path());
    setup.environment.append({QStringLiteral("KVT_DB_TIMEOUT"), QStringLiteral("600")});
    kvt::test::startKvtctl(
        process,
        words("scan --port 7 --units 1 --interval 0 --rounds 2 --db") +
            QStringList{QStringLiteral("postgresql://kvt@127.0.0.1:%1/kvt").arg(silent.port())},
        setup);
    QVERIFY(process.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(silent.connections() > 0, 20000);
    QVERIFY(process.state() == QProcess::Running);
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    const Run run = finishProgram(process);
    QVERIFY2(run.status == 0, qPrintable(shown(run)));
    QVERIFY2(run.err.contains(QStringLiteral("was given up on SIGTERM")) &&
                 run.err.contains(QStringLiteral("waits in sqlite:")),
             qPrintable(shown(run)));
    kvt::records::DatabaseUrl own;
    own.path = station.filePath(QStringLiteral("kvt/records.sqlite"));
    kvt::records::RecordStore store(own);
    QCOMPARE(store.waiting().size(), 1);
    QCOMPARE(store.waiting().first().kind, QStringLiteral("scan"));
}

// records and records sync waiting on a server that took the connection and went silent end
// on an end signal, with its status; a signal ignored by the shell that started them (a job
// in the background) is theirs to catch as test's is.
void StationTest::readersEndOnSignals_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("status");

    QTest::newRow("records-sigint") << words("records") << int(SIGINT) << 130;
    QTest::newRow("records-sigterm") << words("records --scans") << int(SIGTERM) << 143;
    QTest::newRow("sync-sigint") << words("records sync") << int(SIGINT) << 130;
    QTest::newRow("sync-sighup") << words("records sync") << int(SIGHUP) << 129;
}

void StationTest::readersEndOnSignals()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, signal);
    QFETCH(int, status);
    QTemporaryDir station;
    // Something waits to be sent, so that sync goes to the server.
    {
        kvt::records::DatabaseUrl own;
        own.path = station.filePath(QStringLiteral("kvt/records.sqlite"));
        kvt::records::RecordStore store(own);
        kvt::records::TestRecord record;
        record.id = kvt::records::newRecordId();
        record.startedAt = record.endedAt = QDateTime::currentDateTimeUtc();
        store.writeTest(record);
        store.keepWaiting({record.id, QStringLiteral("test"), QStringLiteral("elsewhere")});
    }
    kvt::test::TcpRelay silent(QStringLiteral("127.0.0.1"), 9, QByteArray());
    QVERIFY(silent.port() > 0);
    QProcess process;
    process.setChildProcessModifier([] { ::signal(SIGINT, SIG_IGN); });
    kvt::test::startKvtctl(
        process,
        arguments +
            QStringList{QStringLiteral("--db"),
                        QStringLiteral("postgresql://kvt@127.0.0.1:%1/kvt").arg(silent.port())},
        stationIn(station.path()));
    QVERIFY(process.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(silent.connections() > 0, 20000);
    QVERIFY(process.state() == QProcess::Running);
    ::kill(static_cast<pid_t>(process.processId()), signal);
    const Run run = finishProgram(process);
    QVERIFY2(run.status == status, qPrintable(shown(run)));
    QVERIFY2(run.err.contains(QStringLiteral("stopped by ")), qPrintable(shown(run)));
}

void StationTest::longListingsWhole_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("table") << QStringLiteral("table");
    QTest::newRow("csv") << QStringLiteral("--csv");
    QTest::newRow("json") << QStringLiteral("--json");
    QTest::newRow("junit") << QStringLiteral("--junit");
}

void StationTest::longListingsWhole()
{
    QFETCH(QString, format);
    constexpr int kRecords = 1234; // more than two of the listing's batches
    TestDatabase database;
    QVERIFY2(database.failure().isEmpty(), qPrintable(database.failure()));
    QVERIFY(manyRecords(database, kRecords));
    const QString junit = QDir(database.folder()).filePath(QStringLiteral("all.xml"));
    QStringList arguments{QStringLiteral("records"), QStringLiteral("--db"), database.text()};
    if (format == u"--junit")
        arguments << format << junit;
    else if (format != u"table")
        arguments << format;
    QProcess process;
    kvt::test::startKvtctl(process, arguments, stationIn(database.folder()));
    const Run run = finishProgram(process);
    QVERIFY2(run.status == 0, qPrintable(shown(run)));

    // Every record once, in the order listed: by start, then by id.
    QStringList ids;
    if (format == u"table") {
        for (const QString &line : run.out.split(u'\n', Qt::SkipEmptyParts)) {
            if (line.startsWith(u'2'))
                ids << line.section(u' ', -1);
        }
        QCOMPARE(run.out.count(QStringLiteral("    failed: alarms\n")), kRecords);
    } else if (format == u"--csv") {
        QStringList lines = run.out.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QVERIFY(lines.value(0).startsWith(QStringLiteral("id,")));
        lines.removeFirst();
        for (const QString &line : std::as_const(lines)) {
            QVERIFY2(line.contains(QStringLiteral(",alarms,")), qPrintable(line));
            ids << line.section(u',', 0, 0);
        }
    } else if (format == u"--json") {
        for (const QJsonValue &record : QJsonDocument::fromJson(run.out.toUtf8()).array()) {
            QCOMPARE(record.toObject().value(QStringLiteral("steps")).toArray().size(), 3);
            ids << record.toObject().value(QStringLiteral("id")).toString();
        }
    } else {
        QFile file(junit);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&file);
        while (xml.readNextStartElement()) {
            if (xml.name() == u"testsuites") {
                QCOMPARE(xml.attributes().value(QStringLiteral("tests")).toInt(), 3 * kRecords);
                QCOMPARE(xml.attributes().value(QStringLiteral("failures")).toInt(), kRecords);
                QCOMPARE(xml.attributes().value(QStringLiteral("errors")).toInt(), 0);
                continue;
            }
            ids << xml.attributes().value(QStringLiteral("id")).toString();
            xml.skipCurrentElement();
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    }
    QStringList expected{QStringLiteral("model")};
    for (int i = 1; i < kRecords; ++i)
        expected << QStringLiteral("r%1").arg(i);
    QStringList sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), kRecords);
    if (!TestDatabase::postgresql()) // a server orders text by its own collation
        QCOMPARE(ids, sorted);
    QCOMPARE(ids.size(), kRecords);
}

void StationTest::listingEndsWithItsReader_data()
{
    QTest::addColumn<bool>("readerGoes");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said");
    // As the line commands end: quietly with SIGPIPE's status for a pager quit, with 5 and the
    // system's reason for a disk that is full.
    QTest::newRow("pager-quit") << true << 141 << QString();
    QTest::newRow("disk-full") << false << 5 << QStringLiteral("No space left on device");
}

void StationTest::listingEndsWithItsReader()
{
    QFETCH(bool, readerGoes);
    QFETCH(int, status);
    QFETCH(QString, said);
    TestDatabase database;
    QVERIFY2(database.failure().isEmpty(), qPrintable(database.failure()));
    QVERIFY(manyRecords(database, 3000));
    // A reader that takes the first bytes and goes, as a pager quit does.
    QProcess reader;
    QProcess process;
    if (readerGoes) {
        process.setStandardOutputProcess(&reader);
        reader.start(QStringLiteral("head"), {QStringLiteral("-c"), QStringLiteral("1000")});
    } else {
        process.setStandardOutputFile(QStringLiteral("/dev/full"));
    }
    kvt::test::startKvtctl(process,
                           {QStringLiteral("records"), QStringLiteral("--db"), database.text(),
                            QStringLiteral("--json")},
                           stationIn(database.folder()));
    const Run run = finishProgram(process);
    if (readerGoes)
        QVERIFY(reader.waitForFinished(kvt::test::kProgramBoundMs));
    QVERIFY2(run.status == status, qPrintable(shown(run)));
    if (said.isEmpty())
        QVERIFY2(run.err.isEmpty(), qPrintable(shown(run)));
    else
        QVERIFY2(run.err.contains(said), qPrintable(shown(run)));
}

void StationTest::plansAndUsage_data()
{
    QTest::addColumn<QByteArray>("plan"); // written to a file for --plan; empty: none
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("err");

    QTest::newRow("not-json") << QByteArray("{\"steps\": [\n  {\"step\": \"count\",,}]}")
                              << QStringList() << 2 << QStringLiteral("plan.json: line 2, column");
    QTest::newRow("unknown-key")
        << QByteArray(R"({"steps": [{"step": "count"}, {"step": "reset-all", "maxcount": 3}]})")
        << QStringList() << 2
        << QStringLiteral("plan.json: steps[1].maxcount: a reset-all step takes \"maxCount\"");
    QTest::newRow("key-twice")
        << QByteArray(R"({"steps": [{"step": "count", "replyLimitMs": 1, "replyLimitMs": 60000}]})")
        << QStringList() << 2
        << QStringLiteral("plan.json: steps[0].replyLimitMs: given twice, at line 1, column 30");
    QTest::newRow("no-plan-file") << QByteArray() << words("--plan /nonexistent/plan.json") << 2
                                  << QStringLiteral("cannot read the plan /nonexistent/plan.json");
    // A file's name and a plan's text quoted in a message are shown, never acted on.
    QTest::newRow("no-plan-file-named-with-escapes")
        << QByteArray()
        << QStringList{QStringLiteral("--plan"), QStringLiteral("/nonexistent/\x1b[2J\u202E")} << 2
        << QStringLiteral("cannot read the plan /nonexistent/\\x1b[2J\\u202e");
    QTest::newRow("unknown-key-with-escapes")
        << QByteArray("{\"steps\": [{\"step\": \"count\", \"\\u001b[2Jx\": 1}]}") << QStringList()
        << 2 << QStringLiteral("plan.json: steps[0].\\x1b[2Jx");
    QTest::newRow("bad-db") << QByteArray() << words("--db mysql://x:pw@h/d") << 2
                            << QStringLiteral("--db: the database must be sqlite:PATH or");
    QTest::newRow("json-and-csv") << QByteArray() << words("--json --csv") << 2
                                  << QStringLiteral("test does not take --csv");
    QTest::newRow("port-error") << QByteArray() << words("--port 31999") << 1
                                << QStringLiteral("kvtctl: ");
}

void StationTest::plansAndUsage()
{
    QFETCH(QByteArray, plan);
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, err);
    QTemporaryDir folder;
    QStringList all = words("test") + arguments;
    if (!plan.isEmpty()) {
        const QString path = fileIn(folder, QStringLiteral("plan.json"), plan);
        QVERIFY(!path.isEmpty());
        all << QStringLiteral("--plan") << path;
        err.replace(QStringLiteral("plan.json"), path);
    }
    const Run run = runKvtctl(all, m_station);
    QVERIFY2(run.status == status, qPrintable(shown(run)));
    QVERIFY2(run.err.contains(err), qPrintable(shown(run)));
    QVERIFY(!run.err.contains(QStringLiteral(":pw@")));
    QVERIFY2(!run.err.contains(u'\x1b') && !run.err.contains(QChar(0x202E)), qPrintable(run.err));
}

// The record keeps the plan file's text and the hash of that very text, a byte-order mark and
// CR LF line ends included.
void StationTest::planKeptAsItsFile()
{
    FRESH_DATABASE(database);
    const auto sim = simulator({});
    QVERIFY2(sim->started(), qPrintable(sim->failure()));
    QTemporaryDir folder;
    const QByteArray text =
        "\xef\xbb\xbf{\"plan\": \"bom\",\r\n \"steps\": [{\"step\": \"count\"}]}\r\n";
    const QString plan = fileIn(folder, QStringLiteral("bom.json"), text);
    QVERIFY(!plan.isEmpty());
    const Run run = runKvtctl(
        test(database, "--json") + QStringList{QStringLiteral("--plan"), plan}, m_station);
    QVERIFY2(run.status == 0, qPrintable(shown(run)));
    const QString id =
        QJsonDocument::fromJson(run.out.toUtf8()).object().value(QStringLiteral("id")).toString();
    const std::optional<kvt::records::TestRecord> stored =
        kvt::records::loadTestRecord(database.text(), id);
    QVERIFY(stored);
    QCOMPARE(stored->planText.toUtf8(), text);
    QCOMPARE(
        stored->planHash,
        QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex()));
}

QTEST_GUILESS_MAIN(StationTest)
#include "tst_station.moc"
