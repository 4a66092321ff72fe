#include "tests/network/scriptedunits.h"
#include "tests/reliability/badinputs.h"
#include "tests/reliability/scenarios.h"
#include "tests/support/ptyport.h"

#include <QApplication>
#include <QTest>
#include <memory>

using kvt::test::ChildResult;
using kvt::test::childSetting;
using kvt::test::runChild;

// The port box of both programs, fed the texts of the bad input table, in a child process on
// the real serial port: a text that names port 3 reaches the unit there, any other ends the
// program with the link's message, in the message box and on standard error, with status 1 and
// nothing on the line. A pseudo-terminal is offered as ports 2 (kvt1's at load) and 3.
class BadPortTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void kvt1PortBox_data() { kvt::test::addBadInputTable(); }
    void kvt1PortBox() { portBox(QStringLiteral("kvt1"), QStringLiteral("Text3")); }
    void kvtnetPortBox_data() { kvt::test::addBadInputTable(); }
    void kvtnetPortBox() { portBox(QStringLiteral("kvtnet"), QStringLiteral("Text4")); }

private:
    void portBox(const QString &program, const QString &box);

    kvt::test::PortFixture m_line;
    std::unique_ptr<kvt::test::ScriptedUnits> m_units;
};

void BadPortTest::initTestCase()
{
    m_line.offer({2, 3});
    m_units = std::make_unique<kvt::test::ScriptedUnits>(m_line.masterFd());
}

void BadPortTest::init()
{
    m_units->reset();
    m_units->setReply(QStringLiteral("01"), QByteArray("\x02(P12/01C reply\r\n"));
}

// Return Count with the text typed into the port box.
void BadPortTest::portBox(const QString &program, const QString &box)
{
    QFETCH(QString, text);
    QFETCH(QString, portResult);

    const ChildResult child =
        runChild(kvt::test::kReliability, childSetting(program, {"Command1"}, {{box, text}}));
    QCOMPARE(child.exitStatus, QProcess::NormalExit);
    if (portResult == QLatin1String("port 3")) {
        QVERIFY2(child.out.contains(QStringLiteral("returned")), qPrintable(child.err));
        QCOMPARE(child.exitCode, 0);
        QCOMPARE(m_units->bodies(), QStringList{"(P12/01C001/06)"});
        return;
    }
    QCOMPARE(child.exitCode, EXIT_FAILURE);
    QVERIFY2(child.err.split(u'\n').contains(portResult), qPrintable(child.err));
    QCOMPARE(child.out.split(u'\n', Qt::SkipEmptyParts),
             QStringList{QStringLiteral("box: ") + portResult});
    QCOMPARE(m_units->frameCount(), 0);
}

int main(int argc, char *argv[])
{
    return kvt::test::testMain<QApplication, BadPortTest>(argc, argv,
                                                          kvt::test::reliabilityScenarios());
}

#include "tst_badport.moc"
