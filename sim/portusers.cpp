/*
 * Keeps a count of the device's opens from inotify events. The event loop and anyone() both drain
 * the same queue through readNotes, so calling anyone() can itself emit allClosed.
 */
#include "sim/portusers.h"

#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

namespace kvt::sim {

PortUsers::PortUsers(const QString &device, QObject *parent)
    : QObject(parent)
    , m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    if (m_fd < 0)
        return;
    if (::inotify_add_watch(m_fd, QFile::encodeName(device).constData(),
                            IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE) < 0) {
        ::close(m_fd);
        // Marks the watch as failed, which makes anyone() answer true from then on.
        m_fd = -1;
        return;
    }
    m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &PortUsers::readNotes);
}

PortUsers::~PortUsers()
{
    // The notifier must go before the descriptor it watches is closed.
    m_notifier.reset();
    if (m_fd >= 0)
        ::close(m_fd);
}

bool PortUsers::anyone()
{
    if (m_fd < 0)
        return true;
    // Events may be waiting that the event loop has not delivered yet, so the count is brought up
    // to date first.
    readNotes();
    return m_open > 0;
}

void PortUsers::readNotes()
{
    alignas(inotify_event) char buffer[4096];
    // Close, open in one batch leaves m_open at 1, yet allClosed is still emitted.
    bool closedByAll = false;
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // The descriptor does not block, so an empty queue ends the loop here.
        if (n <= 0)
            break;
        for (ssize_t at = 0; at < n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            if (event->mask & IN_OPEN) {
                ++m_open;
            } else if (event->mask & (IN_CLOSE_WRITE | IN_CLOSE_NOWRITE)) {
                // A program that opened it before we watched may close it: never below none.
                if (m_open > 0 && --m_open == 0)
                    closedByAll = true;
            }
            // Events vary in length: a header, then `len` bytes of name.
            at += ssize_t(sizeof(inotify_event)) + ssize_t(event->len);
        }
    }
    // Once per batch: a close and a reopen read together still drop what the first left.
    if (closedByAll)
        Q_EMIT allClosed();
}

} // namespace kvt::sim
