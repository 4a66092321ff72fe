#pragma once

namespace kvt::bench {

class BenchTable;
struct BenchOptions;

// The port list (kvtctl ports, --list-ports, the message of a port that names no device) with
// hundreds and a thousand aliases, beside its fixed cost with none: each alias adds its own
// few file lookups, never another pass over every process's open files.
void runPortListBench(BenchTable &table, const BenchOptions &options);

} // namespace kvt::bench
