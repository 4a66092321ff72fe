#pragma once

#include <QString>

namespace kvt::ports {

// A pseudo-terminal pair in raw mode: the master end is ours, the slave end is the "serial
// device" that a program opens. Move-only; closes the master when destroyed, which the
// program on the slave end sees as its device going away.
class PtyPair {
public:
    PtyPair(); // throws std::runtime_error when no pseudo-terminal can be had
    ~PtyPair();
    PtyPair(PtyPair &&other) noexcept;
    PtyPair &operator=(PtyPair &&other) noexcept;
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    int masterFd() const { return m_master; }
    const QString &slavePath() const { return m_slavePath; }
    // Closes the master end now, as an unplugged device would vanish.
    void closeMaster();
    // Discards what the master end wrote and no program on the slave end has read. A line's
    // receiver loses that when the last program closes the device; ours is kept open between
    // clients, so the owner of the master says when.
    void discardUnread();

private:
    int m_master = -1;
    int m_slaveKeeper = -1; // keeps the slave side alive while no client has it open
    QString m_slavePath;
};

} // namespace kvt::ports
