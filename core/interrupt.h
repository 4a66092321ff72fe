#pragma once

#include <QString>

namespace kvt::core {

// Ctrl-C (SIGINT), SIGTERM and SIGHUP do not end kvtctl where they strike: they are noted,
// the exchange in progress runs to its end, and the program then drops RTS, closes the port
// and reports what it has. A wait between polls wakes at once.
void watchInterrupts();
// A reader of standard output that went away (kvtctl scan | head) ends the run the same way;
// SIGPIPE itself is ignored, so that it cannot kill the program between two port operations.
void noteBrokenOutput();
// Whether the end came that way.
bool outputWentAway();
// The signal that asked kvtctl to end, or 0.
int interruptSignal();
// How many end signals have come.
int interruptCount();
// What the signal was to the user: "Ctrl-C", "SIGTERM", "SIGHUP", "a closed output".
QString interruptName();
bool interrupted();

// Sleeps for the seconds given, or until an interrupt comes; false if it was interrupted.
bool pauseUnlessInterrupted(double seconds);

} // namespace kvt::core
