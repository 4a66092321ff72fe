// kvtctl run as a script runs it, against kvtsim offering its line in a private alias
// directory: the output and exit status of each command with a healthy unit and with each
// fault the simulator plays, a scan checked against the simulator's own trace, Ctrl-C during
// a scan, and a device that goes away.
#include "tests/support/csvrows.h"
#include "tests/support/modemline.h"
#include "tests/support/privateruntimedir.h"
#include "tests/support/programrun.h"
#include "tests/support/simulatorprocess.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

namespace {

// Both withPort() and simulator() put this number on their command lines, so that kvtctl looks for
// its port where the simulator offers it. A test that names another port, such as 9, has to find
// nothing there.
constexpr int kPort = 6;

using Run = kvt::test::ProgramRun;
using kvt::test::runKvtctl;
using kvt::test::shown;

// The port goes at the end of a copy of the list, so the caller's list stays as it was. Arguments
// that already hold a --port, as those of portErrorsAndUsage() do, are run without this helper.
QStringList withPort(QStringList arguments)
{
    arguments << QStringLiteral("--port") << QString::number(kPort);
    return arguments;
}

// Splits at spaces and knows no quoting, so an argument that may hold a space, such as a path in a
// temporary directory, has to be added to the list as an element of its own.
QStringList words(const char *text)
{
    return QString::fromLatin1(text).split(u' ', Qt::SkipEmptyParts);
}

// The caller owns the simulator and must keep the pointer for as long as the line is needed:
// destroying it closes the far end, which lostDeviceIsAPortErrorAtOnce() uses on purpose. A failed
// start is not reported here, so callers check started() first.
std::unique_ptr<kvt::test::SimulatorProcess> simulator(const QStringList &arguments)
{
    return std::make_unique<kvt::test::SimulatorProcess>(
        QStringLiteral(KVTSIM_PATH),
        QStringList{QStringLiteral("--port"), QString::number(kPort)} + arguments);
}

// The summary row of a unit: polls, answers, silences, bad.
QList<int> summaryRow(const QString &out, int unit)
{
    // The pattern asks for a fifth number, the stray bytes, without capturing it. A row " 1  2  0
    // 0  2  2 " therefore gives {2, 0, 0, 2}: two polls, no answer, no silence, two bad.
    const QRegularExpression row(
        QStringLiteral("^ *%1 +(\\d+) +(\\d+) +(\\d+) +(\\d+) +\\d+ ").arg(unit),
        QRegularExpression::MultilineOption);
    // Searching from the summary on keeps the lines printed during the scan out of the match.
    // Without the word "Summary:" indexOf() gives -1, and mid(-1) leaves the whole text to be
    // searched.
    const QString summary = out.mid(out.indexOf(QStringLiteral("Summary:")));
    const QRegularExpressionMatch match = row.match(summary);
    if (!match.hasMatch())
        return {};
    // A match gives four numbers, no match an empty list, so callers check that size() is 4 before
    // they take an element with at().
    return {match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt(),
            match.captured(4).toInt()};
}

} // namespace

// Qt Test runs these slots one after the other, a test once for each row of its _data slot. The
// tests that need a line start a simulator of their own on kPort and drop it at the end, so no
// test depends on what an earlier one left on the line.
class KvtctlTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void commands_data();
    void commands();
    void lateAnswerIsNotTheNextCommands();
    void scanSummaryMatchesTheTrace();
    void ctrlCEndsAfterThePollInProgress();
    void lostDeviceIsAPortErrorAtOnce();
    void endSignalIsNamed_data();
    void endSignalIsNamed();
    void portErrorsAndUsage_data();
    void portErrorsAndUsage();
    void portsListsTheSimulator();
    void rtsOnTheRealPath_data();
    void rtsOnTheRealPath();
    void logRecordsEveryExchange();
    void logCountsAreEachAnswersOwn();
    void lateAnswersAreStrayRows();
    void watchRidesOutALostPort_data();
    void watchRidesOutALostPort();

private:
    // A member rather than a local, so that the directory is there before the first simulator or
    // kvtctl starts and outlives them all.
    kvt::test::PrivateRuntimeDir m_runtime;
};

// A row pairs a way for the simulator to behave with one kvtctl command. The statuses follow one
// scheme: 0 for a good answer, 3 for a unit that stayed silent, 4 for bytes that came but are no
// good answer.
void KvtctlTest::commands_data()
{
    QTest::addColumn<QStringList>("simulator");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QList<int>>("statuses"); // any of these
    QTest::addColumn<QString>("out");         // standard output, as a pattern ("^" starts any line)
    QTest::addColumn<QString>("err");         // standard error, as a pattern

    const QList<int> ok{0};
    // \A and \z stay the two ends of the whole text under MultilineOption, where ^$ would also
    // match an empty line in the middle of some output. So this pattern accepts empty output and
    // nothing else.
    const QString none = QStringLiteral("\\A\\z");
    QTest::newRow("healthy-count")
        << QStringList() << words("count") << ok
        << QStringLiteral("^unit 1 \\(address 01\\): Return Count answered in \\d+ ms\n"
                          "channel +1 +2 +3 +4 +5 +6 +7 +8\ncount( +\\d{4}){8}\nalarm( +-){8}\n$")
        << none;
    // --alarm 10:3 is unit 10, channel 3: the alarm line has two dashes, ALARM, then five dashes,
    // eight channels in all. The address grows to three characters, 010. [\s\S]* is there because
    // a plain dot does not match a line break.
    QTest::newRow("healthy-count-unit-10-alarm")
        << words("--units 10 --alarm 10:3") << words("count --unit 10") << ok
        << QStringLiteral("\\(address 010\\)[\\s\\S]*\nalarm +- +- +ALARM( +-){5}\n$") << none;
    // The pattern fixes the order of the keys and the absence of spaces too, so a change of layout
    // fails here even if the JSON still means the same.
    QTest::newRow("healthy-count-json")
        << QStringList() << words("count --json") << ok
        << QStringLiteral("^\\{\"address\":\"01\",\"alarms\":\\[(false,){7}false\\],\"counts\":"
                          "\\[(\\d+,){7}\\d+\\],\"replyMs\":\\d+,\"status\":\"answered\","
                          "\"strayBytes\":0,\"unit\":1\\}\n$")
        << none;
    // Five fields, eight counts of four digits, eight alarms as 0 or 1, then problem and answer. A
    // good answer leaves the last two empty, hence the two commas at the end of the row.
    QTest::newRow("healthy-count-csv")
        << QStringList() << words("count --csv") << ok
        << QStringLiteral("^unit,address,status,reply_ms,stray,count1,.*,alarm8,problem,answer\n"
                          "1,01,answered,\\d+,0(,\\d{4}){8}(,0){8},,\n$")
        << none;
    QTest::newRow("healthy-calibrate")
        << words("--units 4") << words("calibrate --unit 4") << ok
        << QStringLiteral("^sent:   <STX>\\(P12/04T001/06\\)<CR><LF>\n"
                          "answer: <STX>\\(P12/04T001/CALIBRATION DONE/06\\)<CR><LF>\n"
                          "unit 4 acknowledged Calibrate in \\d+ ms\n$")
        << none;
    QTest::newRow("healthy-reset-one-channel")
        << QStringList() << words("reset --channel 3") << ok
        << QStringLiteral("answer: <STX>\\(P12/01R003/COUNT RESET DONE/06\\)<CR><LF>\n"
                          "unit 1 acknowledged Reset")
        << none;
    // The number after R is the channel in three digits: --channel 3 sends R003 in the row above,
    // and --all sends R000, one frame for the whole unit rather than eight.
    QTest::newRow("healthy-reset-all")
        << QStringList() << words("reset --all") << ok
        << QStringLiteral("^sent:   <STX>\\(P12/01R000/06\\)") << none;
    // No --timeout is given, so the 0.5 s in the message is the default limit for count. Nothing
    // may appear on standard output, where a script would take it for a result.
    QTest::newRow("silent-count")
        << words("--silent 1") << words("count") << QList<int>{3} << none
        << QStringLiteral("^kvtctl: unit 1 gave no answer to Return Count within 0.5 s\n$");
    // Unlike count, calibrate shows its exchange on standard output even when it fails: the answer
    // line is there, with nothing after the colon.
    QTest::newRow("silent-calibrate-rs485-limit")
        << words("--silent 1") << words("calibrate --timeout 0.2") << QList<int>{3}
        << QStringLiteral("^answer: \n$") << QStringLiteral("no answer to Calibrate within 0.2 s");
    // The message has a second line with the bytes as they came, so that the reason can be checked
    // against what was really read.
    QTest::newRow("garbling-count")
        << words("--garble 1") << words("count") << QList<int>{4} << none
        << QStringLiteral("^kvtctl: unit 1, Return Count: bad answer: .+\n  answer: .+\n$");
    // One byte too many in front is enough to turn an otherwise good answer into status 4, and the
    // message shows the byte as <FF>.
    QTest::newRow("stray-byte-count")
        << words("--stray") << words("count") << QList<int>{4} << none
        << QStringLiteral("bad answer: 1 stray byte in front of the answer \\(<FF>\\)\n");
    QTest::newRow("stray-byte-reset-is-no-acknowledgement")
        << words("--stray") << words("reset --all") << QList<int>{4}
        << QStringLiteral("^answer: <FF><STX>")
        << QStringLiteral("Reset: bad answer: 1 stray byte in front of the answer");
    // The summary counts the stray bytes that each poll line names.
    QTest::newRow("stray-bytes-in-the-summary")
        << words("--stray") << words("scan --units 1 --rounds 2 --interval 0") << QList<int>{4}
        << QStringLiteral(" unit 1 bad: 1 stray byte in front of the answer[\\s\\S]*"
                          "^ +1 +2 +0 +0 +2 +2 ")
        << none;
    // On a line that echoes, the frame itself comes back first. It has to be named as an echo, not
    // counted as so many stray bytes and not taken for the unit's answer.
    QTest::newRow("echo-count")
        << words("--echo") << words("count") << QList<int>{4} << none
        << QStringLiteral("the frame sent came back as an echo in front of the answer");
    // Each late answer arrives in the wait for the other unit, and is no answer of that one's.
    QTest::newRow("late-answers-in-a-scan")
        << words("--units 1-2 --late 300")
        << words("scan --units 1-2 --rounds 2 --interval 0 --timeout 0.2") << QList<int>{4}
        << QStringLiteral("\\A(?![\\s\\S]*answered in)[\\s\\S]*unit 2 bad: the answer names '01C', "
                          "but '02C' was sent to unit 2")
        << none;
    // This row and the next run under the same default limit: the slower drip alone decides
    // between a complete answer and one that is cut off.
    QTest::newRow("slow-drip-in-time") << words("--drip 3") << words("count") << ok
                                       << QStringLiteral("answered in \\d+ ms") << none;
    // Some of the 64 bytes did arrive, so this is a bad answer with status 4 and not a silence
    // with status 3.
    QTest::newRow("drip-past-the-limit")
        << words("--drip 20") << words("count") << QList<int>{4} << none
        << QStringLiteral("bad answer: the answer stops after \\d+ of its 64 bytes");
    // Noise that came during a pause is stray; noise that slips in before an answer makes it
    // bad.
    QTest::newRow("flood") << words("--flood") << words("scan --units 1 --rounds 3 --interval 0.3")
                           << QList<int>{0, 4}
                           << QStringLiteral(
                                  "unit 1 .*\\(\\d+ stray bytes discarded before the frame\\)")
                           << none;
}

// Runs one row: a fresh simulator, one kvtctl, then the status, both outputs and the time. The
// patterns may match anywhere in the output unless they anchor themselves, so a row states just
// the part it cares about.
void KvtctlTest::commands()
{
    QFETCH(QStringList, simulator);
    QFETCH(QStringList, arguments);
    QFETCH(QList<int>, statuses);
    QFETCH(QString, out);
    QFETCH(QString, err);

    // QFETCH has made a local variable named simulator, which hides the function of that name; the
    // :: reaches the function.
    const auto sim = ::simulator(simulator);
    QVERIFY2(sim->started(), qPrintable(sim->failure()));
    const Run run = runKvtctl(withPort(arguments));
    // A list, because the flood row has two right outcomes: 0 when the noise fell in the pauses, 4
    // when some of it slipped in before an answer.
    QVERIFY2(statuses.contains(run.status), qPrintable(shown(run)));
    const auto lines = QRegularExpression::MultilineOption;
    QVERIFY2(QRegularExpression(out, lines).match(run.out).hasMatch(), qPrintable(shown(run)));
    QVERIFY2(QRegularExpression(err, lines).match(run.err).hasMatch(), qPrintable(shown(run)));
    // Never longer than the limit and a process start, loosely.
    QVERIFY2(run.ms < 5000, qPrintable(shown(run)));
}

// Two separate runs on one line, with answers 600 ms late. The first gives up before its answer
// comes, so that answer may still be on its way when the second opens the port.
void KvtctlTest::lateAnswerIsNotTheNextCommands()
{
    // The windows showed a late Calibrate answer as the answer to the next Reset.
    const auto sim = simulator(words("--late 600"));
    QVERIFY2(sim->started(), qPrintable(sim->failure()));
    const Run calibrate = runKvtctl(withPort(words("calibrate")));
    QCOMPARE(calibrate.status, 3);
    const Run reset = runKvtctl(withPort(words("reset --channel 1")));
    // Reset's own answer is late as well, so it cannot succeed in time. Status 3 means nothing
    // came during its wait, status 4 that the Calibrate answer did and was refused; an
    // acknowledgement would have to rest on the wrong answer.
    QVERIFY2(reset.status == 3 || reset.status == 4, qPrintable(shown(reset)));
    QVERIFY2(!reset.out.contains(QStringLiteral("acknowledged")), qPrintable(shown(reset)));
    // Either it was gone before the frame went out (flushed at the open, or discarded as stray),
    // or it came during the wait and names what it answers.
    if (reset.status == 4)
        QVERIFY2(reset.err.contains(QStringLiteral("names '01T001', but '01R001' was sent")),
                 qPrintable(shown(reset)));
}

void KvtctlTest::scanSummaryMatchesTheTrace()
{
    const auto sim = simulator(words("--units 1-4 --silent 3 --trace"));
    QVERIFY2(sim->started(), qPrintable(sim->failure()));
    const Run run = runKvtctl(withPort(words("scan --units 1-4 --interval 0 --rounds 3")));
    QVERIFY2(run.status == 3, qPrintable(shown(run)));
    // Stopping the simulator first makes the trace complete: readAllStandardOutput() returns what
    // has arrived by then and does not wait for more.
    sim->stop();
    const QString trace = QString::fromUtf8(sim->process().readAllStandardOutput());

    // One line per poll when standard output is no terminal, and never a cursor code.
    QCOMPARE(
        run.out.count(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3} unit "),
                                         QRegularExpression::MultilineOption)),
        12);
    QVERIFY(!run.out.contains(u'\x1b'));
    for (int unit = 1; unit <= 4; ++unit) {
        // The frame and its answer begin alike, for unit 3 with "(P12/03C", so the " in " or " out
        // " before it tells them apart. The fixed 0 in front of the number makes this good for
        // units 1 to 9.
        const QString address = QStringLiteral("(P12/0%1C").arg(unit);
        const int heard = int(trace.count(QStringLiteral(" in  <STX>") + address));
        const int answered = int(trace.count(QStringLiteral(" out <STX>") + address));
        const QList<int> row = summaryRow(run.out, unit);
        QVERIFY2(row.size() == 4, qPrintable(run.out));
        QCOMPARE(row.at(0), heard);            // polls
        QCOMPARE(row.at(1), answered);         // answers
        QCOMPARE(row.at(2), heard - answered); // silences
        QCOMPARE(row.at(3), 0);                // bad
        // The comparisons above would also hold if the trace and the summary were both empty; this
        // pins the count to the three rounds asked for.
        QCOMPARE(heard, 3);
    }
    // Shows that --silent took effect: unit 3 has 3 polls and 0 answers, which makes its 3
    // silences above a real case.
    QCOMPARE(summaryRow(run.out, 3).at(1), 0);
}

void KvtctlTest::ctrlCEndsAfterThePollInProgress()
{
    const auto sim = simulator(words("--units 1-2"));
    QVERIFY2(sim->started(), qPrintable(sim->failure()));
    // On RS-485, over a device with modem lines: RTS must be off once Ctrl-C has ended it.
    const kvt::test::ModemLine line(sim->device());
    QProcess scan;
    kvt::test::startKvtctl(scan,
                           withPort(words("scan --units 1-2 --interval 0.3 --rs485 --timeout 1")),
                           {.environment = line.environment()});
    QVERIFY(scan.waitForStarted());
    // readAllStandardOutput() takes the bytes out of the process, so the pieces are added up here.
    // The counts further down need the whole output, and a line may arrive in two parts.
    QString out;
    // The comma expression reads first and then tests, again at each try. Three answers from two
    // units mean that a full round is over and the scan is in its second, so both units have a row
    // in the summary.
    QTRY_VERIFY_WITH_TIMEOUT((out += QString::fromUtf8(scan.readAllStandardOutput()),
                              out.count(QStringLiteral(" answered in ")) >= 3),
                             10000);
    ::kill(static_cast<pid_t>(scan.processId()), SIGINT);
    QVERIFY(scan.waitForFinished(5000));
    out += QString::fromUtf8(scan.readAllStandardOutput());
    // NormalExit shows that the program caught the signal and ended by itself; a process killed by
    // SIGINT would be reported as CrashExit.
    QCOMPARE(scan.exitStatus(), QProcess::NormalExit);
    // 130 is 128 + 2, the number of SIGINT, as a shell reports a program ended by Ctrl-C.
    QCOMPARE(scan.exitCode(), 130);
    QVERIFY2(out.contains(QStringLiteral(", ended by Ctrl-C\n")), qPrintable(out));
    // Every poll that began was finished and counted.
    const int polls =
        int(out.count(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3} unit "),
                                         QRegularExpression::MultilineOption)));
    const int answers = int(out.count(QStringLiteral(" answered in ")));
    const QList<int> one = summaryRow(out, 1);
    const QList<int> two = summaryRow(out, 2);
    QVERIFY2(one.size() == 4 && two.size() == 4, qPrintable(out));
    QCOMPARE(one.at(0) + two.at(0), polls);
    QCOMPARE(one.at(1) + two.at(1), answers);
    // The end of the record is compared because the number of polls before Ctrl-C varies. The
    // first "rts off" belongs to the last frame, the second to the end of the scan just before the
    // port is closed.
    QVERIFY2(kvt::test::rtsAndWrites(line.entries())
                 .join(QStringLiteral(", "))
                 .endsWith(QStringLiteral("rts on, write, drain, rts off, rts off, close")),
             qPrintable(line.entries().join(u'\n')));
    // The port was closed: the next run has it at once.
    const Run next = runKvtctl(withPort(words("count")));
    QVERIFY2(next.status == 0, qPrintable(shown(next)));
}

void KvtctlTest::lostDeviceIsAPortErrorAtOnce()
{
    auto sim = simulator(words("--units 1"));
    QVERIFY2(sim->started(), qPrintable(sim->failure()));
    QProcess scan;
    // As every scan did before it rode out a lost port: what a script asks with --no-reconnect.
    kvt::test::startKvtctl(scan, withPort(words("scan --units 1 --interval 0 --no-reconnect")));
    QVERIFY(scan.waitForStarted());
    // Output means that the port was opened and a poll was made, so what follows is a loss during
    // the scan and not a failed open. bytesAvailable() takes nothing out, and the text is still
    // there for the check at the end.
    QTRY_VERIFY_WITH_TIMEOUT(scan.bytesAvailable() > 0, 10000);
    sim.reset(); // the far end of the line closes
    QVERIFY(scan.waitForFinished(5000));
    QCOMPARE(scan.exitCode(), 1);
    const QString err = QString::fromUtf8(scan.readAllStandardError());
    QVERIFY2(err.contains(QStringLiteral("the device went away")), qPrintable(err));
    QVERIFY(QString::fromUtf8(scan.readAllStandardOutput()).contains(QStringLiteral("Summary:")));
}

// The statuses are 128 plus the signal's number: SIGTERM is 15 and gives 143, SIGHUP is 1 and
// gives 129.
void KvtctlTest::endSignalIsNamed_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("named");

    QTest::newRow("sigterm") << int(SIGTERM) << 143 << QStringLiteral(", ended by SIGTERM\n");
    QTest::newRow("sighup") << int(SIGHUP) << 129 << QStringLiteral(", ended by SIGHUP\n");
}

void KvtctlTest::endSignalIsNamed()
{
    QFETCH(int, signal);
    QFETCH(int, status);
    QFETCH(QString, named);

    const auto sim = simulator({});
    QVERIFY2(sim->started(), qPrintable(sim->failure()));
    QProcess scan;
    kvt::test::startKvtctl(scan, withPort(words("scan --units 1 --interval 0.2")));
    QVERIFY(scan.waitForStarted());
    // The first output shows that the scan is under way. A signal sent right after the start could
    // arrive before the program is ready to catch it, and would then simply kill it.
    QTRY_VERIFY_WITH_TIMEOUT(scan.bytesAvailable() > 0, 10000);
    ::kill(static_cast<pid_t>(scan.processId()), signal);
    QVERIFY(scan.waitForFinished(5000));
    const QString out = QString::fromUtf8(scan.readAllStandardOutput());
    QCOMPARE(scan.exitCode(), status);
    QVERIFY2(out.contains(named), qPrintable(out));
    QVERIFY2(!out.contains(QStringLiteral("Ctrl-C\n")), qPrintable(out));
}

void KvtctlTest::portErrorsAndUsage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("err");

    QTest::newRow("no-such-port") << words("count --port 9") << 1
                                  << QStringLiteral("^kvtctl: Port 9: no such port");
    // Zero is refused as a usage error with status 2, whereas port 9 in the row above is a valid
    // number with nothing behind it and gives status 1.
    QTest::newRow("port-zero-is-a-usage-error")
        << words("count --port 0") << 2 << QStringLiteral("^kvtctl: --port needs a port number");
    // Port 9 does not exist either, yet the status is 2 and not 1: the missing channel is found
    // before the port is opened.
    QTest::newRow("usage") << words("reset --port 9") << 2
                           << QStringLiteral("^kvtctl: reset needs --channel 1..8, or --all to "
                                             "reset every channel\nTry 'kvtctl --help'.\n$");
    QTest::newRow("help-lists-the-exit-statuses") << words("--help") << 0 << QStringLiteral("^$");
}

void KvtctlTest::portErrorsAndUsage()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, err);

    const Run run = runKvtctl(arguments);
    QCOMPARE(run.status, status);
    // No MultilineOption here, unlike in commands(): ^ is the start of the whole text, so the
    // message has to come first, and "^$" in the help row means that standard error is empty.
    QVERIFY2(QRegularExpression(err).match(run.err).hasMatch(), qPrintable(shown(run)));
    if (arguments.first() == u"--help") {
        for (const char *line :
             {"  1    port error", "  3    a unit gave no answer", "  130  ended by Ctrl-C"})
            QVERIFY2(run.out.contains(QLatin1String(line)), line);
        // Fewer than 80 characters, so that the help does not wrap in a terminal of 80 columns.
        for (const QString &line : run.out.split(u'\n'))
            QVERIFY2(line.size() < 80, qPrintable(line));
    }
}

void KvtctlTest::portsListsTheSimulator()
{
    const auto sim = simulator({});
    QVERIFY2(sim->started(), qPrintable(sim->failure()));
    const Run run = runKvtctl(words("ports"));
    QCOMPARE(run.status, 0);
    // The first arg() fills both places of %1 and the second both places of %2, so the row must
    // show the same port in its first column and its alias, and the same device twice. The device
    // is escaped because a path may hold characters that mean something in a pattern.
    QVERIFY2(QRegularExpression(QStringLiteral("^%1 +%2 +alias COM%1 -> %2 +offered by kvtsim")
                                    .arg(kPort)
                                    .arg(QRegularExpression::escape(sim->device())),
                                QRegularExpression::MultilineOption)
                 .match(run.out)
                 .hasMatch(),
             qPrintable(shown(run)));
}

void KvtctlTest::logRecordsEveryExchange()
{
    // The windows' record: a row per frame sent and per answer read, the counts of a good
    // answer in kvt1's columns; nothing of a stray byte is taken for an answer.
    const auto sim = simulator(words("--units 1-2 --silent 2"));
    QVERIFY2(sim->started(), qPrintable(sim->failure()));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("exchanges.csv"));
    const Run run = runKvtctl(withPort(
        QStringList{QStringLiteral("scan"), QStringLiteral("--units"), QStringLiteral("1-2"),
                    QStringLiteral("--rounds"), QStringLiteral("1"), QStringLiteral("--interval"),
                    QStringLiteral("0"), QStringLiteral("--log"), path}));
    QCOMPARE(run.status, 3);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList rows =
        QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // The header, then two rows for each of the two units: the silent unit has a read row as well,
    // with length 0.
    QCOMPARE(rows.size(), 5);
    QVERIFY2(rows.at(0).startsWith(QStringLiteral("time,program,port,device,direction,length,"
                                                  "bytes,hex,count 1,")),
             qPrintable(rows.at(0)));
    const QString device = QRegularExpression::escape(sim->device());
    // Time, program, port, device, direction, length, bytes and hex come first, then 16 columns
    // for eight counts and eight alarms. The frame is 18 bytes long: <STX>, the 15 characters from
    // ( to ), <CR> and <LF>. Its hex begins 02 28, for <STX> and the bracket. Rows without a good
    // answer leave the 16 columns empty.
    const QStringList patterns{
        QStringLiteral(
            ",kvtctl,%1,%2,sent,18,<STX>\\(P12/01C001/06\\)<CR><LF>,02 28 [^,]*(,){16}$"),
        QStringLiteral(",kvtctl,%1,%2,read,64,\"<STX>\\(P12/01C[^\"]+\",[^,]*(,\\d{4}){8}(,0){8}$"),
        QStringLiteral(",kvtctl,%1,%2,sent,18,<STX>\\(P12/02C001/06\\)"),
        QStringLiteral(",kvtctl,%1,%2,read,0,,(,){16}$"),
    };
    // Pattern i belongs to row i + 1, since row 0 is the header.
    for (qsizetype i = 0; i < patterns.size(); ++i)
        QVERIFY2(QRegularExpression(patterns.at(i).arg(kPort).arg(device))
                     .match(rows.at(i + 1))
                     .hasMatch(),
                 qPrintable(rows.at(i + 1)));
}

namespace {

// A file that cannot be opened gives an empty list, not a failure. watchRidesOutALostPort() relies
// on that while it waits for a CSV that the scan may not have made yet.
QList<QStringList> logRows(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? kvt::test::csvRows(file.readAll())
                                          : QList<QStringList>();
}

} // namespace

void KvtctlTest::logCountsAreEachAnswersOwn()
{
    // Both units answer, with counts of their own: each read row carries the counts of the
    // answer in its bytes, judged against the frame of its own exchange.
    const auto sim = simulator(words("--units 1-3 --alarm 2:5"));
    QVERIFY2(sim->started(), qPrintable(sim->failure()));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("counts.csv"));
    const Run run = runKvtctl(withPort(
        QStringList{QStringLiteral("scan"), QStringLiteral("--units"), QStringLiteral("1-3"),
                    QStringLiteral("--rounds"), QStringLiteral("2"), QStringLiteral("--interval"),
                    QStringLiteral("0"), QStringLiteral("--log"), path}));
    QVERIFY2(run.status == 0, qPrintable(shown(run)));
    const QList<QStringList> rows = logRows(path);
    // The header, then 3 units times 2 rounds times 2 rows, one sent and one read.
    QCOMPARE(rows.size(), 1 + 12);
    for (qsizetype i = 1; i < rows.size(); ++i) {
        const QStringList &row = rows.at(i);
        QCOMPARE(row.size(), 8 + 16);
        // Two rows to a poll, three units to a round: rows 1 and 2 are unit 1, rows 3 and 4 unit
        // 2, rows 5 and 6 unit 3, and row 7 is unit 1 again, as 6 / 2 % 3 is 0.
        const int unit = int((i - 1) / 2 % 3) + 1;
        const QString name = QStringLiteral("(P12/0%1C").arg(unit);
        QVERIFY2(row.at(6).startsWith(QStringLiteral("<STX>") + name), qPrintable(row.join(u',')));
        if (row.at(4) == u"sent") {
            QCOMPARE(row.sliced(8), QStringList(16, QString()));
            continue;
        }
        QCOMPARE(row.at(4), QStringLiteral("read"));
        // The expected counts are taken from the row's own hex, so counts that slipped in from
        // another unit's answer would not agree. fromHex() skips the spaces between the bytes.
        const QByteArray bytes = QByteArray::fromHex(row.at(7).toLatin1());
        // In the answer a count takes four digits and one separator: channel 1 is at bytes 9 to
        // 12, channel 8 at bytes 44 to 47. In the row the counts are fields 8 to 15 and the alarms
        // 16 to 23, so the alarm of unit 2, channel 5 is field 20.
        for (int k = 1; k <= 8; ++k) {
            QCOMPARE(row.at(7 + k), QString::fromLatin1(bytes.mid(5 * k + 4, 4)));
            QCOMPARE(row.at(15 + k),
                     unit == 2 && k == 5 ? QStringLiteral("1") : QStringLiteral("0"));
        }
    }
}

// The times make the case: the limit ends at 0.2 s, the answer comes at about 0.3 s, and the next
// frame is not due before 0.4 s. So the late bytes fall into the pause, not into the wait for
// another answer.
void KvtctlTest::lateAnswersAreStrayRows()
{
    // Every answer comes after the limit, and is thrown away before the next frame: the log
    // shows those bytes as stray, and never decodes them.
    const auto sim = simulator(words("--late 300"));
    QVERIFY2(sim->started(), qPrintable(sim->failure()));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("late.csv"));
    const Run run = runKvtctl(withPort(
        QStringList{QStringLiteral("scan"), QStringLiteral("--units"), QStringLiteral("1"),
                    QStringLiteral("--rounds"), QStringLiteral("3"), QStringLiteral("--interval"),
                    QStringLiteral("0.4"), QStringLiteral("--timeout"), QStringLiteral("0.2"),
                    QStringLiteral("--log"), path}));
    QVERIFY2(run.status == 3, qPrintable(shown(run)));
    const QList<QStringList> rows = logRows(path);
    int stray = 0;
    for (const QStringList &row : rows.sliced(1)) {
        QCOMPARE(row.sliced(8), QStringList(16, QString()));
        // The wait itself ended with nothing, so its row keeps length 0 even though the bytes turn
        // up later in a row of their own.
        if (row.at(4) == u"read")
            QCOMPARE(row.at(5), QStringLiteral("0"));
        if (row.at(4) == u"stray") {
            QVERIFY2(row.at(6).startsWith(QStringLiteral("<STX>(P12/01C")), qPrintable(row.at(6)));
            ++stray;
        }
    }
    // Three polls, but late bytes are found when the next frame is about to go out. That is
    // certain for the first two answers; the third comes after the last frame.
    QVERIFY2(stray >= 2, qPrintable(QString::number(stray)));
}

void KvtctlTest::rtsOnTheRealPath_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("entries");

    const QString scan = QStringLiteral("scan --units 1-2 --rounds 1 --interval 0");
    // One frame on RS-485: RTS is on while it is written, and off once it has drained, which frees
    // the line for the unit's answer.
    const QString keyed = QStringLiteral("rts on, write, drain, rts off");
    // A tty raises RTS at its open: it is dropped at once, keyed for each frame only until the
    // frame has drained, and left off at the end.
    QTest::newRow("rs485-keyed-for-each-frame")
        << words(qPrintable(scan + QStringLiteral(" --rs485")))
        << QStringLiteral("open, rts off, %1, %1, rts off, close").arg(keyed);
    // The same two frames without --rs485: RTS is dropped after the open and there is no "rts on"
    // anywhere.
    QTest::newRow("rs232-never-raised")
        << words(qPrintable(scan))
        << QStringLiteral("open, rts off, write, drain, write, drain, "
                          "rts off, close");
    QTest::newRow("rs485-reset-keyed-once")
        << words("reset --all --rs485")
        << QStringLiteral("open, rts off, %1, rts off, close").arg(keyed);
}

void KvtctlTest::rtsOnTheRealPath()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, entries);

    const auto sim = simulator(words("--units 1-2"));
    QVERIFY2(sim->started(), qPrintable(sim->failure()));
    const kvt::test::ModemLine line(sim->device());
    const Run run = runKvtctl(withPort(arguments), {.environment = line.environment()});
    QVERIFY2(run.status == 0, qPrintable(shown(run)));
    // The whole record is compared, from open to close, so an extra change of RTS or an extra
    // write anywhere in the run fails too.
    QCOMPARE(kvt::test::rtsAndWrites(line.entries()).join(QStringLiteral(", ")), entries);
}

// A watch whose line goes away and comes back, as an adapter knocked out and plugged back, or
// the simulator stopped and started again on a new pseudo-terminal behind the same alias: the
// scan keeps going to its end, polls unit 1 again after it, never two polls of one unit closer
// than the interval, ends with status 6, and tells the outage and what came after it.
void KvtctlTest::watchRidesOutALostPort_data()
{
    QTest::addColumn<bool>("restart"); // the simulator stopped and started again; else unplugged

    QTest::newRow("adapter-unplugged") << false;
    QTest::newRow("simulator-restarted") << true;
}

void KvtctlTest::watchRidesOutALostPort()
{
    QFETCH(bool, restart);
    // Must stay the same as the --interval in the scan's arguments below, which is written there
    // as text.
    constexpr double kInterval = 0.2;
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("watch.csv"));
    const QString events = dir.filePath(QStringLiteral("events.jsonl"));
    const QString db = u"sqlite:"_qs + dir.filePath(QStringLiteral("records.sqlite"));
    // Unplugged at 1 s for 1.2 s; from then on unit 2 is silent and unit 1's channel 3 in alarm.
    auto sim = simulator(restart ? words("--units 1-2")
                                 : words("--units 1-2 --unplug 1:1.2 --silent-at 2:1 "
                                         "--alarm-at 1:3:1"));
    QVERIFY2(sim->started(), qPrintable(sim->failure()));
    QProcess scan;
    // 6.5 s leaves time for the start, the outage of a second or so and several rounds after it;
    // the checks below need at least two answers of unit 1 from that last part.
    kvt::test::startKvtctl(
        scan, withPort(words("scan --units 1-2 --interval 0.2 --timeout 0.3 --for 6.5s")) +
                  QStringList{QStringLiteral("--csv"), csv, QStringLiteral("--events"), events,
                              QStringLiteral("--db"), db});
    QVERIFY(scan.waitForStarted());
    // Reads the events file afresh at each call while the scan is still writing it; a file not
    // there yet counts as not told. The closing quote is part of the search, so a longer event
    // name does not match.
    const auto told = [&events](const char *event) {
        QFile file(events);
        return file.open(QIODevice::ReadOnly) &&
               file.readAll().contains(QByteArray("\"event\":\"") + event + '"');
    };
    if (restart) {
        // More than four rows are the header and at least four polls, so the line is lost in the
        // middle of a running watch.
        QTRY_VERIFY_WITH_TIMEOUT(logRows(csv).size() > 4, 10000);
        // The old simulator goes first, and the new one waits until the scan has reported the
        // loss; otherwise the line could be back before the scan had noticed an outage.
        sim.reset();
        QTRY_VERIFY_WITH_TIMEOUT(told("port-lost"), 10000);
        QTest::qWait(1000); // the outage itself
        // Unit 2 is silent and unit 1's channel 3 in alarm from the start, the state that the
        // unplugged run reaches through --silent-at and --alarm-at. So the checks below serve both
        // rows.
        sim = simulator(words("--units 1-2 --silent 2 --alarm 1:3"));
        QVERIFY2(sim->started(), qPrintable(sim->failure()));
    }
    const Run run = kvt::test::finishProgram(scan);
    QVERIFY2(run.status == 6, qPrintable(shown(run)));
    QVERIFY2(run.err.contains(QStringLiteral("is lost; trying to open it again")) &&
                 run.err.contains(QRegularExpression(QStringLiteral("port \\d+ is back"))),
             qPrintable(shown(run)));
    QVERIFY2(run.out.contains(QStringLiteral("Port lost 1 time, ")), qPrintable(shown(run)));

    // The CSV: lost rows, answers of unit 1 after them, and polls of a unit never closer than
    // the interval, across the outage too.
    const QList<QStringList> rows = logRows(csv);
    // Becomes the index of the last lost row. Row 0 is the header, so a value above 0 means that
    // there was one.
    qsizetype lastLost = -1;
    QMap<QString, qint64> lastPoll;
    for (qsizetype i = 1; i < rows.size(); ++i) {
        const QStringList &row = rows.at(i);
        QVERIFY2(row.size() == 23, qPrintable(row.join(u',')));
        // A lost row is left out of the spacing check and of lastPoll, so the first poll after the
        // outage is measured against the last one before it.
        if (row.at(2) == u"lost") {
            lastLost = i;
            continue;
        }
        const qint64 ms = QDateTime::fromString(row.at(0), Qt::ISODateWithMs).toMSecsSinceEpoch();
        // The interval of 0.2 s is 200 ms, and 198 ms still passes: the times in the file are
        // whole milliseconds. The first poll of a unit has nothing to be measured against.
        if (lastPoll.contains(row.at(1)))
            QVERIFY2(ms - lastPoll.value(row.at(1)) >= qint64(kInterval * 1000) - 2,
                     qPrintable(QStringLiteral("row %1: %2").arg(i).arg(row.join(u','))));
        lastPoll.insert(row.at(1), ms);
    }
    QVERIFY2(lastLost > 0, "no lost poll in the CSV");
    // Counting starts at the last lost row, so answers from before the outage cannot make up for a
    // scan that never resumed unit 1.
    const auto answeredAfter =
        std::count_if(rows.begin() + lastLost, rows.end(), [](const auto &row) {
            return row.at(1) == u"1" && row.at(2) == u"answered";
        });
    QVERIFY2(answeredAfter >= 2, qPrintable(QString::number(answeredAfter)));

    // The events, in order: the outage, then unit 2 silent and unit 1's channel 3 raised.
    QFile file(events);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // An event becomes its name with the unit and channel it carries, such as "unit-silent 2" or
    // "alarm-raised 1:3", so that order and number can be checked by plain comparison of strings.
    QStringList seen;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        QVERIFY2(!object.isEmpty() && object.contains(QStringLiteral("time")), line.constData());
        QString what = object.value(QStringLiteral("event")).toString();
        if (object.contains(QStringLiteral("unit")))
            what += QStringLiteral(" %1").arg(object.value(QStringLiteral("unit")).toInt());
        if (object.contains(QStringLiteral("channel")))
            what += QStringLiteral(":%1").arg(object.value(QStringLiteral("channel")).toInt());
        seen << what;
    }
    const QString shownEvents = seen.join(QStringLiteral(", "));
    QCOMPARE(seen.first(), QStringLiteral("watch-start"));
    QCOMPARE(seen.last(), QStringLiteral("watch-end"));
    // If "port-back" is missing this is -1, and the next check fails, because the index of
    // "port-lost" must be at least 0 and still smaller.
    const qsizetype back = seen.indexOf(QStringLiteral("port-back"));
    QVERIFY2(seen.indexOf(QStringLiteral("port-lost")) >= 0 &&
                 seen.indexOf(QStringLiteral("port-lost")) < back,
             qPrintable(shownEvents));
    // The search starts at "port-back", so the same event before the outage would not count; one
    // that is not found gives -1, which is never greater than back.
    QVERIFY2(seen.indexOf(QStringLiteral("unit-silent 2"), back) > back, qPrintable(shownEvents));
    QVERIFY2(seen.indexOf(QStringLiteral("alarm-raised 1:3"), back) > back,
             qPrintable(shownEvents));
    // One outage is one event, however many attempts it took to open the port again.
    QCOMPARE(seen.count(QStringLiteral("port-lost")), 1);

    // The kept record draws the outage as the CSV does.
    const QString id = QRegularExpression(QStringLiteral("the scan's record (\\S+) is in"))
                           .match(run.err)
                           .captured(1);
    // captured(1) is empty when the message is missing, so this stops the test before report is
    // run without a record to name.
    QVERIFY2(!id.isEmpty(), qPrintable(shown(run)));
    const QString page = dir.filePath(QStringLiteral("kept.svg"));
    // The offscreen platform lets report draw its page on a machine without a display.
    const Run report = runKvtctl(
        {QStringLiteral("report"), QStringLiteral("--record"), id, QStringLiteral("--db"), db,
         QStringLiteral("-o"), page},
        {.environment = {{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")}}});
    QVERIFY2(report.status == 0, qPrintable(shown(report)));
    // Beside kept.svg the report leaves a text of the same base name; its outage line begins with
    // the same words as the scan's own summary above.
    QFile summary(dir.filePath(QStringLiteral("kept.txt")));
    QVERIFY(summary.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(summary.readAll());
    QVERIFY2(text.contains(QStringLiteral("Port lost 1 time, ")) &&
                 text.contains(QStringLiteral("  port lost for ")),
             qPrintable(text));
}

QTEST_GUILESS_MAIN(KvtctlTest)
#include "tst_kvtctl.moc"
