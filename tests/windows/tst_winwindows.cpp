#include "core/countreply.h"
#include "link/serialport.h"
#include "network/form1.h"
#include "single/form1.h"
#include "tests/support/formcontrols.h"

#include <QApplication>
#include <QTest>

using namespace Qt::StringLiterals;
using kvt::test::box;
using kvt::test::button;
using kvt::test::click;

// Both windows as Windows programs, offscreen under Wine, on the Windows port to a kvtsim with
// units 1 and 2 and an alarm on channel 3 of unit 1 (started by scripts/lib/wine-run.sh).
class WinWindowsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void singleReturnCountAndCalibrate();
    void networkReturnCount_data();
    void networkReturnCount();

private:
    QString m_portText;
};

void WinWindowsTest::initTestCase()
{
    m_portText = qEnvironmentVariable("KVT_TEST_PORT");
    QVERIFY2(!m_portText.isEmpty(), "KVT_TEST_PORT names the port that kvtsim offers");
}

// kvt1: the grid takes the unit's counts, channel 3's alarm box turns red and the others
// green; Calibrate is acknowledged.
void WinWindowsTest::singleReturnCountAndCalibrate()
{
    kvt::SerialPort port;
    kvt::single::Form1 form(port);
    box(form, "Text3")->setText(m_portText);
    form.Form_Load();
    form.show();
    click(button(form, "Command1"));
    const QString reply = box(form, "Text1")->text();
    QVERIFY2(kvt::isCountReply(reply), qPrintable(reply));
    for (int k = 1; k <= kvt::kChannels; ++k) {
        const QByteArray count = "Text" + QByteArray::number(3 + k);
        const QByteArray alarm = "Text" + QByteArray::number(11 + k);
        QCOMPARE(box(form, count.constData())->text(), kvt::channelCount(reply, k));
        const QColor expected = k == 3 ? QColor(255, 0, 0) : QColor(0, 255, 0);
        QCOMPARE(box(form, alarm.constData())->palette().color(QPalette::Base), expected);
    }
    click(button(form, "Command4"));
    QCOMPARE(box(form, "Text1")->text(), u"\x02(P12/01T001/CALIBRATION DONE/06)\r\n"_s);
}

void WinWindowsTest::networkReturnCount_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<bool>("alarm3");
    QTest::newRow("unit-1-with-alarm") << u"1"_s << true;
    QTest::newRow("unit-2") << u"2"_s << false;
}

// kvtnet: Return Count of the unit in the current-unit box, with RTS keyed around the frame.
void WinWindowsTest::networkReturnCount()
{
    QFETCH(QString, unit);
    QFETCH(bool, alarm3);
    kvt::SerialPort port;
    kvt::network::Form1 form(port);
    box(form, "Text4")->setText(m_portText);
    box(form, "Text6")->setText(unit);
    form.show();
    click(button(form, "Command1"));
    const QString reply = box(form, "Text3")->text();
    QVERIFY2(kvt::isCountReply(reply), qPrintable(reply));
    QVERIFY(reply.startsWith(u"\x02(P12/0%1C"_s.arg(unit)));
    QCOMPARE(kvt::channelAlarm(reply, 3), alarm3);
    QVERIFY(!port.rts());
}

QTEST_MAIN(WinWindowsTest)
#include "tst_winwindows.moc"
