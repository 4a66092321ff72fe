#pragma once

#include <QByteArray>

namespace kvt::test {

// The unit's side of a pseudo-terminal: bytes read from and written to its master end.
QByteArray readMaster(int masterFd, qsizetype count, int timeoutMs = 2000);
void writeMaster(int masterFd, const QByteArray &bytes);

} // namespace kvt::test
