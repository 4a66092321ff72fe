/*
 * Reads the monotonic clock, or the function that a ClockOverride has put in its place, and turns
 * time limits into timer lengths.
 */
#include "link/clock.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace kvt::link {

namespace {

std::function<double()> &overridingClock()
{
    static std::function<double()> clock;
    return clock;
}

} // namespace

double clock()
{
    if (const auto &clock = overridingClock())
        return clock();
    using Seconds = std::chrono::duration<double>;
    return std::chrono::duration_cast<Seconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int msecondsUntilPast(double end, double now)
{
    // With 20.5 ms left this gives 22: 21 by rounding up, plus 1. A limit already past is clamped
    // to 1.
    const double ms = std::ceil((end - now) * 1000.0) + 1.0;
    return static_cast<int>(std::clamp(ms, 1.0, double(std::numeric_limits<int>::max())));
}

int msecondsUntilNextLook(double end, double now)
{
    constexpr std::chrono::milliseconds kLookAgain{20};
    return std::min(msecondsUntilPast(end, now), int(kLookAgain.count()));
}

ClockOverride::ClockOverride(std::function<double()> clock)
{
    overridingClock() = std::move(clock);
}

ClockOverride::~ClockOverride()
{
    // Goes back to the steady clock, not to an earlier override, so overrides do not nest.
    overridingClock() = nullptr;
}

} // namespace kvt::link
