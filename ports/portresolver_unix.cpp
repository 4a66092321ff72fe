/*
 * Turns a port number into the canonical path of a serial device, or throws a PortError that says
 * why it cannot. resolvePortDevice looks first for a symlink COM<n> in a per-user alias directory,
 * and takes the fixed number ranges only when nothing stands at that name. An alias is followed
 * only when its directory passes aliasDirectoryProblem and its claim is not that of an ended
 * owner. The device is then canonicalised and the result checked to be a serial port. No result is
 * kept between calls: the environment and the file system are read afresh.
 */
#include "ports/portresolver.h"

#include "core/porterror.h"
#include "core/safetext.h"
#include "ports/aliasowner.h"
#include "ports/portdevice.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace kvt::ports {

namespace {

// A path as a shell command takes it: quoted unless it is made of characters that need none.
QString shellWord(const QString &path)
{
    static const QString plain =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789/._-+:@%");
    // An empty path falls through to the quoting and comes out as '', still one word to the shell.
    if (!path.isEmpty() &&
        std::all_of(path.begin(), path.end(), [](QChar c) { return plain.contains(c); }))
        return path;
    QString quoted = path;
    // Nothing can be escaped inside single quotes, so each quote in the path closes them, adds an
    // escaped quote and opens them again: it's becomes 'it'\''s'.
    return u'\'' + quoted.replace(u'\'', QStringLiteral("'\\''")) + u'\'';
}

// What an entry named COM<n> in the alias directory is, when it is not a symlink: empty for a
// symlink or for no entry at all.
QString notAnAlias(const QString &path)
{
    struct stat st {};
    // lstat looks at the entry itself, so a symlink counts as one even when its target is gone. A
    // failed call, whatever the cause, reads as no entry.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || S_ISLNK(st.st_mode))
        return {};
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISSOCK(st.st_mode))
        return QStringLiteral("a device or a socket");
    return fileKindText(st.st_mode);
}

// stat follows the links, and the system gives ELOOP after too many of them, so an overlong chain
// counts as a loop too. A merely dangling link fails with another error and gives false.
bool leadsRoundInALoop(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) != 0 && errno == ELOOP;
}

} // namespace

QString aliasDirectoryFor(const QString &runtimeVariable, const QString &sessionRuntime)
{
    // The variable wins without a check here; resolvePortDevice checks the kvt directory below it
    // before following an alias.
    if (!runtimeVariable.isEmpty())
        return QDir(runtimeVariable).filePath(QStringLiteral("kvt"));
    // A session started without the variable (su, cron, some remote shells) may still have
    // its runtime directory; /tmp is shared with every user and outlives a reboot.
    if (!sessionRuntime.isEmpty() && aliasDirectoryProblem(sessionRuntime).isEmpty())
        return QDir(sessionRuntime).filePath(QStringLiteral("kvt"));
    // The user id keeps users apart: user 1000 gets /tmp/kvt-1000. Another user could still make
    // that name first, which the owner test in aliasDirectoryProblem catches.
    return QStringLiteral("/tmp/kvt-%1").arg(::getuid());
}

QString aliasDirectory()
{
    return aliasDirectoryFor(qEnvironmentVariable("XDG_RUNTIME_DIR"),
                             QStringLiteral("/run/user/%1").arg(::getuid()));
}

QString aliasPath(int portNumber)
{
    return QDir(aliasDirectory()).filePath(QStringLiteral("COM%1").arg(portNumber));
}

// An empty result means the directory may be used. Because of lstat, a symlink to a directory is
// refused as not being a directory, wherever it leads.
QString aliasDirectoryProblem(const QString &directory)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(directory).constData(), &st) != 0)
        return QStringLiteral("%1 does not exist").arg(core::safeText(directory));
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("%1 is not a directory").arg(core::safeText(directory));
    if (st.st_uid != ::getuid())
        return QStringLiteral("%1 belongs to another user (set XDG_RUNTIME_DIR to a directory of "
                              "your own, or have %1 removed)")
            .arg(core::safeText(directory));
    // Write permission is enough to put an alias there, while reading is let through: mode 0755
    // passes, 0775 does not.
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return QStringLiteral("%1 can be written by other users (chmod 700 %2 fixes that)")
            .arg(core::safeText(directory), core::safeText(shellWord(directory)));
    return {};
}

QString portAliasInUse(int portNumber)
{
    const QString alias = aliasPath(portNumber);
    // The link alone decides: it is reported even when its target is missing or resolvePortDevice
    // would refuse it.
    return QFileInfo(alias).isSymLink() ? alias : QString();
}

QString fixedRuleDevice(int portNumber)
{
    struct Range {
        int first;
        const char *prefix;
    };
    static constexpr Range ranges[] = {{1, "/dev/ttyS"}, {33, "/dev/ttyUSB"}, {65, "/dev/ttyACM"}};
    for (const Range &range : ranges) {
        // Each range covers 32 numbers counted from 0, so 1 is /dev/ttyS0, 40 is /dev/ttyUSB7 and
        // 96 is /dev/ttyACM31. Whether the device exists is left to the caller.
        if (portNumber >= range.first && portNumber < range.first + 32)
            return QLatin1String(range.prefix) + QString::number(portNumber - range.first);
    }
    return {};
}

QString resolvePortDevice(int portNumber)
{
    const QString alias = aliasPath(portNumber);
    const QString shownAlias = core::safeText(alias);
    // Without this stop, a plain file or directory at the alias's place would fail the symlink
    // test below, and the number would quietly go to the fixed rule's device instead.
    if (const QString what = notAnAlias(alias); !what.isEmpty())
        throw core::PortError(core::PortError::Kind::NoSuchPort,
                              QStringLiteral("Port %1: %2 is %3, not an alias (a symlink to the "
                                             "device); remove it, or make it one, to use port %1.")
                                  .arg(portNumber)
                                  .arg(shownAlias, what));
    QString device;
    if (QFileInfo(alias).isSymLink()) {
        // Checked only when there is an alias, so a bad alias directory does not block the ports
        // of the fixed rule.
        const QString problem = aliasDirectoryProblem(aliasDirectory());
        if (!problem.isEmpty())
            throw core::PortError(core::PortError::Kind::UnsafeAliasDirectory,
                                  QStringLiteral("Port %1: the alias %2 is not used because %3.")
                                      .arg(portNumber)
                                      .arg(shownAlias, problem));
        if (aliasState(alias).claim == AliasClaim::EndedOwner)
            throw core::PortError(
                core::PortError::Kind::NoSuchPort,
                QStringLiteral("Port %1 was offered by a simulator that has ended; "
                               "start kvtsim again or remove the alias %2.")
                    .arg(portNumber)
                    .arg(shownAlias));
        device = alias;
    } else {
        device = fixedRuleDevice(portNumber);
    }
    const bool loop = device == alias && leadsRoundInALoop(alias);
    // canonicalFilePath is empty for a path that does not exist, so a number without a device, a
    // loop and a missing target all end in the one error below, which tells them apart.
    const QString canonical =
        device.isEmpty() || loop ? QString() : QFileInfo(device).canonicalFilePath();
    if (canonical.isEmpty()) {
        QString why;
        // Only the fixed rule leaves the device empty: without an alias, that is a number below 1
        // or above 96.
        if (device.isEmpty())
            why = portNumber < 1 ? QStringLiteral("a port number is from 1 to 32767")
                                 : QStringLiteral("no device is assigned to that number");
        else if (loop)
            why = QStringLiteral("the alias %1 points to %2, which leads round in a loop of links")
                      .arg(shownAlias, core::safeText(QFileInfo(alias).symLinkTarget()));
        else if (device == alias)
            why = QStringLiteral("the alias %1 points to %2, which does not exist")
                      .arg(shownAlias, core::safeText(QFileInfo(alias).symLinkTarget()));
        else
            why = QStringLiteral("%1 does not exist").arg(core::safeText(device));
        throw core::PortError(
            core::PortError::Kind::NoSuchPort,
            QStringLiteral("Port %1: no such port (%2).").arg(portNumber).arg(why));
    }
    // Only a terminal device opens like a line; the multiplexer makes a new pseudo-terminal at
    // each open and hands over its master end, and the user's own terminal and the consoles
    // would show a unit's frames to a person.
    if (const QString what = notAPortReason(canonical); !what.isEmpty())
        throw core::PortError(core::PortError::Kind::NoSuchPort,
                              QStringLiteral("Port %1 (%2): not a serial port (%3).")
                                  .arg(portNumber)
                                  .arg(core::safeText(canonical), what));
    // The target is returned, not the alias, so relinking the alias later does not change what the
    // caller opens.
    return canonical;
}

} // namespace kvt::ports
