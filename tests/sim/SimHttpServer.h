#pragma once
#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <memory>

class QTcpSocket;

namespace velmor::sim {

// The listening socket; a connection is handed over as it comes in so that it can be wrapped
// in TLS first.
class SimTcpServer : public QTcpServer {
public:
    std::function<void(qintptr)> entrada;
    void entregar(QTcpSocket *s) { addPendingConnection(s); }

protected:
    void incomingConnection(qintptr descritor) override
    {
        if (entrada)
            entrada(descritor);
        else
            QTcpServer::incomingConnection(descritor);
    }
};

// A self-signed certificate and its key, made for a test run (valid from an hour ago for a year).
struct SimCertificado {
    QSslCertificate certificado;
    QSslKey chave;
    QByteArray sha256() const;   // lower-case hex
    static SimCertificado gerar(const QString &nomeComum);
};

// One request as the simulated peer received it.
struct SimRequest {
    QString method;
    QString target;   // path and query as sent
    QString path;     // without the query
    QString query;
    QHash<QByteArray, QByteArray> headers;   // names in lower case
    QByteArray body;
    qint64 ms = 0;    // since the server started
    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    QString queryItem(const QString &name) const;
};

// What the peer does with a request.
struct SimAnswer {
    enum Kind { Reply, Hang, Close };
    Kind kind = Reply;
    int status = 200;
    QByteArray reason;
    QByteArray contentType = "application/json";
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> extraHeaders;
    int delayMs = 0;   // the answer leaves this long after the request (the connection waits)

    static SimAnswer json(const QByteArray &body, int status = 200);
    static SimAnswer status_(int status, const QByteArray &body = QByteArray(),
                             const QByteArray &contentType = "application/json");
    static SimAnswer hang();
    static SimAnswer close();
    // The answer a, sent ms after the request: a peer that answers after its client gave up.
    static SimAnswer late(SimAnswer a, int ms);
};

// One request a simulated peer sent to the monitor, and how it ended.
struct SimEnvio {
    int status = 0;          // 0: no answer (time-out or connection lost)
    QByteArray corpo;
    bool terminado = false;
    bool expirou = false;    // the peer gave up waiting
};

// A peer over HTTP/1.1 on one address of 127.0.0.0/8 and a port: keeps the connection open
// between requests, records every request, answers by script first (rules matched by path,
// each for a number of uses) and otherwise by the handler. Optional basic or digest
// challenge on every request. Lives on the thread that created it.
class SimHttpServer : public QObject {
    Q_OBJECT
public:
    enum class Auth { None, Basic, Digest };
    using Handler = std::function<SimAnswer(const SimRequest &)>;

    explicit SimHttpServer(QObject *parent = nullptr);
    ~SimHttpServer() override;

    bool listen(const QHostAddress &address, quint16 port = 0);
    QHostAddress address() const { return m_server.serverAddress(); }
    quint16 port() const { return m_server.serverPort(); }
    QString errorString() const { return m_server.errorString(); }

    void setHandler(Handler h) { m_handler = std::move(h); }
    // Serves HTTPS with this certificate from the next connection on (a null certificate:
    // plain HTTP again). Connections already open keep theirs; reiniciar() cuts them.
    void setTls(const SimCertificado &certificado);
    bool tls() const { return !m_tls.certificado.isNull(); }
    void setAuth(Auth auth, const QString &user = QString(), const QString &password = QString(),
                 const QString &realm = QStringLiteral("sim"));

    // The next `times` requests whose path contains pathPart (empty: any path) get answer;
    // times < 0: for ever. Rules are tried in the order they were added.
    void script(const QString &pathPart, const SimAnswer &answer, int times = 1);
    // Every answer leaves ms after its request (a terminal that takes its time).
    void setDelay(int ms) { m_delayMs = ms; }
    void clearScript();

    QList<SimRequest> requests() const;
    QList<SimRequest> requestsTo(const QString &pathPart) const;
    int count(const QString &pathPart = QString()) const;
    void clearRequests();
    // Requests rejected by the authentication challenge (not handed to the handler).
    int challenged() const { return m_challenged; }
    // The peer restarts: its open connections are cut and it challenges with a new nonce, so
    // an answer computed for the old one is refused with a fresh challenge (not a stale one).
    void reiniciar();

    // Sends one request to the monitor from the peer's own address (the server's), as the
    // terminals push; the answer is read by its Content-Length.
    std::shared_ptr<SimEnvio> post(const QHostAddress &host, quint16 port, const QByteArray &path,
                                   const QByteArray &contentType, const QByteArray &body, int timeoutMs = 5000,
                                   std::function<void(const SimEnvio &)> aoTerminar = {},
                                   const QByteArray &metodo = "POST");

signals:
    void requestReceived(const velmor::sim::SimRequest &request);

private:
    struct Conn {
        QByteArray buffer;
        bool hung = false;
    };
    struct Rule {
        QString pathPart;
        SimAnswer answer;
        int times;
    };
    void onNewConnection();
    void onReadyRead(QTcpSocket *s);
    bool authorised(const SimRequest &r, SimAnswer *challenge);
    void write(QTcpSocket *s, const SimAnswer &a, bool keepAlive);

    void aceitar(qintptr descritor);

    SimTcpServer m_server;
    SimCertificado m_tls;
    QHash<QTcpSocket *, Conn> m_conns;
    Handler m_handler;
    QList<Rule> m_rules;
    mutable QMutex m_mutex;
    QList<SimRequest> m_requests;
    QElapsedTimer m_clock;
    Auth m_auth = Auth::None;
    QString m_user, m_password, m_realm;
    QByteArray m_nonce;
    int m_challenged = 0;
    int m_delayMs = 0;
};

} // namespace velmor::sim
