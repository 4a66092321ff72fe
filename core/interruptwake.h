#pragma once

#include <QEventLoop>
#include <QObject>

#include <memory>

namespace kvt::core {

// What ends `loop` when an end signal comes (the signal pipe's notifier on Linux, the signal
// event's on Windows), for as long as it lives; nothing where the signals are not caught.
std::unique_ptr<QObject> wakeOnInterrupt(QEventLoop &loop);
// The same for an end signal after the `seen` first (interruptCount()): those before (the one
// that stopped a test, whose record is then kept) do not end `loop`. On Windows, where the
// signal's event stays set, a second signal cannot be told from the first: once one has come,
// this watches for none.
std::unique_ptr<QObject> wakeOnInterruptAfter(QEventLoop &loop, int seen);

} // namespace kvt::core
