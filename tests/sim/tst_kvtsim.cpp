// kvtsim started as a user starts it, and reached through its alias with the link library.
#include "core/countreply.h"
#include "core/frames.h"
#include "core/porterror.h"
#include "link/link.h"
#include "link/serialport.h"
#include "tests/support/simulatorprocess.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <QRegularExpression>
#include <QScopeGuard>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

using kvt::test::SimulatorProcess;

// Runs the built kvtsim as a child process and checks it from outside: its start line, its exit
// code and error text, the alias it leaves in the runtime directory, and its replies over a serial
// port opened through that alias. Most tests launch it through start(), which keeps the processes
// until cleanup(); those that race two simulators or arrange its standard output drive QProcess
// themselves. The tests share this one port number, so a simulator must be gone and its alias
// removed before the next test starts. initTestCase() has to come first, as it moves the runtime
// directory to a temporary one.
constexpr int kPort = 4;

// Reads the environment at each call, so it follows the directory that initTestCase() sets and the
// child processes inherit. Port 4 gives kvt/COM4 below it.
QString aliasOf(int port)
{
    return qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/kvt/COM%1").arg(port);
}

// Asks one unit for its count over a freshly reopened port and returns what was collected, an
// empty string when nobody answered. Callers that expect a count reply pass 63 for moreThan, one
// below the reply's 64 bytes.
QString exchange(kvt::link::Port &port, const QString &unitText, double limit, qint16 moreThan)
{
    kvt::link::ReopenPort(port, QString::number(kPort), false);
    kvt::link::SendFrame(port, kvt::core::BuildFrame(kvt::core::returnCountBody(unitText)));
    return kvt::link::CollectReply(port, limit, moreThan);
}

} // namespace

class KvtsimTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void answersItsUnitsOnly();
    void pacingSpreadsTheReply();
    void endRemovesTheAlias_data();
    void endRemovesTheAlias();
    void takenPortIsRefused_data();
    void takenPortIsRefused();
    void killedSimulatorsAliasIsRefusedThenReplaced();
    void simulatorsStartedTogetherOneOffersThePort();
    void unreadTraceNeverStalls_data();
    void unreadTraceNeverStalls();
    void traceAfterItsReaderIsCounted();
    void badOptionValueFails_data();
    void badOptionValueFails();
    void unwritableStartLineFails_data();
    void unwritableStartLineFails();

private:
    // Starts kvtsim and waits for its start line, or for its end; kept until cleanup().
    SimulatorProcess &start(const QStringList &arguments,
                            SimulatorProcess::Input input = SimulatorProcess::Input::Null);

    // Declared before m_processes and so destroyed after it: the directory outlives the simulators
    // that keep their aliases in it.
    QTemporaryDir m_runtime;
    // Held by pointer because start() hands out references, and a test may keep one while a later
    // start() makes the vector grow.
    std::vector<std::unique_ptr<SimulatorProcess>> m_processes;
};

// Must run before the first aliasOf() or start(), otherwise the aliases would land in the user's
// own runtime directory. A failure here makes QTest skip the tests.
void KvtsimTest::initTestCase()
{
    QVERIFY(m_runtime.isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
}

// Called after each test function and each data row, failed ones included. The simulators go
// first, so that none is left holding the port when the alias is removed.
void KvtsimTest::cleanup()
{
    m_processes.clear();
    QFile::remove(aliasOf(kPort)); // a hand-made alias that a failed row left behind
}

SimulatorProcess &KvtsimTest::start(const QStringList &arguments, SimulatorProcess::Input input)
{
    m_processes.push_back(
        std::make_unique<SimulatorProcess>(QStringLiteral(KVTSIM_PATH), arguments, input));
    // The reference stays good until cleanup() clears the vector. Callers have to check started()
    // themselves, since some tests expect the start to fail.
    return *m_processes.back();
}

void KvtsimTest::answersItsUnitsOnly()
{
    // Standard input is /dev/null, as under nohup or CI: that is no reason to end.
    SimulatorProcess &sim =
        start({QStringLiteral("--port"), QString::number(kPort), QStringLiteral("--units"),
               QStringLiteral("1-3"), QStringLiteral("--alarm"), QStringLiteral("2:5")});
    QVERIFY2(sim.started(), qPrintable(sim.failure()));
    const QString &startLine = sim.banner();
    // The target is empty when the alias is missing or is no symbolic link, which the next check
    // turns into a failure that shows the start line.
    const QString device = QFileInfo(aliasOf(kPort)).symLinkTarget();
    QVERIFY2(!device.isEmpty(), qPrintable(startLine));
    QVERIFY2(startLine.contains(QStringLiteral("port %1").arg(kPort)), qPrintable(startLine));
    QVERIFY2(startLine.contains(device), qPrintable(startLine));

    kvt::link::SerialPort port;
    const QString reply = exchange(port, QStringLiteral("2"), 0.5, 63);
    QVERIFY2(kvt::core::isCountReply(reply),
             qPrintable(kvt::core::visibleBytes(kvt::core::lineBytes(reply))));
    // Two digits of these three characters are the unit that answered, 02 for the unit asked.
    QCOMPARE(reply.mid(6, 3), QStringLiteral("02C"));
    // --alarm 2:5 sets channel 5 of unit 2, and the loop also makes sure that the other channels
    // stay clear.
    for (int channel = 1; channel <= kvt::core::kChannels; ++channel)
        QCOMPARE(kvt::core::channelAlarm(reply, channel), channel == 5);

    // Unit 4 lies outside 1-3, so nobody may answer and the collected reply stays empty.
    QCOMPARE(exchange(port, QStringLiteral("4"), 0.2, 78), QString());
    // Standard input has been at its end since the start, so a simulator that took that for a
    // request to quit would be gone by now.
    QCOMPARE(sim.process().state(), QProcess::Running);
}

void KvtsimTest::pacingSpreadsTheReply()
{
    SimulatorProcess &sim = start({QStringLiteral("--port"), QString::number(kPort)});
    QVERIFY2(sim.started(), qPrintable(sim.failure()));
    kvt::link::SerialPort port;
    kvt::link::ReopenPort(port, QString::number(kPort), false);
    kvt::link::SendFrame(port,
                         kvt::core::BuildFrame(kvt::core::returnCountBody(QStringLiteral("1"))));

    // 64 bytes at 9600 baud 8N1 take 64 * 10 / 9600 s, about 67 ms, from first to last bit.
    QElapsedTimer clock;
    // Started once SendFrame() has returned, so line time that has already run by then is not
    // counted. The 60 ms bound below leaves some 7 ms for that under the 67 ms the reply takes.
    clock.start();
    // -1 stands for "no byte seen yet", as 0 ms would be a valid reading.
    qint64 firstByteMs = -1;
    // The bytes are only counted here, not read, so that readAll() below finds the whole reply.
    // After 3 s the loop gives up, and the size check then reports a short reply.
    while (port.bytesWaiting() < 64 && clock.elapsed() < 3000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        if (firstByteMs < 0 && port.bytesWaiting() > 0)
            firstByteMs = clock.elapsed();
    }
    const qint64 lastByteMs = clock.elapsed();
    QCOMPARE(port.readAll().size(), 64);
    QVERIFY(firstByteMs >= 0);
    // Loose bounds: no earlier than the line allows, and no blob held back and sent at once.
    QVERIFY2(lastByteMs >= 60, qPrintable(QString::number(lastByteMs)));
    // The 63 bytes after the first take 63 * 10 / 9600 s, about 66 ms; 45 leaves room for late
    // polling. A reply sent in one piece would give a difference near 0 and fail.
    QVERIFY2(lastByteMs - firstByteMs >= 45,
             qPrintable(QStringLiteral("%1..%2 ms").arg(firstByteMs).arg(lastByteMs)));
}

void KvtsimTest::endRemovesTheAlias_data()
{
    QTest::addColumn<int>("signalNumber"); // 0: close standard input instead

    QTest::newRow("sigterm") << int(SIGTERM);
    QTest::newRow("sigint") << int(SIGINT);
    QTest::newRow("sighup") << int(SIGHUP);
    QTest::newRow("stdin-closed") << 0;
}

void KvtsimTest::endRemovesTheAlias()
{
    QFETCH(int, signalNumber);

    // Standard input is a pipe here, so that it stays open until the test closes it; with the null
    // device the stdin-closed row would have nothing to close.
    SimulatorProcess &sim =
        start({QStringLiteral("--port"), QString::number(kPort)}, SimulatorProcess::Input::Pipe);
    QVERIFY2(sim.started(), qPrintable(sim.failure()));
    QVERIFY(QFileInfo(aliasOf(kPort)).isSymLink());

    // Signal number 0 marks the row without a signal. Closing the write channel gives the
    // simulator an end of file on standard input, which on a pipe must end it, unlike on
    // /dev/null.
    if (signalNumber != 0)
        ::kill(static_cast<pid_t>(sim.process().processId()), signalNumber);
    else
        sim.process().closeWriteChannel();
    QVERIFY(sim.waitForEnd());
    // These signals kill a process by default, and QProcess would report that as CrashExit. A
    // normal exit shows that the simulator caught the signal and finished by itself.
    QCOMPARE(sim.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim.process().exitCode(), 0);
    // isSymLink() looks at the link itself. exists() follows it and would be false for a leftover
    // link whose device is gone, hiding the very thing looked for.
    QVERIFY(!QFileInfo(aliasOf(kPort)).isSymLink());
    QVERIFY(!QFileInfo::exists(aliasOf(kPort) + QStringLiteral(".pid")));
}

void KvtsimTest::takenPortIsRefused_data()
{
    // Who holds the port: a simulator that runs, an alias a person made to a device that
    // exists, or one made by hand over the leftovers of a simulator killed with SIGKILL.
    QTest::addColumn<QString>("holder");

    QTest::newRow("another-simulator") << QStringLiteral("kvtsim");
    QTest::newRow("hand-made-alias") << QStringLiteral("hand");
    QTest::newRow("hand-made-after-a-killed-simulator") << QStringLiteral("hand-after-kill");
}

// Each branch puts a holder on the port and notes the alias's target; then a second simulator must
// fail with exit code 1, say who holds the port as far as that is known, and leave the alias
// pointing where it did.
void KvtsimTest::takenPortIsRefused()
{
    QFETCH(QString, holder);

    QString target;
    QString expected = QStringLiteral("port %1 is taken: ").arg(kPort);
    if (holder == u"kvtsim") {
        SimulatorProcess &first = start({QStringLiteral("--port"), QString::number(kPort)});
        QVERIFY2(first.started(), qPrintable(first.failure()));
        target = QFileInfo(aliasOf(kPort)).symLinkTarget();
        // A running simulator is named with its pid, so the general text set above is replaced.
        expected = QStringLiteral("port %1 is taken by kvtsim, pid %2")
                       .arg(kPort)
                       .arg(first.process().processId());
    } else {
        // The killed simulator cannot clean up, so what it left behind is still there when the
        // alias is made by hand. The refusal must then not name the dead simulator but give the
        // general text.
        if (holder == u"hand-after-kill") {
            SimulatorProcess &killed = start({QStringLiteral("--port"), QString::number(kPort)});
            QVERIFY2(killed.started(), qPrintable(killed.failure()));
            killed.process().kill();
            QVERIFY(killed.waitForEnd());
        }
        // No simulator need have run before this row, so the alias's directory may not exist yet.
        QVERIFY(QDir().mkpath(QFileInfo(aliasOf(kPort)).path()));
        // QFile::link() does not overwrite, so an alias left by the killed simulator would make it
        // fail.
        QFile::remove(aliasOf(kPort)); // ln -sfn
        // The target has to be a device that exists: an alias to a missing one counts as stale and
        // would be replaced, as the test of simulators started together relies on.
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), aliasOf(kPort)));
        target = QStringLiteral("/dev/null");
    }

    SimulatorProcess &second = start({QStringLiteral("--port"), QString::number(kPort)});
    QVERIFY(!second.started());
    QVERIFY(second.waitForEnd());
    QCOMPARE(second.process().exitCode(), 1); // the line could not be set up
    const QString error = QString::fromLocal8Bit(second.process().readAllStandardError());
    QVERIFY2(error.contains(expected), qPrintable(error));
    // Compared with the target noted before the second start, this shows that the refused
    // simulator did not replace or remove the holder's alias.
    QCOMPARE(QFileInfo(aliasOf(kPort)).symLinkTarget(), target);
}

void KvtsimTest::killedSimulatorsAliasIsRefusedThenReplaced()
{
    SimulatorProcess &killed = start({QStringLiteral("--port"), QString::number(kPort)});
    QVERIFY2(killed.started(), qPrintable(killed.failure()));
    // QProcess::kill() sends SIGKILL, which cannot be caught, so the simulator gets no chance to
    // remove its alias.
    killed.process().kill();
    QVERIFY(killed.waitForEnd());
    QVERIFY(QFileInfo(aliasOf(kPort)).isSymLink()); // SIGKILL leaves it

    // Its pseudo-terminal's number is free for anyone's terminal now: the port is not opened.
    kvt::link::SerialPort port;
    port.setPortNumber(kPort);
    // open() reports failure by throwing, so reaching the line after it is the failure of this
    // test. QFAIL returns from the function at once.
    try {
        port.open();
        QFAIL("the alias of a simulator that has ended was opened");
    } catch (const kvt::core::PortError &error) {
        QCOMPARE(error.kind(), kvt::core::PortError::Kind::NoSuchPort);
        QVERIFY2(error.message().contains(
                     QStringLiteral("Port %1 was offered by a simulator that has ended; start "
                                    "kvtsim again or remove the alias")
                         .arg(kPort)),
                 qPrintable(error.message()));
    }
    QVERIFY(!port.isOpen());

    SimulatorProcess &next = start({QStringLiteral("--port"), QString::number(kPort)});
    QVERIFY2(next.started(), qPrintable(next.failure()));
    // The stale alias does not block a new simulator: it now leads to the new one's device.
    QCOMPARE(QFileInfo(aliasOf(kPort)).symLinkTarget(), next.device());
    // The same port object is used again, so the refused open must not have left it in a state
    // that prevents a later one.
    QVERIFY(kvt::core::isCountReply(exchange(port, QStringLiteral("1"), 0.5, 63)));
}

void KvtsimTest::simulatorsStartedTogetherOneOffersThePort()
{
    // Over a stale alias, each round; tests/core races the taking itself many more times.
    for (int round = 0; round < 20; ++round) {
        QVERIFY(QDir().mkpath(QFileInfo(aliasOf(kPort)).path()));
        QFile::remove(aliasOf(kPort));
        // The device does not exist, so the alias is stale and both simulators may try to replace
        // it. Exactly one must succeed.
        QVERIFY(QFile::link(QStringLiteral("/dev/kvt-test-no-such-device"), aliasOf(kPort)));
        // start() would wait for the first simulator's start line before launching the second, and
        // they would never race; plain QProcess objects start back to back.
        QProcess sims[2];
        for (QProcess &sim : sims) {
            sim.setStandardInputFile(QProcess::nullDevice());
            sim.start(QStringLiteral(KVTSIM_PATH),
                      {QStringLiteral("--port"), QString::number(kPort)});
        }
        // A simulator has decided once it has printed its start line or has ended. Waiting for
        // both keeps a slow one from being taken for the loser.
        const auto decided = [](QProcess &sim) {
            return sim.canReadLine() || sim.state() == QProcess::NotRunning;
        };
        QVERIFY(QTest::qWaitFor([&] { return decided(sims[0]) && decided(sims[1]); }, 10000));
        // If neither printed a line, the second is called the winner and fails the next check; if
        // both did, the first is the winner and the check fails on the loser. So this choice needs
        // no cases of its own.
        const bool first = sims[0].canReadLine();
        QProcess &winner = sims[first ? 0 : 1];
        QProcess &loser = sims[first ? 1 : 0];
        QVERIFY2(
            winner.canReadLine() && !loser.canReadLine(),
            qPrintable(QStringLiteral("round %1: both or neither offered the port").arg(round)));
        // waitForFinished() returns false for a process that has already ended, hence the look at
        // the state.
        QVERIFY(loser.waitForFinished(5000) || loser.state() == QProcess::NotRunning);
        const QString error = QString::fromLocal8Bit(loser.readAllStandardError());
        QVERIFY2(error.contains(QStringLiteral("port %1 is taken by kvtsim, pid %2")
                                    .arg(kPort)
                                    .arg(winner.processId())),
                 qPrintable(error));
        // The winner's start line must name the device the alias leads to, or the loser has
        // overwritten it after all.
        QVERIFY(QString::fromLocal8Bit(winner.readLine())
                    .contains(QFileInfo(aliasOf(kPort)).symLinkTarget()));
        // Ended within the round, since the next one uses the same port and must begin without a
        // live holder.
        kvt::test::endProcess(winner);
        QVERIFY(!QFileInfo(aliasOf(kPort)).isSymLink());
    }
}

void KvtsimTest::unreadTraceNeverStalls_data()
{
    QTest::addColumn<int>("signalNumber");

    QTest::newRow("sigterm") << int(SIGTERM);
    QTest::newRow("sigint") << int(SIGINT);
    QTest::newRow("sighup") << int(SIGHUP);
}

// Proves that a full trace pipe holds up neither the replies nor the end of the simulator: lines
// that cannot be written are dropped and counted, and the count goes to standard error at the end.
void KvtsimTest::unreadTraceNeverStalls()
{
    QFETCH(int, signalNumber);

    // kvtsim --trace | less, and less never reads: a pipe of one page that nobody empties.
    int out[2] = {-1, -1};
    // O_CLOEXEC keeps these descriptors out of the simulator; it gets the writing end only as its
    // standard output.
    QVERIFY(::pipe2(out, O_CLOEXEC) == 0);
    ::fcntl(out[1], F_SETPIPE_SZ, 4096);
    QProcess sim;
    sim.setStandardInputFile(QProcess::nullDevice());
    // Opened here, through /proc, as the pipe's writing end.
    sim.setStandardOutputFile(QStringLiteral("/proc/self/fd/%1").arg(out[1]));
    // The /proc path is opened while start() runs, so the test's own writing end may be closed
    // only afterwards.
    sim.start(QStringLiteral(KVTSIM_PATH),
              {QStringLiteral("--port"), QString::number(kPort), QStringLiteral("--trace"),
               QStringLiteral("--no-pacing"), QStringLiteral("--turnaround-ms"),
               QStringLiteral("0")});
    ::close(out[1]);
    // A failed QVERIFY returns from the function, so the ending is left to a guard. It is declared
    // after sim and thus runs before sim is destroyed, and the reading end stays open until the
    // simulator is gone.
    const auto ending = qScopeGuard([&] {
        kvt::test::endProcess(sim);
        ::close(out[0]);
    });
    QVERIFY(sim.waitForStarted());
    // The start line goes into the pipe that nobody reads, so the alias is what shows that the
    // simulator is ready. exists() follows the link and thus also asks for the device.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(aliasOf(kPort)), 10000);

    // Some 140 bytes of trace an exchange: 1000 fill the pipe and the trace's queue twice over.
    kvt::link::SerialPort port;
    kvt::link::OpenPortIfClosed(port, QString::number(kPort));
    const QString frame = kvt::core::BuildFrame(kvt::core::returnCountBody(QStringLiteral("1")));
    // About 140 000 bytes of trace against a pipe of 4096. A simulator that blocked on writing
    // would stop answering, and the exchange at which it did so is named.
    for (int i = 0; i < 1000; ++i) {
        kvt::link::SendFrame(port, frame);
        const QString reply = kvt::link::CollectReply(port, 1.0, 63);
        QVERIFY2(kvt::core::isCountReply(reply), qPrintable(QStringLiteral("exchange %1").arg(i)));
    }
    port.close();

    ::kill(static_cast<pid_t>(sim.processId()), signalNumber);
    QVERIFY2(sim.waitForFinished(5000),
             "the signal did not end a simulator whose trace nobody reads");
    QCOMPARE(sim.exitCode(), 0);
    QVERIFY(!QFileInfo(aliasOf(kPort)).isSymLink());
    const QString error = QString::fromLocal8Bit(sim.readAllStandardError());
    // How many lines still fit into the pipe and the queue is not fixed, so any number will do
    // here; the next test can count exactly.
    static const QRegularExpression dropped(QStringLiteral("kvtsim: trace: \\d+ lines dropped"));
    QVERIFY2(error.contains(dropped), qPrintable(error));
}

void KvtsimTest::traceAfterItsReaderIsCounted()
{
    // kvtsim --trace | head -1: the reader takes the start line and goes.
    int out[2] = {-1, -1};
    // With O_CLOEXEC the simulator does not inherit the reading end. If it did, the pipe would
    // keep a reader after the test closes its own, and writing would not fail.
    QVERIFY(::pipe2(out, O_CLOEXEC) == 0);
    QProcess sim;
    sim.setStandardInputFile(QProcess::nullDevice());
    sim.setStandardOutputFile(QStringLiteral("/proc/self/fd/%1").arg(out[1]));
    sim.start(QStringLiteral(KVTSIM_PATH),
              {QStringLiteral("--port"), QString::number(kPort), QStringLiteral("--trace"),
               QStringLiteral("--no-pacing")});
    ::close(out[1]);
    // Ends the simulator on an early return too, and closes the reading end only if the test has
    // not done so yet.
    const auto ending = qScopeGuard([&] {
        kvt::test::endProcess(sim);
        if (out[0] >= 0)
            ::close(out[0]);
    });
    QVERIFY(sim.waitForStarted());
    QByteArray startLine;
    char byte = 0;
    // Stops at the line's end. If the simulator dies first, read() returns 0, because the test has
    // closed its own copy of the writing end, and the loop does not hang.
    while (!startLine.endsWith('\n') && ::read(out[0], &byte, 1) == 1)
        startLine += byte;
    QVERIFY2(startLine.startsWith("kvtsim: port "), startLine.constData());
    ::close(out[0]);
    // The port opened next may be given the same descriptor number, and the guard would then close
    // that instead.
    out[0] = -1;

    // Each exchange is two lines of trace: the frame heard and the answer.
    kvt::link::SerialPort port;
    kvt::link::OpenPortIfClosed(port, QString::number(kPort));
    const QString frame = kvt::core::BuildFrame(kvt::core::returnCountBody(QStringLiteral("1")));
    for (int i = 0; i < 3; ++i) {
        kvt::link::SendFrame(port, frame);
        QVERIFY(kvt::core::isCountReply(kvt::link::CollectReply(port, 1.0, 63)));
    }
    port.close();

    ::kill(static_cast<pid_t>(sim.processId()), SIGTERM);
    QVERIFY(sim.waitForFinished(5000));
    QCOMPARE(sim.exitCode(), 0);
    const QString error = QString::fromLocal8Bit(sim.readAllStandardError());
    // Three exchanges of two lines each make 6. The start line was read and does not count.
    QVERIFY2(error.contains(QStringLiteral("kvtsim: trace: 6 lines dropped")), qPrintable(error));
}

void KvtsimTest::badOptionValueFails_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expectedError");
    QTest::addColumn<int>("status"); // as the manual page gives them: 2 a usage error

    QTest::newRow("port-not-a-number")
        << QStringList{QStringLiteral("--port"), QStringLiteral("two")} << QStringLiteral("--port")
        << 2;
    // The default line has unit 1 alone, so an alarm on unit 2 is a usage error although it is
    // well formed.
    QTest::newRow("alarm-unit-not-on-line")
        << QStringList{QStringLiteral("--alarm"), QStringLiteral("2:1")} << QStringLiteral("unit 2")
        << 2;
    // A mistake on the command line is 2 however it is made, as for kvtctl.
    QTest::newRow("unknown-option")
        << QStringList{QStringLiteral("--fast")} << QStringLiteral("unknown option --fast") << 2;
    QTest::newRow("value-missing")
        << QStringList{QStringLiteral("--port")} << QStringLiteral("--port needs a value") << 2;
    QTest::newRow("stray-argument")
        << QStringList{QStringLiteral("2")} << QStringLiteral("unexpected argument") << 2;
}

// The simulator must end before it offers a port: no start line, the row's exit code, and the
// reason on standard error.
void KvtsimTest::badOptionValueFails()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, expectedError);
    QFETCH(int, status);

    SimulatorProcess &sim = start(arguments);
    QVERIFY(!sim.started());
    QVERIFY(sim.waitForEnd());
    QCOMPARE(sim.process().exitCode(), status);
    const QString error = QString::fromLocal8Bit(sim.process().readAllStandardError());
    QVERIFY2(error.contains(expectedError), qPrintable(error));
    // No row gives a valid --port, so an alias made by mistake would be that of the default port,
    // 2, and not kPort.
    QVERIFY(!QFileInfo(aliasOf(2)).isSymLink());
}

// The expected reasons come from strerror(), so the rows follow the C library's wording. Writing
// to /dev/full fails with ENOSPC, and writing to a pipe without a reader with EPIPE.
void KvtsimTest::unwritableStartLineFails_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("expectedError");

    QTest::newRow("full-disk") << QStringLiteral("/dev/full")
                               << QString::fromLocal8Bit(std::strerror(ENOSPC));
    QTest::newRow("reader-gone") << QStringLiteral("pipe")
                                 << QString::fromLocal8Bit(std::strerror(EPIPE));
}

void KvtsimTest::unwritableStartLineFails()
{
    QFETCH(QString, output);
    QFETCH(QString, expectedError);

    int pipe[2] = {-1, -1};
    QVERIFY(::pipe2(pipe, O_CLOEXEC) == 0);
    ::close(pipe[0]); // nobody will ever read it
    const auto closing = qScopeGuard([&] { ::close(pipe[1]); });
    QProcess sim;
    sim.setStandardInputFile(QProcess::nullDevice());
    // A closed descriptor is left out: the simulator's first open would take its number.
    const bool readerGone = output == u"pipe";
    // The modifier runs in the child before the program is loaded. The copy that dup2() makes does
    // not carry O_CLOEXEC, so it stays open as standard output while the original descriptor is
    // closed.
    if (readerGone)
        sim.setChildProcessModifier([writeEnd = pipe[1]] { ::dup2(writeEnd, STDOUT_FILENO); });
    else
        sim.setStandardOutputFile(output);
    sim.start(QStringLiteral(KVTSIM_PATH), {QStringLiteral("--port"), QString::number(kPort)});
    const auto ending = qScopeGuard([&] { kvt::test::endProcess(sim); });
    QVERIFY2(sim.waitForFinished(10000), "kvtsim ran on with nowhere to say its port");
    // SIGPIPE kills a process by default, which would show as a crash in the pipe row. A normal
    // exit means that the failed write was noticed and reported.
    QCOMPARE(sim.exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim.exitCode(), 1);
    const QString error = QString::fromLocal8Bit(sim.readAllStandardError());
    // The whole text is compared, so the simulator may print this one message and nothing else.
    QCOMPARE(error.trimmed(),
             QStringLiteral("kvtsim: cannot write to standard output: %1").arg(expectedError));
    QVERIFY(!QFileInfo(aliasOf(kPort)).isSymLink());
}

QTEST_GUILESS_MAIN(KvtsimTest)
#include "tst_kvtsim.moc"
