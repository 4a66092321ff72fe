/*
 * Turns a port number into a device path. resolvePortDevice() first looks for an alias symlink in
 * the per-user directory and follows it only once aliasDirectoryProblem() finds nothing; without
 * an alias, fixedRuleDevice() computes a name from the number. Either way the path must resolve to
 * something that exists, or a PortError says why. On Windows the number becomes the name directly,
 * with no check.
 */
#include "core/portresolver.h"

#include "core/porterror.h"

#include <QDir>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kvt {

QString aliasDirectory()
{
#ifdef Q_OS_UNIX
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        return QDir(runtime).filePath(QStringLiteral("kvt"));
    return QStringLiteral("/tmp/kvt-%1").arg(::getuid());
#else
    return QDir::temp().filePath(QStringLiteral("kvt"));
#endif
}

QString aliasPath(int portNumber)
{
    return QDir(aliasDirectory()).filePath(QStringLiteral("COM%1").arg(portNumber));
}

QString aliasDirectoryProblem(const QString &directory)
{
#ifdef Q_OS_UNIX
    // lstat() does not follow a symlink, so one standing in for the directory is refused as not a
    // directory.
    struct stat st {};
    if (::lstat(QFile::encodeName(directory).constData(), &st) != 0)
        return QStringLiteral("%1 does not exist").arg(directory);
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("%1 is not a directory").arg(directory);
    if (st.st_uid != ::getuid())
        return QStringLiteral("%1 belongs to another user").arg(directory);
    // Mode 0755 passes and 0775 does not: whoever can write here could swap an alias.
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return QStringLiteral("%1 can be written by other users").arg(directory);
#else
    Q_UNUSED(directory);
#endif
    return {};
}

QString fixedRuleDevice(int portNumber)
{
    struct Range {
        int first;
        const char *prefix;
    };
    static constexpr Range ranges[] = {{1, "/dev/ttyS"}, {33, "/dev/ttyUSB"}, {65, "/dev/ttyACM"}};
    for (const Range &range : ranges) {
        // Port 40 falls in the range from 33, so it gives /dev/ttyUSB7; 0 and 97 match none.
        if (portNumber >= range.first && portNumber < range.first + 32)
            return QLatin1String(range.prefix) + QString::number(portNumber - range.first);
    }
    return {};
}

QString resolvePortDevice(int portNumber)
{
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(portNumber);
#else
    const QString alias = aliasPath(portNumber);
    QString device;
    // Also true of a dangling link, so a broken alias ends in an error rather than falling back to
    // the fixed rule.
    if (QFileInfo(alias).isSymLink()) {
        const QString problem = aliasDirectoryProblem(aliasDirectory());
        if (!problem.isEmpty())
            throw PortError(PortError::Kind::UnsafeAliasDirectory,
                            QStringLiteral("Port %1: the alias %2 is not used because %3.")
                                .arg(portNumber)
                                .arg(alias, problem));
        device = alias;
    } else {
        device = fixedRuleDevice(portNumber);
    }
    // canonicalFilePath() is empty for a path that does not exist, so one test below covers that
    // and a number with no device.
    const QString canonical = device.isEmpty() ? QString() : QFileInfo(device).canonicalFilePath();
    if (canonical.isEmpty()) {
        QString why;
        if (device.isEmpty())
            why = QStringLiteral("no device is assigned to that number");
        else if (device == alias)
            why = QStringLiteral("the alias %1 points to %2, which does not exist")
                      .arg(alias, QFileInfo(alias).symLinkTarget());
        else
            why = QStringLiteral("%1 does not exist").arg(device);
        throw PortError(PortError::Kind::NoSuchPort,
                        QStringLiteral("Port %1: no such port (%2).").arg(portNumber).arg(why));
    }
    return canonical;
#endif
}

} // namespace kvt
