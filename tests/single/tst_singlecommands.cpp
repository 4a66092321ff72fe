#include "core/frames.h"
#include "single/form1.h"
#include "tests/support/countreplies.h"
#include "tests/support/fakeport.h"
#include "tests/support/formcontrols.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <memory>

using kvt::test::box;
using kvt::test::button;
using kvt::test::click;
using kvt::test::countReply;

namespace {

const QColor kGreen(0, 255, 0);
const QColor kRed(255, 0, 0);

const QString kReturnCountFrame = QStringLiteral("<STX>(P12/01C001/06)<CR><LF>");
const QStringList kReopenPort2 = {"close", "port 2", "settings 9600,N,8,1", "input length 0",
                                  "open"};

const QByteArray kBaseReply =
    countReply({"1111", "2222", "3333", "4444", "5555", "6666", "7777", "8888"}, "10000001");

} // namespace

// The single-unit window's commands against the recording port: the exact order of the port
// operations, what each command reads and writes in the boxes, how the count reply fills the
// grid, and the commands that run inside a reply wait.
class SingleCommandsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void formLoad();
    void returnCount();
    void countReplyShown_data();
    void countReplyShown();
    void replyWaitEnds_data();
    void replyWaitEnds();
    void serviceFrames_data();
    void serviceFrames();
    void pastedChannelSendsOneFrame();
    void portTypedTakesEffectAtReturnCount();
    void clearRecvdData();
    void channelClick();

    void clearDuringWait();
    void returnCountDuringWait();
    void channelClickDuringWait();

private:
    QPushButton *button(const char *name) { return kvt::test::button(*m_form, name); }
    QLineEdit *box(const char *name) { return kvt::test::box(*m_form, name); }
    QLineEdit *countBox(int channel)
    {
        return box(qPrintable(QStringLiteral("Text%1").arg(3 + channel)));
    }
    QLineEdit *alarmBox(int channel)
    {
        return box(qPrintable(QStringLiteral("Text%1").arg(11 + channel)));
    }
    QStringList counts();
    QString alarms();
    qint64 timedClick(const char *name);

    std::unique_ptr<kvt::test::FakePort> m_port;
    std::unique_ptr<kvt::single::Form1> m_form;
};

void SingleCommandsTest::init()
{
    m_port = std::make_unique<kvt::test::FakePort>();
    m_form = std::make_unique<kvt::single::Form1>(*m_port);
    m_form->Form_Load();
    m_form->show();
}

void SingleCommandsTest::cleanup()
{
    m_form.reset();
    m_port.reset();
}

QStringList SingleCommandsTest::counts()
{
    QStringList texts;
    for (int channel = 1; channel <= 8; ++channel)
        texts << countBox(channel)->text();
    return texts;
}

// The grid's alarm colours as flags: "1" red, "0" green, "?" anything else.
QString SingleCommandsTest::alarms()
{
    QString flags;
    for (int channel = 1; channel <= 8; ++channel) {
        const QColor colour = alarmBox(channel)->palette().color(QPalette::Base);
        flags += colour == kRed ? u'1' : colour == kGreen ? u'0' : u'?';
        if (!alarmBox(channel)->text().isEmpty())
            flags += u'!';
    }
    return flags;
}

qint64 SingleCommandsTest::timedClick(const char *name)
{
    QElapsedTimer timer;
    timer.start();
    click(m_form->findChild<QWidget *>(QLatin1String(name)));
    return timer.elapsed();
}

void SingleCommandsTest::formLoad()
{
    QCOMPARE(m_port->log(),
             QStringList({"port 2", "settings 9600,N,8,1", "input length 0", "open"}));
    QCOMPARE(counts(), QStringList(8, QStringLiteral("0000")));
    QCOMPARE(alarms(), QStringLiteral("00000000"));
}

// The port is reopened, the return string emptied, the frame written and only then shown,
// and the reply read once the wait ends.
void SingleCommandsTest::returnCount()
{
    box("Text1")->setText(QStringLiteral("old reply"));
    box("Text2")->setText(QStringLiteral("old frame"));
    QString text1AtWrite;
    QString text2AtWrite;
    QString text2InWait;
    m_port->onWrite([&](const QByteArray &) {
        text1AtWrite = box("Text1")->text();
        text2AtWrite = box("Text2")->text();
        m_port->arrive(kBaseReply, 20);
        QTimer::singleShot(0, m_port.get(), [&] { text2InWait = box("Text2")->text(); });
    });
    m_port->clearLog();

    click(button("Command1"));

    QCOMPARE(m_port->log(),
             kReopenPort2 + QStringList({"write " + kReturnCountFrame, "count 64",
                                         "read " + kvt::core::visibleBytes(kBaseReply)}));
    QCOMPARE(text1AtWrite, QString());
    QCOMPARE(text2AtWrite, QStringLiteral("old frame"));
    QCOMPARE(kvt::core::visibleBytes(kvt::core::lineBytes(text2InWait)), kReturnCountFrame);
    QCOMPARE(box("Text1")->text(), kvt::core::lineText(kBaseReply));
    QCOMPARE(counts(),
             QStringList({"1111", "2222", "3333", "4444", "5555", "6666", "7777", "8888"}));
    QCOMPARE(alarms(), QStringLiteral("10000001"));
}

void SingleCommandsTest::countReplyShown_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QStringList>("counts"); // empty: the grid of the first reply stays
    QTest::addColumn<QString>("alarms");

    const QStringList kept;
    const QByteArray plain =
        countReply({"0001", "0023", "0456", "7890", "0000", "9999", "0102", "3000"}, "01000010");
    QByteArray lowerA = plain;
    lowerA[49] = 'a';

    QTest::newRow("alarms-on-channels-2-and-7")
        << plain << QStringList({"0001", "0023", "0456", "7890", "0000", "9999", "0102", "3000"})
        << "01000010";
    QTest::newRow("counts-and-flags-as-received")
        << countReply({"ab c", " 12 ", "----", "1e3 ", "0x1F", "-001", "    ", "9.99"}, "0 2x1A1.")
        << QStringList({"ab c", " 12 ", "----", "1e3 ", "0x1F", "-001", "    ", "9.99"})
        << "00001010";
    QTest::newRow("exactly-59-characters")
        << plain.left(59)
        << QStringList({"0001", "0023", "0456", "7890", "0000", "9999", "0102", "3000"})
        << "01000010";
    QTest::newRow("58-characters") << plain.left(58) << kept << "";
    QTest::newRow("lower-case-a-marker") << lowerA << kept << "";
    QTest::newRow("stray-leading-byte") << "\xff" + plain << kept << "";
}

// Two Return Counts in a row: the grid shows the second reply when it passes the marker test
// and still the first when it does not; the return string box shows the reply either way.
void SingleCommandsTest::countReplyShown()
{
    QFETCH(QByteArray, reply);
    QFETCH(QStringList, counts);
    QFETCH(QString, alarms);

    m_port->onWrite([&](const QByteArray &) { m_port->arrive(kBaseReply); });
    click(button("Command1"));
    m_port->onWrite([&](const QByteArray &) { m_port->arrive(reply); });
    click(button("Command1"));

    QCOMPARE(box("Text1")->text(), kvt::core::lineText(reply));
    if (counts.isEmpty()) {
        counts = QStringList({"1111", "2222", "3333", "4444", "5555", "6666", "7777", "8888"});
        alarms = QStringLiteral("10000001");
    }
    QCOMPARE(this->counts(), counts);
    QCOMPARE(this->alarms(), alarms);
}

void SingleCommandsTest::replyWaitEnds_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("endsEarly");

    QTest::newRow("64-bytes-end-the-wait") << kBaseReply << true;
    QTest::newRow("63-bytes-wait-for-the-limit") << QByteArray(63, 'x') << false;
    QTest::newRow("no-answer-waits-for-the-limit") << QByteArray() << false;
}

// The wait ends as soon as 64 bytes wait, well before its half second; otherwise it lasts
// about half a second. A short or missing answer leaves the grid alone.
void SingleCommandsTest::replyWaitEnds()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, endsEarly);

    m_port->onWrite([&](const QByteArray &) {
        if (!reply.isEmpty())
            m_port->arrive(reply, 20);
    });
    const qint64 ms = timedClick("Command1");

    if (endsEarly) {
        QVERIFY2(ms < 400, qPrintable(QString::number(ms)));
    } else {
        QVERIFY2(ms >= 500 && ms < 2000, qPrintable(QString::number(ms)));
        QCOMPARE(counts(), QStringList(8, QStringLiteral("0000")));
        QCOMPARE(alarms(), QStringLiteral("00000000"));
    }
    QCOMPARE(box("Text1")->text(), kvt::core::lineText(reply));
}

void SingleCommandsTest::serviceFrames_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("channelClicks");
    QTest::addColumn<QString>("typedChannel"); // null: left as it is
    QTest::addColumn<QString>("frame");
    QTest::addColumn<QString>("channelAfter");

    QTest::newRow("calibrate") << "Command4" << 0 << QString() << "<STX>(P12/01T001/06)<CR><LF>"
                               << "000";
    QTest::newRow("reset-all-channels")
        << "Command5" << 0 << QString() << "<STX>(P12/01R000/06)<CR><LF>"
        << "000";
    QTest::newRow("reset-after-three-clicks")
        << "Command5" << 3 << QString() << "<STX>(P12/01R003/06)<CR><LF>"
        << "003";
    QTest::newRow("reset-typed-5") << "Command5" << 0 << "5"
                                   << "<STX>(P12/01R5/06)<CR><LF>"
                                   << "5";
    QTest::newRow("reset-empty-box") << "Command5" << 0 << ""
                                     << "<STX>(P12/01R/06)<CR><LF>"
                                     << "";
}

// Calibrate and Reset Counts write on the port as it is open, show the frame and the raw
// answer, and never touch the grid, even when the answer looks like a count reply.
void SingleCommandsTest::serviceFrames()
{
    QFETCH(QString, command);
    QFETCH(int, channelClicks);
    QFETCH(QString, typedChannel);
    QFETCH(QString, frame);
    QFETCH(QString, channelAfter);

    for (int i = 0; i < channelClicks; ++i)
        click(box("Text21"));
    if (!typedChannel.isNull())
        box("Text21")->setText(typedChannel);
    m_port->onWrite([&](const QByteArray &) { m_port->arrive(kBaseReply); });
    m_port->clearLog();

    click(button(qPrintable(command)));

    QCOMPARE(m_port->log(), QStringList({"write " + frame, "count 64",
                                         "read " + kvt::core::visibleBytes(kBaseReply)}));
    QCOMPARE(kvt::core::visibleBytes(kvt::core::lineBytes(box("Text2")->text())), frame);
    QCOMPARE(box("Text1")->text(), kvt::core::lineText(kBaseReply));
    QCOMPARE(box("Text21")->text(), channelAfter);
    QCOMPARE(counts(), QStringList(8, QStringLiteral("0000")));
    QCOMPARE(alarms(), QStringLiteral("00000000"));
}

// A port number typed into the port box is first used by the next Return Count; the service
// commands keep the port that is open.
// A channel pasted from a spreadsheet cell, or with a whole Calibrate frame after its line end:
// Reset Counts sends one reset frame for the channel, and no second command.
void SingleCommandsTest::pastedChannelSendsOneFrame()
{
    QLineEdit *channel = box("Text21");
    channel->setFocus();
    channel->selectAll();
    QGuiApplication::clipboard()->setText(QStringLiteral("003\r\n\x02(P12/01T001/06)\r\n"));
    QTest::keySequence(channel, QKeySequence::Paste);
    m_port->clearLog();

    click(button("Command5"));

    QCOMPARE(m_port->writes(), QList<QByteArray>{"\x02(P12/01R003/06)\r\n"});
}

void SingleCommandsTest::portTypedTakesEffectAtReturnCount()
{
    box("Text3")->setText(QStringLiteral("5"));
    m_port->clearLog();
    click(button("Command4"));
    click(button("Command5"));
    QVERIFY(m_port->log().filter(QStringLiteral("port ")).isEmpty());
    QVERIFY(!m_port->log().contains(QStringLiteral("close")));

    m_port->clearLog();
    click(button("Command1"));
    QCOMPARE(m_port->log().mid(0, 5),
             QStringList({"close", "port 5", "settings 9600,N,8,1", "input length 0", "open"}));
}

void SingleCommandsTest::clearRecvdData()
{
    m_port->onWrite([&](const QByteArray &) { m_port->arrive(kBaseReply); });
    click(button("Command1"));
    m_port->clearLog();

    click(button("Command2"));

    QCOMPARE(box("Text1")->text(), QString());
    QCOMPARE(kvt::core::visibleBytes(kvt::core::lineBytes(box("Text2")->text())),
             kReturnCountFrame);
    QCOMPARE(counts(),
             QStringList({"1111", "2222", "3333", "4444", "5555", "6666", "7777", "8888"}));
    QVERIFY(m_port->log().isEmpty());
}

// Each click advances the box, a click that places the cursor for typing too, and holds the
// window for half a second without processing any event.
void SingleCommandsTest::channelClick()
{
    bool timerFired = false;
    QTimer::singleShot(100, this, [&] { timerFired = true; });
    QElapsedTimer timer;
    timer.start();
    QTest::mouseClick(box("Text21"), Qt::LeftButton, {}, QPoint(3, 5));
    const qint64 ms = timer.elapsed();

    QCOMPARE(box("Text21")->text(), QStringLiteral("001"));
    QVERIFY2(ms >= 500, qPrintable(QString::number(ms)));
    QVERIFY(!timerFired);
    QTRY_VERIFY(timerFired);
}

// Clear Recv'd Data inside a reply wait empties the box at once; the reply fills it again.
void SingleCommandsTest::clearDuringWait()
{
    const QByteArray answer("\x02(P12/01T001/CALIBRATION DONE/06)\r\n");
    QString text1AfterClear;
    QString text2AfterClear;
    m_port->onWrite([&](const QByteArray &) {
        m_port->arrive(answer, 200);
        QTimer::singleShot(50, m_port.get(), [&] {
            box("Text1")->setText(QStringLiteral("typed"));
            click(button("Command2"));
            text1AfterClear = box("Text1")->text();
            text2AfterClear = box("Text2")->text();
        });
    });

    click(button("Command4"));

    QCOMPARE(text1AfterClear, QString());
    QCOMPARE(kvt::core::visibleBytes(kvt::core::lineBytes(text2AfterClear)),
             QStringLiteral("<STX>(P12/01T001/06)<CR><LF>"));
    QCOMPARE(box("Text1")->text(), kvt::core::lineText(answer));
}

// A second Return Count inside the first one's wait runs its whole exchange and fills the
// grid; the first then resumes, reads what is left (nothing) and keeps the grid.
void SingleCommandsTest::returnCountDuringWait()
{
    const QByteArray second =
        countReply({"0010", "0020", "0030", "0040", "0050", "0060", "0070", "0080"}, "00100000");
    int writes = 0;
    m_port->onWrite([&](const QByteArray &) {
        if (++writes == 1)
            QTimer::singleShot(50, m_port.get(), [&] { click(button("Command1")); });
        else
            m_port->arrive(second);
    });
    m_port->clearLog();

    const qint64 ms = timedClick("Command1");

    const QStringList exchange = {"write " + kReturnCountFrame};
    QCOMPARE(m_port->log(), kReopenPort2 + exchange + QStringList{"count 0"} + kReopenPort2 +
                                exchange +
                                QStringList({"count 64", "read " + kvt::core::visibleBytes(second),
                                             "count 0", "read <empty>"}));
    QCOMPARE(box("Text1")->text(), QString());
    QCOMPARE(counts(),
             QStringList({"0010", "0020", "0030", "0040", "0050", "0060", "0070", "0080"}));
    QCOMPARE(alarms(), QStringLiteral("00100000"));
    QVERIFY2(ms >= 500 && ms < 2000, qPrintable(QString::number(ms)));
}

// A click on the channel selector inside the wait of Reset Counts advances the box and holds
// the wait for half a second; the frame already sent keeps the old channel, and the wait,
// its limit passed, ends at its next test.
void SingleCommandsTest::channelClickDuringWait()
{
    qint64 holdMs = -1;
    qint64 clickedAtMs = -1;
    QElapsedTimer timer;
    m_port->onWrite([&](const QByteArray &) {
        QTimer::singleShot(50, m_port.get(), [&] {
            clickedAtMs = timer.elapsed();
            click(box("Text21"));
            holdMs = timer.elapsed() - clickedAtMs;
        });
    });
    timer.start();
    click(button("Command5"));
    const qint64 ms = timer.elapsed();

    QCOMPARE(m_port->writes(), QList<QByteArray>({"\x02(P12/01R000/06)\r\n"}));
    QCOMPARE(box("Text21")->text(), QStringLiteral("001"));
    QVERIFY2(holdMs >= 500, qPrintable(QString::number(holdMs)));
    QVERIFY2(ms - (clickedAtMs + holdMs) < 300,
             qPrintable(QStringLiteral("%1 after the hold").arg(ms - clickedAtMs - holdMs)));
}

QTEST_MAIN(SingleCommandsTest)
#include "tst_singlecommands.moc"
