#include "ports/portalias.h"
#include "ports/portresolver.h"
#include "ports/ptypair.h"
#include "tests/support/fakeport.h"
#include "tests/support/formcontrols.h"
#include "tests/support/privateruntimedir.h"
#include "tests/support/ptyport.h"
#include "window/portbox.h"

// Both windows' classes are Form1, declared in a form1.h of their own.
#include "network/form1.h"
#include "single/form1.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>
#include <optional>

namespace {

// What hovering over the box does: the tooltip event, as the window system sends it.
QString hoverTip(QWidget &box)
{
    const QPoint inside(2, 2);
    QHelpEvent hover(QEvent::ToolTip, inside, box.mapToGlobal(inside));
    QApplication::sendEvent(&box, &hover);
    return box.toolTip();
}

} // namespace

// The port box's tooltip names the device behind its number, or says why there is none, as
// it stands at the moment the tooltip is asked for.
class PortBoxTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void tip_data();
    void tip();
    void followsTextAndAliases();
    void windowsPortBoxes_data();
    void windowsPortBoxes();

private:
    kvt::test::PrivateRuntimeDir m_runtime;
};

void PortBoxTest::tip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("alias"); // of port 2: none, to a pseudo-terminal or dangling
    // %alias stands for the alias path of port 2, %device for the pseudo-terminal.
    QTest::addColumn<QString>("expected");

    QTest::newRow("alias-to-pty") << "2"
                                  << "pty"
                                  << "Port 2 is %device, through the alias %alias.";
    QTest::newRow("alias-to-missing-device")
        << "2"
        << "dangling"
        << "Port 2: no such port (the alias %alias points to /nonexistent/kvt-device, which does "
           "not exist).";
    QTest::newRow("fixed-rule-device-missing")
        << "64"
        << ""
        << "Port 64: no such port (/dev/ttyUSB31 does not exist).";
    QTest::newRow("number-without-device")
        << "97"
        << ""
        << "Port 97: no such port (no device is assigned to that number).";
    QTest::newRow("no-number") << "x"
                               << ""
                               << "The port \"x\" is not a whole number.";
    QTest::newRow("empty") << ""
                           << ""
                           << "The port \"\" is not a whole number.";
    QTest::newRow("beyond-16-bits")
        << "40000"
        << ""
        << "The port \"40000\" is out of range: a port number is from 1 to 32767.";
}

void PortBoxTest::tip()
{
    QFETCH(QString, text);
    QFETCH(QString, alias);
    QFETCH(QString, expected);
    if (QFileInfo::exists(QStringLiteral("/dev/ttyUSB31")))
        QSKIP("this machine has a /dev/ttyUSB31");

    kvt::ports::PtyPair pty;
    std::optional<kvt::ports::PortAlias> ptyAlias;
    if (alias == u"pty") {
        ptyAlias.emplace(2, pty.slavePath());
    } else if (alias == u"dangling") {
        kvt::test::makeAliasDirectory();
        QVERIFY(QFile::link(QStringLiteral("/nonexistent/kvt-device"), kvt::ports::aliasPath(2)));
    }

    kvt::window::PortBox box(text);
    box.show();
    const QString tip = hoverTip(box);
    if (alias == u"dangling")
        QFile::remove(kvt::ports::aliasPath(2));
    expected.replace(QLatin1String("%alias"), kvt::ports::aliasPath(2));
    expected.replace(QLatin1String("%device"), QFileInfo(pty.slavePath()).canonicalFilePath());
    QCOMPARE(tip, expected);
    QTRY_COMPARE(QToolTip::text(), expected);
    QToolTip::hideText();
}

// Nothing is worked out in advance: a number typed and an alias made after the box was shown
// count at the next hover.
void PortBoxTest::followsTextAndAliases()
{
    kvt::window::PortBox box(QStringLiteral("x"));
    box.show();
    QCOMPARE(hoverTip(box), QStringLiteral("The port \"x\" is not a whole number."));

    box.setText(QStringLiteral("64"));
    QCOMPARE(hoverTip(box),
             QStringLiteral("Port 64: no such port (/dev/ttyUSB31 does not exist)."));

    kvt::test::PtyPort line(64);
    QCOMPARE(hoverTip(box),
             QStringLiteral("Port 64 is %1, through the alias %2.")
                 .arg(QFileInfo(line.slavePath()).canonicalFilePath(), kvt::ports::aliasPath(64)));
}

void PortBoxTest::windowsPortBoxes_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<int>("port"); // the number the box starts with

    QTest::newRow("kvt1-comms-port") << "kvt1" << 2;
    QTest::newRow("kvtnet-comm-port") << "kvtnet" << 3;
}

// Each window's port box is one: hovering over it names the device of its starting number.
void PortBoxTest::windowsPortBoxes()
{
    QFETCH(QString, program);
    QFETCH(int, port);

    kvt::test::FakePort fakePort;
    kvt::single::Form1 single(fakePort);
    kvt::network::Form1 network(fakePort);
    QWidget &window = program == u"kvt1" ? static_cast<QWidget &>(single) : network;
    QLineEdit *box = kvt::test::box(window, program == u"kvt1" ? "Text3" : "Text4");
    window.show();

    kvt::test::PtyPort line(port);
    QCOMPARE(hoverTip(*box), QStringLiteral("Port %1 is %2, through the alias %3.")
                                 .arg(port)
                                 .arg(QFileInfo(line.slavePath()).canonicalFilePath(),
                                      kvt::ports::aliasPath(port)));
}

QTEST_MAIN(PortBoxTest)

#include "tst_portbox.moc"
