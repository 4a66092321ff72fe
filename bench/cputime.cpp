/*
 * Reads the process CPU clock and joins its seconds and nanoseconds into one double.
 */
#include "bench/cputime.h"

#include <ctime>

namespace kvt::bench {

double processCpuSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

} // namespace kvt::bench
