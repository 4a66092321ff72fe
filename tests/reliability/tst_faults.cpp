#include "ports/portalias.h"
#include "ports/ptypair.h"
#include "tests/network/scriptedunits.h"
#include "tests/reliability/linecutter.h"
#include "tests/reliability/nobodysruntime.h"
#include "tests/reliability/scenarios.h"
#include "tests/support/privateruntimedir.h"
#include "tests/support/ptyio.h"
#include "tests/support/ptyport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using kvt::test::ChildResult;
using kvt::test::childSetting;
using kvt::test::kReliability;
using kvt::test::runChild;
using kvt::test::RunningChild;
using Typed = QList<QPair<QString, QString>>;

namespace {

// A device offered as port 2, where kvt1 looks at load, and as port 3, kvtnet's.
struct OfferedAsPorts {
    explicit OfferedAsPorts(const QString &device)
        : port2(2, device)
        , port3(3, device)
    {
    }
    kvt::ports::PortAlias port2;
    kvt::ports::PortAlias port3;
};

bool shows(const ChildResult &child, const QString &part)
{
    for (const QString &line : child.out.split(u'\n')) {
        if (line.startsWith(QStringLiteral("box: ")) && line.contains(part))
            return child.err.contains(line.mid(5));
    }
    return false;
}

// The line went quiet before the program ended, and this is all it sent.
QStringList settledBodies(const kvt::test::ScriptedUnits &units)
{
    QTest::qWait(300);
    return units.bodies();
}

// The lock file that marks a device as in use, in the first of the directories Qt looks in
// that has one: "LCK.." and the device's name under /dev with "/" as "_".
QString lockFileOf(const QString &device, qint64 ownerPid = 0)
{
    const QString name = QStringLiteral("LCK..") + device.mid(5).replace(u'/', u'_');
    for (const char *directory : {"/var/lock", "/etc/locks", "/var/spool/locks", "/var/spool/uucp",
                                  "/tmp", "/var/tmp", "/var/lock/lockdev", "/run/lock"}) {
        const QString path = QDir(QLatin1String(directory)).filePath(name);
        if (!QFileInfo::exists(path))
            continue;
        // Once the line is cut its number is free, and a test beside this one may hold a
        // new device of that name: its first line names the process that holds it.
        QFile lock(path);
        if (ownerPid != 0 && lock.open(QIODevice::ReadOnly) &&
            lock.readLine().trimmed().toLongLong() != ownerPid)
            continue;
        return path;
    }
    return {};
}

} // namespace

// What the line and the machine do to the programs: a port that another copy holds, a device
// that goes away during a reply wait or between commands, a port the user may not open, a
// port that is no serial device, and Exit from deep inside nested commands. Each runs one of
// the programs in a child process on the real serial port; each ends with the link's message
// and status 1, or as Exit ends it, and the line shows nothing that should not be there.
// (The window closed during an auto scan, and the link's own error path, are covered by
// tst_networkprocess and tst_fatal.)
class FaultsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void portHeldByAnotherCopy_data();
    void portHeldByAnotherCopy();
    void deviceGone_data();
    void deviceGone();
    void deviceLostWhileIdle_data();
    void deviceLostWhileIdle();
    void endBySignal_data();
    void endBySignal();
    void permissionDenied_data();
    void permissionDenied();
    void notASerialDevice_data();
    void notASerialDevice();
    void portReleasedAtTheEnd_data();
    void portReleasedAtTheEnd();
    void exitFromTenLevelsDeep_data();
    void exitFromTenLevelsDeep();

private:
    kvt::test::PrivateRuntimeDir m_runtime;
};

void FaultsTest::portHeldByAnotherCopy_data()
{
    QTest::addColumn<QString>("holder");
    QTest::addColumn<QStringList>("holderClicks");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("clicks");

    QTest::newRow("kvt1-started-twice") << "kvt1" << QStringList() << "kvt1" << QStringList();
    QTest::newRow("kvtnet-while-kvt1-runs")
        << "kvt1" << QStringList() << "kvtnet" << QStringList{"Command1"};
    QTest::newRow("kvt1-while-kvtnet-holds-it")
        << "kvtnet" << QStringList{"Command2"} << "kvt1" << QStringList();
}

// The second program cannot have the port and ends with a message, sending nothing; the first
// keeps it.
void FaultsTest::portHeldByAnotherCopy()
{
    QFETCH(QString, holder);
    QFETCH(QStringList, holderClicks);
    QFETCH(QString, program);
    QFETCH(QStringList, clicks);

    kvt::test::PtyPort line({2, 3});
    kvt::test::ScriptedUnits units(line.masterFd());
    RunningChild first(kReliability, childSetting(holder, holderClicks, {}, 20000));
    QVERIFY(first.waitForLine(QStringLiteral("idle")));
    const int framesBefore = units.frameCount();

    const ChildResult second = runChild(kReliability, childSetting(program, clicks));
    QCOMPARE(second.exitStatus, QProcess::NormalExit);
    QCOMPARE(second.exitCode, EXIT_FAILURE);
    // The first copy holds the device's advisory lock, which names it.
    const QString holderText =
        QStringLiteral("the port is in use by tst_faults, pid %1.").arg(first.processId());
    QVERIFY2(shows(second, holderText), qPrintable(second.out + second.err + holderText));
    QCOMPARE(settledBodies(units).size(), framesBefore);
}

void FaultsTest::deviceGone_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<Typed>("typed");
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<int>("cutAtFrame"); // 0: once the program idles after its clicks

    QTest::newRow("kvt1-during-return-count-wait")
        << "kvt1" << Typed() << QStringList{"Command1"} << 1;
    QTest::newRow("kvtnet-during-a-scan-wait")
        << "kvtnet" << Typed{{"Text5", "3"}, {"Text1", "On"}} << QStringList{"Command1"} << 2;
}

// Unplugged during a reply wait: the program ends with the message when the wait next looks
// at the port, not at the end of its wait. (Lost while idle: deviceLostWhileIdle.)
void FaultsTest::deviceGone()
{
    QFETCH(QString, program);
    QFETCH(Typed, typed);
    QFETCH(QStringList, clicks);
    QFETCH(int, cutAtFrame);

    kvt::test::PtyPort line({2, 3});
    kvt::test::LineCutter cutter(line.pty(), cutAtFrame);
    RunningChild child(kReliability, childSetting(program, clicks, typed, 20000));
    const ChildResult result = child.finish();
    QVERIFY(cutter.cut());

    QCOMPARE(result.exitStatus, QProcess::NormalExit);
    QCOMPARE(result.exitCode, EXIT_FAILURE);
    QVERIFY2(
        shows(result, QStringLiteral("the device went away (unplugged, or its other end closed).")),
        qPrintable(result.out + result.err));
    QVERIFY2(!result.out.contains(QStringLiteral("returned")), qPrintable(result.out));
}

void FaultsTest::deviceLostWhileIdle_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("clicks");          // before the loss, to open the port
    QTest::addColumn<QString>("later");               // after the loss, on the new device
    QTest::addColumn<QByteArray>("frameOnNewDevice"); // empty: the error path, nothing sent

    QTest::newRow("kvt1-return-count-reopens")
        << "kvt1" << QStringList() << "Command1" << QByteArray("\x02(P12/01C001/06)\r\n");
    QTest::newRow("kvtnet-return-count-reopens")
        << "kvtnet" << QStringList{"Command2"} << "Command1"
        << QByteArray("\x02(P12/01C001/06)\r\n");
    QTest::newRow("kvtnet-calibrate-reopens") << "kvtnet" << QStringList{"Command1"} << "Command2"
                                              << QByteArray("\x02(P12/01T001/06)\r\n");
    QTest::newRow("kvt1-calibrate-does-not-reopen")
        << "kvt1" << QStringList() << "Command4" << QByteArray();
}

// Unplugged while the program idles, and plugged in again: nothing happens until the next
// command. One that reopens the port works on the device that is back; kvt1's Calibrate, which
// does not reopen, takes the error path.
void FaultsTest::deviceLostWhileIdle()
{
    QFETCH(QString, program);
    QFETCH(QStringList, clicks);
    QFETCH(QString, later);
    QFETCH(QByteArray, frameOnNewDevice);

    std::optional<kvt::ports::PtyPair> pty(std::in_place);
    std::optional<OfferedAsPorts> ports(std::in_place, pty->slavePath());
    QList<QPair<QString, QString>> environment = childSetting(program, clicks);
    environment.append({QStringLiteral("KVT_LATER_CLICKS"), later});
    RunningChild child(kReliability, environment);
    QVERIFY(child.waitForLine(QStringLiteral("idle")));
    pty->closeMaster();
    QTest::qWait(300); // the program notices the loss in its event loop

    kvt::ports::PtyPair back;
    ports.reset();
    ports.emplace(back.slavePath());
    child.send(QStringLiteral("go"));
    const ChildResult result = child.finish();

    QCOMPARE(result.exitStatus, QProcess::NormalExit);
    if (frameOnNewDevice.isEmpty()) {
        QCOMPARE(result.exitCode, EXIT_FAILURE);
        QVERIFY2(shows(result, QStringLiteral("the device went away (unplugged, or its other end "
                                              "closed).")),
                 qPrintable(result.out + result.err));
        QVERIFY(!result.out.contains(QStringLiteral("later returned")));
    } else {
        QCOMPARE(result.exitCode, 0);
        QVERIFY2(result.out.contains(QStringLiteral("later returned")),
                 qPrintable(result.out + result.err));
        QVERIFY2(!result.out.contains(QStringLiteral("box: ")), qPrintable(result.out));
    }
    QCOMPARE(kvt::test::readAvailable(back.masterFd()), frameOnNewDevice);
}

void FaultsTest::endBySignal_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<Typed>("typed");
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("afterFrames"); // 0: once the program idles

    QTest::newRow("kvt1-idle-term") << "kvt1" << Typed() << QStringList() << SIGTERM << 0;
    QTest::newRow("kvt1-idle-hangup") << "kvt1" << Typed() << QStringList() << SIGHUP << 0;
    // The first poll's frame is out: the signal comes in its reply wait or in the 2 s hold
    // after it, long before the second poll.
    QTest::newRow("kvtnet-scan-term") << "kvtnet" << Typed{{"Text5", "3"}, {"Text1", "On"}}
                                      << QStringList{"Command1"} << SIGTERM << 1;
    QTest::newRow("kvtnet-scan-interrupt") << "kvtnet" << Typed{{"Text5", "3"}, {"Text1", "On"}}
                                           << QStringList{"Command1"} << SIGINT << 1;
}

// A signal that asks a program to end (kill, logging out, Ctrl+C) ends it as Exit does: at
// once, status 0, the port closed and its lock file gone, and no frame after the signal.
void FaultsTest::endBySignal()
{
    QFETCH(QString, program);
    QFETCH(Typed, typed);
    QFETCH(QStringList, clicks);
    QFETCH(int, signal);
    QFETCH(int, afterFrames);

    kvt::test::PtyPort line({2, 3});
    if (const QString stale = lockFileOf(line.slavePath()); !stale.isEmpty())
        QFile::remove(stale);
    kvt::test::ScriptedUnits units(line.masterFd()); // silent
    RunningChild child(kReliability, childSetting(program, clicks, typed, 20000));
    if (afterFrames == 0) {
        QVERIFY(child.waitForLine(QStringLiteral("idle")));
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(units.frameCount(), afterFrames, 20000);
    }
    const qint64 pid = child.processId();
    QVERIFY(!lockFileOf(line.slavePath(), pid).isEmpty());
    QCOMPARE(::kill(pid_t(pid), signal), 0);
    const ChildResult result = child.finish();

    QCOMPARE(result.exitStatus, QProcess::NormalExit);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(lockFileOf(line.slavePath(), pid), QString());
    QCOMPARE(settledBodies(units).size(), afterFrames);
    QVERIFY2(!result.out.contains(QStringLiteral("returned")) || afterFrames == 0,
             qPrintable(result.out));
}

void FaultsTest::permissionDenied_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("clicks");

    QTest::newRow("kvt1-at-load") << "kvt1" << QStringList();
    QTest::newRow("kvtnet-at-calibrate") << "kvtnet" << QStringList{"Command2"};
}

// As an ordinary user who may not open the device: run as nobody when the test runs as root,
// otherwise on a device that nobody may open.
void FaultsTest::permissionDenied()
{
    QFETCH(QString, program);
    QFETCH(QStringList, clicks);

    kvt::test::PtyPort line({2, 3});
    kvt::test::ScriptedUnits units(line.masterFd());
    QList<QPair<QString, QString>> environment = childSetting(program, clicks);
    std::optional<kvt::test::NobodysRuntime> nobodys;
    if (::getuid() == 0) {
        nobodys.emplace(line.slavePath());
        QVERIFY(nobodys->isValid());
        environment.append({QStringLiteral("KVT_NOBODY"), nobodys->path()});
    } else if (::chmod(QFile::encodeName(line.slavePath()).constData(), 0) != 0) {
        QSKIP("the device's permissions cannot be changed here");
    }

    const ChildResult child = runChild(kReliability, environment);
    if (child.out.contains(QStringLiteral("cannot become nobody")))
        QSKIP("this machine does not let the test run as nobody");
    QCOMPARE(child.exitStatus, QProcess::NormalExit);
    QCOMPARE(child.exitCode, EXIT_FAILURE);
    QVERIFY2(shows(child, QStringLiteral("permission denied. Ask to be made a member")),
             qPrintable(child.out + child.err));
    QCOMPARE(settledBodies(units), QStringList());
}

void FaultsTest::notASerialDevice_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QString>("message");

    QTest::newRow("regular-file-at-kvt1-load")
        << "file"
        << "kvt1" << QStringList() << "not a serial port (a regular file).";
    QTest::newRow("dev-null-at-kvtnet-return-count")
        << "/dev/null"
        << "kvtnet" << QStringList{"Command1"}
        << "not a serial port (a device that is no terminal).";
    QTest::newRow("directory-at-kvt1-load")
        << "directory"
        << "kvt1" << QStringList() << "not a serial port (a directory).";
    QTest::newRow("fifo-at-kvtnet-calibrate")
        << "fifo"
        << "kvtnet" << QStringList{"Command2"} << "not a serial port (a pipe).";
}

// An alias that leads to something that is no terminal ends the program with a message, and
// nothing is written into it.
void FaultsTest::notASerialDevice()
{
    QFETCH(QString, kind);
    QFETCH(QString, program);
    QFETCH(QStringList, clicks);
    QFETCH(QString, message);

    QTemporaryDir scratch;
    QString target = kind;
    const QByteArray content("left alone\n");
    if (kind == QLatin1String("file")) {
        target = scratch.filePath(QStringLiteral("notes.txt"));
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
    } else if (kind == QLatin1String("directory")) {
        target = scratch.path();
    } else if (kind == QLatin1String("fifo")) {
        target = scratch.filePath(QStringLiteral("pipe"));
        QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
    }
    const OfferedAsPorts ports(target);

    const ChildResult child = runChild(kReliability, childSetting(program, clicks));
    QCOMPARE(child.exitStatus, QProcess::NormalExit);
    QCOMPARE(child.exitCode, EXIT_FAILURE);
    QVERIFY2(shows(child, message), qPrintable(child.out + child.err));
    if (kind == QLatin1String("file")) {
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), content);
    }
}

void FaultsTest::portReleasedAtTheEnd_data()
{
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<int>("cutAtFrame");

    // kvt1 holds its port from its start, so the lock can be seen before the end.
    QTest::newRow("exit-during-a-reply-wait") << QStringList{"Command1", "Command3"} << 0;
    QTest::newRow("window-closed-during-a-reply-wait")
        << QStringList{"Command4", "close-window"} << 0;
    QTest::newRow("ended-by-an-error") << QStringList{"Command4"} << 1;
}

// However the program ends, it closes its port first: the lock file that marks the port as in
// use goes with it, rather than being left for the next program to find and clear.
void FaultsTest::portReleasedAtTheEnd()
{
    QFETCH(QStringList, clicks);
    QFETCH(int, cutAtFrame);

    kvt::test::PtyPort line({2, 3});
    // A lock left by an earlier holder of this pseudo-terminal's number, long gone.
    if (const QString stale = lockFileOf(line.slavePath()); !stale.isEmpty())
        QFile::remove(stale);
    std::optional<kvt::test::LineCutter> cutter;
    std::optional<kvt::test::ScriptedUnits> units;
    if (cutAtFrame > 0)
        cutter.emplace(line.pty(), cutAtFrame);
    else
        units.emplace(line.masterFd());

    QList<QPair<QString, QString>> environment = childSetting(QStringLiteral("kvt1"), clicks);
    environment.append({QStringLiteral("KVT_START_MS"), QStringLiteral("300")});
    RunningChild child(kReliability, environment);
    QVERIFY(child.waitForLine(QStringLiteral("running")));
    const qint64 pid = child.processId();
    QVERIFY(!lockFileOf(line.slavePath(), pid).isEmpty()); // open, and marked as in use
    const ChildResult result = child.finish();
    QCOMPARE(result.exitStatus, QProcess::NormalExit);
    QCOMPARE(result.exitCode, cutAtFrame > 0 ? EXIT_FAILURE : 0);
    QCOMPARE(lockFileOf(line.slavePath(), pid), QString());
}

void FaultsTest::exitFromTenLevelsDeep_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QStringList>("bodies");

    const QStringList letters = {"C001", "T001", "R000"};
    QStringList bodies;
    for (int level = 0; level < 10; ++level)
        bodies << QStringLiteral("(P12/01%1/06)").arg(letters.at(level % 3));

    QStringList kvt1;
    QStringList kvtnet;
    const QStringList kvt1Commands = {"Command1", "Command4", "Command5"};
    const QStringList kvtnetCommands = {"Command1", "Command2", "Command3"};
    for (int level = 0; level < 10; ++level) {
        kvt1 << kvt1Commands.at(level % 3);
        kvtnet << kvtnetCommands.at(level % 3);
    }
    QTest::newRow("kvt1") << "kvt1" << kvt1 + QStringList{"Command3"} << bodies;
    QTest::newRow("kvtnet") << "kvtnet" << kvtnet + QStringList{"Command5"} << bodies;
}

// Ten commands, each clicked during the reply wait of the one before, and Exit in the reply
// wait of the tenth: the program ends there with status 0, none of the ten handlers resumes,
// and nothing reaches the line after Exit.
void FaultsTest::exitFromTenLevelsDeep()
{
    QFETCH(QString, program);
    QFETCH(QStringList, clicks);
    QFETCH(QStringList, bodies);

    kvt::test::PtyPort line({2, 3});
    kvt::test::ScriptedUnits units(line.masterFd()); // silent: every wait runs to its limit
    const ChildResult child = runChild(kReliability, childSetting(program, clicks));
    QCOMPARE(child.exitStatus, QProcess::NormalExit);
    QCOMPARE(child.exitCode, 0);
    QVERIFY2(!child.out.contains(QStringLiteral("returned")), qPrintable(child.out));
    QCOMPARE(settledBodies(units), bodies);
}

int main(int argc, char *argv[])
{
    return kvt::test::testMain<QApplication, FaultsTest>(argc, argv,
                                                         kvt::test::reliabilityScenarios());
}

#include "tst_faults.moc"
