#pragma once

#include <QString>

namespace kvt::core {

// How the platform numbers and names the ends of a run (interrupt_unix.cpp, interrupt_win.cpp),
// for interrupt.cpp.

// The number a reader of standard output that went away is noted under.
int brokenOutputSignal();
// What an end signal other than Ctrl-C and a closed output was to the user ("SIGTERM",
// "Ctrl-Break"); empty for Ctrl-C and for a number the platform does not send.
QString endSignalText(int signal);

} // namespace kvt::core
