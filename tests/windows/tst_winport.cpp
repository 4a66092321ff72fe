#include "core/countreply.h"
#include "core/frames.h"
#include "core/porterror.h"
#include "link/link.h"
#include "link/serialport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

// The Windows port under Wine, on the line of a kvtsim that Wine's COMn leads to (the test's
// runner, scripts/lib/wine-run.sh, starts it with unit 1 and an alarm on channel 3), with the
// modem-line layer loaded for the pseudo-terminal.
class WinPortTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void exchangeOfCount();
    void waitEndsAtTheReply();
    void countGrowsDuringAHold();
    void heldPortIsNamed_data();
    void heldPortIsNamed();
    void rtsReachesTheLine();
    void pulledDevice();

private:
    void openPort(kvt::link::SerialPort &port, int number);

    int m_number = 0;
    kvt::link::SerialPort *m_port = nullptr;
};

namespace {

const QString kCountFrame = kvt::core::BuildFrame(kvt::core::returnCountBody(u"1"_s));

// Wine shows the Unix file system as drive Z:.
QString windowsPath(const QString &unixPath)
{
    return u"Z:"_s + QString(unixPath).replace(u'/', u'\\');
}

QString modemLog()
{
    const QString path = qEnvironmentVariable("KVT_MODEM_LOG");
    QFile file(windowsPath(path));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
}

} // namespace

void WinPortTest::openPort(kvt::link::SerialPort &port, int number)
{
    port.setPortNumber(qint16(number));
    port.setSettings(QString::fromLatin1(kvt::link::kLineSettings));
    port.open();
}

void WinPortTest::init()
{
    m_number = qEnvironmentVariableIntValue("KVT_TEST_PORT");
    QVERIFY2(m_number > 0, "KVT_TEST_PORT names the port that kvtsim offers");
    m_port = new kvt::link::SerialPort;
    openPort(*m_port, m_number);
    QVERIFY(m_port->isOpen());
    QCOMPARE(m_port->device(), u"COM%1"_s.arg(m_number));
}

void WinPortTest::cleanup()
{
    delete m_port;
    m_port = nullptr;
}

// A whole count reply, read as it arrives: 64 bytes with the alarm of channel 3.
void WinPortTest::exchangeOfCount()
{
    m_port->write(kvt::core::lineBytes(kCountFrame));
    const QString reply = kvt::link::CollectReply(*m_port, 3.0, 63);
    QVERIFY2(kvt::core::isCountReply(reply), qPrintable(reply));
    QVERIFY(kvt::core::channelAlarm(reply, 3));
    QVERIFY(!kvt::core::channelAlarm(reply, 1));
    QCOMPARE(m_port->bytesWaiting(), 0);
}

// The wait wakes at the bytes (the pending read's event), not at its limit.
void WinPortTest::waitEndsAtTheReply()
{
    QElapsedTimer timer;
    timer.start();
    m_port->write(kvt::core::lineBytes(kCountFrame));
    const QString reply = kvt::link::CollectReply(*m_port, 10.0, 63);
    QVERIFY2(kvt::core::isCountReply(reply), qPrintable(reply));
    QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
}

// A hold processes no event, yet the count says what arrived meanwhile.
void WinPortTest::countGrowsDuringAHold()
{
    m_port->write(kvt::core::lineBytes(kCountFrame));
    kvt::link::HoldPause(0.5);
    QCOMPARE(m_port->bytesWaiting(), 64);
    QCOMPARE(m_port->readAll().size(), 64);
    QCOMPARE(m_port->bytesWaiting(), 0);
}

void WinPortTest::heldPortIsNamed_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("held-by-another") << 0 << int(kvt::core::PortError::Kind::InUse)
                                     << u"the port is in use by another program."_s;
    QTest::newRow("no-device") << 40 << int(kvt::core::PortError::Kind::NoSuchPort)
                               << u"no such port."_s;
}

// A second open of the same COMn is refused, as Windows opens a port for one program only.
void WinPortTest::heldPortIsNamed()
{
    QFETCH(int, offset);
    QFETCH(int, kind);
    QFETCH(QString, message);
    kvt::link::SerialPort second;
    try {
        openPort(second, m_number + offset);
        QFAIL("the open succeeded");
    } catch (const kvt::core::PortError &error) {
        QCOMPARE(int(error.kind()), kind);
        QCOMPARE(error.message(), u"Port %1 (COM%1): %2"_s.arg(m_number + offset).arg(message));
    }
    QVERIFY(!second.isOpen());
}

// RTS by EscapeCommFunction, on the modem-line layer: up for the frame, down after it.
void WinPortTest::rtsReachesTheLine()
{
    QVERIFY(m_port->hasModemLines());
    const qsizetype before = modemLog().size();
    m_port->setRts(true);
    m_port->write(kvt::core::lineBytes(kCountFrame));
    m_port->setRts(false);
    const QString log = modemLog().sliced(before);
    // Wine sets both lines at each change: "dtr on" follows each.
    QVERIFY2(log.contains(QRegularExpression(u"rts on\n(dtr on\n)?write 18\ndrain\nrts off\n"_s)),
             qPrintable(log));
    kvt::link::CollectReply(*m_port, 3.0, 63);
}

// The line's far end goes (kvtsim ends). A pulled adapter fails every call of its handle on
// Windows, which the port reports as the device gone; Wine instead retries a write to a
// pseudo-terminal whose other end has closed for ever. Either way the program hears of it: a
// write ends within its bound with an error, and never hangs.
void WinPortTest::pulledDevice()
{
    QFile pull(qEnvironmentVariable("KVT_PULL_FILE_WIN"));
    QVERIFY(pull.open(QIODevice::WriteOnly));
    pull.close();
    QElapsedTimer timer;
    timer.start();
    const auto failed = [this] {
        try {
            m_port->write(kvt::core::lineBytes(kCountFrame));
            m_port->bytesWaiting();
            return QString();
        } catch (const kvt::core::PortError &error) {
            return error.message();
        }
    };
    QString message;
    QTRY_VERIFY_WITH_TIMEOUT(!(message = failed()).isEmpty(), 20000);
    QVERIFY2(message.contains(u"the device went away"_s) ||
                 message.contains(u"the write did not complete"_s),
             qPrintable(message));
    QVERIFY2(timer.elapsed() < 20000, qPrintable(QString::number(timer.elapsed())));
}

QTEST_GUILESS_MAIN(WinPortTest)
#include "tst_winport.moc"
