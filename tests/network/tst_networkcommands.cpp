/*
 * Drives the window through its buttons and boxes over a fake port that logs operations and runs a
 * hook at a write. A click returns only when the command's handler is done, so whatever must
 * happen during a reply wait is arranged from that hook: arrive() supplies the reply, and a zero
 * timer fires once the wait turns the event loop. After the click the tests compare the port log,
 * the frames written and the box texts. The scan tests also replace the clock, and type Off from
 * the hook to end scans that would otherwise go on.
 */
#include "core/frames.h"
#include "link/clock.h"
#include "network/form1.h"
#include "tests/support/fakeport.h"
#include "tests/support/formcontrols.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <memory>

using kvt::test::box;
using kvt::test::button;
using kvt::test::click;

namespace {

// The unit text a Return Count frame addresses: what follows "(P12/0".
QString PolledUnit(const QByteArray &frame)
{
    // For unit 10 the line is <STX>(P12/010C001/06), so the head is found at 1 and the unit starts
    // at 7. "C001/06)" begins at 9, which leaves two characters, "10". The zero before the unit
    // belongs to the head and is not returned.
    const QString text = kvt::core::lineText(frame);
    const qsizetype head = text.indexOf(QStringLiteral("(P12/0")) + 6;
    return text.mid(head, text.indexOf(QStringLiteral("C001/06)")) - head);
}

} // namespace

// The network window's commands against the recording port: the exact order of port
// operations, the reply waits, and the box texts each command reads and writes.
class NetworkCommandsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init() and cleanup() around every test function and around every data row, so
    // no box text or port state carries over from one row to the next.
    void init();
    void cleanup();

    void commandSequence_data();
    void commandSequence();
    void replyWaitEnds_data();
    void replyWaitEnds();
    void serviceFrames_data();
    void serviceFrames();
    void replyShownAsReceived();
    void clearData();

    void unitsPolled_data();
    void unitsPolled();
    void typingTakesEffectNextCycle();
    void toggle_data();
    void toggle();

    void commandInsideWait();
    void clearDataInsideWait();
    void channelClickInsideWait();

private:
    // These two members hide the helpers of the same name brought in above, so they call them by
    // their full names. They need the window that init() creates.
    QPushButton *button(const QString &name)
    {
        return kvt::test::button(*m_form, qPrintable(name));
    }
    QLineEdit *box(const char *name) { return kvt::test::box(*m_form, name); }

    // The window is built on a reference to the port, so the port is declared first and outlives
    // it even when the members are destroyed without cleanup().
    std::unique_ptr<kvt::test::FakePort> m_port;
    std::unique_ptr<kvt::network::Form1> m_form;
};

void NetworkCommandsTest::init()
{
    m_port = std::make_unique<kvt::test::FakePort>();
    m_form = std::make_unique<kvt::network::Form1>(*m_port);
    m_form->show();
}

void NetworkCommandsTest::cleanup()
{
    // The window goes before the port it refers to.
    m_form.reset();
    m_port.reset();
}

void NetworkCommandsTest::commandSequence_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("expectedLog");
    QTest::addColumn<QString>("text3DuringWait");

    // Port 3 and the unit 1 in the frames below come from the texts a fresh window starts with,
    // since this test types neither.
    const QStringList configure = {QStringLiteral("port 3"), QStringLiteral("settings 9600,N,8,1"),
                                   QStringLiteral("input length 0")};
    // The count of 7 is the five letters of "reply" plus CR and LF.
    const QStringList reply = {QStringLiteral("rts off"), QStringLiteral("count 7"),
                               QStringLiteral("read reply<CR><LF>")};

    QTest::newRow("return-count-raises-rts-after-open-keeps-old-reply")
        << "Command1"
        << configure + QStringList{"open", "rts on", "write <STX>(P12/01C001/06)<CR><LF>"} + reply
        << "old reply";
    QTest::newRow("calibrate-opens-with-rts-empties-reply")
        << "Command2"
        << configure + QStringList{"rts on", "open rts on", "write <STX>(P12/01T001/06)<CR><LF>"} +
               reply
        << "";
    QTest::newRow("reset-count-opens-with-rts-empties-reply")
        << "Command3"
        << configure + QStringList{"rts on", "open rts on", "write <STX>(P12/01R000/06)<CR><LF>"} +
               reply
        << "";
}

// Each command, twice: the first opens the closed port, the second closes it first. The frame
// is shown before the write; RTS is off and the returned data box as stated during the wait.
void NetworkCommandsTest::commandSequence()
{
    QFETCH(QString, command);
    QFETCH(QStringList, expectedLog);
    QFETCH(QString, text3DuringWait);

    QString text2AtWrite;
    QString text2DuringWait;
    QString text3InWait;
    // Starts as true so that the check for RTS being off fails if the timer below has not run by
    // the end of the first click.
    bool rtsDuringWait = true;
    m_port->onWrite([&](const QByteArray &frame) {
        text2AtWrite = box("Text2")->text();
        QCOMPARE(text2AtWrite, kvt::core::lineText(frame));
        m_port->arrive("reply\r\n");
        // A zero timer cannot fire inside the write itself. It fires when the command's reply wait
        // processes events, which makes these values a snapshot taken in the middle of the wait.
        QTimer::singleShot(0, m_port.get(), [&] {
            text2DuringWait = box("Text2")->text();
            text3InWait = box("Text3")->text();
            rtsDuringWait = m_port->rts();
        });
    });

    // The port is left open after the first round, which is why only the second log begins with
    // "close". The log is cleared in between so that each comparison covers one click.
    for (const QStringList &expected : {expectedLog, QStringList{"close"} + expectedLog}) {
        box("Text3")->setText(QStringLiteral("old reply"));
        m_port->clearLog();
        click(button(command));
        QCOMPARE(m_port->log(), expected);
        QCOMPARE(text2DuringWait, text2AtWrite);
        QCOMPARE(text3InWait, text3DuringWait);
        QVERIFY(!rtsDuringWait);
        QVERIFY(!m_port->rts());
        QCOMPARE(box("Text2")->text(), text2AtWrite);
        QCOMPARE(box("Text3")->text(), QStringLiteral("reply\r\n"));
    }
}

void NetworkCommandsTest::replyWaitEnds_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("headBytes");
    QTest::addColumn<int>("tailAfterMs");
    QTest::addColumn<bool>("tailShown");
    QTest::addColumn<bool>("lastsLimit");

    // The tail comes after 100 ms, well within the fifth of a second, so its absence shows that 79
    // bytes ended the wait early. With 78 bytes the wait is still running at 100 ms, and the four
    // tail bytes bring the total to 82, which ends it.
    QTest::newRow("count-79-bytes-end-at-once") << "Command1" << 79 << 100 << false << false;
    QTest::newRow("count-78-bytes-keep-waiting") << "Command1" << 78 << 100 << true << false;
    // Ten bytes are too few to end the wait, so only the time limit can. The tail at 400 ms must
    // be missing, which bounds the limit from above, while the elapsed time of at least 200 ms
    // bounds it from below.
    QTest::newRow("count-limit-is-a-fifth-second") << "Command1" << 10 << 400 << false << true;
    // Calibrate and Reset Count stop at 35 bytes instead of 79: 35 end the wait before the tail,
    // while 34 leave it running until the tail makes 38.
    QTest::newRow("calibrate-35-bytes-end-at-once") << "Command2" << 35 << 100 << false << false;
    QTest::newRow("calibrate-34-bytes-keep-waiting") << "Command2" << 34 << 100 << true << false;
    QTest::newRow("reset-35-bytes-end-at-once") << "Command3" << 35 << 100 << false << false;
    QTest::newRow("reset-limit-is-a-fifth-second") << "Command3" << 5 << 400 << false << true;
}

// The head of the reply waits from the write on; a tail that comes later is in the reply only
// when the wait was still running then.
void NetworkCommandsTest::replyWaitEnds()
{
    QFETCH(QString, command);
    QFETCH(int, headBytes);
    QFETCH(int, tailAfterMs);
    QFETCH(bool, tailShown);
    QFETCH(bool, lastsLimit);

    const QByteArray head(headBytes, 'h');
    QElapsedTimer sinceWrite;
    m_port->onWrite([&](const QByteArray &) {
        // The clock starts at the write, so the time spent configuring and opening the port is not
        // counted as waiting.
        sinceWrite.start();
        m_port->arrive(head);
        m_port->arrive("tail", tailAfterMs);
    });
    click(button(command));
    QCOMPARE(box("Text3")->text(), kvt::core::lineText(tailShown ? head + "tail" : head));
    if (lastsLimit)
        QVERIFY2(sinceWrite.elapsed() >= 200, qPrintable(QString::number(sinceWrite.elapsed())));
}

void NetworkCommandsTest::serviceFrames_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("unitText");
    QTest::addColumn<QString>("channelText");
    QTest::addColumn<int>("channelClicks");
    QTest::addColumn<QString>("body");

    QTest::newRow("calibrate-unit-one") << "Command2"
                                        << "1"
                                        << "000" << 0 << "(P12/01T001/06)";
    // The unit text is put after a fixed zero without padding or trimming: "10" gives 010, and an
    // empty box leaves the zero alone.
    QTest::newRow("calibrate-unit-ten") << "Command2"
                                        << "10"
                                        << "000" << 0 << "(P12/010T001/06)";
    QTest::newRow("calibrate-unit-empty") << "Command2"
                                          << ""
                                          << "000" << 0 << "(P12/0T001/06)";
    QTest::newRow("reset-all-channels") << "Command3"
                                        << "1"
                                        << "000" << 0 << "(P12/01R000/06)";
    QTest::newRow("reset-unit-four-channel-five") << "Command3"
                                                  << "4"
                                                  << "005" << 0 << "(P12/04R005/06)";
    QTest::newRow("reset-after-three-channel-clicks") << "Command3"
                                                      << "1"
                                                      << "000" << 3 << "(P12/01R003/06)";
    // The channel text goes into the frame as typed, so "5" is sent as R5 and not as R005. Only
    // clicks on the box produce the three-digit form, as in the row above, where three clicks take
    // 000 to 003.
    QTest::newRow("reset-channel-typed-as-5") << "Command3"
                                              << "1"
                                              << "5" << 0 << "(P12/01R5/06)";
}

// Calibrate and Reset Count address the unit number box, never the poll's current unit.
void NetworkCommandsTest::serviceFrames()
{
    QFETCH(QString, command);
    QFETCH(QString, unitText);
    QFETCH(QString, channelText);
    QFETCH(int, channelClicks);
    QFETCH(QString, body);

    // No row expects unit 7, so a command that took its unit from this box would send a frame that
    // fails the comparison.
    box("Text6")->setText(QStringLiteral("7"));
    box("Text7")->setText(unitText);
    box("Text8")->setText(channelText);
    for (int i = 0; i < channelClicks; ++i)
        click(box("Text8"));
    click(button(command));
    QCOMPARE(m_port->writes(),
             QList<QByteArray>{kvt::core::lineBytes(kvt::core::BuildFrame(body))});
    QCOMPARE(box("Text7")->text(), unitText);
}

// Every byte value, and more text than a line edit holds by default, comes back unchanged.
void NetworkCommandsTest::replyShownAsReceived()
{
    // A line edit holds 32767 characters by default, so 40000 bytes would be cut short without a
    // raised limit. The pattern runs through all 256 values 156 times and includes NUL, CR and LF,
    // which the text conversion must carry both ways.
    QByteArray reply(40000, '\0');
    for (qsizetype i = 0; i < reply.size(); ++i)
        reply[i] = static_cast<char>(i % 256);
    m_port->onWrite([&](const QByteArray &) { m_port->arrive(reply); });
    click(button(QStringLiteral("Command1")));
    QCOMPARE(kvt::core::lineBytes(box("Text3")->text()), reply);
}

// Clear Data empties the returned data box and nothing else.
void NetworkCommandsTest::clearData()
{
    m_port->onWrite([&](const QByteArray &) { m_port->arrive("reply"); });
    click(button(QStringLiteral("Command1")));
    const QStringList before = m_port->log();
    const QString frame = box("Text2")->text();
    click(button(QStringLiteral("Command6")));
    QCOMPARE(box("Text3")->text(), QString());
    QCOMPARE(box("Text2")->text(), frame);
    // Proves that a reply had been read before the clearing; otherwise an empty box would show
    // nothing. The unchanged log then shows that Clear Data does not touch the port.
    QVERIFY(before.contains(QStringLiteral("read reply")));
    QCOMPARE(m_port->log(), before);
}

void NetworkCommandsTest::unitsPolled_data()
{
    QTest::addColumn<QString>("units");
    QTest::addColumn<QString>("flag");
    QTest::addColumn<QString>("current");
    QTest::addColumn<int>("flagOffAtPoll");
    QTest::addColumn<QStringList>("polled");
    QTest::addColumn<QString>("currentAfter");

    // flagOffAtPoll: the poll during whose wait "Off" is typed; rows that end by themselves
    // allow more polls than they make.
    QTest::newRow("one-unit-flag-on") << "1"
                                      << "On"
                                      << "1" << 5 << QStringList{"1"} << "1";
    QTest::newRow("three-units-flag-off") << "3"
                                          << "Off"
                                          << "1" << 5 << QStringList{"1"} << "1";
    // Off is typed during the fourth poll, which still completes, but the current unit is not
    // advanced afterwards and stays at 2.
    QTest::newRow("two-units") << "2"
                               << "On"
                               << "1" << 4 << QStringList{"1", "2", "1", "2"} << "2";
    QTest::newRow("three-units") << "3"
                                 << "On"
                                 << "1" << 4 << QStringList{"1", "2", "3", "1"} << "1";
    // A current unit above the number of units is still polled once, and the scan then wraps to 1.
    QTest::newRow("current-left-beyond-units")
        << "2"
        << "On"
        << "3" << 5 << QStringList{"3", "1", "2", "1", "2"} << "2";
    QTest::newRow("flag-off-current-stays") << "3"
                                            << "Off"
                                            << "2" << 5 << QStringList{"2"} << "2";
    // The number is compared as a fraction: 2 is below 2.5, so unit 3 is polled too, and only then
    // does the scan wrap.
    QTest::newRow("units-two-and-a-half") << "2.5"
                                          << "On"
                                          << "1" << 4 << QStringList{"1", "2", "3", "1"} << "1";
    // Only the exact text "1" ends a scan after a single poll. "01" and "1.0" have the same value
    // but keep polling unit 1 until the flag is Off.
    QTest::newRow("units-leading-zero") << "01"
                                        << "On"
                                        << "1" << 3 << QStringList{"1", "1", "1"} << "1";
    QTest::newRow("units-one-point-zero") << "1.0"
                                          << "On"
                                          << "1" << 3 << QStringList{"1", "1", "1"} << "1";
    // Zero, empty and non-numeric texts all behave as a limit that unit 1 has already reached, so
    // the scan returns to 1 after each poll.
    QTest::newRow("units-zero") << "0"
                                << "On"
                                << "1" << 3 << QStringList{"1", "1", "1"} << "1";
    QTest::newRow("units-empty") << ""
                                 << "On"
                                 << "1" << 3 << QStringList{"1", "1", "1"} << "1";
    QTest::newRow("units-not-a-number") << "abc"
                                        << "On"
                                        << "1" << 3 << QStringList{"1", "1", "1"} << "1";
    // Guards the comparison as numbers: as text, "9" sorts after "12" and the scan would wrap to 1
    // straight after the first poll.
    QTest::newRow("twelve-units-from-nine")
        << "12"
        << "On"
        << "9" << 6 << QStringList{"9", "10", "11", "12", "1", "2"} << "2";
    QTest::newRow("flag-typed-lower-case-scans") << "2"
                                                 << "off"
                                                 << "1" << 3 << QStringList{"1", "2", "1"} << "1";
}

// The scan over a clock that races ahead, so the holds take no time.
void NetworkCommandsTest::unitsPolled()
{
    QFETCH(QString, units);
    QFETCH(QString, flag);
    QFETCH(QString, current);
    QFETCH(int, flagOffAtPoll);
    QFETCH(QStringList, polled);
    QFETCH(QString, currentAfter);

    // Each reading of the clock is 10 seconds later than the one before: 10, 20, 30 and so on.
    const kvt::link::ClockOverride racing([t = 0.0]() mutable { return t += 10.0; });
    box("Text5")->setText(units);
    box("Text1")->setText(flag);
    box("Text6")->setText(current);
    QStringList seen;
    m_port->onWrite([&](const QByteArray &frame) {
        seen << PolledUnit(frame);
        // The poll has already been added to the list, so flagOffAtPoll counts from 1. No reply is
        // supplied, as only the order of the units matters here.
        if (seen.size() == flagOffAtPoll)
            box("Text1")->setText(QStringLiteral("Off"));
    });
    click(button(QStringLiteral("Command1")));
    QCOMPARE(seen, polled);
    QCOMPARE(box("Text6")->text(), currentAfter);
}

// The number of units and the port are read anew in every cycle.
void NetworkCommandsTest::typingTakesEffectNextCycle()
{
    const kvt::link::ClockOverride racing([t = 0.0]() mutable { return t += 10.0; });
    box("Text5")->setText(QStringLiteral("3"));
    box("Text1")->setText(QStringLiteral("On"));
    QStringList seen;
    m_port->onWrite([&](const QByteArray &frame) {
        seen << PolledUnit(frame);
        // The third poll has already set its port and sent its frame, so both changes first show
        // in the fourth. Unit 3 is then beyond the new limit of 2, and the scan goes on with 1, 2,
        // 1 on port 4.
        if (seen.size() == 3) {
            box("Text5")->setText(QStringLiteral("2"));
            box("Text4")->setText(QStringLiteral("4"));
        }
        if (seen.size() == 6)
            box("Text1")->setText(QStringLiteral("Off"));
    });
    click(button(QStringLiteral("Command1")));
    QCOMPARE(seen, (QStringList{"1", "2", "3", "1", "2", "1"}));
    QCOMPARE(m_port->log().filter(QStringLiteral("port ")),
             (QStringList{"port 3", "port 3", "port 3", "port 4", "port 4", "port 4"}));
}

void NetworkCommandsTest::toggle_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");

    QTest::newRow("off-turns-on") << "Off"
                                  << "On";
    QTest::newRow("on-turns-off") << "On"
                                  << "Off";
    // The button swaps only the exact texts "On" and "Off"; a different case or a trailing blank
    // leaves the box as it is.
    QTest::newRow("lower-case-off-stays") << "off"
                                          << "off";
    QTest::newRow("empty-stays") << ""
                                 << "";
    QTest::newRow("on-with-blank-stays") << "On "
                                         << "On ";
}

void NetworkCommandsTest::toggle()
{
    QFETCH(QString, before);
    QFETCH(QString, after);

    box("Text1")->setText(before);
    click(button(QStringLiteral("Command4")));
    QCOMPARE(box("Text1")->text(), after);
    QVERIFY(m_port->log().isEmpty());
}

// Calibrate clicked during a poll's wait runs whole there; the poll then reads what is left,
// which here is nothing, and that replaces Calibrate's reply.
void NetworkCommandsTest::commandInsideWait()
{
    QString innerReply;
    m_port->onWrite([&](const QByteArray &frame) {
        m_port->arrive(frame.contains('C') ? "count" : "calibrated");
        // Only the count frame contains a C. Without this check Calibrate's own write would
        // schedule another Calibrate, and the commands would nest without end.
        if (frame.contains('C')) {
            QTimer::singleShot(0, m_port.get(), [&] {
                click(button(QStringLiteral("Command2")));
                // The inner click returns when Calibrate has finished, so its reply must be saved
                // here, before the outer poll resumes and overwrites the box.
                innerReply = box("Text3")->text();
            });
        }
    });
    click(button(QStringLiteral("Command1")));
    // The five bytes of "count" are still unread when Calibrate closes and reopens the port, and
    // they survive that. Calibrate therefore reads 15 bytes, both replies joined, and the poll's
    // own read at the end finds 0.
    QCOMPARE(m_port->log(),
             (QStringList{"port 3", "settings 9600,N,8,1", "input length 0", "open", "rts on",
                          "write <STX>(P12/01C001/06)<CR><LF>", "rts off", "close", "port 3",
                          "settings 9600,N,8,1", "input length 0", "rts on", "open rts on",
                          "write <STX>(P12/01T001/06)<CR><LF>", "rts off", "count 15",
                          "read countcalibrated", "count 0", "read <empty>"}));
    QCOMPARE(innerReply, QStringLiteral("countcalibrated"));
    QCOMPARE(box("Text3")->text(), QString());
    QCOMPARE(box("Text2")->text(), kvt::core::BuildFrame(QStringLiteral("(P12/01T001/06)")));
}

// Clear Data during a wait empties the returned data box at once; the reply fills it again.
void NetworkCommandsTest::clearDataInsideWait()
{
    box("Text3")->setText(QStringLiteral("old reply"));
    // Starts with a text that cannot pass, so the test fails if the timer did not run.
    QString text3AfterClear = QStringLiteral("not cleared");
    m_port->onWrite([&](const QByteArray &) {
        // The reply is held back for 50 ms, so the zero timer clears the box first, yet it still
        // falls within the wait's fifth of a second.
        m_port->arrive("new reply", 50);
        QTimer::singleShot(0, m_port.get(), [&] {
            click(button(QStringLiteral("Command6")));
            text3AfterClear = box("Text3")->text();
        });
    });
    click(button(QStringLiteral("Command1")));
    QCOMPARE(text3AfterClear, QString());
    QCOMPARE(box("Text3")->text(), QStringLiteral("new reply"));
}

// A click on the channel selector box during Reset Count's wait advances the box and holds the
// wait for half a second; the frame already sent keeps the old channel.
void NetworkCommandsTest::channelClickInsideWait()
{
    QElapsedTimer sinceWrite;
    m_port->onWrite([&](const QByteArray &) {
        sinceWrite.start();
        // Forty bytes are more than the 35 that end this wait, so without the click the command
        // would return almost at once. The half second measured below therefore comes from the
        // click's handler, which runs inside the wait.
        m_port->arrive(QByteArray(40, 'a'));
        QTimer::singleShot(0, m_port.get(), [&] { click(box("Text8")); });
    });
    click(button(QStringLiteral("Command3")));
    QVERIFY2(sinceWrite.elapsed() >= 500, qPrintable(QString::number(sinceWrite.elapsed())));
    QCOMPARE(box("Text8")->text(), QStringLiteral("001"));
    QCOMPARE(m_port->writes(), QList<QByteArray>{kvt::core::lineBytes(
                                   kvt::core::BuildFrame(QStringLiteral("(P12/01R000/06)")))});
    QCOMPARE(box("Text3")->text(), QString(40, QLatin1Char('a')));
}

// The Q_OBJECT class is defined in this source and not in a header, so the moc output has to be
// included here, after the class.
QTEST_MAIN(NetworkCommandsTest)
#include "tst_networkcommands.moc"
