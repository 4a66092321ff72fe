#include "core/frames.h"
#include "link/fatal.h"
#include "link/link.h"
#include "link/serialport.h"
#include "tests/support/childprocess.h"
#include "tests/support/modemline.h"
#include "tests/support/privateruntimedir.h"
#include "tests/support/ptyio.h"
#include "tests/support/ptyport.h"

#include <QCoreApplication>
#include <QTest>

#include <cstdio>
#include <iostream>
#include <string>

using namespace Qt::StringLiterals;

namespace {

constexpr int kPort = 5;

// The child: the link's own RTS keying on a device that has modem lines, in the order each
// program's commands use it.
int keyedSend(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    kvt::link::setFatalPresenter([](const QString &) { kvt::test::ModemLine::note(u"message"_s); });
    kvt::link::SerialPort port;
    const QString scenario = kvt::test::childScenario();
    const QString frame = kvt::core::BuildFrame(kvt::core::returnCountBody(u"1"_s));
    if (scenario == u"poll") { // kvtnet's Return Count
        kvt::link::ReopenPort(port, QString::number(kPort), false);
        kvt::link::raiseRts(port);
        kvt::link::SendFrame(port, frame);
        kvt::link::dropRts(port);
    } else if (scenario == u"service") { // kvtnet's Calibrate and Reset Count
        kvt::link::ReopenPort(port, QString::number(kPort), true);
        kvt::link::SendFrame(port, frame);
        kvt::link::dropRts(port);
    } else if (scenario == u"fails-while-keyed") {
        kvt::link::ReopenPort(port, QString::number(kPort), true);
        std::puts("keyed");
        std::fflush(stdout);
        std::string line;
        std::getline(std::cin, line); // the device is gone by now
        kvt::link::SendFrame(port, frame);
    } else if (scenario == u"refused-while-keyed") {
        kvt::link::ReopenPort(port, QString::number(kPort), true);
        qputenv("KVT_MODEM_REFUSE_WRITES", "1");
        kvt::link::SendFrame(port, frame);
    } else if (scenario == u"ends-while-keyed") {
        kvt::link::ReopenPort(port, QString::number(kPort), true);
        kvt::link::endProgram(0);
    }
    kvt::test::ModemLine::note(u"returned"_s);
    kvt::link::endProgram(0);
}

} // namespace

// The real RTS path, on a pseudo-terminal given modem lines: RTS as the program asks for it at
// the open, raised before the frame's first byte, dropped only once its last byte has left the
// driver, and never left on when the program meets an error or ends.
class ModemLinesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keying_data();
    void keying();

private:
    kvt::test::PrivateRuntimeDir m_runtime;
};

void ModemLinesTest::keying_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QStringList>("entries");

    // A tty raises RTS at its open: a poll drops it at once, then keys it for the frame.
    QTest::newRow("poll-keys-for-the-frame")
        << u"poll"_s
        << QStringList{u"open"_s,    u"rts off"_s,  u"rts on"_s,  u"write"_s, u"drain"_s,
                       u"rts off"_s, u"returned"_s, u"rts off"_s, u"close"_s};
    QTest::newRow("service-keyed-from-the-open")
        << u"service"_s << QStringList{u"open"_s,    u"rts on"_s,   u"write"_s,   u"drain"_s,
                                       u"rts off"_s, u"returned"_s, u"rts off"_s, u"close"_s};
    // The device went away with RTS on: dropped and closed before the message, which waits
    // for its reader; no frame, and nothing after.
    QTest::newRow("lost-device-dropped-before-the-message")
        << u"fails-while-keyed"_s
        << QStringList{u"open"_s, u"rts on"_s, u"rts off"_s, u"close"_s, u"message"_s};
    // A write the driver refuses, with the port still open.
    QTest::newRow("write-error-drops-rts-before-the-message")
        << u"refused-while-keyed"_s << QStringList{u"open"_s,    u"rts on"_s,  u"rts off"_s,
                                                   u"message"_s, u"rts off"_s, u"close"_s};
    QTest::newRow("end-drops-rts-before-the-close")
        << u"ends-while-keyed"_s << QStringList{u"open"_s, u"rts on"_s, u"rts off"_s, u"close"_s};
}

void ModemLinesTest::keying()
{
    QFETCH(QString, scenario);
    QFETCH(QStringList, entries);

    kvt::test::PtyPort device(kPort);
    const kvt::test::ModemLine line(device.slavePath());
    kvt::test::RunningChild child(qPrintable(scenario), line.environment());
    if (scenario == u"fails-while-keyed") {
        QVERIFY(child.waitForLine(u"keyed"_s));
        device.pty().closeMaster();
        child.send(u"go"_s);
    }
    const kvt::test::ChildResult result = child.finish();
    QVERIFY2(result.exitStatus == QProcess::NormalExit, qPrintable(result.err));
    QCOMPARE(kvt::test::rtsAndWrites(line.entries()).join(u", "), entries.join(u", "));
}

int main(int argc, char **argv)
{
    const kvt::test::Scenarios scenarios = {{"poll", keyedSend},
                                            {"service", keyedSend},
                                            {"fails-while-keyed", keyedSend},
                                            {"refused-while-keyed", keyedSend},
                                            {"ends-while-keyed", keyedSend}};
    return kvt::test::testMain<QCoreApplication, ModemLinesTest>(argc, argv, scenarios);
}

#include "tst_modemlines.moc"
