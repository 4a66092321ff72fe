/*
 * Finds out from the file system why a device could not be opened, and words the advice for the
 * user.
 */
#include "link/deviceaccess.h"

#include "core/loginname.h"
#include "ports/portdevice.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvt::link {

bool mayNotOpen(const QString &device)
{
    // AT_EACCESS tests the effective user and group, as open() does, not the real ones. A missing
    // device fails with another errno and so gives false.
    return ::faccessat(AT_FDCWD, QFile::encodeName(device).constData(), R_OK | W_OK, AT_EACCESS) !=
               0 &&
           errno == EACCES;
}

QString deviceGroup(const QString &device)
{
    struct stat st {};
    if (::stat(QFile::encodeName(device).constData(), &st) != 0)
        return {};
    // An entry too long for this buffer makes getgrgid_r fail; the name is then empty and
    // permissionAdvice falls back to its general sentence.
    char buffer[1024];
    group entry{};
    group *found = nullptr;
    if (::getgrgid_r(st.st_gid, &entry, buffer, sizeof buffer, &found) != 0 || found == nullptr)
        return {};
    return QString::fromLocal8Bit(found->gr_name);
}

QString permissionAdvice(const QString &device)
{
    const QString group = deviceGroup(device);
    // Joining root's group is not advice to give, so that case takes the general sentence too.
    if (!group.isEmpty() && group != u"root")
        return QStringLiteral("permission denied. Ask to be made a member of the group \"%1\", "
                              "which owns the device (sudo adduser %2 %1), then log in again.")
            .arg(group, core::loginName().isEmpty() ? QStringLiteral("$USER") : core::loginName());
    return QStringLiteral("permission denied. Ask to be made a member of the group that owns "
                          "the device, on Debian \"dialout\", then log in again.");
}

QString notATerminal(const QString &device, bool terminalCallsFailed)
{
    // stat() follows links, so a symbolic link is judged by the device it points to.
    struct stat st {};
    if (::stat(QFile::encodeName(device).constData(), &st) != 0)
        return {};
    if (!S_ISCHR(st.st_mode))
        return ports::fileKindText(st.st_mode);
    return terminalCallsFailed ? QStringLiteral("a device that is no terminal") : QString();
}

} // namespace kvt::link
