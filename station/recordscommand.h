#pragma once

#include "station/commandline.h"

namespace kvt::station {

// kvtctl records: the test records of a database, listed or exported. The exit status.
int runRecords(const StationOptions &options);
// kvtctl records sync: the records waiting in the station's own file, sent to --db once each.
int runSync(const StationOptions &options);

} // namespace kvt::station
