// The port folder under hostile entries, each program run as a user runs it: a forged owner
// record, a lock held by someone else, entries that are no serial ports, names that would act
// on a terminal. Every run has a bound; a program still running past it is killed, so that a
// hang fails the row instead of the whole test.
#include "ports/portholder.h"
#include "ports/ptypair.h"
#include "tests/support/privateruntimedir.h"
#include "tests/support/programrun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kBoundMs = 10000;

using Run = kvt::test::ProgramRun;
using kvt::test::shown;

QString program(const QString &name)
{
    if (name == u"kvtctl")
        return QStringLiteral(KVTCTL_PATH);
    if (name == u"kvt1")
        return QStringLiteral(KVT1_PATH);
    return QStringLiteral(KVTSIM_PATH);
}

Run runProgram(const QString &name, const QStringList &arguments)
{
    return kvt::test::runToEnd(program(name), arguments, {}, kBoundMs);
}

QStringList words(const QString &text)
{
    return text.split(u' ', Qt::SkipEmptyParts);
}

QString aliasPath(int port)
{
    return QDir(qEnvironmentVariable("XDG_RUNTIME_DIR")).filePath(u"kvt/COM%1"_s.arg(port));
}

QString lockPath()
{
    return QDir(qEnvironmentVariable("XDG_RUNTIME_DIR")).filePath(u"kvt/.lock"_s);
}

bool makeFifo(const QString &path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

// Whether the process has the file open.
bool holdsOpen(qint64 pid, const QString &path)
{
    const QDir fds(u"/proc/%1/fd"_s.arg(pid));
    for (const QFileInfo &fd :
         fds.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        if (fd.symLinkTarget() == path)
            return true;
    }
    return false;
}

// A table row of port n in kvtctl's or kvt1's list.
bool listsPort(const QString &out, int port)
{
    return QRegularExpression(u"^%1 "_s.arg(port), QRegularExpression::MultilineOption)
        .match(out)
        .hasMatch();
}

// What a terminal would act on: the escape that starts a control sequence, a carriage return
// that goes back over the line, and any other control character but the line end.
bool actsOnATerminal(const QString &text)
{
    for (const QChar c : text) {
        if (c != u'\n' && (c.category() == QChar::Other_Control))
            return true;
    }
    return false;
}

} // namespace

class PortFolderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void forgedRecordNeverHangs_data();
    void forgedRecordNeverHangs();
    void heldLockIsWaitedForWithABound_data();
    void heldLockIsWaitedForWithABound();
    void entriesThatAreNoPorts_data();
    void entriesThatAreNoPorts();
    void ownTerminalIsNeverAPort_data();
    void ownTerminalIsNeverAPort();
    void outsideNamesShownSafely();

private:
    kvt::test::PrivateRuntimeDir m_runtime;
    QTemporaryDir m_scratch;
};

void PortFolderTest::init()
{
    // Each row starts from an empty port folder.
    QDir folder(QDir(m_runtime.path()).filePath(u"kvt"_s));
    folder.removeRecursively();
    QVERIFY(QDir().mkpath(folder.path()));
    QVERIFY(QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                     QFileDevice::ExeOwner));
}

void PortFolderTest::forgedRecordNeverHangs_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said"); // on either output

    // The alias leads to a pty nobody offers: the user's own, whose record is no record.
    QTest::newRow("kvtctl-ports") << u"kvtctl"_s << u"ports"_s << 0 << u"alias COM3 -> "_s;
    QTest::newRow("kvt1-list-ports") << u"kvt1"_s << u"--list-ports"_s << 0 << u"alias COM3 -> "_s;
    QTest::newRow("kvtctl-count") << u"kvtctl"_s << u"count --port 3 --timeout 0.2"_s << 3
                                  << u"no answer"_s;
    QTest::newRow("kvtsim-same-port")
        << u"kvtsim"_s << u"--port 3"_s << 1 << u"an alias that kvtsim did not make"_s;
}

// A FIFO in place of the owner record would block every open of it until a writer came.
void PortFolderTest::forgedRecordNeverHangs()
{
    QFETCH(QString, name);
    QFETCH(QString, arguments);
    QFETCH(int, status);
    QFETCH(QString, said);

    kvt::ports::PtyPair pty;
    QVERIFY(QFile::link(pty.slavePath(), aliasPath(3)));
    QVERIFY(makeFifo(aliasPath(3) + u".pid"_s));

    const Run run = runProgram(name, words(arguments));
    QVERIFY2(run.ended, qPrintable(shown(run)));
    QVERIFY2(run.status == status && (run.out + run.err).contains(said, Qt::CaseInsensitive),
             qPrintable(shown(run)));
}

void PortFolderTest::heldLockIsWaitedForWithABound_data()
{
    QTest::addColumn<int>("signal"); // 0: none comes, and the bound passes

    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
    QTest::newRow("bound-passes") << 0;
}

// Someone's own "flock kvt/.lock sleep 30": kvtsim waits a few seconds for the lock, ends at
// once on an end signal meanwhile, and names the holder once the bound has passed; it never
// takes the port.
void PortFolderTest::heldLockIsWaitedForWithABound()
{
    QFETCH(int, signal);

    QProcess holder;
    holder.start(u"flock"_s, {lockPath(), u"sleep"_s, u"30"_s});
    QVERIFY2(holder.waitForStarted(), qPrintable(holder.errorString()));
    const auto stop = qScopeGuard([&holder] {
        holder.kill();
        holder.waitForFinished();
    });
    QTRY_VERIFY(kvt::ports::findPortHolder(lockPath()).has_value());

    QProcess simulator;
    kvt::test::startProgram(simulator, program(u"kvtsim"_s), {u"--port"_s, u"4"_s});
    QVERIFY2(simulator.waitForStarted(), qPrintable(simulator.errorString()));
    // Waiting: it has the lock file open.
    QTRY_VERIFY2(holdsOpen(simulator.processId(), lockPath()),
                 qPrintable(simulator.readAllStandardError()));
    if (signal != 0)
        ::kill(pid_t(simulator.processId()), signal);

    // A signal ends the wait well inside the lock's bound; without one the bound ends it.
    const Run run = kvt::test::finishProgram(simulator, signal != 0 ? 1500 : kBoundMs);
    QVERIFY2(run.ended, qPrintable(shown(run)));
    QCOMPARE(run.status, 1);
    const QString expected =
        signal == SIGINT    ? u"stopped by SIGINT while waiting for the lock"_s
        : signal == SIGTERM ? u"stopped by SIGTERM while waiting for the lock"_s
        : signal == SIGHUP  ? u"stopped by SIGHUP while waiting for the lock"_s
                            : u"has been held by flock, pid %1"_s.arg(holder.processId());
    QVERIFY2(run.err.contains(expected), qPrintable(shown(run)));
    QVERIFY(!QFileInfo(aliasPath(4)).isSymLink());
}

void PortFolderTest::entriesThatAreNoPorts_data()
{
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("entry"); // "dir", "file", or where the alias leads ("~": scratch)
    QTest::addColumn<QString>("reason");

    QTest::newRow("alias-to-itself") << 10 << u"COM10"_s << u"leads round in a loop of links"_s;
    QTest::newRow("alias-to-the-root") << 13 << u"/"_s << u"not a serial port (a directory)"_s;
    QTest::newRow("alias-to-a-fifo") << 15 << u"~fifo"_s << u"not a serial port (a pipe)"_s;
    QTest::newRow("alias-to-dev-zero")
        << 16 << u"/dev/zero"_s << u"not a serial port (a device that is no terminal)"_s;
    QTest::newRow("alias-to-dev-null")
        << 17 << u"/dev/null"_s << u"not a serial port (a device that is no terminal)"_s;
    QTest::newRow("alias-to-dev-tty")
        << 14 << u"/dev/tty"_s << u"not a serial port (the controlling terminal"_s;
    QTest::newRow("alias-to-the-console")
        << 18 << u"/dev/console"_s << u"not a serial port (the system console)"_s;
    QTest::newRow("alias-to-a-virtual-console")
        << 19 << u"/dev/tty1"_s << u"not a serial port (a virtual console)"_s;
    QTest::newRow("regular-file-named-as-alias")
        << 1 << u"file"_s << u"COM1 is a regular file, not an alias"_s;
    QTest::newRow("folder-named-as-alias")
        << 2 << u"dir"_s << u"COM2 is a directory, not an alias"_s;
}

// What opening the port says is what the list says of it, and it is not listed as a port.
void PortFolderTest::entriesThatAreNoPorts()
{
    QFETCH(int, port);
    QFETCH(QString, entry);
    QFETCH(QString, reason);

    const QString alias = aliasPath(port);
    if (entry == u"dir") {
        QVERIFY(QDir().mkdir(alias));
    } else if (entry == u"file") {
        QFile file(alias);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (entry.startsWith(u'~')) {
        const QString fifo = m_scratch.filePath(entry.mid(1) + QString::number(port));
        QFile::remove(fifo);
        QVERIFY(makeFifo(fifo));
        QVERIFY(QFile::link(fifo, alias));
    } else {
        if (entry.startsWith(u'/') && !QFileInfo::exists(entry))
            QSKIP("this machine has no such device");
        QVERIFY(::symlink(QFile::encodeName(entry).constData(),
                          QFile::encodeName(alias).constData()) == 0);
    }

    const Run list = runProgram(u"kvtctl"_s, {u"ports"_s});
    QVERIFY2(list.ended && list.status == 0, qPrintable(shown(list)));
    QVERIFY2(!listsPort(list.out, port), qPrintable(shown(list)));
    const QRegularExpression note(u"^Port %1\\b.*$"_s.arg(port),
                                  QRegularExpression::MultilineOption);
    const QString noted = note.match(list.out).captured();
    QVERIFY2(noted.contains(reason), qPrintable(shown(list)));

    const Run count = runProgram(
        u"kvtctl"_s, {u"count"_s, u"--port"_s, QString::number(port), u"--timeout"_s, u"0.2"_s});
    QVERIFY2(count.ended && count.status != 0, qPrintable(shown(count)));
    QVERIFY2(count.err.contains(noted), qPrintable(noted + u"\n"_s + shown(count)));
}

void PortFolderTest::ownTerminalIsNeverAPort_data()
{
    QTest::addColumn<bool>("byItsName"); // the pty's own name, else /dev/tty
    QTest::addColumn<QString>("reason");

    QTest::newRow("dev-tty") << false << u"the controlling terminal"_s;
    QTest::newRow("own-pty-by-name") << true << u"the terminal this program runs in"_s;
}

// kvtctl run in a terminal, with an alias to that terminal: the frame must not appear on the
// user's screen.
void PortFolderTest::ownTerminalIsNeverAPort()
{
    QFETCH(bool, byItsName);
    QFETCH(QString, reason);

    kvt::ports::PtyPair terminal;
    QVERIFY(QFile::link(byItsName ? terminal.slavePath() : u"/dev/tty"_s, aliasPath(14)));
    QProcess process;
    const QByteArray slave = QFile::encodeName(terminal.slavePath());
    // As a login does: a session of its own, with the pty as its controlling terminal.
    process.setChildProcessModifier([slave] {
        ::setsid();
        const int fd = ::open(slave.constData(), O_RDWR);
        ::ioctl(fd, TIOCSCTTY, 0);
    });
    kvt::test::startKvtctl(process, {u"count"_s, u"--port"_s, u"14"_s, u"--timeout"_s, u"0.2"_s});
    const Run run = kvt::test::finishProgram(process, kBoundMs);
    QVERIFY2(run.ended && run.status != 0 && run.err.contains(reason), qPrintable(shown(run)));
    pollfd master{terminal.masterFd(), POLLIN, 0};
    QCOMPARE(::poll(&master, 1, 0), 0); // nothing was written onto the terminal
}

// Names that would clear the screen, colour it and forge a "free" line, in the alias's target,
// a dangling alias's target and a holding process's name: every program shows them so that
// nothing acts on the terminal.
void PortFolderTest::outsideNamesShownSafely()
{
    kvt::ports::PtyPair pty;
    const QString hostile = u"x\x1b[2J\x1b[31m\rPort 9: free"_s;
    const QString stable = m_scratch.filePath(hostile);
    QVERIFY(QFile::link(pty.slavePath(), stable));
    QVERIFY(QFile::link(stable, aliasPath(5)));
    QVERIFY(QFile::link(u"/nonexistent/"_s + hostile, aliasPath(6)));
    // A process names itself after the file it runs: flock started as "ESC[31mevil" locks the
    // pty, and so is named as its holder before any process that only has it open.
    const QString evil = m_scratch.filePath(u"\x1b[31mevil"_s);
    QVERIFY(QFile::link(u"/usr/bin/flock"_s, evil));
    QProcess holder;
    holder.start(evil, {pty.slavePath(), u"sleep"_s, u"30"_s});
    QVERIFY2(holder.waitForStarted(), qPrintable(holder.errorString()));
    const auto stop = qScopeGuard([&holder] {
        holder.kill();
        holder.waitForFinished();
    });
    QTRY_VERIFY(kvt::ports::findPortHolder(pty.slavePath()).has_value() &&
                kvt::ports::findPortHolder(pty.slavePath())->pid == holder.processId());

    const QList<QPair<QString, QString>> runs = {{u"kvtctl"_s, u"ports"_s},
                                                 {u"kvt1"_s, u"--list-ports"_s},
                                                 {u"kvtctl"_s, u"count --port 6 --timeout 0.2"_s},
                                                 {u"kvtsim"_s, u"--port 5"_s}};
    for (const auto &[name, arguments] : runs) {
        const Run run = runProgram(name, words(arguments));
        QVERIFY2(run.ended, qPrintable(shown(run)));
        QVERIFY2(!actsOnATerminal(run.out + run.err),
                 qPrintable(name + u' ' + arguments + u": "_s + shown(run)));
        if (arguments == u"ports")
            QVERIFY2(run.out.contains(u"in use by \\x1b[31mevil, pid %1"_s.arg(holder.processId())),
                     qPrintable(shown(run)));
    }
}

QTEST_GUILESS_MAIN(PortFolderTest)

#include "tst_portfolder.moc"
