#include "link/portlist.h"

#include <QMap>

#include <algorithm>
#include <windows.h>

using namespace Qt::StringLiterals;

namespace kvt::link {

namespace {

// The COM numbers tried by opening them where no list names them: the classic range of COM
// names, which Windows's port name arbiter hands out.
constexpr int kProbedPorts = 256;

// Every name of the system's device namespace (COM1, LPT1, C:, ...).
QStringList dosDeviceNames()
{
    std::vector<wchar_t> buffer(16 * 1024);
    for (;;) {
        const DWORD length = ::QueryDosDeviceW(nullptr, buffer.data(), DWORD(buffer.size()));
        if (length > 0)
            return QString::fromWCharArray(buffer.data(), length).split(u'\0', Qt::SkipEmptyParts);
        if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || buffer.size() > (1u << 22))
            return {};
        buffer.resize(buffer.size() * 2);
    }
}

QString targetOf(const QString &name)
{
    wchar_t target[1024];
    const DWORD length = ::QueryDosDeviceW(reinterpret_cast<const wchar_t *>(name.utf16()), target,
                                           DWORD(std::size(target)));
    return length > 0 ? QString::fromWCharArray(target) : QString();
}

// The registry's SERIALCOMM key: each serial driver enters its ports there, the device as the
// value's name (\Device\Serial0) and the port's name as its data (COM1).
QList<std::pair<QString, QString>> registeredPorts()
{
    QList<std::pair<QString, QString>> ports;
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ,
                        &key) != ERROR_SUCCESS)
        return ports;
    for (DWORD index = 0;; ++index) {
        wchar_t name[512];
        wchar_t data[256];
        DWORD nameLength = DWORD(std::size(name));
        DWORD dataBytes = sizeof data - sizeof(wchar_t);
        DWORD type = 0;
        const LSTATUS status = ::RegEnumValueW(key, index, name, &nameLength, nullptr, &type,
                                               reinterpret_cast<BYTE *>(data), &dataBytes);
        if (status == ERROR_NO_MORE_ITEMS)
            break;
        if (status != ERROR_SUCCESS || type != REG_SZ)
            continue;
        data[dataBytes / sizeof(wchar_t)] = L'\0';
        ports.append({QString::fromWCharArray(data), QString::fromWCharArray(name, nameLength)});
    }
    ::RegCloseKey(key);
    return ports;
}

// Windows tells whether a port is taken only to a program that tries to open it: the open is
// let go at once, and no byte is written.
QString stateOf(const QString &device)
{
    const QString path = u"\\\\.\\"_s + device;
    const HANDLE handle =
        ::CreateFileW(reinterpret_cast<const wchar_t *>(path.utf16()), GENERIC_READ | GENERIC_WRITE,
                      0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        ::CloseHandle(handle);
        return u"free"_s;
    }
    switch (::GetLastError()) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return u"in use by another program"_s;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return u"no device behind it"_s;
    default:
        return u"cannot be opened"_s;
    }
}

// Whether a state says that a device is there: one that opens, or that another program holds.
bool opens(const QString &state)
{
    return state == u"free" || state == u"in use by another program";
}

} // namespace

// The ports the registry lists, any further COMn of the device namespace, and any further COMn
// up to COM256 that opens: Wine's ports (a link in its dosdevices folder) are in neither list,
// yet open as any other.
PortList listPorts(const QString &byIdDirectory)
{
    Q_UNUSED(byIdDirectory);
    QMap<int, ListedPort> found;
    const auto add = [&found](const QString &name, const QString &target) {
        const std::optional<int> number = comNameNumber(name, Qt::CaseInsensitive);
        if (!number || found.contains(*number))
            return;
        ListedPort port;
        port.number = *number;
        port.device = u"COM%1"_s.arg(*number);
        port.found = ListedPort::Found::SystemName;
        port.aliasTarget = target;
        found.insert(*number, port);
    };
    for (const auto &[name, device] : registeredPorts())
        add(name.trimmed(), device);
    for (const QString &name : dosDeviceNames())
        add(name, targetOf(name));
    for (ListedPort &port : found)
        port.state = stateOf(port.device);
    for (int number = 1; number <= kProbedPorts; ++number) {
        if (found.contains(number))
            continue;
        const QString name = u"COM%1"_s.arg(number);
        if (const QString state = stateOf(name); opens(state)) {
            add(name, QString());
            found[number].state = state;
        }
    }

    PortList list;
    for (const ListedPort &port : found)
        list.ports.append(port);
    return list;
}

} // namespace kvt::link
