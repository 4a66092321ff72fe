// kvtstation's window as an operator uses it, offscreen: a serial entered tests the unit that
// kvtsim offers on the station's port, through the station's runner, and keeps its record in a real
// database; the verdict panel, the shift and the outbox show what happened.
#include "linescreen/stationwindow.h"
#include "records/recordstore.h"
#include "tests/support/privateruntimedir.h"
#include "tests/support/simulatorprocess.h"
#include "tests/support/testdatabase.h"

#include <QApplication>
#include <QLabel>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using kvt::linescreen::StationPlan;
using kvt::linescreen::StationSettings;
using kvt::linescreen::StationWindow;
using kvt::records::Outcome;
using kvt::records::TestRecord;
using kvt::test::SimulatorProcess;
using kvt::test::TestDatabase;

namespace {

// Drives a StationWindow through its public calls and compares what it shows with what it kept. A
// test usually sets up a database, then a simulator on this port, then a window whose settings
// name both; testSerial() enters a serial and runs the event loop until the verdict is in. The
// panel, the shift and the steps are then read from the window, and the records from the database
// through a store of the test's own. The tests share the port and the XDG_DATA_HOME variable, so
// they cannot run side by side, and init() gives each one a fresh data folder.
constexpr int kPort = 9;
// The bound on a single wait, not a delay: a wait ends as soon as its condition holds, and a test
// that hangs fails after 60 seconds.
constexpr int kTestMs = 60000;

QStringList words(const char *text)
{
    return QString::fromLatin1(text).split(u' ', Qt::SkipEmptyParts);
}

// The caller owns the process and checks started() before using the port. The port goes in front
// of the row's own arguments: "--alarm 1:6" becomes --port 9 --alarm 1:6.
std::unique_ptr<SimulatorProcess> simulator(const QStringList &arguments)
{
    return std::make_unique<SimulatorProcess>(
        QStringLiteral(KVTSIM_PATH),
        QStringList{QStringLiteral("--port"), QString::number(kPort)} + arguments);
}

// The station line-1 and the operator ada are fixed here because verdicts() looks for both in the
// kept record. An empty db leaves the database setting at its default.
StationSettings settingsFor(const QString &db, const QString &pattern = {})
{
    StationSettings settings;
    settings.line.port = kPort;
    if (!db.isEmpty())
        settings.line.db = kvt::records::parseDatabaseUrl(db).value;
    settings.line.station = QStringLiteral("line-1");
    settings.line.operatorName = QStringLiteral("ada");
    settings.serialPattern = kvt::linescreen::parseSerialPattern(pattern).value;
    return settings;
}

// The text is written from the plan itself, so the two cannot disagree.
// abortKeepsAnAbortedRecord() goes the other way and parses its plan from a text.
StationPlan builtInPlan()
{
    StationPlan plan;
    plan.plan = kvt::station::defaultPlan();
    plan.text = kvt::station::planJson(plan.plan);
    return plan;
}

// Opens a store of its own on each call, so what it returns was really written to the database and
// is not just remembered by the window.
QList<TestRecord> testsIn(const kvt::records::DatabaseUrl &url)
{
    kvt::records::RecordStore store(url);
    return store.findTests();
}

// The panel's words are read from its accessible name: the headline on the first line, the serial
// and any reason below it, as in "PASS", then "serial SN-7, retest 2".
QString panelText(const StationWindow &window)
{
    return window.findChild<QWidget *>(QStringLiteral("verdictPanel"))->accessibleName();
}

// Draws the panel into an image and takes the pixel four in from the top left corner as its
// background. verdicts() compares it exactly, so a gradient or a border reaching that far would
// fail the test.
QColor panelColour(StationWindow &window)
{
    auto *panel = window.findChild<QWidget *>(QStringLiteral("verdictPanel"));
    return panel->grab().toImage().pixelColor(4, 4);
}

// The state line is made of parts separated by "|"; the last one tells how things stand with the
// central server.
QString stateText(const StationWindow &window)
{
    return window.findChild<QLabel *>(QStringLiteral("state"))->text();
}

// Enters a serial as the scanner does and waits for its verdict.
bool testSerial(StationWindow &window, const QString &serial)
{
    window.enterSerial(serial);
    // True means that no test is running, not that one has run: a refused serial gives true at
    // once. The wait relies on testing() being true by the time enterSerial() returns, or it would
    // end before the test had begun.
    return QTest::qWaitFor([&] { return !window.testing(); }, kTestMs);
}

} // namespace

class StationWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void verdicts_data();
    void verdicts();
    void refusedSerialIsNotTested_data();
    void refusedSerialIsNotTested();
    void retestKeepsItsAttempt();
    void portMissingThenPluggedIn();
    void recordKeptNowhereIsAnError();
    void abortKeepsAnAbortedRecord();
    void serverAwayRecordWaitsAndIsSentOnce();
    void historySurvivesARestart();
    void certificateSaved();

private:
    // Made once with the test object and held to the end of the run, while m_data is replaced
    // again and again by init().
    kvt::test::PrivateRuntimeDir m_runtime;
    std::unique_ptr<QTemporaryDir> m_data; // the station's own file: XDG_DATA_HOME
};

// Qt Test calls this before each test function and again before each data row, so records waiting
// in one station's file cannot turn up in the next test.
void StationWindowTest::init()
{
    m_data = std::make_unique<QTemporaryDir>();
    // Set before a window is made, so that the window finds this folder and not the user's own.
    qputenv("XDG_DATA_HOME", m_data->path().toLocal8Bit());
}

void StationWindowTest::verdicts_data()
{
    QTest::addColumn<QStringList>("simulator"); // empty: no unit on the port at all
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("headline");
    QTest::addColumn<QString>("because");
    QTest::addColumn<QColor>("colour");
    // The list names its unit because an empty one would mean no simulator at all.
    QTest::newRow("healthy") << QStringList{QStringLiteral("--units"), QStringLiteral("1")}
                             << int(Outcome::Pass) << QStringLiteral("PASS") << QString()
                             << QColor(0x1b, 0x7f, 0x2e);
    // 1:6 is unit 1, channel 6, which is the channel the reason must name.
    QTest::newRow("alarm") << words("--alarm 1:6") << int(Outcome::Fail) << QStringLiteral("FAIL")
                           << QStringLiteral("alarms: channel 6 is in alarm")
                           << QColor(0xc0, 0x1c, 0x1c);
    // A unit that does not answer is an ERROR and not a FAIL: nothing was measured that could be
    // judged. It shares its colour with the missing port below.
    QTest::newRow("silent") << words("--silent 1") << int(Outcome::Error) << QStringLiteral("ERROR")
                            << QStringLiteral("unit 1 never answered") << QColor(0xf0, 0xa0, 0x00);
    QTest::newRow("no-port") << QStringList() << int(Outcome::Error) << QStringLiteral("ERROR")
                             << QStringLiteral("Port %1: no such port").arg(kPort)
                             << QColor(0xf0, 0xa0, 0x00);
}

void StationWindowTest::verdicts()
{
    QFETCH(QStringList, simulator);
    QFETCH(int, outcome);
    QFETCH(QString, headline);
    QFETCH(QString, because);
    QFETCH(QColor, colour);
    TestDatabase database;
    QVERIFY2(database.failure().isEmpty(), qPrintable(database.failure()));
    std::unique_ptr<SimulatorProcess> sim;
    if (!simulator.isEmpty()) {
        // The fetched column has the same name and hides the function, so the function is called
        // through the global scope.
        sim = ::simulator(simulator);
        QVERIFY2(sim->started(), qPrintable(sim->failure()));
    }
    // Declared after the database and the simulator, the window is destroyed before them and does
    // not outlive what it is connected to.
    StationWindow window(settingsFor(database.text()), builtInPlan(), QStringLiteral("eol"));
    window.show();
    QVERIFY(testSerial(window, QStringLiteral("SN-100")));

    const QString text = panelText(window);
    // The line break is part of the comparison, so the headline must be the whole first line and
    // not just its beginning.
    QVERIFY2(text.startsWith(headline + u'\n'), qPrintable(text));
    QVERIFY2(text.contains(because), qPrintable(text));
    QCOMPARE(panelColour(window), colour);
    const QList<TestRecord> kept = testsIn(database.url());
    // A test that ended in ERROR leaves a record as well, even when the port could not be opened.
    QCOMPARE(kept.size(), 1);
    QCOMPARE(int(kept.first().outcome), outcome);
    QCOMPARE(kept.first().serial, QStringLiteral("SN-100"));
    QCOMPARE(kept.first().station, QStringLiteral("line-1"));
    QCOMPARE(kept.first().operatorName, QStringLiteral("ada"));
    QCOMPARE(kept.first().attempt, 1);
    if (sim)
        QCOMPARE(kept.first().steps.size(), 12);
    // The steps as they ran, and the shift.
    auto *steps = window.findChild<QTableWidget *>(QStringLiteral("steps"));
    // The built-in plan has 12 steps, and a silent unit still gets a row for each; without a port
    // no step was begun and the table stays empty.
    QCOMPARE(steps->rowCount(), sim ? 12 : 0);
    // An ERROR counts as a test run, but only a PASS at the first attempt adds to firstPassed.
    QCOMPARE(window.shift().run, 1);
    QCOMPARE(window.shift().firstPassed, outcome == int(Outcome::Pass) ? 1 : 0);
}

void StationWindowTest::refusedSerialIsNotTested_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("why");
    QTest::newRow("empty") << QString() << QString() << QStringLiteral("no serial number");
    QTest::newRow("control-character")
        << QString() << QStringLiteral("SN\x1b[2J") << QStringLiteral("control character");
    // The pattern fits the first seven characters, SN-1234, and the serial is still refused: it
    // must match as a whole.
    QTest::newRow("not-the-pattern") << QStringLiteral("SN-[0-9]{4}") << QStringLiteral("SN-12345")
                                     << QStringLiteral("pattern SN-[0-9]{4}");
}

void StationWindowTest::refusedSerialIsNotTested()
{
    QFETCH(QString, pattern);
    QFETCH(QString, serial);
    QFETCH(QString, why);
    TestDatabase database;
    QVERIFY2(database.failure().isEmpty(), qPrintable(database.failure()));
    const auto sim = simulator({});
    QVERIFY2(sim->started(), qPrintable(sim->failure()));
    StationWindow window(settingsFor(database.text(), pattern), builtInPlan(), {});
    window.enterSerial(serial);
    // Asked without waiting, as a refusal is decided within enterSerial() itself.
    QVERIFY(!window.testing());
    QVERIFY2(panelText(window).startsWith(QStringLiteral("NOT TESTED\n")),
             qPrintable(panelText(window)));
    QVERIFY2(panelText(window).contains(why), qPrintable(panelText(window)));
    // A refused serial must not count in the shift, or it would lower the yield without a unit
    // having been tested.
    QCOMPARE(window.shift().run, 0);
    // Nothing was tested: the next serial is, and is the only record.
    QVERIFY(testSerial(window, QStringLiteral("SN-1234")));
    QCOMPARE(testsIn(database.url()).size(), 1);
}

void StationWindowTest::retestKeepsItsAttempt()
{
    TestDatabase database;
    QVERIFY2(database.failure().isEmpty(), qPrintable(database.failure()));
    auto sim = simulator(words("--alarm 1:2"));
    QVERIFY2(sim->started(), qPrintable(sim->failure()));
    StationWindow window(settingsFor(database.text()), builtInPlan(), {});
    QVERIFY(testSerial(window, QStringLiteral("SN-7")));
    QVERIFY(panelText(window).startsWith(QStringLiteral("FAIL")));
    // The yield counts units by their first attempt: one unit, SN-7, which failed.
    QCOMPARE(window.shift().text(),
             QStringLiteral("1 test, 0 passed, 1 failed; first-pass yield 0 % (0 of 1 unit)"));
    // Mended and tested again; the simulator started anew on the same port between the two is
    // no error, the port being opened for each test.
    sim.reset();
    // The old process has to be gone before this line. The assignment alone would start the new
    // one first and drop the old one after, with both wanting the same port.
    sim = simulator({});
    QVERIFY2(sim->started(), qPrintable(sim->failure()));
    QVERIFY(testSerial(window, QStringLiteral("SN-7")));
    QVERIFY2(panelText(window).startsWith(QStringLiteral("PASS\nserial SN-7, retest 2")),
             qPrintable(panelText(window)));
    // The retest adds a test and a pass, but SN-7 remains a single unit that failed at first, so
    // the yield stays at 0 of 1.
    QCOMPARE(window.shift().text(),
             QStringLiteral("2 tests, 1 passed, 1 failed; first-pass yield 0 % (0 of 1 unit)"));
    QVERIFY(testSerial(window, QStringLiteral("SN-8")));
    // SN-8 passes at once: three tests on two units, one of them good the first time, which is 50
    // %.
    QCOMPARE(window.shift().text(),
             QStringLiteral("3 tests, 2 passed, 1 failed; first-pass yield 50 % (1 of 2 units)"));
    const QList<TestRecord> kept = testsIn(database.url());
    QCOMPARE(kept.size(), 3);
    // The records come oldest first, and attempts are numbered per serial: SN-7 has 1 and 2, SN-8
    // starts again at 1.
    QCOMPARE(kept.at(0).attempt, 1);
    QCOMPARE(kept.at(1).attempt, 2);
    QCOMPARE(kept.at(2).attempt, 1);
}

// No adapter on the port when the first serial comes: an ERROR naming the port; plugged in,
// the next serial is tested.
void StationWindowTest::portMissingThenPluggedIn()
{
    TestDatabase database;
    QVERIFY2(database.failure().isEmpty(), qPrintable(database.failure()));
    // The window is made while nothing is on the port, which must not keep it from opening.
    StationWindow window(settingsFor(database.text()), builtInPlan(), {});
    QVERIFY(testSerial(window, QStringLiteral("SN-P")));
    QVERIFY2(
        panelText(window).startsWith(QStringLiteral("ERROR\nserial SN-P\nPort %1: ").arg(kPort)),
        qPrintable(panelText(window)));
    const auto sim = simulator({});
    QVERIFY2(sim->started(), qPrintable(sim->failure()));
    QVERIFY(testSerial(window, QStringLiteral("SN-P")));
    // The try without a port was kept as the first attempt, so this one is number 2 although the
    // unit had not been reached before.
    QVERIFY2(panelText(window).startsWith(QStringLiteral("PASS\nserial SN-P, retest 2")),
             qPrintable(panelText(window)));
    QCOMPARE(testsIn(database.url()).size(), 2);
}

// A unit that passed, and a database that cannot be written (its folder is a file): the screen
// says ERROR and why, never PASS.
void StationWindowTest::recordKeptNowhereIsAnError()
{
    // A healthy unit is on the port, so the ERROR below can come only from keeping the record.
    const auto sim = simulator({});
    QVERIFY2(sim->started(), qPrintable(sim->failure()));
    QTemporaryDir folder;
    QFile notAFolder(folder.filePath(QStringLiteral("file")));
    QVERIFY(notAFolder.open(QIODevice::WriteOnly));
    notAFolder.close();
    StationWindow window(settingsFor(QStringLiteral("sqlite:") + notAFolder.fileName() +
                                     QStringLiteral("/records.sqlite")),
                         builtInPlan(), {});
    QVERIFY(testSerial(window, QStringLiteral("SN-N")));
    const QString text = panelText(window);
    QVERIFY2(text.startsWith(QStringLiteral("ERROR\nserial SN-N\nthe record was kept nowhere: ")),
             qPrintable(text));
    // Without a kept record there is no last test to refer to, yet the shift below still counts
    // the run.
    QVERIFY(!window.lastTest());
    QCOMPARE(window.shift().run, 1);
}

void StationWindowTest::abortKeepsAnAbortedRecord()
{
    TestDatabase database;
    QVERIFY2(database.failure().isEmpty(), qPrintable(database.failure()));
    const auto sim = simulator({});
    QVERIFY2(sim->started(), qPrintable(sim->failure()));
    // A watch long enough that only an abort ends it before the run's bound.
    StationPlan plan;
    plan.text = R"({"plan": "long", "steps": [{"step": "count"},
        {"step": "watch", "seconds": 600, "minPerSecond": 0, "maxPerSecond": 1000}]})";
    // Plan and text must belong together, so the plan is parsed from the very text that is handed
    // over with it.
    const kvt::core::Parsed<kvt::station::TestPlan> parsed = kvt::station::parsePlan(plan.text);
    QVERIFY2(parsed.ok(), qPrintable(parsed.error));
    plan.plan = parsed.value;
    StationWindow window(settingsFor(database.text()), plan, plan.plan.name);
    window.show();
    // focusWidget() gives null while no window of the program is active, and the key press below
    // needs a widget to go to. Showing the window is not enough, so it is activated and waited
    // for.
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto *steps = window.findChild<QTableWidget *>(QStringLiteral("steps"));
    window.enterSerial(QStringLiteral("SN-A"));
    // One row means that the count step is done and the watch is under way, so the abort meets a
    // step in progress.
    QTRY_COMPARE_WITH_TIMEOUT(steps->rowCount(), 1, kTestMs);
    QVERIFY(window.testing());
    // Esc in the serial field, which keeps the focus throughout.
    QCOMPARE(QApplication::focusWidget(), window.findChild<QWidget *>(QStringLiteral("serial")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // The watch alone would take 600 seconds and this wait gives up after 60, so it succeeds only
    // if the key ended the test.
    QTRY_VERIFY_WITH_TIMEOUT(!window.testing(), kTestMs);
    QVERIFY2(panelText(window).startsWith(QStringLiteral("ABORTED\n")),
             qPrintable(panelText(window)));
    const QList<TestRecord> kept = testsIn(database.url());
    QCOMPARE(kept.size(), 1);
    QCOMPARE(kept.first().outcome, Outcome::Aborted);
    // The record lists both steps of the plan: the watch that was cut off is there too, marked as
    // skipped.
    QCOMPARE(kept.first().steps.size(), 2);
    QCOMPARE(kept.first().steps.at(1).verdict, QStringLiteral("skipped"));
}

void StationWindowTest::serverAwayRecordWaitsAndIsSentOnce()
{
    TestDatabase database;
    QVERIFY2(database.failure().isEmpty(), qPrintable(database.failure()));
    const auto sim = simulator({});
    QVERIFY2(sim->started(), qPrintable(sim->failure()));
    // With PostgreSQL the server itself is stopped and started again; otherwise the central
    // server is one that nothing answers for, and never comes back.
    const bool server = TestDatabase::postgresql();
    // The second address stands for a server that cannot be reached, so the offline half of the
    // test also runs without PostgreSQL.
    const QString central =
        server ? database.text() : QStringLiteral("postgresql://kvt@127.0.0.1:1/kvt");
    StationWindow window(settingsFor(central), builtInPlan(), {});
    // Waits for the connection before the server is stopped, so that the window loses a server it
    // really had.
    if (server)
        QTRY_COMPARE_WITH_TIMEOUT(stateText(window).section(u'|', -1).trimmed(),
                                  QStringLiteral("central server: connected"), kTestMs);
    if (server)
        QVERIFY(TestDatabase::stopServer());
    // The verdict does not depend on the central server: the unit passes, and its record waits in
    // the station's own file.
    QVERIFY(testSerial(window, QStringLiteral("SN-W")));
    QVERIFY2(panelText(window).startsWith(QStringLiteral("PASS")), qPrintable(panelText(window)));
    QTRY_COMPARE_WITH_TIMEOUT(stateText(window).section(u'|', -1).trimmed(),
                              QStringLiteral("offline: 1 record waits"), kTestMs);
    // The rest needs a server that comes back, which only the PostgreSQL run has.
    if (!server)
        return;
    QVERIFY(TestDatabase::startServer());
    window.sendWaiting();
    QTRY_COMPARE_WITH_TIMEOUT(stateText(window).section(u'|', -1).trimmed(),
                              QStringLiteral("central server: connected"), kTestMs);
    // Asks again when nothing is waiting any more: a record already sent must not go out a second
    // time.
    window.sendWaiting();
    QVERIFY(testSerial(window, QStringLiteral("SN-X")));
    const QList<TestRecord> kept = testsIn(database.url());
    // SN-W and SN-X, once each; a record sent twice would make three.
    QCOMPARE(kept.size(), 2);
    QCOMPARE(kept.at(0).serial, QStringLiteral("SN-W"));
    QCOMPARE(window.outbox().waiting, 0);
}

void StationWindowTest::historySurvivesARestart()
{
    TestDatabase database;
    QVERIFY2(database.failure().isEmpty(), qPrintable(database.failure()));
    const auto sim = simulator(words("--alarm 1:3"));
    QVERIFY2(sim->started(), qPrintable(sim->failure()));
    {
        // The inner block destroys the first window before the second is made, as a restart would.
        // Both use the same data folder, since init() does not run in between.
        StationWindow window(settingsFor(database.text()), builtInPlan(), {});
        QVERIFY(testSerial(window, QStringLiteral("SN-H1")));
        QVERIFY(testSerial(window, QStringLiteral("SN-H2")));
    }
    StationWindow again(settingsFor(database.text()), builtInPlan(), {});
    auto *history = again.findChild<QTableWidget *>(QStringLiteral("history"));
    // The table is filled some time after the window is made, so the rows are waited for before
    // they are read.
    QTRY_COMPARE_WITH_TIMEOUT(history->rowCount(), 2, kTestMs);
    // Row 1 is the second test, as the oldest comes first; columns 1 to 3 hold the serial, the
    // outcome and the reason.
    QCOMPARE(history->item(1, 1)->text(), QStringLiteral("SN-H2"));
    QCOMPARE(history->item(1, 2)->text(), QStringLiteral("fail"));
    QVERIFY(history->item(1, 3)->text().contains(QStringLiteral("channel 3 is in alarm")));
    // A new shift starts at nought.
    QCOMPARE(again.shift().run, 0);
}

void StationWindowTest::certificateSaved()
{
    TestDatabase database;
    QVERIFY2(database.failure().isEmpty(), qPrintable(database.failure()));
    const auto sim = simulator({});
    QVERIFY2(sim->started(), qPrintable(sim->failure()));
    StationWindow window(settingsFor(database.text()), builtInPlan(), {});
    QTemporaryDir out;
    const QString file = out.filePath(QStringLiteral("c.pdf"));
    // saveCertificate() returns the reason it failed, and an empty text when the file was written.
    QVERIFY(!window.saveCertificate(file).isEmpty()); // no test yet
    // Changed before the serial is entered, so the record must carry bea and no longer the ada of
    // the settings.
    window.setOperatorName(QStringLiteral("bea"));
    QVERIFY(testSerial(window, QStringLiteral("SN-C")));
    QCOMPARE(window.saveCertificate(file), QString());
    QFile pdf(file);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    // A PDF file begins with these five characters, so the check tells a real document from an
    // empty or foreign file.
    QVERIFY(pdf.read(5) == "%PDF-");
    // Who tested from the change on is in the record.
    QCOMPARE(testsIn(database.url()).first().operatorName, QStringLiteral("bea"));
}

// Widgets, focus and key presses need a full QApplication, which this macro makes before the tests
// run.
QTEST_MAIN(StationWindowTest)
#include "tst_stationwindow.moc"
