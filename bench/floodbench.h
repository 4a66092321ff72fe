#pragma once

namespace kvt::bench {

class BenchTable;
struct BenchOptions;

// kvt1 on a line that kvtsim floods with noise: its memory over the run, first idle and then
// with a Return Count every second, and how soon a click on Clear Recv'd Data is handled.
void runFloodBench(BenchTable &table, const BenchOptions &options);

} // namespace kvt::bench
