/*
 * Looks up the process's real user ID in the system's password database and decodes the login name
 * found there from the locale's encoding.
 */
#include "core/loginname.h"

#include <pwd.h>
#include <unistd.h>

namespace kvt::core {

QString loginName()
{
    char buffer[1024];
    passwd entry{};
    passwd *found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) != 0 || found == nullptr)
        return {};
    return QString::fromLocal8Bit(found->pw_name);
}

} // namespace kvt::core
