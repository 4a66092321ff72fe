#pragma once

namespace kvt::bench {

struct BenchOptions {
    // A short run with few samples, that only shows that every part of the benchmark works.
    bool quick = false;
};

// Samples or seconds for a full run, and for a quick one.
inline int scaled(const BenchOptions &options, int full, int quick)
{
    return options.quick ? quick : full;
}

} // namespace kvt::bench
