/*
 * Reads the statement bound from the environment; an unset, non-numeric or out-of-range value,
 * such as 0 or 601, leaves 10 s.
 */
#include "records/databasebounds.h"

#include <QtGlobal>

namespace kvt::records {

DatabaseBounds databaseBounds()
{
    DatabaseBounds bounds;
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("KVT_DB_TIMEOUT", &ok);
    if (ok && seconds >= 1 && seconds <= 600)
        bounds.statement = std::chrono::seconds(seconds);
    return bounds;
}

} // namespace kvt::records
