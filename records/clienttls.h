#pragma once

namespace kvt::records {

// Whether this build's PostgreSQL client (libpq) can encrypt a connection. The Windows
// programs' libpq is built without OpenSSL (scripts/windows.sh), so an sslmode that insists on
// TLS would only fail at the server, and a test's record would then wait in the station's file
// for ever.
bool clientHasTls();

} // namespace kvt::records
