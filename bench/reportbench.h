#pragma once

namespace kvt::bench {

class BenchTable;
struct BenchOptions;

// kvtctl report on a day's watch of 32 units (about 950,000 rows, as the line's rate gives):
// the rows a second it reads, the time the whole program takes to a picture, and its peak
// memory, which must not grow with the watch's length.
void runReportBench(BenchTable &table, const BenchOptions &options);

} // namespace kvt::bench
