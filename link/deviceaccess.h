#pragma once

#include <QString>

namespace kvt {

// Whether this process may not open the device for reading and writing (EACCES): Qt reports a
// port held by another program (its lock file, or TIOCEXCL: EBUSY) and a device that we may
// not open both as PermissionError; only this check tells them apart.
bool mayNotOpen(const QString &device);

} // namespace kvt
