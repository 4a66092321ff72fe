#pragma once

namespace kvt::bench {

class BenchTable;
struct BenchOptions;

// The CPU time of a kvtnet auto scan of three units against kvtsim, beside the same scan with
// spinning waits.
void runScanBench(BenchTable &table, const BenchOptions &options);

} // namespace kvt::bench
