// kvtctl test and kvtctl records as a test station runs them: against kvtsim on a private
// alias directory, writing to a real database (an SQLite file, or with
// KVT_TEST_DATABASE=postgresql the PostgreSQL server of pg_virtualenv). A healthy unit passes
// and its record reads back whole; each faulty unit fails at its step with its message; JUnit
// that xmllint takes; awkward values stored exactly; two stations writing at once; a central
// server that is away (the record waits and is sent once); Ctrl-C; and a password never shown.
#include "core/loginname.h"
#include "records/recordstore.h"
#include "tests/support/privateruntimedir.h"
#include "tests/support/programrun.h"
#include "tests/support/simulatorprocess.h"
#include "tests/support/testdatabase.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

using kvt::test::SimulatorProcess;
using kvt::test::TestDatabase;

namespace {

constexpr int kPort = 7;
constexpr int kRunMs = 60000;

using Run = kvt::test::ProgramRun;

QString shown(const Run &run)
{
    return QStringLiteral("status %1\n--- out:\n%2--- err:\n%3")
        .arg(run.status)
        .arg(run.out, run.err);
}

QStringList words(const char *text)
{
    return QString::fromLatin1(text).split(u' ', Qt::SkipEmptyParts);
}

std::unique_ptr<SimulatorProcess> simulator(const QStringList &arguments, int port = kPort)
{
    return std::make_unique<SimulatorProcess>(
        QStringLiteral(KVTSIM_PATH),
        QStringList{QStringLiteral("--port"), QString::number(port)} + arguments);
}

void start(QProcess &process, const QStringList &arguments, const QString &dataHome)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QStringLiteral(KVTCTL_PATH), arguments);
}

Run finish(QProcess &process)
{
    return kvt::test::finishProgram(process, kRunMs);
}

QJsonObject stepNamed(const QJsonObject &record, const QString &name)
{
    for (const QJsonValue &step : record.value(QStringLiteral("steps")).toArray()) {
        if (step.toObject().value(QStringLiteral("name")).toString() == name)
            return step.toObject();
    }
    return {};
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
    void awkwardValuesStoredExactly();
    void twoStationsAtOnce();
    void serverAwayRecordWaitsAndIsSentOnce();
    void ctrlCAbortsAndRecords();
    void scanRecordsItsSummary();
    void scanRecordDrawsAsItsCsv();
    void readersMakeNoDatabase();
    void plansAndUsage_data();
    void plansAndUsage();
    void planKeptAsItsFile();

private:
    Run kvtctl(const QStringList &arguments)
    {
        QProcess process;
        start(process, arguments, m_data.path());
        return finish(process);
    }
    QStringList test(const TestDatabase &database, const char *more = "")
    {
        return words("test --port 7") + words(more) +
               QStringList{QStringLiteral("--db"), database.text()};
    }

    kvt::test::PrivateRuntimeDir m_runtime;
    QTemporaryDir m_data; // the station's own folder: XDG_DATA_HOME
};

void StationTest::healthyUnitPasses()
{
    FRESH_DATABASE(database);
    const auto sim = simulator({});
    QVERIFY2(sim->started(), qPrintable(sim->failure()));
    const QString junit = m_data.filePath(QStringLiteral("healthy.xml"));
    const QString log = m_data.filePath(QStringLiteral("healthy.log"));
    const Run run =
        kvtctl(test(database, "--serial SN-100 --operator ola --station bench-2") +
               QStringList{QStringLiteral("--junit"), junit, QStringLiteral("--log"), log});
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

    const Run listed = kvtctl({QStringLiteral("records"), QStringLiteral("--json"),
                               QStringLiteral("--db"), database.text()});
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
    const Run plan = kvtctl(words("test --print-plan"));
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
    QVERIFY(!kvt::loginName().isEmpty());
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"USER", "LOGNAME", "USERNAME"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_data.path());
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(KVTCTL_PATH), test(database));
    const Run run = finish(process);
    QVERIFY2(run.status == 0, qPrintable(shown(run)));
    const Run listed = kvtctl({QStringLiteral("records"), QStringLiteral("--json"),
                               QStringLiteral("--db"), database.text()});
    const QJsonArray records = QJsonDocument::fromJson(listed.out.toUtf8()).array();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first().toObject().value(QStringLiteral("operator")).toString(),
             kvt::loginName());
}

void StationTest::faultyUnitsFail_data()
{
    QTest::addColumn<QStringList>("simulator");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QString>("step");    // the first step that fails
    QTest::addColumn<QString>("message"); // in its message
    QTest::addColumn<QByteArray>("plan"); // empty: the built-in plan

    QTest::newRow("silent") << words("--silent 1") << 3 << QStringLiteral("error")
                            << QStringLiteral("count")
                            << QStringLiteral("no answer to Return Count within 500 ms")
                            << QByteArray();
    QTest::newRow("garbling") << words("--garble 1") << 4 << QStringLiteral("fail")
                              << QStringLiteral("count")
                              << QStringLiteral("Return Count: bad answer: ") << QByteArray();
    QTest::newRow("no-reset") << words("--no-reset 1") << 4 << QStringLiteral("fail")
                              << QStringLiteral("reset-all")
                              << QStringLiteral("after Reset all, channels 1 (") << QByteArray();
    QTest::newRow("alarm") << words("--alarm 1:6") << 4 << QStringLiteral("fail")
                           << QStringLiteral("alarms") << QStringLiteral("channel 6 is in alarm")
                           << QByteArray();
    // Without a reset of all first, so that the channel zeroed by the fault had counts to lose.
    QTest::newRow("cross-reset") << words("--cross-reset 1") << 4 << QStringLiteral("fail")
                                 << QStringLiteral("reset-channel-1")
                                 << QStringLiteral("channel 2 went from ")
                                 << QByteArray(R"({"steps": [{"step": "reset-channels"}]})");
}

void StationTest::faultyUnitsFail()
{
    QFETCH(QStringList, simulator);
    QFETCH(int, status);
    QFETCH(QString, outcome);
    QFETCH(QString, step);
    QFETCH(QString, message);
    QFETCH(QByteArray, plan);
    FRESH_DATABASE(database);
    const auto sim = ::simulator(simulator);
    QVERIFY2(sim->started(), qPrintable(sim->failure()));
    const QString junit = m_data.filePath(QStringLiteral("fault.xml"));
    QStringList arguments =
        test(database, "--json") + QStringList{QStringLiteral("--junit"), junit};
    QTemporaryDir folder;
    if (!plan.isEmpty()) {
        QFile file(folder.filePath(QStringLiteral("plan.json")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(plan), plan.size());
        file.close();
        arguments << QStringLiteral("--plan") << file.fileName();
    }
    const Run run = kvtctl(arguments);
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
    QFile file(folder.filePath(QStringLiteral("resets.json")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"steps": [{"step": "reset-channels", "maxCount": 5}]})");
    file.close();
    const Run run = kvtctl(test(database, "--json --timeout 3") +
                           QStringList{QStringLiteral("--plan"), file.fileName()});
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

void StationTest::awkwardValuesStoredExactly()
{
    FRESH_DATABASE(database);
    const auto sim = simulator({});
    QVERIFY2(sim->started(), qPrintable(sim->failure()));
    const QString serial = QStringLiteral("SN 'x\"; DROP TABLE test_records; --");
    const QString operatorName = QStringLiteral("Zoë Ångström\nsecond line 計");
    const Run run =
        kvtctl(test(database, "--json") + QStringList{QStringLiteral("--serial"), serial,
                                                      QStringLiteral("--operator"), operatorName});
    QVERIFY2(run.status == 0, qPrintable(shown(run)));
    const QString id =
        QJsonDocument::fromJson(run.out.toUtf8()).object().value(QStringLiteral("id")).toString();
    const Run listed =
        kvtctl({QStringLiteral("records"), QStringLiteral("--json"), QStringLiteral("--serial"),
                serial, QStringLiteral("--db"), database.text()});
    const QJsonArray records = QJsonDocument::fromJson(listed.out.toUtf8()).array();
    QVERIFY2(records.size() == 1, qPrintable(shown(listed)));
    QCOMPARE(records.first().toObject().value(QStringLiteral("id")).toString(), id);
    QCOMPARE(records.first().toObject().value(QStringLiteral("serial")).toString(), serial);
    QCOMPARE(records.first().toObject().value(QStringLiteral("operator")).toString(), operatorName);

    // CSV and JUnit carry them as their formats allow.
    const QString junit = m_data.filePath(QStringLiteral("awkward.xml"));
    const Run csv =
        kvtctl({QStringLiteral("records"), QStringLiteral("--csv"), QStringLiteral("--db"),
                database.text(), QStringLiteral("--junit"), junit});
    QCOMPARE(csv.status, 0);
    QVERIFY2(csv.out.contains(QStringLiteral("\"SN 'x\"\"; DROP TABLE test_records; --\"")),
             qPrintable(csv.out));
    QVERIFY2(csv.out.contains(u'"' + operatorName + u'"'), qPrintable(csv.out));
    QProcess xmllint;
    xmllint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), junit});
    QVERIFY(xmllint.waitForFinished(10000));
    QVERIFY2(xmllint.exitCode() == 0, xmllint.readAllStandardError().constData());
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
    start(a, test(database, "--serial A --station one"), m_data.path());
    start(b,
          words("test --port 8 --serial B --station two") +
              QStringList{QStringLiteral("--db"), database.text()},
          m_data.path());
    const Run ra = finish(a);
    const Run rb = finish(b);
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
        QProcess process;
        start(process, arguments, data.path());
        return finish(process);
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
    const QString plan = folder.filePath(QStringLiteral("watch.json"));
    QFile file(plan);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"plan": "watch", "steps": [{"step": "count"},
        {"step": "watch", "seconds": 60, "minPerSecond": 0.5, "maxPerSecond": 20},
        {"step": "alarms"}]})");
    file.close();
    QProcess process;
    start(process, test(database) + QStringList{QStringLiteral("--plan"), plan}, m_data.path());
    QVERIFY(process.waitForStarted());
    // The watch has begun once the count step's line is out.
    QByteArray out;
    QTRY_VERIFY_WITH_TIMEOUT((out += process.readAllStandardOutput()).contains("count"), 20000);
    ::kill(static_cast<pid_t>(process.processId()), SIGINT);
    const Run run = finish(process);
    QVERIFY2(run.status == 130, qPrintable(shown(run) + QString::fromUtf8(out)));
    kvt::records::RecordStore store(database.url());
    const QList<kvt::records::TestRecord> records = store.findTests();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first().outcome, kvt::records::Outcome::Aborted);
    QCOMPARE(records.first().steps.size(), 3);
    QCOMPARE(records.first().steps.at(0).verdict, QStringLiteral("pass"));
    QCOMPARE(records.first().steps.at(1).verdict, QStringLiteral("skipped"));
}

void StationTest::scanRecordsItsSummary()
{
    FRESH_DATABASE(database);
    const auto sim = simulator(words("--units 1-2 --silent 2"));
    QVERIFY2(sim->started(), qPrintable(sim->failure()));
    const Run run = kvtctl(words("scan --port 7 --units 1-2 --interval 0 --rounds 3 --db") +
                           QStringList{database.text()});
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
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_data.path());
    for (const char *name : {"USER", "LOGNAME", "USERNAME"})
        environment.remove(QString::fromLatin1(name));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QStringLiteral(KVTCTL_PATH), arguments);
    const Run scan = finish(process);
    QVERIFY2(scan.status == 3 || scan.status == 4, qPrintable(shown(scan)));
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("the scan's record (\\S+) is in ")).match(scan.err);
    QVERIFY2(match.hasMatch(), qPrintable(shown(scan)));
    const QString id = match.captured(1);
    QVERIFY(!kvt::records::loadScanRecord(database.text(), id)->operatorName.isEmpty());
    // Listed with its id, as the one scan of the database, its report kept.
    const Run listed = kvtctl({QStringLiteral("records"), QStringLiteral("--scans"),
                               QStringLiteral("--json"), QStringLiteral("--db"), database.text()});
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
        const Run run = kvtctl(QStringList{QStringLiteral("report")} + from +
                               QStringList{QStringLiteral("--title"), QStringLiteral("bench 2"),
                                           QStringLiteral("-o"), page});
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
    const Run untitled = kvtctl({QStringLiteral("report"), QStringLiteral("--record"), id,
                                 QStringLiteral("--db"), database.text(), QStringLiteral("-o"),
                                 m_data.filePath(QStringLiteral("untitled.svg"))});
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
        QProcess process;
        start(process, arguments, home.path());
        return finish(process);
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
        QFile file(folder.filePath(QStringLiteral("plan.json")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(plan);
        file.close();
        all << QStringLiteral("--plan") << file.fileName();
        err.replace(QStringLiteral("plan.json"), file.fileName());
    }
    const Run run = kvtctl(all);
    QVERIFY2(run.status == status, qPrintable(shown(run)));
    QVERIFY2(run.err.contains(err), qPrintable(shown(run)));
    QVERIFY(!run.err.contains(QStringLiteral(":pw@")));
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
    QFile file(folder.filePath(QStringLiteral("bom.json")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(text), text.size());
    file.close();
    const Run run =
        kvtctl(test(database, "--json") + QStringList{QStringLiteral("--plan"), file.fileName()});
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
