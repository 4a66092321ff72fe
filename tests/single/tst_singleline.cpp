#include "core/frames.h"
#include "link/serialport.h"
#include "single/form1.h"
#include "tests/single/ptyresponder.h"
#include "tests/support/countreplies.h"
#include "tests/support/formcontrols.h"
#include "tests/support/ptyio.h"
#include "tests/support/ptyport.h"

#include <QElapsedTimer>
#include <QTest>
#include <memory>

using kvt::test::box;
using kvt::test::button;
using kvt::test::click;
using kvt::test::countReply;
using kvt::test::PtyResponder;

namespace {

const QStringList kUntouched(8, QStringLiteral("0000"));

} // namespace

// The window on the real serial port, a pseudo-terminal offered as port 2, with a unit that
// answers exact bytes: what goes out on the line, byte values that a text box must keep, and
// bytes that wait on the port from one command to the next.
class SingleLineTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void returnCountOnTheLine();
    void bytesReadBack_data();
    void bytesReadBack();
    void leftoverBytesLeadTheReply();

private:
    QLineEdit *box(const char *name) { return kvt::test::box(*m_form, name); }
    QStringList counts();
    qint64 timedClick(const char *name);

    kvt::test::PortFixture m_line;
    std::unique_ptr<PtyResponder> m_unit;
    std::unique_ptr<kvt::link::SerialPort> m_port;
    std::unique_ptr<kvt::single::Form1> m_form;
};

void SingleLineTest::initTestCase()
{
    m_line.offer({2});
}

void SingleLineTest::init()
{
    kvt::test::readAvailable(m_line.masterFd());
    m_unit = std::make_unique<PtyResponder>(m_line.masterFd());
    m_port = std::make_unique<kvt::link::SerialPort>();
    m_form = std::make_unique<kvt::single::Form1>(*m_port);
    m_form->Form_Load();
    m_form->show();
}

void SingleLineTest::cleanup()
{
    m_form.reset();
    m_port.reset();
    m_unit.reset();
}

QStringList SingleLineTest::counts()
{
    QStringList texts;
    for (int box = 4; box <= 11; ++box)
        texts << this->box(qPrintable(QStringLiteral("Text%1").arg(box)))->text();
    return texts;
}

qint64 SingleLineTest::timedClick(const char *name)
{
    QElapsedTimer timer;
    timer.start();
    click(button(*m_form, name));
    return timer.elapsed();
}

// Exactly the 18 bytes of the Return Count frame go out; the 64-byte answer ends the wait
// early and fills the grid.
void SingleLineTest::returnCountOnTheLine()
{
    m_unit->setAnswers(
        {{{countReply({"0001", "0002", "0003", "0004", "0005", "0006", "0007", "0008"}, "00000000"),
           5}}});

    const qint64 ms = timedClick("Command1");

    QCOMPARE(m_unit->received(), QByteArray::fromHex("02285031322F3031433030312F3036290D0A"));
    QCOMPARE(kvt::core::lineBytes(box("Text2")->text()), m_unit->received());
    QCOMPARE(counts(),
             QStringList({"0001", "0002", "0003", "0004", "0005", "0006", "0007", "0008"}));
    QVERIFY2(ms < 400, qPrintable(QString::number(ms)));
}

void SingleLineTest::bytesReadBack_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QStringList>("counts");

    QByteArray everyByte;
    for (int value = 0; value < 256; ++value)
        everyByte.append(char(value));
    QByteArray controlCounts =
        countReply({QByteArray("\x00\x01\x02\x03", 4), "\x7f\x80\xfe\xff", "\r\n\t ",
                    QByteArray("1\x00"
                               "2\x1b",
                               4),
                    "0005", "0006", "0007", "0008"},
                   "10000000");
    controlCounts[0] = '\0';

    QTest::newRow("every-byte-value") << everyByte << kUntouched;
    QTest::newRow("nul-led-count-reply-with-control-bytes")
        << controlCounts
        << QStringList({QString::fromLatin1("\x00\x01\x02\x03", 4),
                        QString::fromLatin1("\x7f\x80\xfe\xff"), QStringLiteral("\r\n\t "),
                        QString::fromLatin1("1\x00"
                                            "2\x1b",
                                            4),
                        "0005", "0006", "0007", "0008"});
}

// Every byte value 0 to 255, NUL included, reads back from the return string box as the one
// character of that code, and a count reply decodes from the box text with them in place.
void SingleLineTest::bytesReadBack()
{
    QFETCH(QByteArray, reply);
    QFETCH(QStringList, counts);

    m_unit->setAnswers({{{reply, 5}}});
    click(button(*m_form, "Command1"));

    const QString text1 = box("Text1")->text();
    QCOMPARE(text1.size(), reply.size());
    for (qsizetype i = 0; i < reply.size(); ++i)
        QCOMPARE(text1[i].unicode(), char16_t(quint8(reply[i])));
    QCOMPARE(this->counts(), counts);
}

// The late end of a Return Count's answer waits on the open port; Calibrate does not reopen
// it, so those bytes stand at the start of its reply and count towards the 64 that end the
// wait.
void SingleLineTest::leftoverBytesLeadTheReply()
{
    const QByteArray answer =
        countReply({"0001", "0002", "0003", "0004", "0005", "0006", "0007", "0008"}, "00000000");
    const QByteArray ack("\x02(P12/01T001/CALIBRATION DONE/06)\r\n");
    m_unit->setAnswers({{{answer.left(24), 5}, {answer.mid(24), 700}}, {{ack, 5}}});

    click(button(*m_form, "Command1"));
    QCOMPARE(box("Text1")->text(), kvt::core::lineText(answer.left(24)));
    QTest::qWait(400);
    const qint64 ms = timedClick("Command4");

    QCOMPARE(box("Text1")->text(), kvt::core::lineText(answer.mid(24) + ack));
    QVERIFY2(ms < 400, qPrintable(QString::number(ms)));
    QCOMPARE(counts(), kUntouched);
}

QTEST_MAIN(SingleLineTest)
#include "tst_singleline.moc"
