#include "core/frames.h"
#include "link/serialport.h"
#include "network/form1.h"
#include "tests/network/paintlog.h"
#include "tests/network/scriptedunits.h"
#include "tests/support/formcontrols.h"
#include "tests/support/ptyport.h"

#include <QTest>
#include <fcntl.h>
#include <memory>
#include <termios.h>
#include <unistd.h>

using kvt::test::box;
using kvt::test::button;
using kvt::test::click;
using kvt::test::ScriptedUnits;

namespace {

QByteArray replyOf(const char *address)
{
    return QByteArray("\x02(P12/") + address + "C reply of unit " + address + "\r\n";
}

QString shown(const char *address)
{
    return kvt::core::lineText(replyOf(address));
}

QStringList countBodies(const QStringList &addresses)
{
    QStringList bodies;
    for (const QString &address : addresses)
        bodies << QStringLiteral("(P12/%1C001/06)").arg(address);
    return bodies;
}

} // namespace

// The poll loop on a real serial port: a pseudo-terminal offered as port 3, with units that
// answer from a script on their own thread.
class NetworkScanTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void scanThreeUnits();
    void switchOff_data();
    void switchOff();
    void unitAddress_data();
    void unitAddress();
    void silentUnit();
    void lateAnswerIsNotTheNextUnits();
    void longReplyEndsWaitEarly();
    void replyOnScreenDuringHold();

private:
    // The user's click on a control, made from the responder's thread: it waits in the
    // window's queue like real input until the window next processes events.
    void clickLater(const char *name);
    void startScan(const char *units);

    kvt::test::PortFixture m_line;
    std::unique_ptr<ScriptedUnits> m_units;
    std::unique_ptr<kvt::link::SerialPort> m_port;
    std::unique_ptr<kvt::network::Form1> m_form;
    QStringList m_shown; // every text the returned data box took
};

void NetworkScanTest::initTestCase()
{
    m_line.offer({3});
    m_units = std::make_unique<ScriptedUnits>(m_line.masterFd());
}

void NetworkScanTest::init()
{
    // Bytes an earlier case left on the line must not start this one's first reply.
    const int slave = ::open(qPrintable(m_line.slavePath()), O_RDWR | O_NOCTTY);
    ::tcflush(slave, TCIOFLUSH);
    ::close(slave);
    m_units->reset();
    m_shown.clear();
    m_port = std::make_unique<kvt::link::SerialPort>();
    m_form = std::make_unique<kvt::network::Form1>(*m_port);
    connect(box(*m_form, "Text3"), &QLineEdit::textChanged, this,
            [this](const QString &text) { m_shown << text; });
    m_form->show();
}

void NetworkScanTest::cleanup()
{
    m_form.reset();
    m_port.reset();
}

void NetworkScanTest::clickLater(const char *name)
{
    QWidget *control = m_form->findChild<QWidget *>(QLatin1String(name));
    QMetaObject::invokeMethod(
        control, [control] { click(control); }, Qt::QueuedConnection);
}

void NetworkScanTest::startScan(const char *units)
{
    box(*m_form, "Text5")->setText(QLatin1String(units));
    box(*m_form, "Text1")->setText(QStringLiteral("On"));
    click(button(*m_form, "Command1"));
}

// Units 1, 2, 3 and 1 again, one poll every 2.2 seconds or so, each reply shown as it came.
void NetworkScanTest::scanThreeUnits()
{
    for (const char *address : {"01", "02", "03"})
        m_units->setReply(QLatin1String(address), replyOf(address));
    m_units->onFrame([this](int index) {
        if (index == 3)
            clickLater("Command4");
    });
    startScan("3");

    QCOMPARE(m_units->bodies(), countBodies({"01", "02", "03", "01"}));
    QCOMPARE(m_shown, (QStringList{shown("01"), shown("02"), shown("03"), shown("01")}));
    QCOMPARE(box(*m_form, "Text6")->text(), QStringLiteral("1"));
    QCOMPARE(box(*m_form, "Text1")->text(), QStringLiteral("Off"));
    const QList<ScriptedUnits::Frame> frames = m_units->frames();
    for (qsizetype i = 1; i < frames.size(); ++i) {
        const double gap = kvt::test::secondsBetween(frames[i - 1].at, frames[i].at);
        qInfo("poll %lld follows after %.3f s", static_cast<long long>(i), gap);
        QVERIFY2(gap > 2.0 && gap < 3.5, qPrintable(QString::number(gap)));
    }
}

void NetworkScanTest::switchOff_data()
{
    QTest::addColumn<int>("clickAfterMs");
    QTest::addColumn<QString>("handledInWaitOf");
    QTest::addColumn<QStringList>("polled");

    // The first poll's wait ends 0.2 s after its frame; the hold runs to 2.2 s.
    QTest::newRow("during-reply-wait-ends-after-that-poll") << 0 << "01" << QStringList{"01"};
    QTest::newRow("during-hold-waits-for-next-poll") << 1000 << "02" << QStringList{"01", "02"};
}

void NetworkScanTest::switchOff()
{
    QFETCH(int, clickAfterMs);
    QFETCH(QString, handledInWaitOf);
    QFETCH(QStringList, polled);

    // The frame on show when the flag turns says whose reply wait handled the click.
    QString frameWhenSwitched;
    connect(box(*m_form, "Text1"), &QLineEdit::textChanged, this, [&](const QString &flag) {
        if (flag == QStringLiteral("Off"))
            frameWhenSwitched = box(*m_form, "Text2")->text();
    });

    m_units->onFrame([this, clickAfterMs](int index) {
        if (index == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(clickAfterMs));
            clickLater("Command4");
        }
    });
    startScan("3");

    QCOMPARE(m_units->bodies(), countBodies(polled));
    QCOMPARE(frameWhenSwitched, kvt::core::BuildFrame(countBodies({handledInWaitOf}).constFirst()));
    QCOMPARE(box(*m_form, "Text6")->text(), QString::number(polled.size()));
    QTest::qWait(300);
    QCOMPARE(m_units->frameCount(), polled.size());
}

void NetworkScanTest::unitAddress_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QByteArray>("frame");

    QTest::newRow("unit-one") << "1"
                              << "01"
                              << QByteArray::fromHex("02285031322F303143303031 2F3036290D0A");
    QTest::newRow("unit-ten-three-characters")
        << "10"
        << "010" << QByteArray::fromHex("02285031322F30313043303031 2F3036290D0A");
    QTest::newRow("unit-empty-bare-zero")
        << ""
        << "0" << QByteArray::fromHex("02285031322F3043303031 2F3036290D0A");
}

// The unit address is "0" and the current unit as it stands; that unit's answer is shown.
void NetworkScanTest::unitAddress()
{
    QFETCH(QString, current);
    QFETCH(QString, address);
    QFETCH(QByteArray, frame);

    m_units->setReply(address, replyOf(qPrintable(address)));
    box(*m_form, "Text6")->setText(current);
    click(button(*m_form, "Command1"));
    QCOMPARE(m_units->frames().value(0).bytes, frame);
    QCOMPARE(box(*m_form, "Text3")->text(), shown(qPrintable(address)));
}

// A unit that does not answer empties the returned data box, and the scan goes on.
void NetworkScanTest::silentUnit()
{
    m_units->setReply(QStringLiteral("01"), replyOf("01"));
    m_units->setReply(QStringLiteral("03"), replyOf("03"));
    m_units->onFrame([this](int index) {
        if (index == 2)
            clickLater("Command4");
    });
    startScan("3");

    QCOMPARE(m_units->bodies(), countBodies({"01", "02", "03"}));
    QCOMPARE(m_shown, (QStringList{shown("01"), QString(), shown("03")}));
}

// Unit 1 answers 0.5 s after its poll, after its wait has ended and inside the hold: the poll
// of unit 2 reopens the port on an empty buffer and shows unit 2's reply alone.
void NetworkScanTest::lateAnswerIsNotTheNextUnits()
{
    m_units->setReply(QStringLiteral("01"), QList<ScriptedUnits::Part>{{replyOf("01"), 500}});
    m_units->setReply(QStringLiteral("02"), replyOf("02"));
    m_units->onFrame([this](int index) {
        if (index == 1)
            clickLater("Command4");
    });
    startScan("2");

    QCOMPARE(m_units->bodies(), countBodies({"01", "02"}));
    // Unit 1's empty reply leaves the empty box as it was.
    QCOMPARE(m_shown, QStringList{shown("02")});
}

// More than 78 bytes end the wait before its 0.2 s (the rest of the reply, sent later, is not
// in it), and the hold after it still lasts its 2 seconds.
void NetworkScanTest::longReplyEndsWaitEarly()
{
    const QByteArray head(80, 'L');
    m_units->setReply(QStringLiteral("01"), QList<ScriptedUnits::Part>{{head, 0}, {"tail", 120}});
    m_units->onFrame([this](int index) {
        if (index == 1)
            clickLater("Command4");
    });
    startScan("2");

    QCOMPARE(m_shown.value(0), kvt::core::lineText(head));
    const QList<ScriptedUnits::Frame> frames = m_units->frames();
    QCOMPARE(frames.size(), 2);
    const double gap = kvt::test::secondsBetween(frames[0].at, frames[1].at);
    qInfo("poll after an early end follows after %.3f s", gap);
    QVERIFY2(gap > 2.0 && gap < 3.5, qPrintable(QString::number(gap)));
}

// The hold processes no input, but each reply is on the screen during it, before the next
// unit's frame.
void NetworkScanTest::replyOnScreenDuringHold()
{
    m_units->setReply(QStringLiteral("01"), "one");
    m_units->setReply(QStringLiteral("02"), "two");
    m_units->onFrame([this](int index) {
        if (index == 1)
            clickLater("Command4");
    });
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    kvt::test::PaintLog screen({box(*m_form, "Text3")});
    connect(box(*m_form, "Text2"), &QLineEdit::textChanged, this, [&](const QString &frame) {
        if (!frame.isEmpty())
            screen.note(kvt::core::visibleBytes(kvt::core::lineBytes(frame)));
    });
    startScan("2");

    const QStringList log = screen.entries();
    const qsizetype replyOne = log.indexOf(kvt::test::PaintLog::painted("Text3", "one"));
    const qsizetype frameTwo = log.indexOf(QStringLiteral("<STX>(P12/02C001/06)<CR><LF>"));
    QVERIFY2(replyOne >= 0 && frameTwo > replyOne, qPrintable(log.join(u'|')));
}

QTEST_MAIN(NetworkScanTest)
#include "tst_networkscan.moc"
