#pragma once

namespace kvt::bench {

class BenchTable;
struct BenchOptions;

// kvt1's Return Count against kvtsim pacing its line at 9600 baud, from the click to the grid
// updated on the screen, against the time the line itself needs.
void runExchangeBench(BenchTable &table, const BenchOptions &options);

} // namespace kvt::bench
