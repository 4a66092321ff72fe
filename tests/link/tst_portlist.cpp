/*
 * Checks how the ports of a machine are found and how they are worded for a person. The discovery
 * tests put aliases to pseudo-terminals in a private runtime directory and call listPorts on the
 * real system, so they allow for whatever other ports the machine has. The tests of the table and
 * of the short message use lists built by hand, which makes their exact text predictable. Tests
 * that change the shared directory undo this through scope guards, which run even when a check
 * fails and returns early.
 */
#include "link/portlist.h"
#include "ports/portalias.h"
#include "ports/portresolver.h"
#include "ports/ptypair.h"
#include "tests/support/privateruntimedir.h"
#include "tests/support/ptyport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

// Lets a PortList be a column of a test table; the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(kvt::link::PortList)

namespace {

// Follows links down to the real device. A path that does not exist gives an empty string.
QString canonical(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

// The pointer leads into the given list and is valid only as long as that list; null means the
// number is not listed.
const kvt::link::ListedPort *find(const kvt::link::PortList &list, int number)
{
    for (const kvt::link::ListedPort &port : list.ports) {
        if (port.number == number)
            return &port;
    }
    return nullptr;
}

// Sets only these three fields. With the rest at their defaults, the port is described as found by
// the fixed rule and has no description, maker or USB ids.
kvt::link::ListedPort listed(int number, const QString &device, const QString &state)
{
    kvt::link::ListedPort port;
    port.number = number;
    port.device = device;
    port.state = state;
    return port;
}

} // namespace

// The ports that exist, as the programs list them: aliases before the fixed rule, each in number
// order, what the alias leads through, who holds a device, and the aliases that are not used.
class PortListTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aliasesFirstInNumberOrder();
    void holderNamed();
    void aliasesNotUsed_data();
    void aliasesNotUsed();
    void table_data();
    void table();
    void brief_data();
    void brief();
    void comNameNumber_data();
    void comNameNumber();

private:
    kvt::test::PrivateRuntimeDir m_runtime;
};

void PortListTest::aliasesFirstInNumberOrder()
{
    kvt::ports::PtyPair first;
    kvt::ports::PtyPair second;
    // A stable name as udev makes them, in a by-id folder of our own.
    const QString byId = QDir(m_runtime.path()).filePath(u"by-id"_s);
    QVERIFY(QDir().mkpath(byId));
    const QString stable = QDir(byId).filePath(u"usb-Maker_Adapter_A1B2-if00-port0"_s);
    QVERIFY(QFile::link(second.slavePath(), stable));
    // Removes the folder with its link, but not the device that the link points to.
    const auto cleanup = qScopeGuard([&] { QDir(byId).removeRecursively(); });
    // Made out of order, and one on a number of the fixed rule, which the alias takes over.
    const kvt::ports::PortAlias high(40, stable);
    // Number 2 is made after 40 and must still be listed first.
    const kvt::ports::PortAlias low(2, first.slavePath());

    const kvt::link::PortList list = kvt::link::listPorts(byId);
    QVERIFY(list.notes.isEmpty());
    // Guards the two lookups by index below.
    QVERIFY(list.ports.size() >= 2);
    QCOMPARE(list.ports[0].number, 2);
    QCOMPARE(list.ports[0].found, kvt::link::ListedPort::Found::Alias);
    QCOMPARE(list.ports[0].device, canonical(first.slavePath()));
    QCOMPARE(list.ports[0].foundText(), u"alias COM2 -> %1"_s.arg(first.slavePath()));
    // The alias is this process's, as a simulator's is: it offers the port, it does not hold it.
    QVERIFY2(list.ports[0].state.startsWith(u"offered by "), qPrintable(list.ports[0].state));
    QCOMPARE(list.ports[1].number, 40);
    QCOMPARE(list.ports[1].device, canonical(second.slavePath()));
    // The two fields differ on purpose: the device is resolved to the pseudo-terminal, while the
    // text keeps the stable name that the alias points to.
    QCOMPARE(list.ports[1].foundText(), u"alias COM40 -> %1"_s.arg(stable));
    // Then whatever the machine has under the fixed rule, in number order, port 2 not again.
    int previous = 0;
    for (qsizetype i = 2; i < list.ports.size(); ++i) {
        const kvt::link::ListedPort &port = list.ports[i];
        QCOMPARE(port.found, kvt::link::ListedPort::Found::FixedRule);
        QVERIFY(port.number > previous);
        QVERIFY(port.number != 2);
        QCOMPARE(port.device, canonical(kvt::ports::fixedRuleDevice(port.number)));
        previous = port.number;
    }
}

void PortListTest::holderNamed()
{
    kvt::test::PtyPort line(7);
    QProcess holder;
    // With the device as its standard input, an ordinary program holds it open without knowing
    // anything of serial ports.
    holder.setStandardInputFile(line.slavePath());
    // Much longer than the test needs; the guard below kills it and waits for its end, so no
    // process is left behind.
    holder.start(u"sleep"_s, {u"30"_s});
    QVERIFY2(holder.waitForStarted(), qPrintable(holder.errorString()));
    const auto stop = qScopeGuard([&holder] {
        holder.kill();
        holder.waitForFinished();
    });

    const QString expected = u"in use by sleep, pid %1"_s.arg(holder.processId());
    // Lists the ports afresh on each try until the holder shows up. It must be sleep, although
    // this process offers the alias.
    QTRY_COMPARE(find(kvt::link::listPorts(), 7)->state, expected);
    QVERIFY(kvt::link::portTable(kvt::link::listPorts()).contains(expected));
}

void PortListTest::aliasesNotUsed_data()
{
    QTest::addColumn<bool>("dangling");
    QTest::addColumn<QString>("note");

    QTest::newRow("device-gone") << true << u"Port 9: no such port (the alias "_s;
    QTest::newRow("folder-writable-by-others") << false << u"Port 9: the alias "_s;
}

void PortListTest::aliasesNotUsed()
{
    QFETCH(bool, dangling);
    QFETCH(QString, note);

    // A device that is gone for good: a pseudo-terminal's number would soon be someone else's.
    kvt::ports::PtyPair pty;
    // This path is never created, so the link to it stays dangling.
    const QString gone = QDir(m_runtime.path()).filePath(u"unplugged"_s);
    const QString directory = kvt::ports::aliasDirectory();
    QVERIFY(QDir().mkpath(directory));
    const QString path = kvt::ports::aliasPath(9);
    QVERIFY(QFile::link(dangling ? gone : pty.slavePath(), path));
    // Set before the mode is changed, so a failed check cannot leave the directory open to others
    // or alias 9 in place for the tests that follow.
    const auto restore = qScopeGuard([&] {
        ::chmod(QFile::encodeName(directory).constData(), 0700);
        QFile::remove(path);
    });
    // The alias itself is good here; what rules it out is that other users could write to the
    // folder holding it.
    if (!dangling)
        QVERIFY(::chmod(QFile::encodeName(directory).constData(), 0777) == 0);

    const kvt::link::PortList list = kvt::link::listPorts();
    QVERIFY(find(list, 9) == nullptr);
    // An unused alias is not dropped silently: it leaves the ports and appears as one note, which
    // the table prints as its last line.
    QCOMPARE(list.notes.size(), 1);
    QVERIFY2(list.notes[0].startsWith(note), qPrintable(list.notes[0]));
    QVERIFY(kvt::link::portTable(list).endsWith(list.notes[0] + u'\n'));
}

void PortListTest::table_data()
{
    QTest::addColumn<kvt::link::PortList>("list");
    QTest::addColumn<QStringList>("lines");

    kvt::link::ListedPort adapter = listed(33, u"/dev/ttyUSB0"_s, u"free"_s);
    // A stable name takes precedence in the FOUND AS column, even though the port's found field
    // keeps its default.
    adapter.byIdNames = QStringList{u"usb-FTDI_FT232R_USB_UART_A1-if00-port0"_s};
    adapter.description = u"FT232R USB UART"_s;
    adapter.manufacturer = u"FTDI"_s;
    adapter.serialNumber = u"A1"_s;
    // USB ids are expected as four hexadecimal digits with leading zeros: 0x0403 and 0x6001 give
    // "0403:6001".
    adapter.vendorId = 0x0403;
    adapter.productId = 0x6001;
    kvt::link::ListedPort builtIn = listed(1, u"/dev/ttyS0"_s, u"in use by socat, pid 4242"_s);
    // A line break inside a description must come out as \x0a, or it would split the row in two.
    builtIn.description = u"line\nbreak"_s;

    QTest::newRow("none") << kvt::link::PortList{}
                          << QStringList{u"No port number names a device now."_s};
    // Each column is as wide as its longest cell plus two spaces, and an absent value shows as
    // "-". Port 33 stays before port 1: the table keeps the order of the list.
    QTest::newRow("columns-aligned")
        << kvt::link::PortList{{adapter, builtIn}, {}}
        << QStringList{
               u"PORT  DEVICE        FOUND AS                                      STATE                      DESCRIPTION      MAKER  SERIAL  USB"_s,
               u"33    /dev/ttyUSB0  by-id usb-FTDI_FT232R_USB_UART_A1-if00-port0  free                       FT232R USB UART  FTDI   A1      0403:6001"_s,
               u"1     /dev/ttyS0    fixed rule                                    in use by socat, pid 4242  line\\x0abreak    -      -       -"_s};
}

void PortListTest::table()
{
    QFETCH(kvt::link::PortList, list);
    QFETCH(QStringList, lines);
    QCOMPARE(kvt::link::portTable(list), lines.join(u'\n') + u'\n');
}

void PortListTest::brief_data()
{
    QTest::addColumn<kvt::link::PortList>("list");
    QTest::addColumn<QString>("brief");

    kvt::link::ListedPort alias = listed(40, u"/dev/pts/3"_s, u"free"_s);
    alias.found = kvt::link::ListedPort::Found::Alias;
    kvt::link::ListedPort adapter = listed(33, u"/dev/ttyUSB0"_s, u"free"_s);
    adapter.description = u"FT232R USB UART"_s;
    const kvt::link::ListedPort builtIn = listed(1, u"/dev/ttyS0"_s, u"free"_s);
    const kvt::link::ListedPort busy =
        listed(34, u"/dev/ttyUSB1"_s, u"in use by socat, pid 4242"_s);

    QTest::newRow("none") << kvt::link::PortList{}
                          << u"No port number names a device now: plug the adapter in, or see "
                             "kvt1 --list-ports."_s;
    // The ports are named in list order, but the suggested command takes 33, the adapter, over the
    // built-in port 1.
    QTest::newRow("adapter-before-built-in")
        << kvt::link::PortList{{builtIn, adapter}, {}}
        << u"Ports that exist now: 1 (/dev/ttyS0), 33 (/dev/ttyUSB0, FT232R USB UART). To start "
           "on one of them: kvt1 --port 33"_s;
    // Port 34 is in use and is passed over for the suggestion; the free alias 40 is taken instead.
    QTest::newRow("free-alias-before-busy-adapter")
        << kvt::link::PortList{{alias, builtIn, busy}, {}}
        << u"Ports that exist now: 40 (/dev/pts/3, alias), 1 (/dev/ttyS0), 34 (/dev/ttyUSB1, in "
           "use by socat, pid 4242). To start on one of them: kvt1 --port 40"_s;
    // A built-in port is suggested when there is nothing better.
    QTest::newRow("only-built-in")
        << kvt::link::PortList{{builtIn}, {}}
        << u"Ports that exist now: 1 (/dev/ttyS0). To start on one of them: kvt1 --port 1"_s;
    // A machine with hundreds of aliases: a message names a handful and says where the rest are.
    kvt::link::PortList many;
    // Numbers 100 to 2099 make 2000 ports. Five are named, which leaves the 1995 of the expected
    // text.
    for (int number = 100; number < 2100; ++number)
        many.ports.append(listed(number, u"/dev/pts/%1"_s.arg(number), u"free"_s));
    QTest::newRow("handful-of-many")
        << many
        << u"Ports that exist now: 100 (/dev/pts/100), 101 (/dev/pts/101), 102 (/dev/pts/102), "
           "103 (/dev/pts/103), 104 (/dev/pts/104), and 1995 more (kvt1 --list-ports shows them "
           "all). To start on one of them: kvt1 --port 100"_s;
    // The device name carries an escape sequence that clears a terminal and a carriage return that
    // could overwrite the line. Both must appear as visible \x1b and \x0d, so the name cannot pose
    // as another port's entry.
    kvt::link::ListedPort forged = listed(5, u"/tmp/x\x1b[2J\rPort 6: free"_s, u"free"_s);
    QTest::newRow("outside-names-safe")
        << kvt::link::PortList{{forged}, {}}
        << u"Ports that exist now: 5 (/tmp/x\\x1b[2J\\x0dPort 6: free). To start on one of "
           "them: kvt1 --port 5"_s;
}

void PortListTest::brief()
{
    QFETCH(kvt::link::PortList, list);
    QFETCH(QString, brief);
    QCOMPARE(kvt::link::portsInBrief(list, u"kvt1"_s), brief);
}

void PortListTest::comNameNumber_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<int>("number"); // 0 for none

    QTest::newRow("alias") << u"COM40"_s << true << 40;
    QTest::newRow("highest") << u"COM32767"_s << true << 32767;
    // One above the highest port number, 32767.
    QTest::newRow("past-highest") << u"COM32768"_s << true << 0;
    QTest::newRow("zero") << u"COM0"_s << true << 0;
    // Refused, as are the sign and the space below, although common number parsers accept such
    // forms: a port number has a single spelling.
    QTest::newRow("leading-zero") << u"COM040"_s << true << 0;
    QTest::newRow("sign") << u"COM+4"_s << true << 0;
    QTest::newRow("space") << u"COM 4"_s << true << 0;
    QTest::newRow("no-number") << u"COMx"_s << true << 0;
    QTest::newRow("prefix-only") << u"COM"_s << true << 0;
    // The same name gives no number when case counts and 5 when it does not, so the caller's
    // choice decides.
    QTest::newRow("lower-case-alias") << u"com5"_s << true << 0;
    QTest::newRow("lower-case-device") << u"com5"_s << false << 5;
}

void PortListTest::comNameNumber()
{
    QFETCH(QString, name);
    QFETCH(bool, caseSensitive);
    QFETCH(int, number);

    // No number is turned into 0, which is free for this because ports are numbered from 1.
    QCOMPARE(kvt::link::comNameNumber(name, caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive)
                 .value_or(0),
             number);
}

QTEST_GUILESS_MAIN(PortListTest)
#include "tst_portlist.moc"
