#include "link/clock.h"

#include <chrono>

namespace kvt {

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

ClockOverride::ClockOverride(std::function<double()> clock)
{
    overridingClock() = std::move(clock);
}

ClockOverride::~ClockOverride()
{
    overridingClock() = nullptr;
}

} // namespace kvt
