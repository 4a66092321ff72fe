#include "ports/portalias.h"
#include "ports/portresolver.h"
#include "ports/ptypair.h"
#include "tests/single/ptyresponder.h"
#include "tests/single/singlescenarios.h"
#include "tests/support/privateruntimedir.h"
#include "tests/support/ptyio.h"
#include "tests/support/ptyport.h"
#include "tests/support/simulatorprocess.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>
#include <optional>

using kvt::test::ChildResult;
using kvt::test::runChild;

namespace {

// The value of a child's output line "<key> <value>".
QString reported(const ChildResult &child, const QString &key)
{
    for (const QString &line : child.out.split(u'\n')) {
        if (line.startsWith(key + u' '))
            return line.mid(key.size() + 1);
    }
    return QStringLiteral("<no %1 line>").arg(key);
}

} // namespace

// The ways the single-unit tester ends its process, and whole runs against the simulator, each
// watched from outside: Exit or closing the window during a reply wait, a port that cannot be
// used, and Return Count against kvtsim started as a user would.
class SingleProcessTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void endDuringWait_data();
    void endDuringWait();
    void unusablePort_data();
    void unusablePort();
    void againstSimulator_data();
    void againstSimulator();

private:
    kvt::test::PrivateRuntimeDir m_runtime;
};

void SingleProcessTest::endDuringWait_data()
{
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("frame");

    QTest::newRow("exit-during-return-count")
        << "exit"
        << "Command1" << QByteArray("\x02(P12/01C001/06)\r\n");
    QTest::newRow("window-closed-during-return-count")
        << "close"
        << "Command1" << QByteArray("\x02(P12/01C001/06)\r\n");
    QTest::newRow("exit-during-reset-counts")
        << "exit"
        << "Command5" << QByteArray("\x02(P12/01R000/06)\r\n");
}

// The process ends inside the wait with status 0; the interrupted handler never returns and
// nothing but the command's own frame reached the line.
void SingleProcessTest::endDuringWait()
{
    QFETCH(QString, end);
    QFETCH(QString, command);
    QFETCH(QByteArray, frame);

    kvt::test::PtyPort line(2);
    const ChildResult child =
        runChild(kvt::test::kEndDuringWait, {{"KVT_END", end}, {"KVT_COMMAND", command}});

    QCOMPARE(child.exitStatus, QProcess::NormalExit);
    QCOMPARE(child.exitCode, 0);
    QVERIFY2(!child.out.contains(QLatin1String(kvt::test::kHandlerReturned)),
             qPrintable(child.out));
    QCOMPARE(kvt::test::readAvailable(line.masterFd()), frame);
}

void SingleProcessTest::unusablePort_data()
{
    QTest::addColumn<bool>("deviceGone");
    QTest::addColumn<QString>("portText"); // null: the box keeps "2"
    QTest::addColumn<QString>("message");

    QTest::newRow("x-at-return-count") << false << "x"
                                       << "The port \"x\" is not a whole number.";
    QTest::newRow("no-device-at-load") << true << QString() << "Port 2: no such port";
    QTest::newRow("unassigned-number-at-return-count") << false << "97"
                                                       << "Port 97: no such port";
}

// A port box that does not convert, or a number with no device behind it, ends the program
// with the message and a failure status, at load or at the next Return Count; no frame goes
// out.
void SingleProcessTest::unusablePort()
{
    QFETCH(bool, deviceGone);
    QFETCH(QString, portText);
    QFETCH(QString, message);

    kvt::ports::PtyPair pty;
    std::optional<kvt::ports::PortAlias> alias;
    if (deviceGone) {
        kvt::test::makeAliasDirectory();
        QVERIFY(QFile::link(QStringLiteral("/nonexistent/kvt-device"), kvt::ports::aliasPath(2)));
    } else {
        alias.emplace(2, pty.slavePath());
    }
    QList<QPair<QString, QString>> environment;
    if (!portText.isNull())
        environment.append({QStringLiteral("KVT_PORT_TEXT"), portText});
    const ChildResult child = runChild(kvt::test::kReturnCount, environment);
    if (deviceGone)
        QFile::remove(kvt::ports::aliasPath(2));

    QCOMPARE(child.exitStatus, QProcess::NormalExit);
    QCOMPARE(child.exitCode, EXIT_FAILURE);
    QVERIFY2(child.err.contains(message), qPrintable(child.err));
    QVERIFY2(!child.out.contains(QStringLiteral("counts ")), qPrintable(child.out));
    QCOMPARE(kvt::test::readAvailable(pty.masterFd()), QByteArray());
}

void SingleProcessTest::againstSimulator_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("text1");
    QTest::addColumn<QString>("counts");
    QTest::addColumn<QString>("alarms");

    const QString kept = QStringLiteral("^0000(,0000){7}$");
    QTest::newRow("counts-and-alarms")
        << QStringList{"--alarm", "1:2,1:7"} << "^<STX>\\(P12/01C.{53}<CR><LF>$"
        << "^\\d{4}(,\\d{4}){7}$"
        << "01000010";
    QTest::newRow("silent-unit-keeps-grid")
        << QStringList{"--silent", "1"} << "^$" << kept << "00000000";
    // 64 of its 65 bytes end the wait, so the final LF may still be on its way.
    QTest::newRow("stray-byte-keeps-grid")
        << QStringList{"--stray", "--alarm", "1:2"} << "^<FF><STX>\\(P12/01C.{53}<CR>(<LF>)?$"
        << kept << "00000000";
}

// kvt1's window in one process, kvtsim with unit 01 on port 2 in another: the grid shows the
// simulator's counts and alarms, and is kept when the unit is silent or a stray byte shifts
// its reply. Stopping the simulator takes its alias away.
void SingleProcessTest::againstSimulator()
{
    QFETCH(QStringList, options);
    QFETCH(QString, text1);
    QFETCH(QString, counts);
    QFETCH(QString, alarms);

    kvt::test::SimulatorProcess simulator(QStringLiteral(KVTSIM_PATH),
                                          QStringList{"--port", "2", "--units", "1"} + options);
    QVERIFY2(simulator.banner().startsWith(u"kvtsim: port 2 is"), qPrintable(simulator.failure()));

    const ChildResult child = runChild(kvt::test::kReturnCount, {});
    simulator.stop();

    QCOMPARE(child.exitCode, 0);
    QVERIFY2(QRegularExpression(text1).match(reported(child, "text1")).hasMatch(),
             qPrintable(child.out));
    QVERIFY2(QRegularExpression(counts).match(reported(child, "counts")).hasMatch(),
             qPrintable(child.out));
    QCOMPARE(reported(child, "alarms"), alarms);
    QCOMPARE(simulator.process().exitStatus(), QProcess::NormalExit);
    QVERIFY(!QFileInfo(kvt::ports::aliasPath(2)).isSymLink());
}

int main(int argc, char *argv[])
{
    return kvt::test::testMain<QApplication, SingleProcessTest>(argc, argv,
                                                                kvt::test::singleScenarios());
}

#include "tst_singleprocess.moc"
