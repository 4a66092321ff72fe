#pragma once

#include <QByteArray>
#include <QString>
#include <QThread>

#include <atomic>

class QTcpServer;

namespace kvt::test {

// A TCP relay on 127.0.0.1 to a server, on a thread of its own (the test's thread waits on its
// child): it forwards both ways until the client sends `stallAt`, and from then on forwards
// nothing, with both connections held open, as a network that goes dead after the connection
// was made; a client's close still reaches the server, unless the relay is `Deaf` to it, as a
// network that stays dead is. With `stallAt` empty it takes a connection and never answers.
class TcpRelay {
public:
    enum class ClientEnd { PassedOn, Deaf };

    TcpRelay(const QString &host, int port, const QByteArray &stallAt,
             ClientEnd clientEnd = ClientEnd::PassedOn);
    ~TcpRelay();
    TcpRelay(const TcpRelay &) = delete;
    TcpRelay &operator=(const TcpRelay &) = delete;

    // The port it listens on; 0 when it could not.
    int port() const { return m_port; }
    // How many connections it has taken.
    int connections() const { return m_connections; }
    // Whether a connection has gone dead at `stallAt`.
    bool stalled() const { return m_stalled; }

private:
    QThread m_thread;
    QTcpServer *m_server = nullptr; // lives in m_thread
    int m_port = 0;
    std::atomic<int> m_connections = 0;
    std::atomic<bool> m_stalled = false;
};

} // namespace kvt::test
