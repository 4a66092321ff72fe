#pragma once

namespace kvt::bench {

class BenchTable;
struct BenchOptions;

// kvtctl records on many records, each a copy of a real record of the built-in plan against
// kvtsim: the listing's and the export's records a second and peak memory, a look-up by serial,
// and records sync of records waiting in the station's file. On an SQLite file, and on a
// PostgreSQL server when PGHOST names one (scripts/bench.sh runs under pg_virtualenv).
void runRecordsBench(BenchTable &table, const BenchOptions &options);

} // namespace kvt::bench
