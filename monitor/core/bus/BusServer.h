#pragma once
#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QStringList>

#include "PeerAllowList.h"

class QTcpServer;
class QTcpSocket;

namespace velmor::monitor {

// Servidor_Monitor: the monitor's message bus.
//
// Every client may send messages (one JSON object each, ended by CR LF; the per-connection
// framing splits joined and split reads). Each framed message is handed to the main window
// through messageReceived(); the main window's dispatcher then decides what goes out and
// calls broadcast(). Nothing is relayed by the server on its own.
//
// Writing: broadcast() appends CR LF and writes the message to every connected client at
// once, the sender included, without any pause between clients; a slow client never holds
// the others (its bytes wait in its own socket buffer). The messages broadcast during one
// turn of the event loop go to each client in a single write, in the order of the calls.
//
// Who may connect: loopback always, plus the ranges of the installation setting
// EstacoesPermitidas (see PeerAllowList). Any other peer is logged and dropped at accept.
//
// In-process senders (rules engine, schedulers, drivers hosted in the monitor):
//   BusServer::instance()->broadcast(text)
// is thread-safe. It may be called from any thread; messages broadcast from one thread go
// out in the order of the calls. Use it for messages that must reach every bus client
// without the round trip through a bus connection (the rules engine's decisions). The
// text is written as given (UTF-8 bytes for a QString), with CR LF appended.
class BusServer : public QObject {
    Q_OBJECT
public:
    explicit BusServer(QObject *parent = nullptr);
    ~BusServer() override;

    // The bus server of this program (the last one constructed and not yet destroyed),
    // or nullptr. For in-process senders that have no pointer to the main window.
    static BusServer *instance();

    // The whole texts that are the main window's control words: "SERVER_ON", "SERVER_ZK"
    // and "ENCERRAR".
    static const QStringList &controlWords();

    void setAllowedPeers(const PeerAllowList &peers);
    const PeerAllowList &allowedPeers() const { return m_peers; }

    // Listens on all local addresses (backlog 15). False, with errorString(), when the
    // port cannot be opened. The address may be narrowed for tests and benchmarks.
    bool listen(quint16 port, const QHostAddress &address = QHostAddress::AnyIPv4);
    // Drops every client and stops listening.
    void close();
    bool isListening() const;
    quint16 port() const;
    QString errorString() const;
    int clientCount() const { return int(m_clients.size()); }

    // Thread-safe (see above). Empty messages are ignored.
    void broadcast(const QByteArray &message);
    void broadcast(const QString &message);

    // While held, what is broadcast is kept, in order, instead of being written; release()
    // first takes the connections that wait to be accepted, then writes what was kept to every
    // client and ends the hold. For the time the monitor's own windows take to join the bus:
    // a decision broadcast before a window's link is up would never reach it.
    void hold();
    void release();
    bool isHeld() const { return m_held; }

signals:
    // One message from a client, without its CR LF. fromLoopback is true when the peer is
    // a loopback address: only such messages may carry the control words that stop or
    // re-open the monitor's windows.
    void messageReceived(const QByteArray &message, bool fromLoopback);
    void clientConnected(const QString &address, quint16 port);
    void clientDisconnected(const QString &address, quint16 port);
    void peerRefused(const QString &address);
    // The listening socket failed after it was open.
    void serverError(const QString &error);

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void writeToAll(const QByteArray &framed);
    void flush();

    struct Client;
    QTcpServer *m_server = nullptr;
    QHash<QTcpSocket *, Client *> m_clients;
    PeerAllowList m_peers;
    bool m_flushPending = false;
    bool m_held = false;
    QByteArray m_kept;
};

} // namespace velmor::monitor
