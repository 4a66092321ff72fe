#include "link/portlist.h"

#include "core/porterror.h"
#include "core/safetext.h"
#include "link/deviceaccess.h"
#include "ports/aliasowner.h"
#include "ports/portholder.h"
#include "ports/portresolver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSerialPortInfo>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

using namespace Qt::StringLiterals;

namespace kvt::link {

namespace {

constexpr int kFixedRuleLast = 96;

QString canonical(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

// A built-in serial port that the kernel keeps a node for even where no UART answers: the serial
// core reports its type as 0 (unknown), and an open fails.
bool hasNoUart(const QString &device)
{
    if (!device.startsWith(u"/dev/ttyS"))
        return false;
    QFile type(u"/sys/class/tty/%1/type"_s.arg(QFileInfo(device).fileName()));
    return type.open(QIODevice::ReadOnly) && type.readAll().trimmed() == "0";
}

QString groupOf(const QString &device)
{
    const QString group = deviceGroup(device);
    return group.isEmpty() ? QString() : u" (group %1)"_s.arg(group);
}

QString stateOf(const ListedPort &port, const ports::PortHolders &holders)
{
    const QString &device = port.device;
    const std::optional<ports::PortHolder> holder = holders.holderOf(device);
    // A simulator keeps its end of the line open: it offers the port, it does not take it.
    if (port.found == ListedPort::Found::Alias) {
        const ports::AliasState alias = ports::aliasState(port.alias);
        if (alias.claim == ports::AliasClaim::Simulator &&
            (!holder || holder->pid == alias.owner.pid))
            return u"offered by %1"_s.arg(
                ports::PortHolder{alias.owner.pid, alias.owner.program}.text());
    }
    if (holder)
        return u"in use by %1"_s.arg(holder->text());
    if (hasNoUart(device))
        return u"no UART behind it"_s;
    if (mayNotOpen(device))
        return u"not permitted%1"_s.arg(groupOf(device));
    return u"free"_s;
}

QStringList byIdNamesOf(const QString &device, const QString &byIdDirectory)
{
    QStringList names;
    const QFileInfoList entries =
        QDir(byIdDirectory).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (entry.canonicalFilePath() == device)
            names.append(entry.fileName());
    }
    names.sort();
    return names;
}

// What is known of the machine once per listing: the system's serial devices by canonical path,
// and who holds what.
struct Machine {
    QHash<QString, QSerialPortInfo> infos;
    ports::PortHolders holders;
    QString byIdDirectory;
};

void describe(ListedPort &port, const Machine &machine)
{
    if (const auto info = machine.infos.constFind(port.device); info != machine.infos.cend()) {
        port.description = info->description();
        port.manufacturer = info->manufacturer();
        port.serialNumber = info->serialNumber();
        if (info->hasVendorIdentifier())
            port.vendorId = info->vendorIdentifier();
        if (info->hasProductIdentifier())
            port.productId = info->productIdentifier();
    }
    if (port.found == ListedPort::Found::FixedRule)
        port.byIdNames = byIdNamesOf(port.device, machine.byIdDirectory);
    port.state = stateOf(port, machine.holders);
}

} // namespace

PortList listPorts(const QString &byIdDirectory)
{
    PortList list;
    Machine machine;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        machine.infos.insert(canonical(info.systemLocation()), info);
    machine.holders = ports::PortHolders::read();
    machine.byIdDirectory = byIdDirectory;

    QList<int> aliased;
    QList<std::pair<int, QString>> notes;
    const QString directory = ports::aliasDirectory();
    const QFileInfoList entries =
        QDir(directory).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        const std::optional<int> number = comNameNumber(entry.fileName(), Qt::CaseSensitive);
        if (!number)
            continue;
        // Whatever the entry is, it stands for the number instead of the fixed rule: the list
        // says what opening the port would.
        aliased.append(*number);
        ListedPort port;
        port.number = *number;
        port.found = ListedPort::Found::Alias;
        port.alias = entry.filePath();
        try {
            port.device = ports::resolvePortDevice(*number);
        } catch (const core::PortError &error) {
            notes.append({*number, error.message()});
            continue;
        }
        // What the alias says as written, which is the stable name the user chose.
        const QByteArray raw = QFile::encodeName(entry.filePath());
        char target[4096];
        const ssize_t length = ::readlink(raw.constData(), target, sizeof target);
        if (length > 0)
            port.aliasTarget = QFile::decodeName(QByteArray(target, int(length)));
        describe(port, machine);
        list.ports.append(port);
    }
    std::sort(list.ports.begin(), list.ports.end(),
              [](const ListedPort &a, const ListedPort &b) { return a.number < b.number; });
    std::sort(notes.begin(), notes.end());

    for (int number = 1; number <= kFixedRuleLast; ++number) {
        if (aliased.contains(number))
            continue; // the alias wins over the rule, whether it leads anywhere or not
        if (canonical(ports::fixedRuleDevice(number)).isEmpty())
            continue;
        ListedPort port;
        port.number = number;
        try {
            port.device = ports::resolvePortDevice(number);
        } catch (const core::PortError &error) {
            notes.append({number, error.message()});
            continue;
        }
        describe(port, machine);
        list.ports.append(port);
    }
    std::sort(notes.begin(), notes.end());
    for (const auto &[number, note] : notes)
        list.notes.append(note);
    return list;
}

} // namespace kvt::link
