/*
 * Drives the fatal error path in child processes and checks what each leaves behind: one message
 * on stderr, the same text in the message box, and exit code 1. The test binary plays both sides,
 * since main() gives testMain the scenario names that lead to errorPath. The parent sets up
 * aliases and devices where a row asks for them, then starts the child, which inherits the private
 * runtime directory and so resolves the same aliases. A child prints a line such as "opened" if it
 * gets past the failing call, which spoils the output comparison.
 */
#include "link/fatal.h"
#include "link/link.h"
#include "link/serialport.h"
#include "ports/portalias.h"
#include "ports/ptypair.h"
#include "tests/support/childprocess.h"
#include "tests/support/privateruntimedir.h"
#include "tests/support/ptyport.h"
#include "window/messagebox.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Environment variable that carries the row's argument, a port text or a group name, to the child.
constexpr char kChildArgument[] = "KVT_FATAL_ARGUMENT";
constexpr uid_t kNobody = 65534;

// Root may open any device: to meet "permission denied" the child first becomes nobody, in
// an alias directory of nobody's own.
void becomeNobody()
{
    // Static, so that the directory lasts until the process ends: the alias is made in it after
    // this function has returned.
    static QTemporaryDir runtime;
    // The order matters: chown needs root, and the group has to change before the user, because
    // after setuid the process may no longer change its group.
    if (::chown(QFile::encodeName(runtime.path()).constData(), kNobody, kNobody) != 0 ||
        ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
        std::puts("cannot become nobody");
        // Exit code 3 differs from the 1 that the test expects, so a failed setup cannot pass for
        // the error under test.
        std::exit(3);
    }
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
}

// The program side of each case, the scenario named by the row's mode: the real error path,
// message box included, read by a stand-in for the person who clicks OK.
int errorPath(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Set before any port is touched, so that the first error already goes to the message box.
    kvt::link::setFatalPresenter(kvt::window::showErrorBox);
    kvt::test::readMessageBoxes(app);

    const QString mode = kvt::test::childScenario();
    const QString argument = qEnvironmentVariable(kChildArgument);
    kvt::link::SerialPort port;
    if (mode == u"open") {
        kvt::link::OpenPortIfClosed(port, argument);
        std::puts("opened");
    } else if (mode == u"lost") {
        kvt::test::PtyPort line(5);
        kvt::link::OpenPortIfClosed(port, u"5"_s);
        // The master end closes 100 ms into the wait below, as when an adapter is unplugged while
        // a reply is due.
        QTimer::singleShot(100, &app, [&line] { line.pty().closeMaster(); });
        kvt::link::CollectReply(port, 10.0, 63);
        std::puts("wait returned");
    } else if (mode == u"denied") {
        kvt::ports::PtyPair pty;
        // File modes do not stop root, so root changes user. Any other user takes away the rights
        // on its own pseudo-terminal, which denies the owner too.
        if (::getuid() == 0)
            becomeNobody();
        else
            ::chmod(QFile::encodeName(pty.slavePath()).constData(), 0);
        // Made after the change of user, because the alias directory follows XDG_RUNTIME_DIR,
        // which becomeNobody() replaces.
        const kvt::ports::PortAlias alias(5, pty.slavePath());
        kvt::link::OpenPortIfClosed(port, u"5"_s);
        std::puts("opened");
    } else if (mode == u"denied-to-others-than-the-group") {
        // A USB adapter as udev makes it: root's, and read and write for the group only.
        kvt::ports::PtyPair pty;
        const group *owner = ::getgrnam(qPrintable(argument));
        const QByteArray path = QFile::encodeName(pty.slavePath());
        // This scenario needs root and an existing group. Owner and mode are set while the process
        // is still root; nobody could not give the device away.
        if (owner == nullptr || ::getuid() != 0 ||
            ::chown(path.constData(), 0, owner->gr_gid) != 0 ||
            ::chmod(path.constData(), 0660) != 0) {
            std::puts("cannot give the device to the group");
            return 3;
        }
        becomeNobody();
        const kvt::ports::PortAlias alias(5, pty.slavePath());
        kvt::link::OpenPortIfClosed(port, u"5"_s);
        std::puts("opened");
    }
    return 0;
}

} // namespace

class FatalTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void errorEndsProgram_data();
    void errorEndsProgram();

private:
    // Built with the test object, before any test function runs, so aliases of the parent and of
    // its children go to the same private place.
    kvt::test::PrivateRuntimeDir m_runtime;
};

// Each message is a list of parts, because the pseudo-terminal's number differs from run to run.
// The first part must begin the line and the others must occur in it; %1 stands for this process's
// pid.
void FatalTest::errorEndsProgram_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QStringList>("message");

    QTest::newRow("port-text-not-a-number")
        << u"open"_s << u"abc"_s << QString()
        << QStringList{u"The port \"abc\" is not a whole number."_s};
    QTest::newRow("port-text-empty") << u"open"_s << QString() << QString()
                                     << QStringList{u"The port \"\" is not a whole number."_s};
    QTest::newRow("port-text-too-large")
        << u"open"_s << u"40000"_s << QString()
        << QStringList{u"The port \"40000\" is out of range: a port number is from 1 to 32767."_s};
    QTest::newRow("no-such-port")
        << u"open"_s << u"200"_s << QString()
        << QStringList{u"Port 200: no such port (no device is assigned to that number)."_s};
    QTest::newRow("alias-to-missing-device")
        << u"open"_s << u"6"_s << u"dangling"_s
        << QStringList{u"Port 6: no such port (the alias "_s, u"which does not exist)."_s};
    QTest::newRow("in-use-by-another-process")
        << u"open"_s << u"5"_s << u"held"_s
        << QStringList{u"Port 5 (/dev/pts/"_s, u"): the port is in use by tst_fatal, pid %1."_s};
    QTest::newRow("device-gone-during-wait")
        << u"lost"_s << QString() << QString()
        << QStringList{u"Port 5 (/dev/pts/"_s,
                       u"): the device went away (unplugged, or its other end closed)."_s};
    QTest::newRow("permission-denied")
        << u"denied"_s << QString() << QString()
        << QStringList{u"Port 5 (/dev/pts/"_s, u"): permission denied. Ask to be made a member "_s,
                       u", then log in again."_s};
    // The group is named once, with the command that makes the user a member.
    QTest::newRow("permission-denied-group-named")
        << u"denied-to-others-than-the-group"_s << u"dialout"_s << QString()
        << QStringList{u"Port 5 (/dev/pts/"_s,
                       u"): permission denied. Ask to be made a member of the group \"dialout\", "
                       "which owns the device (sudo adduser nobody dialout), then log in again."_s};
}

void FatalTest::errorEndsProgram()
{
    QFETCH(QString, mode);
    QFETCH(QString, argument);
    QFETCH(QString, setup);
    QFETCH(QStringList, message);

    kvt::ports::PtyPair pty;
    // Empty for rows without an alias. Like the pair and the held port, it lives until the child
    // has finished.
    std::optional<kvt::ports::PortAlias> alias;
    kvt::link::SerialPort held;
    if (setup == u"held") {
        alias.emplace(5, pty.slavePath());
        // Opened here and kept open, so the child finds the device taken by a process whose pid
        // the test knows.
        kvt::link::OpenPortIfClosed(held, u"5"_s);
    } else if (setup == u"dangling") {
        alias.emplace(6, u"/dev/kvt-test-no-such-device"_s);
    }

    QElapsedTimer elapsed;
    elapsed.start();
    const kvt::test::ChildResult child =
        kvt::test::runChild(qPrintable(mode), {{QString::fromLatin1(kChildArgument), argument}});

    const QString &out = child.out;
    const QString &err = child.err;
    // Only the first line is the message; anything that libraries print after it is ignored.
    const QString stderrLine = err.section(u'\n', 0, 0);
    QCOMPARE(child.exitStatus, QProcess::NormalExit);
    QCOMPARE(child.exitCode, 1);
    // The holder is this test, which has the port open and locked.
    for (const QString &part : message)
        QVERIFY2(stderrLine.contains(
                     part.contains(u"%1") ? part.arg(QCoreApplication::applicationPid()) : part),
                 qPrintable(err));
    QVERIFY2(stderrLine.startsWith(message.first()), qPrintable(err));
    // The same message in the box, and nothing after it ran.
    QCOMPARE(out, u"box: "_s + stderrLine + u'\n');
    // A lost device ends the wait at once, not when its 10 s limit has run out.
    QVERIFY(elapsed.elapsed() < 8000);
}

int main(int argc, char **argv)
{
    // The parent needs no windows; a child builds its own QApplication in errorPath. The names
    // here must equal the modes in the table, which runChild passes on as the scenario.
    return kvt::test::testMain<QCoreApplication, FatalTest>(
        argc, argv,
        {{"open", errorPath},
         {"lost", errorPath},
         {"denied", errorPath},
         {"denied-to-others-than-the-group", errorPath}});
}

#include "tst_fatal.moc"
