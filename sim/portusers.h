#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QSocketNotifier;

namespace kvt::sim {

// Whether a program has a device open, from the kernel's notes of each open and close of it
// (inotify). The simulator keeps its pseudo-terminal's far end open itself, so the device
// never tells it: what it sends while no program has the port open must be lost, as on a line
// nobody listens to. Opens before the watch began are not counted.
class PortUsers : public QObject {
    Q_OBJECT
public:
    explicit PortUsers(const QString &device, QObject *parent = nullptr);
    ~PortUsers() override;
    PortUsers(const PortUsers &) = delete;
    PortUsers &operator=(const PortUsers &) = delete;

    // Reads the notes taken so far, so that an open that has returned is always seen. True
    // when the kernel cannot say (no inotify): then everything is taken for heard.
    bool anyone();

Q_SIGNALS:
    // The last program that had the device open has closed it.
    void allClosed();

private:
    void readNotes();

    int m_fd = -1;
    int m_open = 0;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace kvt::sim
