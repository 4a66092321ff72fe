/*
 * Converts to local time and then fixes its UTC offset, because Qt's ISO text leaves the offset
 * out for plain local time.
 */
#include "core/recordtime.h"

namespace kvt::core {

QString recordTime(const QDateTime &when)
{
    const QDateTime local = when.toLocalTime();
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

} // namespace kvt::core
