/*
 * Judges from a file's mode and device number whether it can serve as a port, without opening it.
 * Files of other kinds are turned away first, then character devices with known unsuitable
 * numbers, then those /sys does not list as terminals, and last our own terminal. The first
 * objection found is the answer, and an empty string means none was found. Nothing is kept between
 * calls.
 */
#include "ports/portdevice.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace kvt::ports {

namespace {

// Linux's device numbers (Documentation/admin-guide/devices.txt).
constexpr unsigned kVirtualConsoleMajor = 4; // minors 0-63; 64 on are the built-in serial ports
constexpr unsigned kVirtualConsoleMinors = 64;
constexpr unsigned kTtyAuxMajor = 5;          // 0 /dev/tty, 1 /dev/console, 2 /dev/ptmx
constexpr unsigned kPtySlaveMajorFirst = 136; // the /dev/pts terminals, which /sys leaves out
constexpr unsigned kPtySlaveMajorLast = 143;

// The device number of our controlling terminal, 0 for none: field 7 of /proc/self/stat.
dev_t controllingTerminal()
{
    QFile file(QStringLiteral("/proc/self/stat"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray stat = file.read(4096);
    // The process name stands in parentheses and may itself hold spaces or ")", so only the last
    // ")" surely ends it.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return 0;
    const QList<QByteArray> fields = stat.mid(close + 1).simplified().split(' ');
    // The split starts at field 3: in "7 (a b) S 1 7 7 34816", index 4 gives 34816, which is
    // 136:0.
    constexpr qsizetype kTtyField = 7 - 3;
    return fields.size() > kTtyField ? dev_t(fields.at(kTtyField).toULongLong()) : 0;
}

// Whether the kernel's tty layer serves the device, as /sys says; true where /sys cannot
// tell, and the open then finds out.
bool isTerminalDevice(dev_t device)
{
    if (::major(device) >= kPtySlaveMajorFirst && ::major(device) <= kPtySlaveMajorLast)
        return true;
    const QString node =
        QStringLiteral("/sys/dev/char/%1:%2").arg(::major(device)).arg(::minor(device));
    if (!QFileInfo::exists(QStringLiteral("/sys/dev/char")))
        return true;
    // A device without an entry gives an empty canonical path, so it counts as no terminal.
    return QFileInfo(node + QStringLiteral("/subsystem"))
        .canonicalFilePath()
        .endsWith(QStringLiteral("/class/tty"));
}

} // namespace

QString notAPortReason(const QString &canonicalPath)
{
    struct stat st {};
    if (::stat(QFile::encodeName(canonicalPath).constData(), &st) != 0)
        return QStringLiteral("it cannot be looked at");
    if (!S_ISCHR(st.st_mode)) {
        const QString kind = fileKindText(st.st_mode);
        return kind.isEmpty() ? QStringLiteral("no device") : kind;
    }
    const unsigned major = ::major(st.st_rdev);
    const unsigned minor = ::minor(st.st_rdev);
    // These numbers go before the /sys check, which would pass them: they are in the tty class
    // too.
    if (major == kTtyAuxMajor && minor == 0)
        return QStringLiteral("the controlling terminal, the user's own");
    if (major == kTtyAuxMajor && minor == 1)
        return QStringLiteral("the system console");
    if (major == kTtyAuxMajor && minor == 2)
        return QStringLiteral("the pseudo-terminal multiplexer, which makes a new terminal at "
                              "each open");
    // 4:63 is refused here, while 4:64, the first serial port, goes on.
    if (major == kVirtualConsoleMajor && minor < kVirtualConsoleMinors)
        return QStringLiteral("a virtual console");
    if (!isTerminalDevice(st.st_rdev))
        return QStringLiteral("a device that is no terminal");
    // Zero means no controlling terminal, so it must match nothing.
    if (const dev_t own = controllingTerminal(); own != 0 && own == st.st_rdev)
        return QStringLiteral("the terminal this program runs in");
    return {};
}

QString fileKindText(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a directory");
    if (S_ISREG(mode))
        return QStringLiteral("a regular file");
    if (S_ISFIFO(mode))
        return QStringLiteral("a pipe");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    if (S_ISBLK(mode))
        return QStringLiteral("a block device, a disk");
    return {};
}

} // namespace kvt::ports
