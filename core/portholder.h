#pragma once

#include <QString>

#include <optional>

namespace kvt {

// A process that has a device open (or holds an advisory lock on it).
struct PortHolder {
    qint64 pid = 0;
    QString program; // the process's name as the kernel keeps it, at most 15 characters

    // "socat, pid 4242"
    QString text() const;
};

// Finds another process that holds the device: first the holder of an advisory lock on it,
// then any process with the device open. Our own process is never the answer. Processes whose
// open files we may not see (another user's, unless we are root) can only be found through
// their lock.
std::optional<PortHolder> findPortHolder(const QString &device);

} // namespace kvt
