// The simulated line in the test's own event loop, reached through the alias with the link
// library, as the programs' window tests use it.
#include "core/bytenotation.h"
#include "core/countreply.h"
#include "core/frames.h"
#include "core/porterror.h"
#include "link/link.h"
#include "link/serialport.h"
#include "sim/simulatedline.h"
#include "sim/timeline.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using kvt::sim::LineOptions;
using kvt::sim::SimulatedLine;
using namespace std::chrono_literals;

namespace {

// One number serves the whole file, because each test's line goes out of scope and gives the
// number back before the next test claims it. The text "port 7 is taken" in portTakenIsRefused
// depends on this value.
constexpr int kPort = 7;

QString exchange(kvt::link::Port &port, const QString &body, double limit, qint16 moreThan)
{
    kvt::link::ReopenPort(port, QString::number(kPort), false);
    kvt::link::SendFrame(port, kvt::core::BuildFrame(body));
    return kvt::link::CollectReply(port, limit, moreThan);
}

} // namespace

class SimulatedLineTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void countReplyThroughAlias();
    void unitNotOnLineIsSilent();
    void resetZeroesTheNamedChannel();
    void faults_data();
    void faults();
    void lateReplyComesAfterItsDelay();
    void dripSendsByteByByte();
    void floodKeepsRepliesWhole();
    void hearingTakesTheFrameTime_data();
    void hearingTakesTheFrameTime();
    void answerWhileClosed_data();
    void answerWhileClosed();
    void aliasGoesWithTheLine();
    void portTakenIsRefused();
    void unpluggedAndBack();
    void timedChanges();

private:
    // Lives as long as the test object, so the aliases have their directory through all tests;
    // QTemporaryDir removes it at the end.
    QTemporaryDir m_runtime;
};

void SimulatedLineTest::initTestCase()
{
    // Qt Test runs this slot before the others, so the variable is set before a line makes its
    // alias or a port number is resolved.
    QVERIFY(m_runtime.isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
}

void SimulatedLineTest::countReplyThroughAlias()
{
    LineOptions options;
    options.port = kPort;
    options.units = {1, 10};
    options.alarms = {{1, 3}, {1, 8}};
    SimulatedLine line(options);
    QSignalSpy frames(&line, &SimulatedLine::frameReceived);
    QCOMPARE(QFileInfo(line.aliasPath()).symLinkTarget(), line.device());

    kvt::link::SerialPort port;
    const QString reply = exchange(port, kvt::core::returnCountBody(QStringLiteral("1")), 0.5, 63);
    QCOMPARE(reply.size(), 64);
    QVERIFY(kvt::core::isCountReply(reply));
    QCOMPARE(reply.mid(6, 3), QStringLiteral("01C"));
    for (int channel = 1; channel <= kvt::core::kChannels; ++channel) {
        QCOMPARE(kvt::core::channelAlarm(reply, channel), channel == 3 || channel == 8);
        bool digits = false;
        kvt::core::channelCount(reply, channel).toInt(&digits);
        QVERIFY(digits);
    }
    QCOMPARE(frames.size(), 1);
    QCOMPARE(frames.at(0).at(0).toByteArray(),
             kvt::core::lineBytes(
                 kvt::core::BuildFrame(kvt::core::returnCountBody(QStringLiteral("1")))));

    const QString ten = exchange(port, kvt::core::returnCountBody(QStringLiteral("10")), 0.5, 63);
    QVERIFY(kvt::core::isCountReply(ten));
    QCOMPARE(ten.mid(6, 3), QStringLiteral("010"));
}

void SimulatedLineTest::unitNotOnLineIsSilent()
{
    LineOptions options;
    options.port = kPort;
    options.units = {1, 2};
    SimulatedLine line(options);
    QSignalSpy frames(&line, &SimulatedLine::frameReceived);

    kvt::link::SerialPort port;
    QCOMPARE(exchange(port, kvt::core::returnCountBody(QStringLiteral("3")), 0.2, 78), QString());
    QCOMPARE(frames.size(), 1);
}

void SimulatedLineTest::resetZeroesTheNamedChannel()
{
    LineOptions options;
    options.port = kPort;
    SimulatedLine line(options);

    kvt::link::SerialPort port;
    const QString ack =
        exchange(port, kvt::core::resetBody(QStringLiteral("1"), QStringLiteral("004")), 0.2, 34);
    QCOMPARE(ack.size(), 35);
    const QString reply = exchange(port, kvt::core::returnCountBody(QStringLiteral("1")), 0.5, 63);
    QVERIFY(kvt::core::isCountReply(reply));
    // Counts go on from zero at one a second per channel number: channel 4 is still small.
    QVERIFY2(kvt::core::channelCount(reply, 4).toInt() < 20, qPrintable(reply));
}

// The sizes follow from the faults: a stray byte makes 64 into 65, an echo puts the 18 bytes of
// the request in front, and garbling changes bytes without adding any. In each faulty row the
// markers are no longer where isCountReply looks for them.
void SimulatedLineTest::faults_data()
{
    QTest::addColumn<bool>("stray");
    QTest::addColumn<bool>("echo");
    QTest::addColumn<double>("garble");
    QTest::addColumn<int>("expectedSize");
    QTest::addColumn<bool>("expectedCountReply");

    QTest::newRow("clean") << false << false << 0.0 << 64 << true;
    QTest::newRow("stray-byte-shifts-markers") << true << false << 0.0 << 65 << false;
    QTest::newRow("echo-comes-first") << false << true << 0.0 << 18 + 64 << false;
    QTest::newRow("garble-every-byte") << false << false << 1.0 << 64 << false;
}

void SimulatedLineTest::faults()
{
    QFETCH(bool, stray);
    QFETCH(bool, echo);
    QFETCH(double, garble);
    QFETCH(int, expectedSize);
    QFETCH(bool, expectedCountReply);

    LineOptions options;
    options.port = kPort;
    options.stray = stray;
    options.echo = echo;
    options.garble = garble;
    options.pacing = false;
    SimulatedLine line(options);

    kvt::link::SerialPort port;
    const QString body = kvt::core::returnCountBody(QStringLiteral("1"));
    const QByteArray frame = kvt::core::lineBytes(kvt::core::BuildFrame(body));
    QByteArray reply = kvt::core::lineBytes(exchange(port, body, 0.5, qint16(expectedSize - 1)));
    QCOMPARE(reply.size(), expectedSize);
    QCOMPARE(kvt::core::isCountReply(kvt::core::lineText(reply)), expectedCountReply);
    if (stray)
        QCOMPARE(reply.at(0), char(0xff));
    if (echo)
        QVERIFY(reply.startsWith(frame));
    if (garble > 0) {
        // A clean reply for comparison: the counts move, so compare only the fixed bytes.
        const QByteArray head = QByteArray("\x02(P12/01C");
        for (qsizetype i = 0; i < head.size(); ++i)
            QVERIFY(reply.at(i) != head.at(i));
    }
}

void SimulatedLineTest::lateReplyComesAfterItsDelay()
{
    LineOptions options;
    options.port = kPort;
    options.late = 300ms;
    options.pacing = false;
    SimulatedLine line(options);

    kvt::link::SerialPort port;
    const QString body = kvt::core::returnCountBody(QStringLiteral("1"));
    // kvtnet's wait of 0.2 s gives up before a late unit answers; the answer then waits in
    // the buffer for whoever reads next.
    QCOMPARE(exchange(port, body, 0.2, 78), QString());
    QTRY_VERIFY_WITH_TIMEOUT(port.bytesWaiting() == 64, 2000);
}

void SimulatedLineTest::dripSendsByteByByte()
{
    LineOptions options;
    options.port = kPort;
    options.drip = 5ms;
    SimulatedLine line(options);

    kvt::link::SerialPort port;
    kvt::link::ReopenPort(port, QString::number(kPort), false);
    kvt::link::SendFrame(port,
                         kvt::core::BuildFrame(kvt::core::calibrateBody(QStringLiteral("1"))));
    QElapsedTimer clock;
    clock.start();
    QSet<qint64> partCounts;
    while (port.bytesWaiting() < 35 && clock.elapsed() < 3000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        partCounts.insert(port.bytesWaiting());
    }
    // 35 bytes, 5 ms apart: the reader sees the acknowledgement grow over about 175 ms.
    QCOMPARE(port.readAll().size(), 35);
    QVERIFY2(clock.elapsed() >= 150, qPrintable(QString::number(clock.elapsed())));
    QVERIFY2(partCounts.size() >= 5, qPrintable(QString::number(partCounts.size())));
}

void SimulatedLineTest::floodKeepsRepliesWhole()
{
    LineOptions options;
    options.port = kPort;
    options.flood = true;
    options.seed = 7;
    SimulatedLine line(options);

    kvt::link::SerialPort port;
    kvt::link::ReopenPort(port, QString::number(kPort), false);
    QTRY_VERIFY_WITH_TIMEOUT(port.bytesWaiting() > 20, 2000); // noise with nothing asked
    kvt::link::SendFrame(port,
                         kvt::core::BuildFrame(kvt::core::returnCountBody(QStringLiteral("1"))));
    const QString received = kvt::link::CollectReply(port, 0.4, 10000);
    const qsizetype at = received.indexOf(QStringLiteral("\x02(P12/01C"));
    QVERIFY(at >= 0);
    QVERIFY(kvt::core::isCountReply(received.mid(at)));
    QVERIFY(received.mid(at + 59, 5) == QStringLiteral("06)\r\n"));
}

void SimulatedLineTest::hearingTakesTheFrameTime_data()
{
    QTest::addColumn<bool>("pacing");

    QTest::newRow("paced") << true;
    QTest::newRow("no-pacing") << false;
}

// At 9600 baud 8N1 the 18-byte frame takes 18.75 ms on the line, the 5 ms turnaround follows
// its last byte, and the answer's first byte is on the line 1.04 ms later: 24.8 ms after the
// frame went out. Without pacing the frame is heard and the answer sent at once.
void SimulatedLineTest::hearingTakesTheFrameTime()
{
    QFETCH(bool, pacing);

    LineOptions options;
    options.port = kPort;
    options.pacing = pacing;
    SimulatedLine line(options);
    kvt::link::SerialPort port;
    kvt::link::ReopenPort(port, QString::number(kPort), false);

    kvt::link::SendFrame(port,
                         kvt::core::BuildFrame(kvt::core::returnCountBody(QStringLiteral("1"))));
    QElapsedTimer clock;
    clock.start(); // after the write: the time measured is if anything short
    while (port.bytesWaiting() == 0 && clock.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
    const double firstByteMs = double(clock.nsecsElapsed()) / 1e6;
    const qint64 atFirst = port.bytesWaiting();
    QTRY_COMPARE(port.bytesWaiting(), 64);
    if (pacing)
        QVERIFY2(firstByteMs >= 23.0, qPrintable(QString::number(firstByteMs)));
    else
        QCOMPARE(atFirst, 64);
}

void SimulatedLineTest::answerWhileClosed_data()
{
    QTest::addColumn<int>("closedMs");
    QTest::addColumn<bool>("tailArrives");

    // The 64-byte answer is on the line from about 25 to 92 ms after the frame.
    QTest::newRow("reopened-during-the-answer") << 40 << true;
    // Closed for 40 ms, the program misses about the first 15 ms of the answer, some 14 bytes at
    // 1.04 ms each, and gets the rest. After 300 ms the answer has long gone by.
    QTest::newRow("reopened-after-the-answer") << 300 << false;
}

// As on a real line: what the unit sends while a program has the port open reaches it, and
// what it sends while no program has the port open is lost.
void SimulatedLineTest::answerWhileClosed()
{
    QFETCH(int, closedMs);
    QFETCH(bool, tailArrives);

    LineOptions options;
    options.port = kPort;
    SimulatedLine line(options);
    kvt::link::SerialPort port;
    kvt::link::ReopenPort(port, QString::number(kPort), false);
    kvt::link::SendFrame(port,
                         kvt::core::BuildFrame(kvt::core::returnCountBody(QStringLiteral("1"))));
    port.close();
    QTest::qWait(closedMs);
    kvt::link::ReopenPort(port, QString::number(kPort), false);
    const QByteArray received = kvt::core::lineBytes(kvt::link::CollectReply(port, 0.3, 63));
    if (tailArrives) {
        QVERIFY2(!received.isEmpty() && received.size() < 64 && received.endsWith("/06)\r\n"),
                 qPrintable(kvt::core::visibleBytes(received)));
    } else {
        QVERIFY2(received.isEmpty(), qPrintable(kvt::core::visibleBytes(received)));
    }
}

void SimulatedLineTest::aliasGoesWithTheLine()
{
    LineOptions options;
    options.port = kPort;
    // Kept outside the block because the path is needed after the line is gone.
    QString alias;
    {
        SimulatedLine line(options);
        alias = line.aliasPath();
        QVERIFY(QFileInfo(alias).isSymLink());
    }
    // isSymLink and not exists: a link left behind would point to a device that is gone, and
    // exists follows the link and would report false.
    QVERIFY(!QFileInfo(alias).isSymLink());
    QVERIFY(!QFileInfo::exists(alias + QStringLiteral(".pid")));
}

void SimulatedLineTest::portTakenIsRefused()
{
    LineOptions options;
    options.port = kPort;
    SimulatedLine first(options);
    try {
        // The constructor itself must refuse by throwing, so a second line on the same port never
        // comes to exist.
        SimulatedLine second(options);
        QFAIL("a second line took a port in use");
    } catch (const std::runtime_error &error) {
        QVERIFY2(QString::fromUtf8(error.what()).contains(QStringLiteral("port 7 is taken")),
                 error.what());
    }
    // The refused line must leave the alias of the first one in place and still pointing to its
    // device.
    QCOMPARE(QFileInfo(first.aliasPath()).symLinkTarget(), first.device());
}

// Pulled and plugged back: the program that had the port open sees its device go, the alias
// goes with it, and comes back to a new pseudo-terminal where the units have counted on.
void SimulatedLineTest::unpluggedAndBack()
{
    LineOptions options;
    options.port = kPort;
    SimulatedLine line(options);
    kvt::link::SerialPort port;
    const QString before = exchange(port, kvt::core::returnCountBody(QStringLiteral("1")), 0.5, 63);
    QVERIFY(kvt::core::isCountReply(before));
    const QString alias = line.aliasPath();

    QSignalSpy lost(&port, &kvt::link::SerialPort::deviceLost);
    line.unplug();
    QVERIFY(!line.pluggedIn());
    QVERIFY(!QFileInfo(alias).isSymLink());
    QTRY_COMPARE(lost.size(), 1);
    QVERIFY_THROWS_EXCEPTION(kvt::core::PortError, port.bytesWaiting());
    port.close();

    QTest::qWait(1100);
    line.plugIn();
    QCOMPARE(line.aliasPath(), alias);
    QCOMPARE(QFileInfo(alias).symLinkTarget(), line.device());
    const QString after = exchange(port, kvt::core::returnCountBody(QStringLiteral("1")), 0.5, 63);
    QVERIFY(kvt::core::isCountReply(after));
    // Channel 8 counts 8 a second: more than a second later, it is further on, not reset.
    QVERIFY2(kvt::core::channelCount(after, 8).toInt() >
                 kvt::core::channelCount(before, 8).toInt() + 7,
             qPrintable(before + u" then "_qs + after));
}

// The timeline's changes reach the units and the line at their times from the start.
void SimulatedLineTest::timedChanges()
{
    LineOptions options;
    options.port = kPort;
    options.units = {1, 2};
    options.silentAt = {{2, 0, 0ms, 1100ms}};
    options.alarmAt = {{1, 3, 0ms, std::nullopt}};
    options.unplugs = {{1000ms, 200ms}};
    SimulatedLine line(options);
    kvt::sim::Timeline timeline(line, options);
    QSignalSpy unplugged(&timeline, &kvt::sim::Timeline::unplugged);
    QSignalSpy back(&timeline, &kvt::sim::Timeline::pluggedIn);
    QTest::qWait(50);

    kvt::link::SerialPort port;
    QCOMPARE(exchange(port, kvt::core::returnCountBody(QStringLiteral("2")), 0.2, 63), QString());
    const QString one = exchange(port, kvt::core::returnCountBody(QStringLiteral("1")), 0.5, 63);
    QVERIFY(kvt::core::channelAlarm(one, 3));
    port.close();
    QTRY_COMPARE(unplugged.size(), 1);
    QVERIFY(!line.pluggedIn());
    QTRY_COMPARE(back.size(), 1);
    // Back at 1200 ms: past the silence's end at 1100 ms.
    QVERIFY(kvt::core::isCountReply(
        exchange(port, kvt::core::returnCountBody(QStringLiteral("2")), 0.5, 63)));
}

QTEST_GUILESS_MAIN(SimulatedLineTest)
#include "tst_simulatedline.moc"
