#include "core/loginname.h"

#include <windows.h>

namespace kvt::core {

QString loginName()
{
    wchar_t buffer[257]; // UNLEN + 1
    DWORD size = sizeof buffer / sizeof buffer[0];
    if (!::GetUserNameW(buffer, &size) || size == 0)
        return {};
    return QString::fromWCharArray(buffer, int(size) - 1); // size counts the terminating null
}

} // namespace kvt::core
