#pragma once

namespace kvt::bench {

// CPU time this process has used so far, all threads, in seconds.
double processCpuSeconds();

} // namespace kvt::bench
