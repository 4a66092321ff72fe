#pragma once

namespace kvt::bench {

class BenchTable;
struct BenchOptions;

// kvtctl scanning three units back to back against kvtsim: its polls per second beside the
// line's own limit, and the CPU it spends on a poll.
void runCtlBench(BenchTable &table, const BenchOptions &options);

} // namespace kvt::bench
