#include "link/clock.h"
#include "tests/reliability/badinputs.h"
#include "tests/support/fakeport.h"
#include "tests/support/formcontrols.h"
#include "tests/support/privateruntimedir.h"

#include "network/form1.h"
#include "single/form1.h"

#include <QTest>
#include <memory>

using kvt::test::box;
using kvt::test::button;
using kvt::test::click;
using kvt::test::FakePort;

namespace {

// The unit a Return Count frame addresses: what follows "(P12/0" up to the command.
QString PolledUnit(const QByteArray &frame)
{
    const qsizetype head = frame.indexOf("(P12/0") + 6;
    return QString::fromLatin1(frame.mid(head, frame.indexOf("C001/06)") - head));
}

} // namespace

// Every box of both windows but the port box (tst_badport), fed the texts of the bad input
// table: each gives the behaviour its box has for it, and nothing crashes or hangs. The clock
// races, so that holds and reply waits take no time.
class BadInputTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void channelBoxClicked_data() { kvt::test::addBadInputTable(); }
    void channelBoxClicked();
    void typedChannelGoesOutAsTyped_data() { kvt::test::addBadInputTable(); }
    void typedChannelGoesOutAsTyped();
    void unitNumberGoesOutAsTyped_data() { kvt::test::addBadInputTable(); }
    void unitNumberGoesOutAsTyped();
    void numberOfUnitsBoundsTheScan_data() { kvt::test::addBadInputTable(); }
    void numberOfUnitsBoundsTheScan();
    void flagNeitherOnNorOff_data() { kvt::test::addBadInputTable(); }
    void flagNeitherOnNorOff();

private:
    kvt::test::PrivateRuntimeDir m_runtime;
    std::unique_ptr<kvt::link::ClockOverride> m_racing;
    std::unique_ptr<FakePort> m_singlePort;
    std::unique_ptr<FakePort> m_networkPort;
    std::unique_ptr<kvt::single::Form1> m_single;
    std::unique_ptr<kvt::network::Form1> m_network;
};

void BadInputTest::init()
{
    m_racing =
        std::make_unique<kvt::link::ClockOverride>([t = 0.0]() mutable { return t += 10.0; });
    m_singlePort = std::make_unique<FakePort>();
    m_networkPort = std::make_unique<FakePort>();
    m_single = std::make_unique<kvt::single::Form1>(*m_singlePort);
    m_single->Form_Load();
    m_single->show();
    m_network = std::make_unique<kvt::network::Form1>(*m_networkPort);
    m_network->show();
}

void BadInputTest::cleanup()
{
    m_single.reset();
    m_network.reset();
    m_singlePort.reset();
    m_networkPort.reset();
    m_racing.reset();
}

// The channel selector box of either window after one click, and painted with it.
void BadInputTest::channelBoxClicked()
{
    QFETCH(QString, text);
    QFETCH(QString, channelAfterClick);

    for (const auto &[form, name] : {std::pair<QWidget *, const char *>{m_single.get(), "Text21"},
                                     {m_network.get(), "Text8"}}) {
        QLineEdit *selector = box(*form, name);
        selector->setText(text);
        QCOMPARE(selector->text(), text);
        click(selector);
        QCOMPARE(selector->text(), channelAfterClick);
        form->repaint();
    }
}

// Reset sends the channel box text as it stands, whatever it is.
void BadInputTest::typedChannelGoesOutAsTyped()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, onLine);

    box(*m_single, "Text21")->setText(text);
    click(button(*m_single, "Command5"));
    QCOMPARE(m_singlePort->writes(), QList<QByteArray>{"\x02(P12/01R" + onLine + "/06)\r\n"});

    box(*m_network, "Text8")->setText(text);
    click(button(*m_network, "Command3"));
    QCOMPARE(m_networkPort->writes(), QList<QByteArray>{"\x02(P12/01R" + onLine + "/06)\r\n"});
}

// Calibrate and Reset Count put the unit number text into the address unchanged.
void BadInputTest::unitNumberGoesOutAsTyped()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, onLine);

    box(*m_network, "Text7")->setText(text);
    click(button(*m_network, "Command2"));
    click(button(*m_network, "Command3"));
    QCOMPARE(m_networkPort->writes(), QList<QByteArray>({"\x02(P12/0" + onLine + "T001/06)\r\n",
                                                         "\x02(P12/0" + onLine + "R000/06)\r\n"}));
    QCOMPARE(box(*m_network, "Text3")->text(), QString());
}

// An auto scan with that number of units, stopped in the reply wait of the fourth poll.
void BadInputTest::numberOfUnitsBoundsTheScan()
{
    QFETCH(QString, text);
    QFETCH(QStringList, unitsPolled);

    box(*m_network, "Text5")->setText(text);
    box(*m_network, "Text1")->setText(QStringLiteral("On"));
    QStringList polled;
    m_networkPort->onWrite([&](const QByteArray &frame) {
        polled << PolledUnit(frame);
        if (polled.size() == 4)
            box(*m_network, "Text1")->setText(QStringLiteral("Off"));
    });
    click(button(*m_network, "Command1"));
    QCOMPARE(polled, unitsPolled);
}

// The toggle leaves a flag that is neither "On" nor "Off" alone, and a scan over two units
// runs on until the flag reads "Off".
void BadInputTest::flagNeitherOnNorOff()
{
    QFETCH(QString, text);

    QLineEdit *flag = box(*m_network, "Text1");
    flag->setText(text);
    click(button(*m_network, "Command4"));
    QCOMPARE(flag->text(), text);

    box(*m_network, "Text5")->setText(QStringLiteral("2"));
    QStringList polled;
    m_networkPort->onWrite([&](const QByteArray &frame) {
        polled << PolledUnit(frame);
        if (polled.size() == 3)
            flag->setText(QStringLiteral("Off"));
    });
    click(button(*m_network, "Command1"));
    QCOMPARE(polled, QStringList({"1", "2", "1"}));
}

QTEST_MAIN(BadInputTest)
#include "tst_badinput.moc"
