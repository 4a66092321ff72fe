#pragma once

#include <chrono>
#include <functional>
#include <optional>

namespace kvt::core {

// How work on a thread of its own ended, for the thread that waited on it.
enum class WorkEnd { Done, TimedOut, Interrupted };

// Runs `work` on a thread of its own, for a wait that a driver may hold for ever (a server that
// stops answering behind a relay), and waits for it to end, for an end signal after the `seen`
// first (interruptCount()), or for `bound` to pass. Work not done by then is given up on: its
// thread is left in its wait, and workGivenUp() says so. `work` owns what it uses (captured by
// value), since it may outlive its caller.
WorkEnd runBounded(std::function<void()> work, int seen,
                   std::optional<std::chrono::milliseconds> bound = std::nullopt);

// Whether some work was given up on: the program then ends with its status once its outputs
// are written, rather than tear down what that thread still uses (main.cpp).
bool workGivenUp();

} // namespace kvt::core
