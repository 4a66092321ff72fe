#include "link/logfile.h"

#include "core/wholefile.h"

#include <cstring>

namespace kvt::logfile {

bool sameFile(const QString &a, const QString &b)
{
    return kvt::sameFile(a, b);
}

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace kvt::logfile
