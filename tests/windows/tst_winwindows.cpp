/*
 * Runs each window from user input to result against a simulated unit on a serial port. The port
 * number comes from the environment once and is shared by the tests. The two forms are driven
 * through their named boxes and buttons, and the reply they show is parsed again with the core
 * functions to check what else they display. The station window works on after the serial is
 * entered, so its test waits for the end and then reads the record back from the database.
 */
#include "core/countreply.h"
#include "linescreen/stationwindow.h"
#include "link/serialport.h"
#include "network/form1.h"
#include "records/recordstore.h"
#include "single/form1.h"
#include "station/testplan.h"
#include "tests/support/formcontrols.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using kvt::test::box;
using kvt::test::button;
using kvt::test::click;

// The three windows as Windows programs, offscreen under Wine, on the Windows port to a kvtsim with
// units 1 and 2 and an alarm on channel 3 of unit 1 (started by scripts/lib/wine-run.sh).
class WinWindowsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void singleReturnCountAndCalibrate();
    void networkReturnCount_data();
    void networkReturnCount();
    void stationVerdict_data();
    void stationVerdict();

private:
    QString m_portText;
};

void WinWindowsTest::initTestCase()
{
    // Kept as text because the forms take it in a box; the station test converts it to a number. A
    // failure here makes Qt Test skip the remaining tests.
    m_portText = qEnvironmentVariable("KVT_TEST_PORT");
    QVERIFY2(!m_portText.isEmpty(), "KVT_TEST_PORT names the port that kvtsim offers");
}

// kvt1: the grid takes the unit's counts, channel 3's alarm box turns red and the others
// green; Calibrate is acknowledged.
void WinWindowsTest::singleReturnCountAndCalibrate()
{
    kvt::link::SerialPort port;
    kvt::single::Form1 form(port);
    box(form, "Text3")->setText(m_portText);
    form.Form_Load();
    form.show();
    click(button(form, "Command1"));
    // Taken now, because the Calibrate reply replaces it in the same box further down.
    const QString reply = box(form, "Text1")->text();
    QVERIFY2(kvt::core::isCountReply(reply), qPrintable(reply));
    for (int k = 1; k <= kvt::core::kChannels; ++k) {
        // Box names follow from the channel number: channel 3 has its count in Text6 and its alarm
        // in Text14.
        const QByteArray count = "Text" + QByteArray::number(3 + k);
        const QByteArray alarm = "Text" + QByteArray::number(11 + k);
        QCOMPARE(box(form, count.constData())->text(), kvt::core::channelCount(reply, k));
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
    kvt::link::SerialPort port;
    kvt::network::Form1 form(port);
    box(form, "Text4")->setText(m_portText);
    box(form, "Text6")->setText(unit);
    form.show();
    click(button(form, "Command1"));
    const QString reply = box(form, "Text3")->text();
    QVERIFY2(kvt::core::isCountReply(reply), qPrintable(reply));
    // For unit 2 the reply must start with STX and (P12/02C, which shows that the unit asked for
    // is the one that answered.
    QVERIFY(reply.startsWith(u"\x02(P12/0%1C"_s.arg(unit)));
    QCOMPARE(kvt::core::channelAlarm(reply, 3), alarm3);
    // RTS must be down again by the time the click has been handled.
    QVERIFY(!port.rts());
}

void WinWindowsTest::stationVerdict_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("verdict");
    QTest::newRow("unit-1-in-alarm")
        << u"1"_s << u"FAIL\nserial W-1\nalarms: channel 3 is in alarm"_s;
    QTest::newRow("unit-2") << u"2"_s << u"PASS\nserial W-2"_s;
}

// kvtstation: a serial entered tests the unit on the port, and its record is kept.
void WinWindowsTest::stationVerdict()
{
    QFETCH(QString, unit);
    QFETCH(QString, verdict);
    // A new folder for each row gives each run an empty database, which the count of one record
    // below relies on. Declared first, it is removed last, after the window and the store are
    // gone.
    QTemporaryDir folder;
    kvt::linescreen::StationSettings settings;
    settings.line.port = qint16(m_portText.toInt());
    settings.line.unitText = unit;
    settings.line.db =
        kvt::records::parseDatabaseUrl(u"sqlite:"_s + folder.filePath(u"records.sqlite"_s)).value;
    kvt::linescreen::StationPlan plan;
    plan.plan = kvt::station::defaultPlan();
    plan.text = kvt::station::planJson(plan.plan);
    {
        // The inner block destroys the window before the store below opens the same file, so the
        // record is read from what was saved and not from the window's state.
        kvt::linescreen::StationWindow window(settings, plan, plan.plan.name);
        window.show();
        window.enterSerial(u"W-"_s + unit);
        // Processes events while it waits, up to a minute, so the test in the window can go on.
        QTRY_VERIFY_WITH_TIMEOUT(!window.testing(), 60000);
        QCOMPARE(window.findChild<QWidget *>(u"verdictPanel"_s)->accessibleName(), verdict);
    }
    kvt::records::RecordStore store(*settings.line.db);
    const QList<kvt::records::TestRecord> kept = store.findTests();
    // Checked before first(), which must not be called on an empty list.
    QCOMPARE(kept.size(), 1);
    QCOMPARE(kept.first().serial, u"W-"_s + unit);
}

QTEST_MAIN(WinWindowsTest)
#include "tst_winwindows.moc"
