#pragma once
#include "BusFraming.h"

#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <QTimer>

#include <functional>

namespace velmor {

// The one client connection of every program to the message bus (and of the drivers to the
// rules server): connects, keeps TCP keep-alive on, reconnects on a timer while the
// connection is down, frames what it sends (UTF-8 and CR LF) and delivers what it receives
// one whole message at a time.
//
// Cycle: start() arms the reconnection timer; the first attempt follows one interval later
// unless asked at once. Each tick asks the address provider (windows re-read the system
// parameters there), emits tick() (lamps, the window registration of some drivers) and, when
// not connected, starts a non-blocking attempt (one still pending at the next tick is made
// anew). Connected: the timer stops. Closed or failed:
// the timer runs again, so a lost connection is retried every interval for as long as the
// client is started. Nothing here blocks.
class BusClient : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervaloPadraoMs = 5000;

    // Returns false when no address can be had now (the tick counts as a failed attempt).
    using AddressProvider = std::function<bool(QString &host, quint16 &port)>;

    explicit BusClient(const QString &programa, QObject *parent = nullptr,
                       int intervaloMs = kIntervaloPadraoMs);
    ~BusClient() override;

    void setEndereco(const QString &host, quint16 port);
    void setAddressProvider(AddressProvider provider);
    // Keep-alive probes: first after idleMs without traffic, then every intervalMs.
    void setKeepAlive(int idleMs, int intervalMs);
    // Texts other than JSON objects that are delivered (the bus server's control words).
    void setPalavras(const QStringList &palavras);

    void start(bool conectarJa = false);
    // Closes the connection and stops reconnecting.
    void stop();

    bool isConnected() const;
    int intervaloMs() const { return m_timer.interval(); }
    QString host() const { return m_host; }
    quint16 port() const { return m_port; }
    QTcpSocket *socket() { return &m_socket; }

    // Sends one message with CR LF; false (and the message is lost) when not connected or
    // the write fails.
    bool send(const QString &mensagem);

signals:
    void tick();
    void connected();
    void disconnected();
    void connectFailed(const QString &erro);
    // One whole message, as text (UTF-8 decoded).
    void messageReceived(const QString &mensagem);

private:
    void attempt();
    void onConnected();
    void onDisconnected();
    void onError(QAbstractSocket::SocketError error);
    void applyKeepAlive();

    QString m_programa;
    QTcpSocket m_socket;
    QTimer m_timer;
    BusFrameReader m_reader;
    AddressProvider m_provider;
    QString m_host;
    quint16 m_port = 0;
    int m_keepIdleMs = 5000;
    int m_keepIntervalMs = 2000;
    bool m_started = false;
};

} // namespace velmor
