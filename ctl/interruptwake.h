#pragma once

#include <QEventLoop>
#include <QObject>

#include <memory>

namespace kvt::ctl {

// What ends `loop` when an end signal comes (the signal pipe's notifier on Linux, the signal
// event's on Windows), for as long as it lives; nothing where the signals are not caught.
std::unique_ptr<QObject> wakeOnInterrupt(QEventLoop &loop);

} // namespace kvt::ctl
