#pragma once

namespace kvt::bench {

class BenchTable;
struct BenchOptions;

// The link's two waits on a pseudo-terminal, beside spinning versions of the same waits
// (spinningwaits.h): how soon a reply wait sees the byte that crosses its threshold, how long
// after their limits a silent reply wait and a hold end, and the CPU time each costs.
void runWaitBench(BenchTable &table, const BenchOptions &options);

} // namespace kvt::bench
