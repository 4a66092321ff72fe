#include "link/deviceaccess.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace kvt {

bool mayNotOpen(const QString &device)
{
    return ::faccessat(AT_FDCWD, QFile::encodeName(device).constData(), R_OK | W_OK, AT_EACCESS) !=
               0 &&
           errno == EACCES;
}

} // namespace kvt
