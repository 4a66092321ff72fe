#pragma once

#include <QByteArray>

namespace kvt::test {

// The unit's side of a pseudo-terminal: bytes read from and written to its master end.
QByteArray readMaster(int masterFd, qsizetype count, int timeoutMs = 2000);
// All that waits on a non-blocking master end now, possibly nothing.
QByteArray readAvailable(int masterFd);
// False when the far end has gone and not every byte could be written.
bool writeMaster(int masterFd, const QByteArray &bytes);

} // namespace kvt::test
