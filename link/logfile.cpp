/*
 * Gives an errno's system text as a QString, for messages.
 */
#include "link/logfile.h"

#include <cstring>

namespace kvt::link {

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace kvt::link
