#include "core/countreply.h"
#include "core/frames.h"
#include "core/version.h"
#include "network/program.h"
#include "ports/portholder.h"
#include "ports/portresolver.h"
#include "ports/ptypair.h"
#include "single/program.h"
#include "tests/support/childprocess.h"
#include "tests/support/csvrows.h"
#include "tests/support/formcontrols.h"
#include "tests/support/privateruntimedir.h"
#include "tests/support/programrun.h"
#include "tests/support/ptyport.h"
#include "tests/support/simulatorprocess.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr char kOptions[] = "options";

using Run = kvt::test::ProgramRun;

QString pathOf(const QString &program)
{
    return program == u"kvt1" ? QStringLiteral(KVT1_PATH) : QStringLiteral(KVTNET_PATH);
}

// The program itself, as a user starts it; "-" in place of a value in environment unsets it.
Run runProgram(const QString &program, const QStringList &arguments,
               const QList<QPair<QString, QString>> &environment = {})
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto &[name, value] : environment) {
        if (value == u"-")
            env.remove(name);
        else
            env.insert(name, value);
    }
    process.setProcessEnvironment(env);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(pathOf(program), arguments);
    return kvt::test::finishProgram(process, 20000);
}

// The child: the program started through runProgram with the options in KVT_OPTIONS, as its
// main() starts it; then each of KVT_CLICKS, "Command1" a click and "Text7=2" a text typed.
int optionsChild(int, char *[])
{
    const QString name = qEnvironmentVariable("KVT_PROGRAM");
    QList<QByteArray> arguments{name.toUtf8()};
    for (const QString &option : qEnvironmentVariable("KVT_OPTIONS").split(u'\n'))
        arguments.append(option.toUtf8());
    std::vector<char *> argv;
    for (QByteArray &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    int argc = int(arguments.size());
    const kvt::window::Program &program =
        name == u"kvt1" ? kvt::single::program() : kvt::network::program();
    const auto drive = [](kvt::window::ProgramWindow &window) {
        for (const QString &step : qEnvironmentVariable("KVT_CLICKS").split(u',')) {
            if (const qsizetype equals = step.indexOf(u'='); equals > 0)
                kvt::test::box(window, step.first(equals).toLatin1().constData())
                    ->setText(step.sliced(equals + 1));
            else
                kvt::test::click(kvt::test::button(window, step.toLatin1().constData()));
        }
        std::printf("done\n");
        return 0;
    };
    return kvt::test::drivingProgram(program, drive)(argc, argv.data());
}

QStringList traceBytes(const QString &trace, const QString &direction)
{
    QStringList bytes;
    static const QRegularExpression line(u"^\\d\\d:\\d\\d:\\d\\d\\.\\d{3} (in |out) (.*)$"_s);
    for (const QString &text : trace.split(u'\n')) {
        const QRegularExpressionMatch match = line.match(text);
        if (match.hasMatch() && match.captured(1).trimmed() == direction)
            bytes.append(match.captured(2));
    }
    return bytes;
}

} // namespace

// The command line of both windows, through the programs in processes of their own: the
// options that end at once, the port box's starting text reaching the load and the line, the
// ports listed, and the log of an exchange against what the simulator saw.
class ProgramOptionsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void endsAtOnce_data();
    void endsAtOnce();
    void fullOutputIsNoSuccess_data();
    void fullOutputIsNoSuccess();
    void portOpenedAtLoad();
    void missingPortAtLoadListsThoseThatExist();
    void listPorts_data();
    void listPorts();
    void logAgainstTheSimulator_data();
    void logAgainstTheSimulator();
    void signalWhileThePortErrorIsShownIsNoSuccess();
    void logReaderThatLeavesEndsNothing_data();
    void logReaderThatLeavesEndsNothing();
    void cleanStartWithoutRuntimeDirPrintsNothing();

private:
    kvt::test::PrivateRuntimeDir m_runtime;
    QTemporaryDir m_dir;
};

void ProgramOptionsTest::endsAtOnce_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("display");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out"); // a pattern for the whole output
    QTest::addColumn<QString>("err");

    const QString usage = u"Usage: %1 \\[--port N\\] \\[--log FILE\\] \\[--list-ports\\] "
                          "\\[--help\\] \\[--version\\]\n"_s;
    const QString missingLog = QDir(m_dir.path()).filePath(u"missing/log.csv"_s);
    const QString noDisplay =
        u"%1 needs a graphical display: DISPLAY and WAYLAND_DISPLAY are unset\n"_s;

    QTest::newRow("help") << u"kvt1"_s << QStringList{u"--help"_s} << true << 0
                          << u"^Usage: kvt1 \\[options\\]\n(.|\n)*--port <N>(.|\n)*--list-ports"
                             "(.|\n)*--log <FILE>(.|\n)*-platform(.|\n)*$"_s
                          << u"^$"_s;
    QTest::newRow("help-short-without-display") << u"kvtnet"_s << QStringList{u"-h"_s} << false << 0
                                                << u"^Usage: kvtnet \\[options\\]"_s << u"^$"_s;
    QTest::newRow("version") << u"kvt1"_s << QStringList{u"--version"_s} << true << 0
                             << u"^kvt1 %1\n$"_s.arg(
                                    QRegularExpression::escape(QLatin1String(kvt::kVersion)))
                             << u"^$"_s;
    QTest::newRow("version-without-display") << u"kvtnet"_s << QStringList{u"-v"_s} << false << 0
                                             << u"^kvtnet \\d+\\.\\d+\\.\\d+\n$"_s << u"^$"_s;
    QTest::newRow("bad-option") << u"kvt1"_s << QStringList{u"--bogus"_s} << false << 2 << u"^$"_s
                                << u"^kvt1: Unknown option 'bogus'.\n"_s + usage.arg(u"kvt1"_s) +
                                       u'$';
    QTest::newRow("option-without-value")
        << u"kvtnet"_s << QStringList{u"--port"_s} << true << 2 << u"^$"_s
        << u"^kvtnet: Missing value after '--port'.\n"_s + usage.arg(u"kvtnet"_s) + u'$';
    QTest::newRow("unexpected-argument")
        << u"kvt1"_s << QStringList{u"33"_s} << true << 2 << u"^$"_s
        << u"^kvt1: Unexpected argument '33'.\n"_s + usage.arg(u"kvt1"_s) + u'$';
    QTest::newRow("port-not-a-number")
        << u"kvt1"_s << QStringList{u"--port=x"_s} << true << 2 << u"^$"_s
        << u"^kvt1: --port: The port \"x\" is not a whole number.\n"_s + usage.arg(u"kvt1"_s) +
               u'$';
    QTest::newRow("port-zero") << u"kvtnet"_s << QStringList{u"--port"_s, u"0"_s} << true << 2
                               << u"^$"_s
                               << u"^kvtnet: --port: a port number is from 1 to 32767, not 0.\n"_s +
                                      usage.arg(u"kvtnet"_s) + u'$';
    QTest::newRow("no-display") << u"kvt1"_s << QStringList{} << false << 1 << u"^$"_s
                                << u'^' + noDisplay.arg(u"kvt1"_s) + u'$';
    QTest::newRow("no-display-kvtnet") << u"kvtnet"_s << QStringList{u"--port"_s, u"33"_s} << false
                                       << 1 << u"^$"_s << u'^' + noDisplay.arg(u"kvtnet"_s) + u'$';
    // Port 99 names no device: had the port been opened first, its message box would wait.
    QTest::newRow("log-cannot-be-opened")
        << u"kvt1"_s << QStringList{u"--port"_s, u"99"_s, u"--log"_s, missingLog} << true << 1
        << u"^$"_s
        << u"^kvt1: cannot open the log %1: No such file or directory.\n$"_s.arg(
               QRegularExpression::escape(missingLog));
    // A name from outside quoted in a message is shown, never acted on by the terminal.
    QTest::newRow("unexpected-argument-with-escapes")
        << u"kvt1"_s << QStringList{u"\x1b[2J"_s} << true << 2 << u"^$"_s
        << u"^kvt1: Unexpected argument '\\\\x1b\\[2J'.\n"_s + usage.arg(u"kvt1"_s) + u'$';
    QTest::newRow("log-named-with-escapes")
        << u"kvtnet"_s << QStringList{u"--port"_s, u"99"_s, u"--log"_s, missingLog + u"\x1b[2J"_s}
        << true << 1 << u"^$"_s
        << u"^kvtnet: cannot open the log %1\\\\x1b\\[2J: No such file or directory.\n$"_s.arg(
               QRegularExpression::escape(missingLog));
    QTest::newRow("log-cannot-be-written")
        << u"kvtnet"_s << QStringList{u"--log=/dev/full"_s} << true << 1 << u"^$"_s
        << u"^kvtnet: cannot write the log /dev/full: No space left on device.\n$"_s;
    // Qt's own options are Qt's; a platform that needs no display is let through without one.
    QTest::newRow("qt-option-left-to-qt")
        << u"kvt1"_s << QStringList{u"-platform"_s, u"offscreen"_s, u"--list-ports"_s} << false << 0
        << u"^PORT "_s << u"^$"_s;
    QTest::newRow("platform-option-needs-no-display")
        << u"kvt1"_s << QStringList{u"-platform"_s, u"offscreen"_s, u"--log"_s, missingLog} << false
        << 1 << u"^$"_s << u"^kvt1: cannot open the log "_s;
}

void ProgramOptionsTest::endsAtOnce()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(bool, display);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);

    QList<QPair<QString, QString>> environment{{u"DISPLAY"_s, u"-"_s},
                                               {u"WAYLAND_DISPLAY"_s, u"-"_s}};
    // Offscreen needs no display; without one, the program's default platform does.
    environment.append({u"QT_QPA_PLATFORM"_s, display ? u"offscreen"_s : u"-"_s});
    const Run run = runProgram(program, arguments, environment);
    QVERIFY2(QRegularExpression(out).match(run.out).hasMatch(), qPrintable(run.out));
    QVERIFY2(QRegularExpression(err).match(run.err).hasMatch(), qPrintable(run.err));
    QCOMPARE(run.status, status);
}

void ProgramOptionsTest::fullOutputIsNoSuccess_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("option");
    QTest::newRow("help") << u"kvt1"_s << u"--help"_s;
    QTest::newRow("version") << u"kvtnet"_s << u"--version"_s;
    QTest::newRow("list-ports") << u"kvt1"_s << u"--list-ports"_s;
}

// What is printed in place of the window and cannot be written is said, and is no success.
void ProgramOptionsTest::fullOutputIsNoSuccess()
{
    QFETCH(QString, program);
    QFETCH(QString, option);
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(u"/dev/full"_s);
    process.start(pathOf(program), {option});
    const Run run = kvt::test::finishProgram(process, 20000);
    QCOMPARE(run.status, 1);
    QCOMPARE(run.err, program + u": cannot write the standard output: No space left on device\n"_s);
}

// kvt1 opens its port at load: the number given on the command line is the port it holds.
void ProgramOptionsTest::portOpenedAtLoad()
{
    kvt::test::PtyPort line(40);
    QProcess kvt1;
    kvt1.setStandardInputFile(QProcess::nullDevice());
    kvt1.start(pathOf(u"kvt1"_s), {u"--port"_s, u"40"_s});
    QVERIFY(kvt1.waitForStarted());
    const auto holder = [&line] {
        const std::optional<kvt::ports::PortHolder> found =
            kvt::ports::findPortHolder(line.slavePath());
        return found ? found->pid : 0;
    };
    QTRY_COMPARE_WITH_TIMEOUT(holder(), kvt1.processId(), 15000);
    kvt::test::endProcess(kvt1);
}

// The first start of a new user: the port at load names no device. The message says which
// numbers do, and how to start on one.
void ProgramOptionsTest::missingPortAtLoadListsThoseThatExist()
{
    kvt::test::PtyPort line(41);
    const kvt::test::ChildResult child = kvt::test::runChild(
        kOptions, {{u"KVT_PROGRAM"_s, u"kvt1"_s}, {u"KVT_OPTIONS"_s, u"--port\n99"_s}});
    QCOMPARE(child.exitCode, 1);
    QCOMPARE(child.out, QString()); // ended at load: the window was never driven
    const QStringList lines = child.err.split(u'\n');
    QCOMPARE(lines.value(0), u"Port 99: no such port (no device is assigned to that number)."_s);
    const QString brief = lines.value(1);
    QVERIFY2(brief.startsWith(u"Ports that exist now: 41 (%1, alias, "_s.arg(
                 QFileInfo(line.slavePath()).canonicalFilePath())),
             qPrintable(brief));
    QVERIFY2(brief.endsWith(u". To start on one of them: kvt1 --port 41"_s), qPrintable(brief));
}

void ProgramOptionsTest::listPorts_data()
{
    QTest::addColumn<QString>("program");
    QTest::newRow("kvt1") << u"kvt1"_s;
    QTest::newRow("kvtnet") << u"kvtnet"_s;
}

// A simulator's alias and an alias the user made to a stable by-id name come first, in number
// order, each saying where it leads and whether it is taken; the machine's own ports follow.
void ProgramOptionsTest::listPorts()
{
    QFETCH(QString, program);

    kvt::test::SimulatorProcess simulator(QStringLiteral(KVTSIM_PATH),
                                          {u"--port"_s, u"41"_s, u"--units"_s, u"1"_s});
    QVERIFY2(simulator.started(), qPrintable(simulator.failure()));
    kvt::ports::PtyPair adapter;
    const QString byId = QDir(m_dir.path()).filePath(u"usb-Maker_Adapter_A1B2-if00-port0"_s);
    QFile::remove(byId);
    QVERIFY(QFile::link(adapter.slavePath(), byId));
    // Made by hand, as a user makes one: no simulator's record beside it.
    QVERIFY(QDir().mkpath(QFileInfo(kvt::ports::aliasPath(7)).path()));
    QVERIFY(QFile::link(byId, kvt::ports::aliasPath(7)));
    const auto removeAlias = qScopeGuard([] { QFile::remove(kvt::ports::aliasPath(7)); });

    const Run run = runProgram(program, {u"--list-ports"_s}, {{u"DISPLAY"_s, u"-"_s}});
    QCOMPARE(run.status, 0);
    QCOMPARE(run.err, QString());
    const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
    QVERIFY2(lines.size() >= 3, qPrintable(run.out));
    const QStringList header = lines[0].split(u' ', Qt::SkipEmptyParts);
    QCOMPARE(header.first(4), (QStringList{u"PORT"_s, u"DEVICE"_s, u"FOUND"_s, u"AS"_s}));
    const auto columns = [](const QString &line) {
        return line.simplified();
    };
    // This process keeps the adapter's device open, as a program using it would.
    QFile comm(u"/proc/self/comm"_s);
    QVERIFY(comm.open(QIODevice::ReadOnly));
    const QString us = QString::fromLatin1(comm.readAll()).trimmed();
    QCOMPARE(columns(lines[1]),
             u"7 %1 alias COM7 -> %2 in use by %3, pid %4 - - - -"_s
                 .arg(QFileInfo(adapter.slavePath()).canonicalFilePath(), byId, us)
                 .arg(QCoreApplication::applicationPid()));
    QCOMPARE(columns(lines[2]),
             u"41 %1 alias COM41 -> %1 offered by kvtsim, pid %2 - - - -"_s.arg(simulator.device())
                 .arg(simulator.process().processId()));
    for (const QString &line : lines.sliced(3))
        QVERIFY2(line.contains(u" fixed rule ") || line.contains(u" by-id "), qPrintable(line));
}

// The end signals end a window as Exit does, with 0; but not while a failure is being shown.
void ProgramOptionsTest::signalWhileThePortErrorIsShownIsNoSuccess()
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    process.setProcessEnvironment(env);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QStringLiteral(KVT1_PATH), {u"--port"_s, u"99"_s});
    QVERIFY(process.waitForStarted());
    // The message goes to standard error before its box is shown.
    QString err;
    QTRY_VERIFY_WITH_TIMEOUT(
        (err += QString::fromUtf8(process.readAllStandardError()), err.contains(u"Port 99"_s)),
        10000);
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    QVERIFY(process.waitForFinished(5000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
}

void ProgramOptionsTest::logReaderThatLeavesEndsNothing_data()
{
    QTest::addColumn<QString>("program");
    QTest::newRow("kvt1") << u"kvt1"_s;
    QTest::newRow("kvtnet") << u"kvtnet"_s;
}

// A log into a pipe whose reader goes away (head -1 f) is said to have a gap, once; the
// window goes on, and is not killed by SIGPIPE with its port still locked.
void ProgramOptionsTest::logReaderThatLeavesEndsNothing()
{
    QFETCH(QString, program);

    kvt::test::SimulatorProcess simulator(QStringLiteral(KVTSIM_PATH),
                                          {u"--port"_s, u"42"_s, u"--units"_s, u"1"_s});
    QVERIFY2(simulator.started(), qPrintable(simulator.failure()));
    const QString fifo = QDir(m_dir.path()).filePath(program + u".fifo"_s);
    QFile::remove(fifo);
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const int reader =
        ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    QVERIFY(reader >= 0);
    std::thread head([reader] {
        // Reads the header, written as the log opens, and leaves before the window's first row.
        char c = 0;
        for (;;) {
            pollfd pfd{reader, POLLIN, 0};
            if (::poll(&pfd, 1, 10000) <= 0 || ::read(reader, &c, 1) == 0 || c == '\n')
                break;
        }
        ::close(reader);
    });
    const QString clicks = u"Command1,Command1,Command1,Command1,Command1,Command1"_s;
    const kvt::test::ChildResult child =
        kvt::test::runChild(kOptions, {{u"KVT_PROGRAM"_s, program},
                                       {u"KVT_OPTIONS"_s, u"--port\n42\n--log\n%1"_s.arg(fifo)},
                                       {u"KVT_CLICKS"_s, clicks}});
    head.join();
    QCOMPARE(child.exitStatus, QProcess::NormalExit);
    QCOMPARE(child.exitCode, 0);
    QCOMPARE(child.out, u"done\n"_s);
    const QString gap = u"cannot write the log %1: Broken pipe; exchanges are not recorded "
                        "while this lasts."_s.arg(fifo);
    QVERIFY2(child.err.count(gap) == 1, qPrintable(child.err + u"\n---\n"_s + child.out));
}

void ProgramOptionsTest::logAgainstTheSimulator_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("clicks");
    QTest::addColumn<QStringList>("units"); // of each row of kvtnet, sent and read

    QTest::newRow("kvt1-return-count-and-calibrate")
        << u"kvt1"_s << u"Command1,Command4"_s << QStringList();
    // Unit 2 is silent: its reply read is empty, and on record as such.
    QTest::newRow("kvtnet-poll-and-calibrate-two-units")
        << u"kvtnet"_s << u"Command1,Text7=2,Command2"_s
        << QStringList{u"1"_s, u"1"_s, u"2"_s, u"2"_s};
    // Each command's rows name the unit its frame addressed.
    QTest::newRow("kvtnet-poll-calibrate-and-reset-two-units")
        << u"kvtnet"_s << u"Command1,Text7=2,Command2,Command3"_s
        << QStringList{u"1"_s, u"1"_s, u"2"_s, u"2"_s, u"2"_s, u"2"_s};
}

// Every frame the simulator saw arrive is a sent row with the same bytes, and every answer it
// sent is the start of a read row; kvt1 adds the counts and alarms, kvtnet the unit.
void ProgramOptionsTest::logAgainstTheSimulator()
{
    QFETCH(QString, program);
    QFETCH(QString, clicks);
    QFETCH(QStringList, units);

    kvt::test::SimulatorProcess simulator(
        QStringLiteral(KVTSIM_PATH),
        {u"--port"_s, u"42"_s, u"--units"_s, u"1"_s, u"--alarm"_s, u"1:3"_s, u"--trace"_s});
    QVERIFY2(simulator.started(), qPrintable(simulator.failure()));
    const QString log = QDir(m_dir.path()).filePath(program + u".csv"_s);
    QFile::remove(log);

    const kvt::test::ChildResult child =
        kvt::test::runChild(kOptions, {{u"KVT_PROGRAM"_s, program},
                                       {u"KVT_OPTIONS"_s, u"--port\n42\n--log\n%1"_s.arg(log)},
                                       {u"KVT_CLICKS"_s, clicks}});
    QCOMPARE(child.exitCode, 0);
    QCOMPARE(child.out, u"done\n"_s);

    QFile file(log);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QStringList> rows = kvt::test::csvRows(file.readAll());
    // Two frames each, whether answered or not; the trace line of an answer follows its write.
    QString trace;
    const int answers = units.isEmpty() ? 2 : 1;
    QTRY_VERIFY_WITH_TIMEOUT(
        (trace += QString::fromLatin1(simulator.process().readAllStandardOutput()),
         traceBytes(trace, u"out"_s).size() >= answers),
        5000);
    const QStringList in = traceBytes(trace, u"in"_s);
    const QStringList out = traceBytes(trace, u"out"_s);
    const qsizetype frames = units.isEmpty() ? 2 : units.size() / 2;
    QCOMPARE(in.size(), frames);

    QCOMPARE(rows.size(), 1 + 2 * frames);
    const QStringList &header = rows[0];
    QCOMPARE(header.first(8), (QStringList{u"time"_s, u"program"_s, u"port"_s, u"device"_s,
                                           u"direction"_s, u"length"_s, u"bytes"_s, u"hex"_s}));
    QCOMPARE(header.size(), program == u"kvt1" ? 8 + 16 : 8 + 1);
    qsizetype answer = 0;
    for (qsizetype i = 1; i < rows.size(); ++i) {
        const QStringList &row = rows[i];
        QCOMPARE(row.size(), header.size());
        QVERIFY(QDateTime::fromString(row[0], Qt::ISODateWithMs).isValid());
        QCOMPARE(row.sliced(1, 3), (QStringList{program, u"42"_s, simulator.device()}));
        const QByteArray bytes = QByteArray::fromHex(row[7].toLatin1());
        QCOMPARE(row[5], QString::number(bytes.size()));
        QCOMPARE(row[6], kvt::core::visibleBytes(bytes));
        const bool sent = i % 2 == 1;
        QCOMPARE(row[4], sent ? u"sent"_s : u"read"_s);
        if (sent) {
            QCOMPARE(row[6], in[i / 2]);
        } else if (bytes.isEmpty()) {
            QCOMPARE(program, u"kvtnet"_s); // only its second unit is silent
        } else {
            // A wait may end before the answer's last bytes have come.
            QVERIFY2(out[answer].startsWith(row[6]), qPrintable(row[6]));
            ++answer;
        }
        if (!units.isEmpty()) {
            QCOMPARE(row.last(), units[i - 1]);
        } else if (!sent && kvt::core::isCountReply(kvt::core::lineText(bytes))) {
            QStringList expected;
            for (int k = 1; k <= kvt::core::kChannels; ++k)
                expected.append(kvt::core::channelCount(kvt::core::lineText(bytes), k));
            for (int k = 1; k <= kvt::core::kChannels; ++k)
                expected.append(k == 3 ? u"1"_s : u"0"_s);
            QCOMPARE(row.sliced(8), expected);
        } else {
            QCOMPARE(row.sliced(8), QStringList(16, QString()));
        }
    }
    QCOMPARE(answer, answers);
    // kvt1's first reply is the count reply; its counts are in the row.
    if (units.isEmpty())
        QVERIFY(!rows[2][8].isEmpty());
}

// A session without XDG_RUNTIME_DIR (a root shell, su, sudo): the window comes up, and nothing
// is printed on the way, Qt's lookup of its own runtime directory included.
void ProgramOptionsTest::cleanStartWithoutRuntimeDirPrintsNothing()
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u"XDG_RUNTIME_DIR"_s);
    process.setProcessEnvironment(env);
    process.setStandardInputFile(QProcess::nullDevice());
    // kvtnet opens no port until a command, so its start needs no line.
    process.start(pathOf(u"kvtnet"_s), {});
    QVERIFY2(process.waitForStarted(), qPrintable(process.errorString()));
    // Up, shown and idle: a start that fails has ended by now. (What it printed is read once,
    // at the end.)
    QVERIFY(!process.waitForFinished(1000));
    process.terminate();
    QVERIFY(process.waitForFinished(5000));
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(process.readAllStandardError()), QString());
}

int main(int argc, char *argv[])
{
    return kvt::test::testMain<QApplication, ProgramOptionsTest>(argc, argv,
                                                                 {{kOptions, optionsChild}});
}

#include "tst_programoptions.moc"
