#pragma once

#include <QString>

namespace kvt::ports {

// The alias directory and the fixed rule are Linux's (portresolver_unix.cpp); Windows has
// neither, since port n is COMn there (portresolver_win.cpp).

// The per-user alias directory: $XDG_RUNTIME_DIR/kvt; without XDG_RUNTIME_DIR the session's
// runtime directory /run/user/<uid>/kvt when that is the user's own, else /tmp/kvt-<uid>. A
// symlink COM<n> in it offers any device (a simulator's pseudo-terminal, a USB adapter with a
// stable name) as port n.
QString aliasDirectory();
// The same choice from the variable's value and the session's runtime directory.
QString aliasDirectoryFor(const QString &runtimeVariable, const QString &sessionRuntime);
QString aliasPath(int portNumber);

// Why an alias directory may not be trusted: empty when it belongs to the user and nobody
// else can write to it, otherwise a sentence saying what is wrong.
QString aliasDirectoryProblem(const QString &directory);

// The device that port n stands for. On Windows port n is COMn. On Linux an alias in a
// trusted alias directory wins; otherwise 1-32 are /dev/ttyS0-31, 33-64 /dev/ttyUSB0-31 and
// 65-96 /dev/ttyACM0-31. Throws PortError (NoSuchPort, UnsafeAliasDirectory) when no
// device answers to the number, when the alias is one a simulator that has ended left behind
// (its pty may be someone else's terminal by now), and for the pseudo-terminal multiplexer. The
// result is the canonical path, so that one device has one name whatever alias led to it.
QString resolvePortDevice(int portNumber);

// The alias through which port n leads to its device, or empty when none does (always on
// Windows).
QString portAliasInUse(int portNumber);

// The device the fixed rule gives for port n, whether or not it exists; empty outside 1-96.
QString fixedRuleDevice(int portNumber);

} // namespace kvt::ports
