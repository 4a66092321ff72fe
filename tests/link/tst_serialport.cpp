/*
 * Exercises the real serial port against a pseudo-terminal: the test writes and reads at the
 * master end while SerialPort opens the slave end by port number through an alias. Most tests make
 * the pseudo-terminal first, then open the port, and check both what comes out at the master and
 * what the port reports. Failures are checked as PortError values with their kind and exact
 * message. Reading depends on the event loop, so tests poll with QTRY macros, or let CollectReply
 * process events, before they judge what arrived.
 */
#include "core/frames.h"
#include "core/porterror.h"
#include "link/link.h"
#include "link/serialport.h"
#include "ports/portalias.h"
#include "ports/portholder.h"
#include "ports/portresolver.h"
#include "ports/ptypair.h"
#include "tests/support/privateruntimedir.h"
#include "tests/support/ptyio.h"
#include "tests/support/ptyport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;
using Kind = kvt::core::PortError::Kind;

// Lets the error kind be a column of openErrors_data(). The macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(kvt::core::PortError::Kind)

namespace {

// Several expected messages spell this number out as "Port 5", so a change here has to be carried
// into those texts.
constexpr int kPort = 5;

// Follows symlinks to the device itself, which is the path the port reports. The result is empty
// when the path does not exist, so call it while the device is still there.
QString canonical(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

// Runs the operation and gives the PortError it throws; fails the test when it throws none.
template <typename Operation> std::optional<kvt::core::PortError> errorOf(Operation operation)
{
    try {
        operation();
    } catch (const kvt::core::PortError &error) {
        return error;
    }
    // No PortError was thrown. The caller judges that: most require an error, but
    // writeWithAFullReadBuffer requires none. Exceptions of other types are not caught here and
    // reach the caller.
    return std::nullopt;
}

} // namespace

// The port on QSerialPort, driven through an alias to a pseudo-terminal whose master end
// stands for the unit.
class SerialPortTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void bytesArriveWholeAndInOrder();
    void replyWait_data();
    void replyWait();
    void eventsProcessedWhenEnoughBytesWait();
    void secondOpenRefused_data();
    void secondOpenRefused();
    void openErrors_data();
    void openErrors();
    void peerGoneEndsInDeviceLost();
    void rtsOnPseudoTerminalIsRecorded();
    void settingsReachTheLine_data();
    void settingsReachTheLine();
    void readBufferIsBounded();
    void closedPortRefusesReadsAndWrites();
    void bytesArrivingInAHoldAreSeen_data();
    void bytesArrivingInAHoldAreSeen();
    void writeWithAFullReadBuffer();
    void advisoryLockMeansInUse();
    void reopenStartsOnACleanBuffer();

private:
    // Shared by all tests, since QTest runs the slots on one object. What one test leaves in the
    // directory is there for the next one.
    kvt::test::PrivateRuntimeDir m_runtime;
};

void SerialPortTest::bytesArriveWholeAndInOrder()
{
    kvt::test::PtyPort unit(kPort);
    kvt::link::SerialPort port;
    kvt::link::OpenPortIfClosed(port, QString::number(kPort));
    QCOMPARE(port.device(), canonical(unit.slavePath()));

    const QString frame = kvt::core::BuildFrame(kvt::core::returnCountBody(u"1"_s));
    kvt::link::SendFrame(port, frame);
    // 18 bytes are the whole frame: STX, the 15 characters of (P12/01C001/06), CR and LF.
    QCOMPARE(kvt::test::readMaster(unit.masterFd(), 18), kvt::core::lineBytes(frame));

    // Raw both ways: no byte is translated, dropped or taken as a line control.
    QByteArray every;
    // The values include 0x03, 0x0A, 0x0D, 0x11 and 0x13, which a terminal that is not in raw mode
    // may act on or change.
    for (int byte = 0; byte < 256; ++byte)
        every.append(char(byte));
    kvt::link::SendFrame(port, kvt::core::lineText(every));
    QCOMPARE(kvt::test::readMaster(unit.masterFd(), every.size()), every);
    kvt::test::writeMaster(unit.masterFd(), every);
    // The count must be more than 255, so the last of the 256 bytes ends the wait; the 5 seconds
    // are just a backstop.
    QCOMPARE(kvt::core::lineBytes(kvt::link::CollectReply(port, 5.0, 255)), every);
}

void SerialPortTest::replyWait_data()
{
    QTest::addColumn<int>("sent");
    QTest::addColumn<int>("moreThan");
    QTest::addColumn<int>("sendAfterMs");
    QTest::addColumn<double>("limit");
    QTest::addColumn<bool>("waitsOutLimit");

    // The count is a strict bound: 64 is more than 63 and ends the wait, while 63 is not and lasts
    // the limit. Rows that wait the limit out use a short one to keep the test quick.
    QTest::newRow("64-waiting-ends-kvt1-wait") << 64 << 63 << 0 << 5.0 << false;
    QTest::newRow("63-waiting-lasts-the-limit") << 63 << 63 << 0 << 0.3 << true;
    QTest::newRow("79-waiting-ends-kvtnet-wait") << 79 << 78 << 0 << 5.0 << false;
    QTest::newRow("78-waiting-lasts-the-limit") << 78 << 78 << 0 << 0.2 << true;
    QTest::newRow("64-arriving-during-the-wait") << 64 << 63 << 100 << 5.0 << false;
    QTest::newRow("silence-gives-empty-text") << 0 << 63 << 0 << 0.3 << true;
}

void SerialPortTest::replyWait()
{
    QFETCH(int, sent);
    QFETCH(int, moreThan);
    QFETCH(int, sendAfterMs);
    QFETCH(double, limit);
    QFETCH(bool, waitsOutLimit);

    kvt::test::PtyPort line(kPort);
    kvt::link::SerialPort port;
    kvt::link::OpenPortIfClosed(port, QString::number(kPort));

    QByteArray reply(sent, 'r');
    // Running digits instead of one repeated letter make a lost or swapped byte show in the
    // comparison.
    for (qsizetype i = 0; i < reply.size(); ++i)
        reply[i] = char('0' + i % 10);
    if (sendAfterMs == 0)
        kvt::test::writeMaster(line.masterFd(), reply);
    else
        QTimer::singleShot(sendAfterMs, &port,
                           [&line, reply] { kvt::test::writeMaster(line.masterFd(), reply); });

    QElapsedTimer elapsed;
    elapsed.start();
    QCOMPARE(kvt::core::lineBytes(kvt::link::CollectReply(port, limit, qint16(moreThan))), reply);
    if (waitsOutLimit)
        QVERIFY(elapsed.elapsed() >= qint64(limit * 1000));
    else // far below the limit: the count ended it, as soon as the bytes were there
        QVERIFY2(elapsed.elapsed() < qint64(limit * 500),
                 qPrintable(QString::number(elapsed.elapsed())));
    QCOMPARE(port.bytesWaiting(), 0);
}

void SerialPortTest::eventsProcessedWhenEnoughBytesWait()
{
    kvt::test::PtyPort line(kPort);
    kvt::link::SerialPort port;
    kvt::link::OpenPortIfClosed(port, QString::number(kPort));
    kvt::test::writeMaster(line.masterFd(), QByteArray(64, 'x'));
    // With all 64 bytes in before the wait begins, its first test can end it. The queued call
    // below is then seen to run only if events are processed ahead of that test.
    QTRY_COMPARE(port.bytesWaiting(), 64);

    bool clicked = false;
    QMetaObject::invokeMethod(
        &port, [&clicked] { clicked = true; }, Qt::QueuedConnection);
    QCOMPARE(kvt::link::CollectReply(port, 5.0, 63).size(), 64);
    QVERIFY(clicked);
}

void SerialPortTest::secondOpenRefused_data()
{
    QTest::addColumn<int>("secondPort");
    QTest::addColumn<bool>("throughSymlink");

    // The three rows reach one device by different ways, so the refusal has to depend on the
    // device and not on the port number or the alias text.
    QTest::newRow("same-port-number") << kPort << false;
    QTest::newRow("another-alias-same-device") << kPort + 1 << false;
    QTest::newRow("alias-to-a-symlink-to-the-device") << kPort + 2 << true;
}

void SerialPortTest::secondOpenRefused()
{
    QFETCH(int, secondPort);
    QFETCH(bool, throughSymlink);

    kvt::test::PtyPort line(kPort);
    const QString link = QDir(m_runtime.path()).filePath(u"by-id-device"_s);
    // A row that failed early may have left its link behind, and QFile::link does not replace an
    // existing one.
    QFile::remove(link);
    QVERIFY(QFile::link(line.slavePath(), link));
    std::optional<kvt::ports::PortAlias> other;
    // The pseudo-terminal is already reachable as kPort; only another number needs an alias of its
    // own.
    if (secondPort != kPort)
        other.emplace(secondPort, throughSymlink ? link : line.slavePath());

    kvt::link::SerialPort first;
    kvt::link::OpenPortIfClosed(first, QString::number(kPort));
    kvt::link::SerialPort second;
    second.setPortNumber(qint16(secondPort));
    const auto error = errorOf([&] { second.open(); });
    QVERIFY(error);
    QCOMPARE(error->kind(), Kind::InUse);
    // The message names the number the second port was given, but the resolved device, which is
    // the same in all three rows.
    QCOMPARE(error->message(),
             u"Port %1 (%2): the port is in use by another program."_s.arg(secondPort)
                 .arg(canonical(line.slavePath())));
    QVERIFY(!second.isOpen());

    // The lock goes with the first port's close.
    first.close();
    // This is the object that was refused above, so a failed open must leave it fit for another
    // try.
    second.open();
    QVERIFY(second.isOpen());
    QFile::remove(link);
}

void SerialPortTest::openErrors_data()
{
    // Chooses the preparation: "dangling" makes an alias to a missing device, an octal mode makes
    // a working alias and then sets that mode on the alias directory, and an empty text makes no
    // alias. In the messages, %1 is the alias path and %2 the alias directory.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("port");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("message");

    QTest::newRow("dangling-alias")
        << u"dangling"_s << kPort << Kind::NoSuchPort
        << u"Port 5: no such port (the alias %1 points to /dev/kvt-test-no-such-device, which does not exist)."_s;
    QTest::newRow("number-without-device")
        << QString() << 200 << Kind::NoSuchPort
        << u"Port 200: no such port (no device is assigned to that number)."_s;
    // Mode 0770 sets the group's write bit and 0703 that of others, each without the other, so the
    // two rows together need both bits to be tested.
    QTest::newRow("alias-directory-writable-by-group")
        << u"0770"_s << kPort << Kind::UnsafeAliasDirectory
        << u"Port 5: the alias %1 is not used because %2 can be written by other users (chmod 700 %2 fixes that)."_s;
    QTest::newRow("alias-directory-writable-by-others")
        << u"0703"_s << kPort << Kind::UnsafeAliasDirectory
        << u"Port 5: the alias %1 is not used because %2 can be written by other users (chmod 700 %2 fixes that)."_s;
}

void SerialPortTest::openErrors()
{
    QFETCH(QString, setup);
    QFETCH(int, port);
    QFETCH(Kind, kind);
    QFETCH(QString, message);

    kvt::ports::PtyPair pty;
    std::optional<kvt::ports::PortAlias> alias;
    const QByteArray directory = QFile::encodeName(kvt::ports::aliasDirectory());
    if (setup == u"dangling") {
        alias.emplace(port, u"/dev/kvt-test-no-such-device"_s);
    } else if (!setup.isEmpty()) {
        alias.emplace(port, pty.slavePath());
        // The text is read as octal, so "0770" gives rwxrwx---. The alias is made first and points
        // to a live device, which leaves the directory's mode as the cause of the refusal.
        QVERIFY(::chmod(directory.constData(), mode_t(setup.toUInt(nullptr, 8))) == 0);
    }

    kvt::link::SerialPort serial;
    serial.setPortNumber(qint16(port));
    // The error is kept and checked later, because a failing QVERIFY returns at once. The
    // directory has to get mode 0700 back first, or the following tests would meet the wider mode.
    const auto error = errorOf([&] { serial.open(); });
    ::chmod(directory.constData(), 0700);
    QVERIFY(error);
    QCOMPARE(error->kind(), kind);
    QCOMPARE(error->message(),
             message.arg(kvt::ports::aliasPath(port), kvt::ports::aliasDirectory()));
    QVERIFY(!serial.isOpen());
}

void SerialPortTest::peerGoneEndsInDeviceLost()
{
    kvt::test::PtyPort line(kPort);
    kvt::link::SerialPort port;
    kvt::link::OpenPortIfClosed(port, QString::number(kPort));
    // The text is built while the pseudo-terminal is whole, because the slave's path may stop
    // resolving once the master is closed.
    const QString expected =
        u"Port 5 (%1): the device went away (unplugged, or its other end closed)."_s.arg(
            canonical(line.slavePath()));
    QStringList lost;
    connect(&port, &kvt::link::SerialPort::deviceLost, this,
            [&lost](const kvt::core::PortError &error) { lost << error.message(); });

    line.pty().closeMaster();
    // The loss is noticed through the event loop, which this macro keeps running until the signal
    // comes or its timeout ends.
    QTRY_COMPARE(lost.size(), 1);
    QVERIFY(!port.isOpen());
    // Qt would repeat its read error on every pass of the event loop: it is heard once.
    QTest::qWait(200);
    QCOMPARE(lost.size(), 1);
    QCOMPARE(lost.first(), expected);
    // After a loss the port keeps the reason: reads and writes repeat the same error and message.
    // A port that was not opened at all gives Kind::Other instead, as
    // closedPortRefusesReadsAndWrites shows.
    for (const auto &operation : {std::function<void()>([&] { port.bytesWaiting(); }),
                                  std::function<void()>([&] { port.readAll(); }),
                                  std::function<void()>([&] { port.write("x"); })}) {
        const auto error = errorOf(operation);
        QVERIFY(error);
        QCOMPARE(error->kind(), Kind::DeviceGone);
        QCOMPARE(error->message(), expected);
    }

    // A new device under the same number opens as if nothing had happened.
    kvt::ports::PtyPair replacement;
    // The replacement gets number 6, since the first pseudo-terminal, made for number 5, still
    // exists as an object.
    const kvt::ports::PortAlias again(kPort + 1, replacement.slavePath());
    kvt::link::ReopenPort(port, QString::number(kPort + 1), false);
    // Before the reopen this call threw DeviceGone. That it now gives a count shows that the
    // reopen clears the recorded loss.
    QCOMPARE(port.bytesWaiting(), 0);
}

void SerialPortTest::rtsOnPseudoTerminalIsRecorded()
{
    kvt::test::PtyPort line(kPort);
    kvt::link::SerialPort port;
    QVERIFY(!port.rts());
    kvt::link::ReopenPort(port, QString::number(kPort), true);
    // A pseudo-terminal has no RTS line to read back, so rts() has to give the state last asked
    // for. Raising and dropping must neither throw nor close the port here.
    QVERIFY(!port.hasModemLines());
    QVERIFY(port.rts());
    kvt::link::dropRts(port);
    QVERIFY(!port.rts());
    kvt::link::raiseRts(port);
    QVERIFY(port.rts());
    QVERIFY(port.isOpen());
}

void SerialPortTest::settingsReachTheLine_data()
{
    QTest::addColumn<QString>("settings");
    QTest::addColumn<int>("speed");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("parity");
    QTest::addColumn<bool>("twoStopBits");

    // The settings come from the link's own constant but the expected values are written out, so
    // changing the constant alone fails this row.
    QTest::newRow("unit-line") << QString::fromLatin1(kvt::link::kLineSettings) << int(B9600)
                               << int(CS8) << 0 << false;
    QTest::newRow("fast-two-stop-bits") << u"19200,N,8,2"_s << int(B19200) << int(CS8) << 0 << true;
    QTest::newRow("slow-one-stop-bit") << u"1200,N,8,1"_s << int(B1200) << int(CS8) << 0 << false;
}

void SerialPortTest::settingsReachTheLine()
{
    QFETCH(QString, settings);
    QFETCH(int, speed);
    QFETCH(int, size);
    QFETCH(int, parity);
    QFETCH(bool, twoStopBits);

    kvt::test::PtyPort line(kPort);
    kvt::link::SerialPort port;
    // The port is set up by hand, because OpenPortIfClosed would apply the link's own settings in
    // place of the row's.
    port.setPortNumber(kPort);
    port.setSettings(settings);
    port.open();
    termios tio{};
    // On Linux both ends of a pseudo-terminal share one termios, so the master shows what the port
    // set on the slave.
    QCOMPARE(::tcgetattr(line.masterFd(), &tio), 0);
    QCOMPARE(int(::cfgetospeed(&tio)), speed);
    // CSIZE masks a field of several bits, so the field is compared as a whole with CS8.
    QCOMPARE(int(tio.c_cflag & CSIZE), size);
    QCOMPARE(int(tio.c_cflag & (PARENB | PARODD)), parity);
    QCOMPARE(bool(tio.c_cflag & CSTOPB), twoStopBits);
    // With hardware flow control on, the driver could move RTS by itself, against the state the
    // port sets.
    QCOMPARE(int(tio.c_cflag & CRTSCTS), 0);
}

void SerialPortTest::readBufferIsBounded()
{
    kvt::test::PtyPort line(kPort);
    kvt::link::SerialPort port;
    kvt::link::OpenPortIfClosed(port, QString::number(kPort));

    // More than the buffer holds: the rest stays in the driver until the buffer is read.
    const qsizetype flood = kvt::link::SerialPort::kReadBufferBytes + 3000;
    // The timer writes in small pieces from the same event loop that lets the port read, so both
    // ends advance on one thread.
    QTimer writer;
    qsizetype sent = 0;
    connect(&writer, &QTimer::timeout, &port, [&] {
        // The last piece is shorter. Once sent equals flood the size is 0, so further ticks add
        // nothing until the timer is stopped.
        const qsizetype chunk = std::min<qsizetype>(1024, flood - sent);
        const ssize_t n =
            ::write(line.masterFd(), QByteArray(chunk, 'f').constData(), size_t(chunk));
        // A partial write counts for what it took, and a failed one for nothing; the next tick
        // goes on from there.
        if (n > 0)
            sent += n;
        // Testing at each tick also catches a count that exceeds the bound for a moment and falls
        // back before the end.
        QVERIFY(port.bytesWaiting() <= kvt::link::SerialPort::kReadBufferBytes);
    });
    writer.start(1);
    QTRY_COMPARE(port.bytesWaiting(), kvt::link::SerialPort::kReadBufferBytes);
    QTRY_COMPARE(sent, flood);
    writer.stop();
    QCOMPARE(port.readAll().size(), kvt::link::SerialPort::kReadBufferBytes);
    // Emptying the buffer makes room, and the 3000 bytes held by the driver follow: the bound
    // delays input but loses none.
    QTRY_COMPARE(port.bytesWaiting(), flood - kvt::link::SerialPort::kReadBufferBytes);
}

void SerialPortTest::closedPortRefusesReadsAndWrites()
{
    kvt::link::SerialPort port;
    port.setPortNumber(kPort);
    // Each lambda has a type of its own; wrapping them in std::function gives the list the single
    // type it needs.
    for (const auto &operation : {std::function<void()>([&] { port.bytesWaiting(); }),
                                  std::function<void()>([&] { port.readAll(); }),
                                  std::function<void()>([&] { port.write("x"); })}) {
        const auto error = errorOf(operation);
        QVERIFY(error);
        QCOMPARE(error->kind(), Kind::Other);
        QCOMPARE(error->message(), u"Port 5: the port is not open."_s);
    }
}

void SerialPortTest::bytesArrivingInAHoldAreSeen_data()
{
    QTest::addColumn<int>("beforeHold"); // bytes that Qt has read before the hold
    QTest::addColumn<int>("inHold");     // bytes that arrive while the hold keeps the thread

    // Both rows add up to 64 bytes, just more than the 63 that the wait asks for.
    QTest::newRow("whole-answer-inside-the-hold") << 0 << 64;
    QTest::newRow("answer-split-by-the-hold") << 40 << 24;
}

// A click on the channel box at the start of a reply wait holds it; the unit's answer comes
// during the hold. The wait, which then ends at its next test, counts and reads every byte.
void SerialPortTest::bytesArrivingInAHoldAreSeen()
{
    QFETCH(int, beforeHold);
    QFETCH(int, inHold);

    kvt::test::PtyPort line(kPort);
    kvt::link::SerialPort port;
    kvt::link::OpenPortIfClosed(port, QString::number(kPort));
    const QByteArray first(beforeHold, 'a');
    const QByteArray second(inHold, 'b');
    if (beforeHold > 0) {
        kvt::test::writeMaster(line.masterFd(), first);
        // Makes sure that Qt has read the first part, so the reply really is split between its
        // buffer and the driver.
        QTRY_COMPARE(port.bytesWaiting(), beforeHold);
    }

    const int master = line.masterFd();
    // A second thread plays the unit, because the hold keeps this one from running anything else.
    std::thread unit;
    // Queued ahead of CollectReply, the hold runs in the wait's first pass over the events. The
    // bytes come about 100 ms into a hold of 400 ms, and by its end the wait's own limit of 100 ms
    // has passed. The next test must therefore find the bytes although Qt had no turn to read
    // them.
    QMetaObject::invokeMethod(
        &port,
        [&] {
            unit = std::thread([master, second] {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                kvt::test::writeMaster(master, second);
            });
            kvt::link::HoldPause(0.4);
        },
        Qt::QueuedConnection);
    const QByteArray reply = kvt::core::lineBytes(kvt::link::CollectReply(port, 0.1, 63));
    // Joined before the comparisons: a failing one returns from the function, and destroying a
    // thread that is still joinable ends the program.
    unit.join();
    QCOMPARE(reply, first + second);
    QCOMPARE(port.bytesWaiting(), 0);
}

// A line that sends bytes nobody asked for fills the read buffer while the program idles; a
// frame written then still goes out, and the write reports success.
void SerialPortTest::writeWithAFullReadBuffer()
{
    kvt::test::PtyPort line(kPort);
    kvt::link::SerialPort port;
    kvt::link::OpenPortIfClosed(port, QString::number(kPort));
    const qsizetype flood = kvt::link::SerialPort::kReadBufferBytes + 3000;
    qsizetype sent = 0;
    while (sent < flood) {
        const qsizetype chunk = std::min<qsizetype>(1024, flood - sent);
        const ssize_t n =
            ::write(line.masterFd(), QByteArray(chunk, 'f').constData(), size_t(chunk));
        if (n > 0)
            sent += n;
        // Gives Qt a turn to read between the pieces, so that its buffer fills up and the driver
        // can take more.
        QTest::qWait(1);
    }
    QTest::qWait(100); // Qt fills its buffer to the bound; the rest waits in the driver

    const QString frame = kvt::core::BuildFrame(kvt::core::calibrateBody(u"1"_s));
    const auto error = errorOf([&] { port.write(kvt::core::lineBytes(frame)); });
    QVERIFY2(!error, error ? qPrintable(error->message()) : "");
    QCOMPARE(kvt::test::readMaster(line.masterFd(), 18), kvt::core::lineBytes(frame));
    // The write neither consumed nor dropped input: the buffer still stands at its bound.
    QCOMPARE(port.bytesWaiting(), kvt::link::SerialPort::kReadBufferBytes);
}

// Another program that locks the device (flock) but keeps no lock file holds the port, and
// the message names it.
void SerialPortTest::advisoryLockMeansInUse()
{
    kvt::test::PtyPort line(kPort);
    QProcess holder;
    // --close: sleep does not share the lock, which goes with flock.
    holder.start(u"flock"_s,
                 {u"--exclusive"_s, u"--close"_s, line.slavePath(), u"sleep"_s, u"30"_s});
    QVERIFY(holder.waitForStarted());
    // Stops the helper when a check fails and returns early. After the kill further down it finds
    // the process ended and has nothing to do.
    const auto stop = qScopeGuard([&holder] {
        holder.kill();
        holder.waitForFinished();
    });
    // A started process may not have taken its lock yet, so opening the port at once could succeed
    // by chance. Polling waits until the lock can be seen.
    QTRY_VERIFY(kvt::ports::findPortHolder(line.slavePath()).has_value());

    kvt::link::SerialPort port;
    port.setPortNumber(kPort);
    const auto error = errorOf([&] { port.open(); });
    QVERIFY(error);
    QCOMPARE(error->kind(), Kind::InUse);
    // The pid is that of flock, which QProcess started directly, and not that of the sleep it
    // runs.
    QCOMPARE(error->message(), u"Port %1 (%2): the port is in use by flock, pid %3."_s.arg(kPort)
                                   .arg(canonical(line.slavePath()))
                                   .arg(holder.processId()));
    QVERIFY(!port.isOpen());

    // Our own lock goes with our close: a second program may then have the port.
    holder.kill();
    holder.waitForFinished();
    // One port takes the device and gives it back before the one refused above opens it. A lock
    // left behind by the close would make that open throw.
    kvt::link::SerialPort first;
    kvt::link::OpenPortIfClosed(first, QString::number(kPort));
    first.close();
    port.open();
    QVERIFY(port.isOpen());
}

// An answer that came after its wait had ended is discarded by the next reopen, whether Qt
// had read it or it waited in the driver; without a reopen it is still there.
void SerialPortTest::reopenStartsOnACleanBuffer()
{
    kvt::test::PtyPort line(kPort);
    kvt::link::SerialPort port;
    kvt::link::OpenPortIfClosed(port, QString::number(kPort));

    kvt::test::writeMaster(line.masterFd(), "late answer");
    // All 11 bytes have been read by Qt here, which makes this the case of an answer already in
    // the buffer.
    QTRY_COMPARE(port.bytesWaiting(), 11);
    kvt::link::ReopenPort(port, QString::number(kPort), false);
    QCOMPARE(port.bytesWaiting(), 0);

    // Arrived while the port was closed: the device kept it, the open drops it.
    port.close();
    kvt::test::writeMaster(line.masterFd(), "while closed");
    // No open port can report the arrival, so a short fixed wait gives the bytes time to reach the
    // driver.
    QTest::qWait(50);
    port.open();
    QCOMPARE(port.bytesWaiting(), 0);

    kvt::test::writeMaster(line.masterFd(), "kept");
    // Bytes that come after the open stay: it discards what was there before and nothing later.
    QTRY_COMPARE(port.bytesWaiting(), 4);
    QCOMPARE(port.readAll(), QByteArray("kept"));
}

QTEST_GUILESS_MAIN(SerialPortTest)
#include "tst_serialport.moc"
