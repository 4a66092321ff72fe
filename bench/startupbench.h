#pragma once

namespace kvt::bench {

class BenchTable;
struct BenchOptions;

// kvt1 and kvtnet started as a user starts them, beside the smallest Qt Widgets program: the
// time to the window painted, and the peak resident memory until then.
void runStartupBench(BenchTable &table, const BenchOptions &options);

} // namespace kvt::bench
