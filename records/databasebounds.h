#pragma once

#include <chrono>

namespace kvt::records {

// How long a station waits on a database, whatever its network or another writer does: a
// server is given `connect` to take a connection and answer it; each statement, a wait for a
// lock included, and a busy SQLite file, are given `statement`; a silent peer is noticed at
// the socket too (TCP keepalive and user timeout). KVT_DB_TIMEOUT (whole seconds, 1-600) sets
// `statement`, for a slow link; tests shorten it.
struct DatabaseBounds {
    std::chrono::seconds connect{5};
    std::chrono::seconds statement{10};

    // The write of one record to a server, its connection included, on the station's own
    // clock: a connection that goes silent behind a relay or a NAT is given up then.
    std::chrono::seconds remoteWrite() const { return connect + statement; }
};

DatabaseBounds databaseBounds();

} // namespace kvt::records
