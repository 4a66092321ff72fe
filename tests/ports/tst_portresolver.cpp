/*
 * Checks how a port number is turned into a device path and who may offer a port. A number is
 * looked up either by a fixed rule or through an alias, a symlink in a per-user directory, with a
 * record beside it that tells whose link it is. Slots ending in _data fill rows, and the slot of
 * the same name runs once per row. The slots share one runtime directory, so each takes away what
 * it made there before the next row or slot looks.
 */
#include "core/porterror.h"
#include "ports/aliasowner.h"
#include "ports/portalias.h"
#include "ports/portresolver.h"
#include "ports/ptypair.h"
#include "tests/support/privateruntimedir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <latch>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;

class PortResolverTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fixedRule_data();
    void fixedRule();
    void aliasDirectory();
    void aliasDirectoryProblem_data();
    void aliasDirectoryProblem();
    void anotherUsersDirectorySaysWhatToDo();
    void aliasGivesCanonicalDevice_data();
    void aliasGivesCanonicalDevice();
    void aliasDirectoryChoice_data();
    void aliasDirectoryChoice();
    void aliasClaims_data();
    void aliasClaims();
    void racingSimulatorsOneTakesThePort();

private:
    // Lives as long as the test object, so one directory serves every slot and row. The alias
    // directory is expected inside it, as aliasDirectory() checks, and a name left behind by one
    // row would be found by the next.
    kvt::test::PrivateRuntimeDir m_runtime;
};

void PortResolverTest::fixedRule_data()
{
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("device");

    // Three blocks of 32 ports, each tested at both ends: the device index is the port less the
    // first port of its block, so 64 gives 64 - 33 = 31, ttyUSB31, and 65 starts again at ttyACM0.
    QTest::newRow("first-built-in") << 1 << u"/dev/ttyS0"_s;
    QTest::newRow("last-built-in") << 32 << u"/dev/ttyS31"_s;
    QTest::newRow("first-usb-adapter") << 33 << u"/dev/ttyUSB0"_s;
    QTest::newRow("last-usb-adapter") << 64 << u"/dev/ttyUSB31"_s;
    QTest::newRow("first-modem-class") << 65 << u"/dev/ttyACM0"_s;
    QTest::newRow("last-modem-class") << 96 << u"/dev/ttyACM31"_s;
    // Outside 1 to 96 the rule answers with an empty string instead of a device of a neighbouring
    // block; 97 is the first number past the last block.
    QTest::newRow("zero") << 0 << QString();
    QTest::newRow("past-the-rule") << 97 << QString();
    QTest::newRow("negative") << -1 << QString();
    QTest::newRow("largest-16-bit") << 32767 << QString();
}

void PortResolverTest::fixedRule()
{
    QFETCH(int, port);
    QFETCH(QString, device);
    QCOMPARE(kvt::ports::fixedRuleDevice(port), device);
}

void PortResolverTest::aliasDirectory()
{
    QCOMPARE(kvt::ports::aliasDirectory(), QDir(m_runtime.path()).filePath(u"kvt"_s));
    QCOMPARE(kvt::ports::aliasPath(5), QDir(m_runtime.path()).filePath(u"kvt/COM5"_s));
    qunsetenv("XDG_RUNTIME_DIR");
    const QString fallback = kvt::ports::aliasDirectory();
    // The variable is put back before the comparison: a failed QCOMPARE returns at once, and the
    // later slots would then work in the fallback directory under /tmp.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    QCOMPARE(fallback, u"/tmp/kvt-%1"_s.arg(::getuid()));
}

void PortResolverTest::aliasDirectoryProblem_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("problem");

    // An empty problem means that the directory is accepted. The refused modes each give write
    // permission to one class only, group in 0770 and others in 0703, so either bit alone has to
    // be enough.
    QTest::newRow("private-directory") << u"mode 0700"_s << QString();
    QTest::newRow("writable-by-group") << u"mode 0770"_s << u"can be written by other users"_s;
    QTest::newRow("writable-by-others") << u"mode 0703"_s << u"can be written by other users"_s;
    QTest::newRow("missing") << u"missing"_s << u"does not exist"_s;
    QTest::newRow("a-file") << u"file"_s << u"is not a directory"_s;
    // The link leads to a real directory, so this row passes only if the link itself is examined
    // and not what it points to.
    QTest::newRow("symlink-not-trusted") << u"symlink"_s << u"is not a directory"_s;
}

void PortResolverTest::aliasDirectoryProblem()
{
    QFETCH(QString, setup);
    QFETCH(QString, problem);

    const QString path = QDir(m_runtime.path()).filePath(u"probe"_s);
    const QString target = QDir(m_runtime.path()).filePath(u"target"_s);
    // The text after "mode " is read as octal, so "0770" becomes 504. chmod then sets exactly that
    // mode, whatever the umask left of the one mkpath used. The "missing" row matches no branch
    // and leaves the path absent.
    if (setup.startsWith(u"mode ")) {
        QVERIFY(QDir().mkpath(path));
        QVERIFY(::chmod(QFile::encodeName(path).constData(),
                        mode_t(setup.sliced(5).toUInt(nullptr, 8))) == 0);
    } else if (setup == u"file") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (setup == u"symlink") {
        QVERIFY(QDir().mkpath(target));
        QVERIFY(QFile::link(target, path));
    }
    const QString found = kvt::ports::aliasDirectoryProblem(path);
    // Cleaning up comes before the checks, which return on failure. remove() takes a file or a
    // symlink but fails on a directory, which the next line then removes; the link's target goes
    // separately.
    QFile::remove(path);
    QDir(path).removeRecursively();
    QDir(target).removeRecursively();
    if (problem.isEmpty())
        QCOMPARE(found, QString());
    else
        QVERIFY2(found.startsWith(path) && found.contains(problem), qPrintable(found));
}

void PortResolverTest::anotherUsersDirectorySaysWhatToDo()
{
    // Root gives a directory of its own away; anyone else meets the root directory's owner.
    QString path = u"/"_s;
    if (::getuid() == 0) {
        // Root owns "/" itself, so for root that path would not be another user's. Only root may
        // give a directory away with chown, hence the two ways to the same situation.
        path = QDir(m_runtime.path()).filePath(u"nobodys"_s);
        QVERIFY(QDir().mkpath(path));
        QVERIFY(::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0);
    }
    const QString found = kvt::ports::aliasDirectoryProblem(path);
    // Only the directory made above is removed, and before the message is checked, so that a
    // failure leaves nothing for later slots.
    if (path != u"/")
        QVERIFY(QDir().rmdir(path));
    QVERIFY2(found.contains(u"%1 belongs to another user"_s.arg(path)) &&
                 found.contains(u"set XDG_RUNTIME_DIR"_s) &&
                 found.contains(u"have %1 removed"_s.arg(path)),
             qPrintable(found));
}

void PortResolverTest::aliasGivesCanonicalDevice_data()
{
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("throughSymlink");

    QTest::newRow("alias-to-the-device") << 5 << false;
    QTest::newRow("alias-to-a-symlink-to-the-device") << 6 << true;
    // The fixed rule would give /dev/ttyS1 for port 2, so getting the pseudo-terminal shows that
    // the alias is asked first.
    QTest::newRow("alias-wins-over-fixed-rule") << 2 << false;
}

void PortResolverTest::aliasGivesCanonicalDevice()
{
    QFETCH(int, port);
    QFETCH(bool, throughSymlink);

    kvt::ports::PtyPair pty;
    QString target = pty.slavePath();
    const QString link = QDir(m_runtime.path()).filePath(u"by-id-device"_s);
    if (throughSymlink) {
        QVERIFY(QFile::link(pty.slavePath(), link));
        target = link;
    }
    {
        // The alias exists only while this object lives, so the port has to be resolved inside the
        // block. In the symlink row two links are followed, alias to by-id-device to the terminal,
        // and the result must still be the final device.
        const kvt::ports::PortAlias alias(port, target);
        QCOMPARE(kvt::ports::resolvePortDevice(port),
                 QFileInfo(pty.slavePath()).canonicalFilePath());
    }
    QFile::remove(link);
}

void PortResolverTest::aliasDirectoryChoice_data()
{
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("session"); // "own", "shared", "missing"
    QTest::addColumn<QString>("expected");

    const QString tmp = u"/tmp/kvt-%1"_s.arg(::getuid());
    QTest::newRow("variable-wins") << u"/run/elsewhere"_s << u"own"_s << u"/run/elsewhere/kvt"_s;
    // "session/kvt" is relative because it stands for a place inside the test's runtime directory;
    // the test completes it before comparing. The other expected paths are absolute and compared
    // as they are.
    QTest::newRow("session-runtime-without-variable") << QString() << u"own"_s << u"session/kvt"_s;
    QTest::newRow("no-session-runtime") << QString() << u"missing"_s << tmp;
    QTest::newRow("session-runtime-others-may-write") << QString() << u"shared"_s << tmp;
}

void PortResolverTest::aliasDirectoryChoice()
{
    QFETCH(QString, variable);
    QFETCH(QString, session);
    QFETCH(QString, expected);

    const QString sessionDir = QDir(m_runtime.path()).filePath(u"session"_s);
    if (session != u"missing") {
        QVERIFY(QDir().mkpath(sessionDir));
        QVERIFY(::chmod(QFile::encodeName(sessionDir).constData(),
                        session == u"own" ? 0700 : 0777) == 0);
    }
    // Both candidates are passed as arguments, so the environment needs no changing here. The
    // session directory must still exist with its mode at this call, because the choice depends on
    // it.
    const QString chosen = kvt::ports::aliasDirectoryFor(variable, sessionDir);
    QDir(sessionDir).removeRecursively();
    QCOMPARE(chosen, expected.startsWith(u"session") ? QDir(m_runtime.path()).filePath(expected)
                                                     : expected);
}

namespace {

// The pid of a process that has ended and been reaped.
qint64 endedPid()
{
    // The child leaves through _exit, which runs none of the exit handlers and flushes none of the
    // buffers copied from the test. Waiting for it matters: until it is reaped, an ended process
    // remains as a zombie and its pid still exists.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

void PortResolverTest::aliasClaims_data()
{
    // What the alias leads to ("pty": the simulator's pseudo-terminal, "device": another
    // device, "nowhere", "ptmx"), what the record beside it says, what a program opening the
    // port gets ("pty", "device", or the error's words) and what a new simulator on the port
    // is told (empty: it takes the port).
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("resolved");
    QTest::addColumn<QString>("refusal");

    // A resolved value other than "pty" or "device" is searched for in the error's message. These
    // words go with rows where the link is still the recorded one but the recorded process no
    // longer runs.
    const QString ended = u"was offered by a simulator that has ended"_s;
    const QString taken = u"port 8 is taken: "_s;
    QTest::newRow("running-simulator")
        << u"pty"_s << u"this"_s << u"pty"_s << u"port 8 is taken by"_s;
    QTest::newRow("ended-simulator") << u"pty"_s << u"ended"_s << ended << QString();
    // A bare pid, as earlier versions wrote, cannot say which link was theirs: anyone may have
    // made this one, so it is the user's.
    QTest::newRow("bare-pid-claims-no-link") << u"pty"_s << u"bare-ended"_s << u"pty"_s << taken;
    QTest::newRow("pid-reused-by-another-program")
        << u"pty"_s << u"other-program"_s << ended << QString();
    // The pid is that of this running test, but the recorded start is one tick off, so a live pid
    // alone must not count as the owner.
    QTest::newRow("pid-reused-by-a-later-process")
        << u"pty"_s << u"later-start"_s << ended << QString();
    QTest::newRow("record-from-before-a-reboot")
        << u"pty"_s << u"other-boot"_s << ended << QString();
    QTest::newRow("hand-made-to-a-device") << u"device"_s << QString() << u"device"_s << taken;
    QTest::newRow("hand-made-over-an-ended-record")
        << u"device"_s << u"ended"_s << u"device"_s << taken;
    // The recorded process does run, yet the link is not the one it recorded. The link then counts
    // as the user's: programs may use it and a simulator has to leave it.
    QTest::newRow("hand-made-over-a-running-record")
        << u"device"_s << u"this"_s << u"device"_s << taken;
    // The kernel gives a killed simulator's pty number to the next pty opened, socat's say, and
    // the user links it by hand: the same target, but not the simulator's link.
    QTest::newRow("hand-made-again-to-an-ended-simulators-pty")
        << u"pty"_s << u"ended-relinked"_s << u"pty"_s << taken;
    // A link to nothing fails for a program opening the port but does not keep a simulator out,
    // unlike the multiplexer below, which exists and so holds the port although it is no serial
    // port.
    QTest::newRow("hand-made-leading-nowhere")
        << u"nowhere"_s << QString() << u"does not exist"_s << QString();
    QTest::newRow("pseudo-terminal-multiplexer")
        << u"ptmx"_s << QString() << u"not a serial port"_s << taken;
}

void PortResolverTest::aliasClaims()
{
    QFETCH(QString, target);
    QFETCH(QString, record);
    QFETCH(QString, resolved);
    QFETCH(QString, refusal);

    // Must agree with the "port 8 is taken" texts in the rows.
    constexpr int kPort = 8;
    kvt::ports::PtyPair simulators; // the pty that the record names
    kvt::ports::PtyPair device;     // one that the user linked by hand
    QVERIFY(QDir().mkpath(kvt::ports::aliasDirectory()));
    const QString alias = kvt::ports::aliasPath(kPort);
    const QString recordPath = kvt::ports::ownerRecordPath(alias);
    QFile::remove(alias); // what a failed row left
    QFile::remove(recordPath);
    const QString linked = target == u"pty"      ? simulators.slavePath()
                           : target == u"device" ? device.slavePath()
                           : target == u"ptmx"   ? u"/dev/ptmx"_s
                                                 : u"/dev/kvt-test-no-such-device"_s;
    QVERIFY(QFile::link(linked, alias));

    // Starts as a valid record of this running process. The branches below spoil at most one of
    // pid, program, start or boot, so each row tests one reason for disbelieving a record.
    kvt::ports::AliasOwner owner = kvt::ports::ownerForThisProcess(simulators.slavePath());
    // The record is of the very link made above when that leads to the simulator's pty; a
    // hand-made link stands where the simulator's link was.
    owner.link = target == u"pty" ? kvt::ports::linkIdentity(alias) : u"0:0:0.000000000"_s;
    if (record == u"ended" || record == u"bare-ended" || record == u"ended-relinked")
        owner.pid = endedPid();
    else if (record == u"other-program")
        owner.program = u"kvtsim"_s;
    else if (record == u"later-start")
        owner.startTicks += 1;
    else if (record == u"other-boot")
        owner.bootId = u"00000000-0000-0000-0000-000000000000"_s;
    // The bare form is the pid and a newline, without the link's identity or the other fields. A
    // row with an empty record writes no file at all.
    if (record == u"bare-ended")
        writeFile(recordPath, QByteArray::number(owner.pid) + '\n');
    else if (!record.isEmpty())
        writeFile(recordPath, kvt::ports::ownerRecordText(owner));
    if (record == u"ended-relinked") {
        // As "ln -sf" does it: a new link renamed over the old one.
        QVERIFY(QFile::link(linked, alias + u".user"_s));
        // The record was written before this, so it still describes the old link. The new one is
        // made while the old one exists, so they are two distinct links with the same target, and
        // the rename swaps them in one step.
        QVERIFY(::rename(QFile::encodeName(alias + u".user"_s).constData(),
                         QFile::encodeName(alias).constData()) == 0);
    }

    QString got;
    try {
        // Either the device or the error's message ends up in got, so the checks below serve both
        // outcomes. Any PortError must be of the kind NoSuchPort.
        got = kvt::ports::resolvePortDevice(kPort);
    } catch (const kvt::core::PortError &error) {
        QCOMPARE(error.kind(), kvt::core::PortError::Kind::NoSuchPort);
        got = error.message();
    }
    if (resolved == u"pty")
        QCOMPARE(got, QFileInfo(simulators.slavePath()).canonicalFilePath());
    else if (resolved == u"device")
        QCOMPARE(got, QFileInfo(device.slavePath()).canonicalFilePath());
    else
        QVERIFY2(got.contains(resolved, Qt::CaseInsensitive), qPrintable(got));

    // A third terminal, different from both possible targets above, so the link's target tells
    // whether the newcomer really replaced it.
    kvt::ports::PtyPair newcomer;
    try {
        // Refusal is an exception from the constructor. When the port is taken, the alias lasts to
        // the end of this try block, so its link is already gone when the check after the handler
        // looks: still a link if refused, none if taken.
        const kvt::ports::PortAlias taken(kPort, newcomer.slavePath());
        QVERIFY2(refusal.isEmpty(), "a simulator took a port it had to leave alone");
        QCOMPARE(QFileInfo(alias).symLinkTarget(), newcomer.slavePath());
        QCOMPARE(kvt::ports::resolvePortDevice(kPort),
                 QFileInfo(newcomer.slavePath()).canonicalFilePath());
    } catch (const std::runtime_error &error) {
        const QString message = QString::fromUtf8(error.what());
        QVERIFY2(!refusal.isEmpty() && message.contains(refusal) && message.contains(alias),
                 qPrintable(message));
        // A refused simulator must leave the link pointing where it did, not just leave some link
        // there.
        QCOMPARE(QFileInfo(alias).symLinkTarget(), linked);
    }
    // A simulator takes away only what it made; whatever it refused is still there.
    QCOMPARE(QFileInfo(alias).isSymLink(), !refusal.isEmpty());
    QFile::remove(alias);
    QFile::remove(recordPath);
}

void PortResolverTest::racingSimulatorsOneTakesThePort()
{
    // Each round leaves the port to two simulators starting at the same moment, over the alias
    // of one that has ended.
    constexpr int kPort = 9;
    // Two threads collide only now and then, so a single round would prove little.
    constexpr int kRounds = 100;
    const QString alias = kvt::ports::aliasPath(kPort);
    QVERIFY(QDir().mkpath(kvt::ports::aliasDirectory()));
    for (int round = 0; round < kRounds; ++round) {
        QFile::remove(alias);
        QVERIFY(QFile::link(u"/dev/kvt-test-no-such-device"_s, alias));
        kvt::ports::PtyPair ptys[2];
        // Held outside the threads so that the winner keeps the port until the round's checks are
        // done. Declared after the terminals, they are destroyed first, so the alias goes before
        // its terminal closes.
        std::optional<kvt::ports::PortAlias> taken[2];
        QString refused[2];
        std::latch ready(2);
        const auto take = [&](int i) {
            // Neither thread goes on until both have arrived, which brings the two attempts as
            // close together as possible.
            ready.arrive_and_wait();
            try {
                // If the constructor throws, the optional stays empty, which is how a loser is
                // counted. Each thread writes only its own index and the results are read after
                // both joins, so no lock is needed. The checks stay in the main thread.
                taken[i].emplace(kPort, ptys[i].slavePath());
            } catch (const std::runtime_error &error) {
                refused[i] = QString::fromUtf8(error.what());
            }
        };
        std::thread first(take, 0);
        std::thread second(take, 1);
        first.join();
        second.join();

        const int winners = int(taken[0].has_value()) + int(taken[1].has_value());
        QVERIFY2(winners == 1,
                 qPrintable(u"round %1: %2 offered the port; %3 %4"_s.arg(round).arg(winners).arg(
                     refused[0], refused[1])));
        const int winner = taken[0] ? 0 : 1;
        QCOMPARE(QFileInfo(alias).symLinkTarget(), ptys[winner].slavePath());
        // The loser is index 1 - winner. Both contenders run in this process, so the pid named is
        // our own: a port held by the same process is refused as well.
        QVERIFY2(refused[1 - winner].contains(u"port %1 is taken by"_s.arg(kPort)) &&
                     refused[1 - winner].contains(u"pid %1"_s.arg(::getpid())),
                 qPrintable(refused[1 - winner]));
    }
    // The last winner was destroyed with its round and must have taken its link along.
    QVERIFY(!QFileInfo(alias).isSymLink());
}

QTEST_GUILESS_MAIN(PortResolverTest)
#include "tst_portresolver.moc"
