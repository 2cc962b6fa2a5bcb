#include "BusClient.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace velmor {

BusClient::BusClient(const QString &programa, QObject *parent, int intervaloMs)
    : QObject(parent), m_programa(programa), m_socket(this), m_timer(this), m_reader(&m_socket, programa)
{
    m_timer.setInterval(intervaloMs);
    connect(&m_timer, &QTimer::timeout, this, &BusClient::attempt);
    connect(&m_socket, &QTcpSocket::connected, this, &BusClient::onConnected);
    connect(&m_socket, &QTcpSocket::disconnected, this, &BusClient::onDisconnected);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, &BusClient::onError);
    connect(&m_reader, &BusFrameReader::message, this,
            [this](const QByteArray &bytes) { emit messageReceived(QString::fromUtf8(bytes)); });
}

BusClient::~BusClient()
{
    m_started = false;
    m_timer.stop();
    m_socket.blockSignals(true);
    m_socket.abort();
}

void BusClient::setEndereco(const QString &host, quint16 port)
{
    m_host = host;
    m_port = port;
}

void BusClient::setAddressProvider(AddressProvider provider) { m_provider = std::move(provider); }

void BusClient::setKeepAlive(int idleMs, int intervalMs)
{
    m_keepIdleMs = idleMs;
    m_keepIntervalMs = intervalMs;
}

void BusClient::setPalavras(const QStringList &palavras) { m_reader.framing().setPalavras(palavras); }

void BusClient::start(bool conectarJa)
{
    m_started = true;
    if (conectarJa)
        attempt();
    else if (!isConnected())
        m_timer.start();
}

void BusClient::stop()
{
    m_started = false;
    m_timer.stop();
    if (m_socket.state() != QAbstractSocket::UnconnectedState) {
        m_socket.disconnectFromHost();
        if (m_socket.state() != QAbstractSocket::UnconnectedState)
            m_socket.abort();
    }
}

bool BusClient::isConnected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }

bool BusClient::send(const QString &mensagem)
{
    if (!isConnected())
        return false;
    const QByteArray bytes = BusFraming::frame(mensagem);
    if (m_socket.write(bytes) != bytes.size())
        return false;
    // Straight to the system: an access request must not wait for the next turn of the event
    // loop (and whatever the windows do in it) to leave.
    m_socket.flush();
    return true;
}

void BusClient::attempt()
{
    m_timer.stop();
    if (!m_started)
        return;
    bool haveAddress = true;
    if (m_provider) {
        QString host = m_host;
        quint16 port = m_port;
        haveAddress = m_provider(host, port);
        if (haveAddress)
            setEndereco(host, port);
    }
    emit tick();
    if (!m_started || isConnected())
        return;
    if (!haveAddress || m_host.isEmpty() || m_port == 0) {
        m_timer.start();
        return;
    }
    if (m_socket.state() != QAbstractSocket::UnconnectedState)
        m_socket.abort();
    m_socket.connectToHost(m_host, m_port);
    // An attempt that hangs (a host that does not answer) is dropped and made anew on the
    // next tick instead of waiting for the system's connection time-out.
    if (!isConnected())
        m_timer.start();
}

void BusClient::applyKeepAlive()
{
    const qintptr fd = m_socket.socketDescriptor();
    if (fd < 0)
        return;
    int on = 1;
    int idle = qMax(1, m_keepIdleMs / 1000);
    int interval = qMax(1, m_keepIntervalMs / 1000);
    ::setsockopt(int(fd), SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    ::setsockopt(int(fd), IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    ::setsockopt(int(fd), IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
}

void BusClient::onConnected()
{
    m_timer.stop();
    applyKeepAlive();
    // Set once connected (a socket without its system socket ignores options): each message
    // leaves at once instead of waiting for the peer's acknowledgement of the previous one.
    m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    emit connected();
}

void BusClient::onDisconnected()
{
    emit disconnected();
    if (m_started)
        m_timer.start();
}

void BusClient::onError(QAbstractSocket::SocketError error)
{
    Q_UNUSED(error);
    // A refused or failed attempt never reaches connected(): retry one interval later.
    if (m_socket.state() != QAbstractSocket::ConnectedState) {
        emit connectFailed(m_socket.errorString());
        if (m_socket.state() != QAbstractSocket::UnconnectedState)
            m_socket.abort();
        if (m_started && !m_timer.isActive())
            m_timer.start();
    }
}

} // namespace velmor
