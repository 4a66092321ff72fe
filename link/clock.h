#pragma once

#include <functional>

namespace kvt::link {

// Seconds on a monotonic clock. Unlike a clock of the time of day it never restarts at
// midnight, so a wait begun just before midnight still ends on time.
double clock();

// Milliseconds until the clock has passed `end`, rounded up so that a timer armed for them
// does not wake the wait a moment before its limit; at least 1.
int msecondsUntilPast(double end, double now);

// Milliseconds a reply wait that has part of a reply sleeps before it looks at the port again:
// until `end` is past, but never more than 20. The wake-up at the reply's last bytes can be
// lost (under Wine about one count answer in four that followed another command was taken only
// when its wait ran out, 500 ms on, though it had come in 92): looking again bounds what a lost
// one costs. A wait that has nothing yet sleeps to its limit, and costs nothing while silent.
int msecondsUntilNextLook(double end, double now);

// Replaces the clock while it lives, so a test can place readings exactly at a limit.
class ClockOverride {
public:
    explicit ClockOverride(std::function<double()> clock);
    ~ClockOverride();
    ClockOverride(const ClockOverride &) = delete;
    ClockOverride &operator=(const ClockOverride &) = delete;
};

} // namespace kvt::link
