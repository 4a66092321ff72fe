#include "tests/network/networkscenarios.h"
#include "tests/support/privateruntimedir.h"
#include "tests/support/simulatorprocess.h"

#include <QApplication>
#include <QSet>
#include <QTest>

// End to end, process to process: the network tester's window, in a child process, scans the
// units of a running kvtsim over the port alias that kvtsim offers.
class NetworkSimTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void scan_data();
    void scan();

private:
    kvt::test::PrivateRuntimeDir m_runtime;
};

void NetworkSimTest::scan_data()
{
    QTest::addColumn<QStringList>("simulatorOptions");
    QTest::addColumn<QStringList>("answering"); // per poll: the address that answers, or ""

    QTest::newRow("three-units-answer") << QStringList{} << QStringList{"01", "02", "03"};
    QTest::newRow("silent-unit-two-scan-goes-on")
        << QStringList{"--silent", "2"} << QStringList{"01", "", "03"};
}

void NetworkSimTest::scan()
{
    QFETCH(QStringList, simulatorOptions);
    QFETCH(QStringList, answering);

    kvt::test::SimulatorProcess simulator(QStringLiteral(KVTSIM_PATH),
                                          QStringList{"--port", "3", "--units", "1-3"} +
                                              simulatorOptions);
    QVERIFY2(simulator.banner().startsWith(u"kvtsim: port 3 is"), qPrintable(simulator.failure()));

    const kvt::test::ChildResult child =
        kvt::test::runChild(kvt::test::kScanReplies,
                            {{"KVT_UNITS", "3"}, {"KVT_POLLS", QString::number(answering.size())}});
    simulator.stop();
    QCOMPARE(child.exitCode, 0);

    const QStringList replies = child.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(replies.size(), answering.size());
    QSet<QString> different;
    for (qsizetype poll = 0; poll < replies.size(); ++poll) {
        const QString reply = replies[poll].mid(6); // after "reply "
        if (answering[poll].isEmpty()) {
            QCOMPARE(reply, QString());
            continue;
        }
        // A 64-byte count reply from the unit polled, shown as <STX> ... <CR><LF>.
        QVERIFY2(reply.startsWith(QStringLiteral("<STX>(P12/%1C").arg(answering[poll])),
                 qPrintable(reply));
        QVERIFY2(reply.endsWith(QStringLiteral("/06)<CR><LF>")), qPrintable(reply));
        QCOMPARE(reply.size(), 64 - 3 + 13);
        different.insert(reply);
    }
    QCOMPARE(different.size(), answering.size() - answering.count(QString()));
}

int main(int argc, char *argv[])
{
    return kvt::test::testMain<QApplication, NetworkSimTest>(argc, argv,
                                                             kvt::test::networkScenarios());
}

#include "tst_networksim.moc"
