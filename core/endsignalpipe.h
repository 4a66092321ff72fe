#pragma once

#include <QString>

namespace kvt::core {

// SIGINT, SIGTERM and SIGHUP, the signals that ask a program to end, turned into a byte on a
// pipe that a wait can poll and an event loop can watch: the handler does only what is safe
// there, one write. What a program then does is its own.
// Installs the handlers once; false when no pipe can be had, and the signals then keep their
// default action.
bool catchEndSignals();
// The read end of the pipe, -1 before catchEndSignals(). On Windows, where the console's
// Ctrl-C, Ctrl-Break and close come to a handler thread instead, there is no pipe (-1 always):
// endSignalEvent() (endsignalevent.h) is what a wait watches there.
int endSignalPipe();
// The first end signal that came, or 0.
int endSignalNumber();
// How many end signals have come, so that a wait can tell one that comes while it waits.
int endSignalCount();
// As the handler does for a signal: for an end that comes another way (a reader gone).
void noteEndSignal(int number);
// "SIGTERM", for a message.
QString endSignalName(int number);

} // namespace kvt::core
