// Test plans: the built-in plan written out and read back as it was, plan files read strictly
// with the place of each fault named, and the test station's command line.
#include "station/commandline.h"
#include "station/testplan.h"

#include <QTest>

using namespace kvt::ctl;
using namespace kvt::station;

// Qt Test calls each private slot by name, and one with a _data partner runs once for each row
// that partner adds. In the plan file and command line tables an empty error column means the
// input must be accepted; otherwise it holds the start of the message expected.
class TestPlanTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void defaultPlanReadsBack();
    void planFile_data();
    void planFile();
    void planTextIsTheFile_data();
    void planTextIsTheFile();
    void commandLine_data();
    void commandLine();
};

// Qt Test runs this once before the other slots, so the zone is in place before a command line row
// turns a local time into a moment.
void TestPlanTest::initTestCase()
{
    // A zone with summer time, for the local times that do not exist.
    qputenv("TZ", "Europe/Berlin");
}

void TestPlanTest::defaultPlanReadsBack()
{
    const QByteArray text = kvt::station::planJson(kvt::station::defaultPlan());
    const kvt::core::Parsed<kvt::station::TestPlan> parsed = kvt::station::parsePlan(text);
    QVERIFY2(parsed.ok(), qPrintable(parsed.error));
    // The plans are compared as text, so a field lost or altered in parsing shows up as differing
    // bytes. Key order and number format have to stay stable for this to hold.
    QCOMPARE(kvt::station::planJson(parsed.value), text);
    // Joined into one string, the kinds check the number of steps and their order in a single
    // comparison.
    QStringList kinds;
    for (const PlanStep &step : parsed.value.steps)
        kinds << stepKindName(step.kind);
    // The end-of-line test calibrates and resets the unit.
    QCOMPARE(kinds.join(u' '), QStringLiteral("count calibrate reset-all reset-channels alarms"));
    QCOMPARE(parsed.value.steps.first().replyLimitMs, 500);
    QCOMPARE(kvt::station::planHash(text).size(), 64);
    // A trailing space leaves the JSON meaning the same but must change the hash: it stands for
    // the exact bytes, not for the plan parsed from them.
    QVERIFY(kvt::station::planHash(text) != kvt::station::planHash(text + ' '));
}

void TestPlanTest::planFile_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("error"); // empty: the plan is good

    QTest::newRow("watch-only") << QByteArray(R"({"steps": [{"step": "watch", "seconds": 2,
        "minPerSecond": 0.5, "maxPerSecond": 9}]})")
                                << QString();
    QTest::newRow("no-changes") << QByteArray(R"({"plan": "look only", "steps": [
        {"step": "count", "replyLimitMs": 200}, {"step": "alarms", "expect": "00100001"}]})")
                                << QString();
    QTest::newRow("not-json-place")
        << QByteArray("{\"steps\": [\n    {\"step\": \"count\"}\n    {\"step\": \"alarms\"}]}")
        << QStringLiteral("line 3, column ");
    // This is valid JSON, so the refusal has to come from the plan's own rules and not from the
    // JSON parser.
    QTest::newRow("not-an-object")
        << QByteArray("[]") << QStringLiteral("a plan is one JSON object");
    QTest::newRow("unknown-top-key") << QByteArray(R"({"step": []})")
                                     << QStringLiteral("step: a plan takes \"plan\" and \"steps\"");
    QTest::newRow("no-steps") << QByteArray(R"({"steps": []})")
                              << QStringLiteral("steps: must be a list of one step or more");
    // Steps are numbered from 0 in the messages: the fault is in the second step, so the place
    // reads steps[1].
    QTest::newRow("unknown-step")
        << QByteArray(R"({"steps": [{"step": "count"}, {"step": "reboot"}]})")
        << QStringLiteral("steps[1].step: \"step\" must be one of count,");
    QTest::newRow("step-missing") << QByteArray(R"({"steps": [{"maxCount": 3}]})")
                                  << QStringLiteral("steps[0].step: every step needs \"step\"");
    // Keys are matched with their case. Ignoring the unknown key instead would run the step
    // without the limit its writer believes is set.
    QTest::newRow("misspelt-limit")
        << QByteArray(R"({"steps": [{"step": "count", "replylimitms": 100}]})")
        << QStringLiteral("steps[0].replylimitms: a count step takes \"replyLimitMs\"");
    // The key itself is known, as a reset-all step takes it; what is refused is its use in a step
    // of another kind.
    QTest::newRow("key-of-another-step")
        << QByteArray(R"({"steps": [{"step": "calibrate", "maxCount": 1}]})")
        << QStringLiteral("steps[0].maxCount: a calibrate step takes no \"maxCount\"");
    QTest::newRow("limit-fraction")
        << QByteArray(R"({"steps": [{"step": "reset-all", "maxCount": 2.5}]})")
        << QStringLiteral("steps[0].maxCount: must be a whole count from 0 to 9999");
    // A number in quotes is not converted, even when its digits would make a valid limit.
    QTest::newRow("limit-text")
        << QByteArray(R"({"steps": [{"step": "count", "replyLimitMs": "500"}]})")
        << QStringLiteral("steps[0].replyLimitMs: must be whole milliseconds");
    QTest::newRow("flags-short") << QByteArray(
                                        R"({"steps": [{"step": "alarms", "expect": "0010"}]})")
                                 << QStringLiteral("steps[0].expect: must be eight alarm flags");
    // With the row before, this closes in on the length from both sides: four flags and nine are
    // both refused, so extra flags are not cut off silently.
    QTest::newRow("flags-nine") << QByteArray(
                                       R"({"steps": [{"step": "alarms", "expect": "001000010"}]})")
                                << QStringLiteral("steps[0].expect: must be eight alarm flags");
    // QJsonDocument keeps the last of a key given twice: the plan would not be the one read.
    QTest::newRow("limit-twice")
        << QByteArray(R"({"steps": [{"step": "count", "replyLimitMs": 1, "replyLimitMs": 60000}]})")
        << QStringLiteral("steps[0].replyLimitMs: given twice, at line 1, column 30 and again at "
                          "line 1, column 49");
    // Columns count from 1, start again after each line end and point at the key's opening quote.
    // On both lines one character stands before the quote, a brace and then a space, hence column
    // 2 twice.
    QTest::newRow("steps-twice") << QByteArray("{\"steps\": [{\"step\": \"count\"}],\n"
                                               " \"steps\": [{\"step\": \"calibrate\"}]}")
                                 << QStringLiteral("steps: given twice, at line 1, column 2 and "
                                                   "again at line 2, column 2");
    QTest::newRow("twice-spelt-apart")
        << QByteArray(R"({"steps": [{"step": "calibrate"}, {"step": "reset-all", "maxCount": 1,
            "max\u0043ount": 9}]})")
        << QStringLiteral("steps[1].maxCount: given twice");
    // The second "plan" comes after a nested list and object have closed, so the keys seen in the
    // outer object must still be remembered at that point.
    QTest::newRow("twice-after-the-steps")
        << QByteArray(R"({"plan": "a", "steps": [{"step": "count", "replyLimitMs": 9}],
            "plan": "b"})")
        << QStringLiteral("plan: given twice");
    // Here "step" occurs as a value and as a key in two separate objects. Only a key repeated
    // within one object counts as given twice, so the plan is good.
    QTest::newRow("key-text-as-a-value")
        << QByteArray(R"({"plan": "step", "steps": [{"step": "count"}, {"step": "count"}]})")
        << QString();
    // The brackets balance, so depth alone is the fault. It must come back as an error with a
    // place, not as a stack run dry.
    QTest::newRow("nested-2000") << QByteArray(2000, '[') + QByteArray(2000, ']')
                                 << QStringLiteral("line 1, column ");
    // An object must start with a key, so the second brace is already a fault; the other braces
    // check that sheer depth does no harm on the way to the message.
    QTest::newRow("nested-100000") << QByteArray(100000, '{') << QStringLiteral("line 1, column ");
    QTest::newRow("nan") << QByteArray(R"({"steps": [{"step": "watch", "seconds": NaN}]})")
                         << QStringLiteral("line 1, column ");
    // The largest double is about 1.8e308, so 1e309 does not fit. The number fills columns 41 to
    // 45, and the place reported is the character just after it, column 46.
    QTest::newRow("beyond-double")
        << QByteArray(R"({"steps": [{"step": "watch", "seconds": 1e309}]})")
        << QStringLiteral("line 1, column 46: illegal number");
    QTest::newRow("nul") << QByteArray("{\"steps\": [{\"step\": \"count\0\"}]}", 30)
                         << QStringLiteral("line 1, column ");
    // Each rate is acceptable alone and only the pair is wrong, so the place names the step and no
    // key.
    QTest::newRow("rates-crossed")
        << QByteArray(R"({"steps": [{"step": "watch", "minPerSecond": 5, "maxPerSecond": 1}]})")
        << QStringLiteral("steps[0]: minPerSecond is above maxPerSecond");
}

void TestPlanTest::planFile()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, error);
    const kvt::core::Parsed<kvt::station::TestPlan> parsed = kvt::station::parsePlan(json);
    // This checks both directions: a good plan that is refused fails the row, and so does a bad
    // plan that is accepted.
    QCOMPARE(parsed.ok(), error.isEmpty());
    if (!error.isEmpty())
        QVERIFY2(parsed.error.startsWith(error), qPrintable(parsed.error));
}

void TestPlanTest::planTextIsTheFile_data()
{
    QTest::addColumn<QByteArray>("file");

    // A decoder that drops the three-byte mark would give a text whose hash no longer matches the
    // file's.
    QTest::newRow("byte-order-mark")
        << QByteArray("\xef\xbb\xbf{\"steps\": [{\"step\": \"count\"}]}");
    // The carriage returns and the two-byte letter would expose a conversion that tidies line ends
    // or reads the bytes in another encoding.
    QTest::newRow("crlf-and-name") << QByteArray("{\"plan\": \"Zo\xc3\xab\",\r\n \"steps\": "
                                                 "[{\"step\": \"count\"}]}\r\n");
}

// The record keeps the text and its hash: both of the file's own bytes.
void TestPlanTest::planTextIsTheFile()
{
    QFETCH(QByteArray, file);
    const kvt::core::Parsed<kvt::station::TestPlan> parsed = kvt::station::parsePlan(file);
    QVERIFY2(parsed.ok(), qPrintable(parsed.error));
    // The text passes through a QString and back, and every byte must survive the trip.
    QCOMPARE(kvt::station::planText(file).toUtf8(), file);
    QCOMPARE(kvt::station::planHash(kvt::station::planText(file).toUtf8()),
             kvt::station::planHash(file));
}

void TestPlanTest::commandLine_data()
{
    // The whole command line is one string that the test splits at each space, so no argument in
    // these rows can contain a space. The program's name is left out.
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QString>("error"); // empty: usable

    QTest::newRow("test") << QStringLiteral("test --port 3 --unit 10 --serial S1 --json")
                          << QString();
    QTest::newRow("print-plan") << QStringLiteral("test --print-plan") << QString();
    QTest::newRow("print-plan-and-port") << QStringLiteral("test --print-plan --port 3")
                                         << QStringLiteral("--print-plan takes only");
    QTest::newRow("records") << QStringLiteral("records --since 2026-12-01 --outcome fail --csv")
                             << QString();
    QTest::newRow("records-bad-outcome") << QStringLiteral("records --outcome broken")
                                         << QStringLiteral("--outcome needs pass, fail, error");
    QTest::newRow("records-bad-since")
        << QStringLiteral("records --since yesterday") << QStringLiteral("--since needs a date");
    // In Europe/Berlin (initTestCase), where the clocks skip 02:00 to 03:00 on 2026-03-29.
    QTest::newRow("records-since-skipped-time")
        << QStringLiteral("records --since 2026-03-29T02:30")
        << QStringLiteral("--since 2026-03-29T02:30: no such time here, the clocks skip it");
    // With an offset the text names one moment whatever the local clocks do: 02:30+01:00 is 01:30
    // UTC, which Berlin shows as 03:30.
    QTest::newRow("records-since-skipped-time-with-offset")
        << QStringLiteral("records --since 2026-03-29T02:30+01:00") << QString();
    // The gap ends at 03:00, so this local time exists and needs no offset.
    QTest::newRow("records-since-after-the-skip")
        << QStringLiteral("records --since 2026-03-29T03:30") << QString();
    QTest::newRow("records-json-csv") << QStringLiteral("records --json --csv")
                                      << QStringLiteral("--json and --csv exclude each other");
    QTest::newRow("records-no-port")
        << QStringLiteral("records --port 3") << QStringLiteral("records does not take --port");
    QTest::newRow("scans") << QStringLiteral("records --scans --since 2026-12-01 --json")
                           << QString();
    QTest::newRow("scans-no-serial")
        << QStringLiteral("records --scans --serial SN-1")
        << QStringLiteral("--scans lists scans, which have no --serial");
    QTest::newRow("scans-no-junit") << QStringLiteral("records --scans --junit x.xml")
                                    << QStringLiteral("--scans lists scans, which have no --junit");
    QTest::newRow("sync-needs-db")
        << QStringLiteral("records sync") << QStringLiteral("records sync needs --db");
    QTest::newRow("sync-only-db") << QStringLiteral("records sync --db sqlite:x --json")
                                  << QStringLiteral("records sync does not take --json");
    // One above the top of the range, so a limit set one too high would show.
    QTest::newRow("unit-range") << QStringLiteral("test --unit 1000")
                                << QStringLiteral("--unit needs a unit I.D. from 1 to 999");
    // A repeated option is refused even when any text would do as its value, so neither value wins
    // silently.
    QTest::newRow("twice") << QStringLiteral("test --serial a --serial b")
                           << QStringLiteral("--serial is given twice");
    // The URL carries the password "pw" and has nothing after its last slash. The message has to
    // explain the fault without quoting the URL whole.
    QTest::newRow("password-not-echoed") << QStringLiteral("test --db postgresql://u:pw@h/")
                                         << QStringLiteral("--db: the PostgreSQL URL needs");
}

void TestPlanTest::commandLine()
{
    QFETCH(QString, arguments);
    QFETCH(QString, error);
    const kvt::core::Parsed<kvt::station::StationOptions> parsed =
        kvt::station::parseStationCommandLine(arguments.split(u' '));
    QCOMPARE(parsed.ok(), error.isEmpty());
    if (!error.isEmpty()) {
        QVERIFY2(parsed.error.startsWith(error), qPrintable(parsed.error));
        // This runs for every refused row, not just the one with a password. A new row whose
        // proper message contains these two letters would fail here.
        QVERIFY(!parsed.error.contains(QStringLiteral("pw")));
    }
}

// The guiless main makes a QCoreApplication, so these tests need no display. The moc file is
// included below because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestPlanTest)
#include "tst_testplan.moc"
