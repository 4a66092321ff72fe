#pragma once

#include <chrono>

namespace kvt::link {

// SIGTERM, SIGHUP and SIGINT end the program as Exit does (endProgram(0)): RTS dropped, the
// ports closed and their locks released, status 0 (1 while a failure is being shown). SIGPIPE
// is ignored: a write into a pipe whose reader went away fails, and is said, instead. The end comes
// at once wherever the program is: in the event loop, in a reply wait, in a hold or in a write that
// waits for the device. Call once the application exists.
void endOnSignals();

// The read end of the pipe that a signal writes to, for a wait that polls; -1 before
// endOnSignals().
int endSignalFd();
// Ends the program as a signal asks.
[[noreturn]] void endOnSignal();
// Sleeps for the duration unless a signal asks for the end first, which then comes at once.
void sleepUnlessEnded(std::chrono::nanoseconds duration);

} // namespace kvt::link
