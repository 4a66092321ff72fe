#pragma once

#include <QHash>
#include <QString>

#include <optional>

namespace kvt::ports {

// A process that has a device open (or holds an advisory lock on it).
struct PortHolder {
    qint64 pid = 0;
    QString program; // the process's name as the kernel keeps it, at most 15 characters

    // "socat, pid 4242", the name in its safe form (safetext.h): a process names itself.
    QString text() const;
};

// Who holds which device, read from /proc once: for a list of many devices, where
// findPortHolder() would read every process's open files again for each.
class PortHolders {
public:
    static PortHolders read();
    // As findPortHolder(device) would have answered when read() was called.
    std::optional<PortHolder> holderOf(const QString &device) const;

private:
    QHash<QByteArray, qint64> m_locks;     // file system's device and inode -> pid
    QHash<quint64, qint64> m_openChar;     // character device number -> pid
    QHash<QByteArray, qint64> m_openOther; // device and inode -> pid
};

// Finds another process that holds the device: first the holder of an advisory lock on it,
// then any process with the device open. Our own process is never the answer. Processes whose
// open files we may not see (another user's, unless we are root) can only be found through
// their lock.
std::optional<PortHolder> findPortHolder(const QString &device);

} // namespace kvt::ports
