#include "tests/network/networkscenarios.h"
#include "tests/network/scriptedunits.h"
#include "tests/support/ptyport.h"

#include <QApplication>
#include <QTest>
#include <memory>

using kvt::test::ChildResult;
using kvt::test::runChild;

// The ways the network tester ends its process, watched from outside: Exit or closing the
// window in the middle of an auto scan, and a port box that cannot be used at the first
// command.
class NetworkProcessTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void endDuringScan_data();
    void endDuringScan();
    void unusablePort_data();
    void unusablePort();

private:
    kvt::test::PortFixture m_line;
    std::unique_ptr<kvt::test::ScriptedUnits> m_units;
};

void NetworkProcessTest::initTestCase()
{
    m_line.offer({3});
    m_units = std::make_unique<kvt::test::ScriptedUnits>(m_line.masterFd());
}

void NetworkProcessTest::init()
{
    m_units->reset();
    for (const char *address : {"01", "02", "03"})
        m_units->setReply(QLatin1String(address), QByteArray("reply ") + address + "\r\n");
}

void NetworkProcessTest::endDuringScan_data()
{
    QTest::addColumn<QString>("end");
    QTest::addColumn<QStringList>("bodies");

    const QStringList twoPolls = {"(P12/01C001/06)", "(P12/02C001/06)"};
    QTest::newRow("exit-button") << "exit" << twoPolls;
    QTest::newRow("window-closed") << "close" << twoPolls;
    QTest::newRow("exit-inside-calibrate-inside-poll")
        << "exit-inside-calibrate" << twoPolls + QStringList{"(P12/01T001/06)"};
}

// The end comes inside the second poll's reply wait: the process ends there with status 0,
// no interrupted handler resumes and no further frame reaches the line.
void NetworkProcessTest::endDuringScan()
{
    QFETCH(QString, end);
    QFETCH(QStringList, bodies);

    const ChildResult child = runChild(kvt::test::kScanThenEnd, {{"KVT_END", end}});
    QCOMPARE(child.exitStatus, QProcess::NormalExit);
    QCOMPARE(child.exitCode, 0);
    QVERIFY2(!child.out.contains(QLatin1String(kvt::test::kHandlerReturned)),
             qPrintable(child.out));
    QTest::qWait(300);
    QCOMPARE(m_units->bodies(), bodies);
}

void NetworkProcessTest::unusablePort_data()
{
    QTest::addColumn<QString>("portText");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("message");

    QTest::newRow("not-a-number-at-return-count") << "abc"
                                                  << "Command1"
                                                  << "The port \"abc\" is not a whole number.";
    QTest::newRow("empty-at-calibrate") << ""
                                        << "Command2"
                                        << "The port \"\" is not a whole number.";
    QTest::newRow("too-large-at-reset-count") << "40000"
                                              << "Command3"
                                              << "The port \"40000\" is out of range";
    QTest::newRow("no-device-at-return-count") << "200"
                                               << "Command1"
                                               << "Port 200: no such port";
}

// The first command that reopens the port ends the program with the message and a failure
// status; nothing reaches the line.
void NetworkProcessTest::unusablePort()
{
    QFETCH(QString, portText);
    QFETCH(QString, command);
    QFETCH(QString, message);

    const ChildResult child =
        runChild(kvt::test::kFirstCommand, {{"KVT_PORT_TEXT", portText}, {"KVT_COMMAND", command}});
    QCOMPARE(child.exitStatus, QProcess::NormalExit);
    QCOMPARE(child.exitCode, EXIT_FAILURE);
    QVERIFY2(child.err.contains(message), qPrintable(child.err));
    QVERIFY2(!child.out.contains(QLatin1String(kvt::test::kHandlerReturned)),
             qPrintable(child.out));
    QCOMPARE(m_units->frameCount(), 0);
}

int main(int argc, char *argv[])
{
    return kvt::test::testMain<QApplication, NetworkProcessTest>(argc, argv,
                                                                 kvt::test::networkScenarios());
}

#include "tst_networkprocess.moc"
