#pragma once

#include <QString>

namespace kvt::link {

class Port;

// The unit link: every use the programs make of the serial line. A failed port operation, or
// a port text that is no 16-bit number, does not come back to the caller: it takes the error
// path of fatal.h and ends the program.

inline constexpr char kLineSettings[] = "9600,N,8,1";

// Configures and opens the port unless it is open already (then the text is not read).
void OpenPortIfClosed(Port &port, const QString &portText);
// Closes the port if open, then configures it from portText and opens it, with RTS raised at
// the open when rtsAtOpen. It never lowers RTS.
void ReopenPort(Port &port, const QString &portText, bool rtsAtOpen);
// One write of the whole frame; returns once the frame has left the port.
void SendFrame(Port &port, const QString &frame);
void raiseRts(Port &port);
void dropRts(Port &port);

// The reply wait: processes the window's pending events (a click runs its handler here, to
// its end), until more than moreThanBytes bytes are waiting or more than limitSeconds have
// passed, then reads everything waiting. It sleeps in the event loop between turns rather
// than spinning, and sees each byte as it arrives.
QString CollectReply(Port &port, double limitSeconds, qint16 moreThanBytes);

// A hold of more than the given seconds that processes no event at all and leaves the port
// alone; input made meanwhile is handled afterwards. The thread sleeps instead of spinning.
void HoldPause(double seconds);

// How many reply waits run inside one another at most before a command that the user clicks
// is refused (window/nestingguard.h), so the stack stays bounded. Every event is processed at
// every depth; only what would nest deeper is refused.
inline constexpr int kMaxReplyWaitNesting = 32;
int replyWaitDepth();
// Whether a click delivered in a reply wait at this depth (1 for the outermost) that would
// start a command, and so a wait one level deeper, is refused.
bool refusesDeeperCommands(int depth);

} // namespace kvt::link
