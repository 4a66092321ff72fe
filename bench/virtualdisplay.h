#pragma once

#include <QProcess>
#include <QString>

namespace kvt::bench {

// An X server of our own with no window manager (Xvfb), so that the programs can show a real
// window: what a user waits for includes the connection to the window system, which the
// offscreen platform skips. Stopped when this object goes.
class VirtualDisplay {
public:
    VirtualDisplay();
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay &) = delete;
    VirtualDisplay &operator=(const VirtualDisplay &) = delete;

    // ":N" once the server accepts connections; empty if it could not be started.
    QString name() const { return m_name; }
    // Why there is none.
    QString error() const { return m_error; }

private:
    QProcess m_server;
    QString m_name;
    QString m_error;
};

} // namespace kvt::bench
