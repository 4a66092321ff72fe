/*
 * Runs the link layer's port functions on a fake port that logs what is done to it, and compares
 * the whole log with an expected list. Each data row gives the port state beforehand, the
 * operation and the text handed to it; the test sets that state up, clears the log and runs the
 * operation. As the full list is compared, a missing, extra or reordered step fails the row.
 */
#include "core/frames.h"
#include "link/link.h"
#include "tests/support/fakeport.h"

#include <QTest>

using namespace Qt::StringLiterals;

// The port policies and the send step, as whole sequences of port operations on the fake.
class PortPoliciesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sequence_data();
    void sequence();
};

void PortPoliciesTest::sequence_data()
{
    QTest::addColumn<bool>("openBefore");
    QTest::addColumn<bool>("rtsBefore");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");

    const QString settings = u"settings 9600,N,8,1"_s;
    const QString inputLength = u"input length 0"_s;
    QTest::newRow("open-if-closed-configures-and-opens")
        << false << false << u"OpenPortIfClosed"_s << u"2"_s
        << QStringList{u"port 2"_s, settings, inputLength, u"open"_s};
    // The text abc is no port number. The empty list shows that it does not reach a port that is
    // already open.
    QTest::newRow("open-if-closed-leaves-open-port-and-text-alone")
        << true << false << u"OpenPortIfClosed"_s << u"abc"_s << QStringList{};
    QTest::newRow("reopen-closed-port")
        << false << false << u"ReopenPort"_s << u"3"_s
        << QStringList{u"port 3"_s, settings, inputLength, u"open"_s};
    QTest::newRow("reopen-open-port-closes-first")
        << true << false << u"ReopenPort"_s << u"3"_s
        << QStringList{u"close"_s, u"port 3"_s, settings, inputLength, u"open"_s};
    // RTS is raised before the open, so the line is already up when the device opens.
    QTest::newRow("reopen-with-rts-at-open")
        << true << false << u"ReopenPortWithRts"_s << u"3"_s
        << QStringList{u"close"_s,  u"port 3"_s, settings,
                       inputLength, u"rts on"_s, u"open rts on"_s};
    // Passing false for RTS leaves the line as it was: no "rts off" is logged and the port opens
    // with it still raised.
    QTest::newRow("reopen-never-lowers-rts")
        << true << true << u"ReopenPort"_s << u"3"_s
        << QStringList{u"close"_s, u"port 3"_s, settings, inputLength, u"open rts on"_s};
    QTest::newRow("reopen-port-text-with-blanks")
        << false << false << u"ReopenPort"_s << u" 7 "_s
        << QStringList{u"port 7"_s, settings, inputLength, u"open"_s};
    // In the send rows the text is a frame body, which sequence() passes through BuildFrame.
    QTest::newRow("keyed-send-step")
        << true << false << u"KeyedSend"_s << kvt::core::returnCountBody(u"1"_s)
        << QStringList{u"rts on"_s, u"write <STX>(P12/01C001/06)<CR><LF>"_s, u"rts off"_s};
    // The euro sign has no Latin-1 code; it becomes one question mark and the frame still goes
    // out.
    QTest::newRow("send-non-latin1-as-question-mark")
        << true << false << u"SendFrame"_s << kvt::core::resetBody(u"1"_s, u"\u20ac"_s)
        << QStringList{u"write <STX>(P12/01R?/06)<CR><LF>"_s};
}

void PortPoliciesTest::sequence()
{
    QFETCH(bool, openBefore);
    QFETCH(bool, rtsBefore);
    QFETCH(QString, operation);
    QFETCH(QString, text);
    QFETCH(QStringList, expected);

    kvt::test::FakePort port;
    if (openBefore)
        port.open();
    if (rtsBefore)
        port.setRts(true);
    // The setup logs its own open, which would otherwise stand ahead of the expected entries.
    port.clearLog();

    if (operation == u"OpenPortIfClosed") {
        kvt::link::OpenPortIfClosed(port, text);
    } else if (operation == u"ReopenPort") {
        kvt::link::ReopenPort(port, text, false);
    } else if (operation == u"ReopenPortWithRts") {
        kvt::link::ReopenPort(port, text, true);
    } else if (operation == u"KeyedSend") {
        // The test raises and drops RTS itself; SendFrame leaves the line alone, as the plain send
        // row shows.
        kvt::link::raiseRts(port);
        kvt::link::SendFrame(port, kvt::core::BuildFrame(text));
        kvt::link::dropRts(port);
    } else if (operation == u"SendFrame") {
        kvt::link::SendFrame(port, kvt::core::BuildFrame(text));
    } else {
        QFAIL("unknown operation");
    }
    QCOMPARE(port.log(), expected);
    QVERIFY(port.isOpen());
}

QTEST_GUILESS_MAIN(PortPoliciesTest)
#include "tst_portpolicies.moc"
