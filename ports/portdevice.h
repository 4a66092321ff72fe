#pragma once

#include <QString>

#include <sys/types.h>

namespace kvt::ports {

// Why the device at a canonical path can be no unit's port, or empty when it may be one: a
// terminal device, such as a serial line's tty or a pseudo-terminal. Never a port: what is
// not a character device (a file, a folder, a pipe, a socket), a device that is no terminal
// (/dev/null, /dev/zero), the controlling terminal (/dev/tty, or the terminal this program
// runs in under its own name), the console, a virtual console and the pseudo-terminal
// multiplexer. Looks only at the file and at /sys; nothing is opened.
// "a directory", "the controlling terminal (/dev/tty), the user's own terminal", ...
QString notAPortReason(const QString &canonicalPath);

// What a file that is no device is, by its mode (st_mode), in the words of every message that
// names it: "a directory", "a regular file", "a pipe", "a socket", "a block device, a disk";
// empty for a character device, whose caller knows what it is, and for a symlink itself.
QString fileKindText(mode_t mode);

} // namespace kvt::ports
