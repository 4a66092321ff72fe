#include "tests/support/tcprelay.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

namespace kvt::test {

namespace {

// One client's connection and its own to the server; `dead` is set when it stalls.
void relay(QTcpSocket *client, const QString &host, int port, const QByteArray &stallAt,
           TcpRelay::ClientEnd clientEnd, std::atomic<bool> *dead)
{
    const auto stalled = std::make_shared<bool>(stallAt.isEmpty());
    if (*stalled)
        return;
    auto *server = new QTcpSocket(client);
    const auto seen = std::make_shared<QByteArray>();
    QObject::connect(client, &QTcpSocket::readyRead, server, [=] {
        const QByteArray bytes = client->readAll();
        if (*stalled)
            return;
        // A trigger may lie across two reads.
        *seen = seen->right(stallAt.size()) + bytes;
        *stalled = seen->contains(stallAt);
        if (*stalled)
            *dead = true;
        else
            server->write(bytes);
    });
    QObject::connect(server, &QTcpSocket::readyRead, client, [=] {
        const QByteArray bytes = server->readAll();
        if (!*stalled)
            client->write(bytes);
    });
    // The client's end is passed on, as the end of a process is, so that the server lets go
    // of what its session held.
    if (clientEnd == TcpRelay::ClientEnd::PassedOn)
        QObject::connect(client, &QTcpSocket::disconnected, server, &QTcpSocket::abort);
    // Written before it is connected, the client's first bytes wait in the socket.
    server->connectToHost(host, quint16(port));
}

} // namespace

TcpRelay::TcpRelay(const QString &host, int port, const QByteArray &stallAt, ClientEnd clientEnd)
{
    m_server = new QTcpServer;
    m_server->moveToThread(&m_thread);
    QObject::connect(m_server, &QTcpServer::newConnection, m_server,
                     [this, host, port, stallAt, clientEnd] {
                         while (QTcpSocket *client = m_server->nextPendingConnection()) {
                             client->setParent(m_server);
                             ++m_connections;
                             relay(client, host, port, stallAt, clientEnd, &m_stalled);
                         }
                     });
    m_thread.start();
    QMetaObject::invokeMethod(
        m_server,
        [this] {
            if (m_server->listen(QHostAddress::LocalHost))
                m_port = m_server->serverPort();
        },
        Qt::BlockingQueuedConnection);
}

TcpRelay::~TcpRelay()
{
    QMetaObject::invokeMethod(
        m_server, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

} // namespace kvt::test
