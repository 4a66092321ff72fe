#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kvt::link {

// One port number that names a device now.
struct ListedPort {
    // SystemName: Windows's own COMn, where port n is always COMn.
    enum class Found { Alias, FixedRule, SystemName };

    int number = 0;
    QString device; // the canonical path, as the port opens it
    Found found = Found::FixedRule;
    // The alias's own path and what it points to as written (often a /dev/serial/by-id name), or
    // for a system name the device the name stands for (\Device\Serial0); for the fixed rule, the
    // /dev/serial/by-id names of the device, if it has any.
    QString alias;
    QString aliasTarget;
    QStringList byIdNames;
    // What the device says of itself, where the system knows it.
    QString description;
    QString manufacturer;
    QString serialNumber;
    std::optional<quint16> vendorId;
    std::optional<quint16> productId;
    // "free", "in use by socat, pid 4242", "offered by kvtsim, pid 4243", ...
    QString state;

    // "alias COM40 -> /dev/serial/by-id/usb-...", "by-id usb-...", "fixed rule"
    QString foundText() const;
    // "0403:6001", or empty for a device that is not on USB.
    QString usbText() const;
};

struct PortList {
    // The aliases first, then the fixed rule, each in number order.
    QList<ListedPort> ports;
    // Why the numbers whose alias (or entry named as one) is no port were left out, in number
    // order: each the sentence that opening the port would end with.
    QStringList notes;
};

// Every port number that names a device now: the aliases in the alias directory, then the
// devices of the fixed rule that exist (a number whose alias leads elsewhere is listed once,
// as its alias). byIdDirectory is where the system keeps the stable names of serial devices.
// Only the file system and the process table are looked at; no port is opened.
PortList listPorts(const QString &byIdDirectory = QStringLiteral("/dev/serial/by-id"));

// The port number that a name of the form COM<n> stands for, as an alias's file name or a
// Windows device name: "COM40" is 40; "COM040", "COM0", "COM+4", "COMx" and past 32767 none.
// The prefix's case counts as `prefixCase` says (an alias is named "COM", Windows ignores case).
std::optional<int> comNameNumber(const QString &name, Qt::CaseSensitivity prefixCase);

// The list as a table with a header line, one port a line; a line saying so when there are
// none; the notes after.
QString portTable(const PortList &list);

// The list in one sentence or two for a message: "Ports that exist now: 33 (/dev/ttyUSB0, FT232R
// USB UART), 40 (/dev/pts/3, alias). To start on one of them: kvt1 --port 33". A handful of
// ports are named, then how many more --list-ports shows. The example prefers an alias or an
// adapter to a built-in port.
QString portsInBrief(const PortList &list, const QString &program);

} // namespace kvt::link
