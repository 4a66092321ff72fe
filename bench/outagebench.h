#pragma once

namespace kvt::bench {

class BenchTable;
struct BenchOptions;

// The CPU that kvtctl scan spends while its port is lost and it waits to open it again.
void runOutageBench(BenchTable &table, const BenchOptions &options);

} // namespace kvt::bench
