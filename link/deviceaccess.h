#pragma once

#include <QString>

namespace kvt::link {

// Why a device may not be opened, as the port's open and the port list both say it. Linux only
// (deviceaccess_unix.cpp): on Windows a port held elsewhere is the one refusal there is.

// Whether this process may not open the device for reading and writing (EACCES): Qt reports a
// port held by another program (its lock file, or TIOCEXCL: EBUSY) and a device that we may
// not open both as PermissionError; only this check tells them apart.
bool mayNotOpen(const QString &device);

// The group that owns the device, empty when it cannot be found.
QString deviceGroup(const QString &device);

// The sentence for a device that we may not open: which group to join, and how.
QString permissionAdvice(const QString &device);

// What a device that failed to open as a terminal is instead, for the message: empty when it
// may well be a serial port that failed for another reason. A regular file, a directory, a
// pipe, a socket or a block device never is (ports/portdevice.h words them); a character device is
// none when the terminal calls fail on it (ENOTTY, which Qt reports as an unsupported operation:
// terminalCallsFailed), as on /dev/null.
QString notATerminal(const QString &device, bool terminalCallsFailed);

} // namespace kvt::link
