#include "BusServer.h"

#include "BusFraming.h"

#include <QAbstractSocket>
#include <QAtomicPointer>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <utility>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace velmor::monitor {

namespace {
QAtomicPointer<BusServer> g_instance;

// Keep-alive of each accepted client: first probe after 5 s idle, then every second.
void setKeepAlive(QTcpSocket *socket)
{
    socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    const qintptr fd = socket->socketDescriptor();
    if (fd < 0)
        return;
    int idle = 5, interval = 1;
    ::setsockopt(int(fd), IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    ::setsockopt(int(fd), IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
}
} // namespace

// Whole texts that are control words of the main window, not JSON.
const QStringList &BusServer::controlWords()
{
    static const QStringList words{ QStringLiteral("SERVER_ON"), QStringLiteral("SERVER_ZK"),
                                    QStringLiteral("ENCERRAR") };
    return words;
}

struct BusServer::Client {
    BusFraming framing{ QStringLiteral("Monitor"), controlWords() };
    bool loopback = false;
    QString address;
    quint16 port = 0;
    // Messages broadcast during this turn of the event loop, written in one go by flush().
    QByteArray saida;
};

BusServer::BusServer(QObject *parent)
    : QObject(parent), m_server(new QTcpServer(this))
{
    m_server->setMaxPendingConnections(15);
    connect(m_server, &QTcpServer::newConnection, this, &BusServer::onNewConnection);
    connect(m_server, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) {
        emit serverError(m_server->errorString());
    });
    g_instance.storeRelease(this);
}

BusServer::~BusServer()
{
    g_instance.testAndSetOrdered(this, nullptr);
    close();
}

BusServer *BusServer::instance()
{
    return g_instance.loadAcquire();
}

void BusServer::setAllowedPeers(const PeerAllowList &peers)
{
    m_peers = peers;
}

bool BusServer::listen(quint16 port, const QHostAddress &address)
{
    if (m_server->isListening())
        return true;
    return m_server->listen(address, port);
}

void BusServer::close()
{
    const auto sockets = m_clients.keys();
    for (QTcpSocket *s : sockets) {
        s->disconnect(this);
        delete m_clients.take(s);
        s->abort();
        s->deleteLater();
    }
    m_server->close();
    m_held = false;
    m_kept.clear();
}

bool BusServer::isListening() const
{
    return m_server->isListening();
}

quint16 BusServer::port() const
{
    return m_server->serverPort();
}

QString BusServer::errorString() const
{
    return m_server->errorString();
}

void BusServer::onNewConnection()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        const QHostAddress peer = socket->peerAddress();
        bool v4 = false;
        const quint32 raw = peer.toIPv4Address(&v4);
        const QString address = v4 ? QHostAddress(raw).toString() : peer.toString();
        if (!m_peers.allows(peer)) {
            emit peerRefused(address);
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto *client = new Client;
        client->loopback = PeerAllowList::isLoopback(peer);
        client->address = address;
        client->port = socket->peerPort();
        m_clients.insert(socket, client);
        setKeepAlive(socket);
        socket->setReadBufferSize(BusFraming::kBufferLeitura);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            if (Client *c = m_clients.take(socket)) {
                c->framing.reset();
                emit clientDisconnected(c->address, c->port);
                delete c;
            }
            socket->deleteLater();
        });
        emit clientConnected(client->address, client->port);
        // Bytes that came with the connection itself.
        if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
    }
}

void BusServer::onReadyRead(QTcpSocket *socket)
{
    Client *client = m_clients.value(socket);
    if (!client)
        return;
    const QByteArray bytes = socket->readAll();
    if (bytes.isEmpty())
        return;
    const QList<QByteArray> messages = client->framing.feed(bytes);
    const bool loopback = client->loopback;
    QPointer<BusServer> self(this);
    for (const QByteArray &m : messages) {
        emit messageReceived(m, loopback);
        if (!self)
            return;
    }
}

void BusServer::broadcast(const QString &message)
{
    broadcast(message.toUtf8());
}

void BusServer::broadcast(const QByteArray &message)
{
    if (message.isEmpty())
        return;
    QByteArray framed = message;
    framed += "\r\n";
    if (QThread::currentThread() == thread())
        writeToAll(framed);
    else
        QMetaObject::invokeMethod(this, [this, framed] { writeToAll(framed); }, Qt::QueuedConnection);
}

void BusServer::hold()
{
    m_held = true;
}

void BusServer::release()
{
    if (!m_held)
        return;
    // A client whose connect() has completed may still wait in the listening socket's queue.
    while (m_server && m_server->isListening() && m_server->waitForNewConnection(0)) {
    }
    m_held = false;
    if (!m_kept.isEmpty())
        writeToAll(std::exchange(m_kept, QByteArray()));
}

void BusServer::writeToAll(const QByteArray &framed)
{
    if (m_held) {
        m_kept += framed;
        return;
    }
    bool algum = false;
    for (auto it = m_clients.constBegin(); it != m_clients.constEnd(); ++it) {
        if (it.key()->state() == QAbstractSocket::ConnectedState) {
            it.value()->saida += framed;
            algum = true;
        }
    }
    if (algum && !m_flushPending) {
        m_flushPending = true;
        QMetaObject::invokeMethod(this, &BusServer::flush, Qt::QueuedConnection);
    }
}

void BusServer::flush()
{
    m_flushPending = false;
    // A write the system refuses drops its client at once (disconnected() runs inside
    // flush()), so the list is walked from a copy.
    const auto sockets = m_clients.keys();
    for (QTcpSocket *s : sockets) {
        Client *c = m_clients.value(s);
        if (!c || c->saida.isEmpty())
            continue;
        const QByteArray bytes = std::exchange(c->saida, QByteArray());
        if (s->state() == QAbstractSocket::ConnectedState) {
            s->write(bytes);
            // Straight to the system, without waiting for the next turn of the loop; what the
            // system does not take now waits in the socket's buffer.
            s->flush();
        }
    }
}

} // namespace velmor::monitor
