#include "records/clienttls.h"

namespace kvt::records {

// Debian's libpq is built with OpenSSL.
bool clientHasTls()
{
    return true;
}

} // namespace kvt::records
