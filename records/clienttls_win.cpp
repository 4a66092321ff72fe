/*
 * Answers false, so parseDatabaseUrl refuses sslmode=require and the verify- modes.
 */
#include "records/clienttls.h"

namespace kvt::records {

bool clientHasTls()
{
    return false;
}

} // namespace kvt::records
