#include "SimHttpServer.h"

#include <QCryptographicHash>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

namespace velmor::sim {

QString SimRequest::queryItem(const QString &name) const
{
    return QUrlQuery(query).queryItemValue(name, QUrl::FullyDecoded);
}

SimAnswer SimAnswer::json(const QByteArray &body, int status)
{
    SimAnswer a;
    a.status = status;
    a.body = body;
    return a;
}

SimAnswer SimAnswer::status_(int status, const QByteArray &body, const QByteArray &contentType)
{
    SimAnswer a;
    a.status = status;
    a.body = body;
    a.contentType = contentType;
    return a;
}

SimAnswer SimAnswer::hang()
{
    SimAnswer a;
    a.kind = Hang;
    return a;
}

SimAnswer SimAnswer::late(SimAnswer a, int ms)
{
    a.delayMs = ms;
    return a;
}

SimAnswer SimAnswer::close()
{
    SimAnswer a;
    a.kind = Close;
    return a;
}

static QByteArray reasonFor(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

QByteArray SimCertificado::sha256() const
{
    return certificado.isNull() ? QByteArray() : certificado.digest(QCryptographicHash::Sha256).toHex();
}

SimCertificado SimCertificado::gerar(const QString &nomeComum)
{
    SimCertificado out;
    EVP_PKEY *chave = EVP_EC_gen("P-256");
    X509 *x = X509_new();
    if (!chave || !x) {
        EVP_PKEY_free(chave);
        X509_free(x);
        return out;
    }
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), long(QRandomGenerator::global()->bounded(1, 0x7fffffff)));
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), 365L * 24 * 3600);
    X509_set_pubkey(x, chave);
    X509_NAME *nome = X509_get_subject_name(x);
    const QByteArray cn = nomeComum.toUtf8();
    X509_NAME_add_entry_by_txt(nome, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char *>(cn.constData()), -1,
                               -1, 0);
    X509_set_issuer_name(x, nome);
    X509_sign(x, chave, EVP_sha256());
    auto pem = [](auto escrever) {
        BIO *b = BIO_new(BIO_s_mem());
        escrever(b);
        char *dados = nullptr;
        const long n = BIO_get_mem_data(b, &dados);
        QByteArray r(dados, int(n));
        BIO_free(b);
        return r;
    };
    const QByteArray certPem = pem([x](BIO *b) { PEM_write_bio_X509(b, x); });
    const QByteArray chavePem
        = pem([chave](BIO *b) { PEM_write_bio_PrivateKey(b, chave, nullptr, nullptr, 0, nullptr, nullptr); });
    X509_free(x);
    EVP_PKEY_free(chave);
    out.certificado = QSslCertificate(certPem, QSsl::Pem);
    out.chave = QSslKey(chavePem, QSsl::Ec, QSsl::Pem);
    return out;
}

SimHttpServer::SimHttpServer(QObject *parent) : QObject(parent)
{
    m_server.entrada = [this](qintptr d) { aceitar(d); };
    connect(&m_server, &QTcpServer::newConnection, this, &SimHttpServer::onNewConnection);
    m_nonce = QByteArray::number(QRandomGenerator::global()->generate64(), 16);
}

SimHttpServer::~SimHttpServer()
{
    // Each open connection is cut off from this object before it is closed: closing it reports
    // its disconnection, whose handler would change the table being walked here or, once the
    // members are gone, reach a table that no longer exists.
    const QList<QTcpSocket *> abertas = m_conns.keys();
    m_conns.clear();
    for (QTcpSocket *s : abertas) {
        disconnect(s, nullptr, this, nullptr);
        s->abort();
    }
}

void SimHttpServer::reiniciar()
{
    const QList<QTcpSocket *> abertas = m_conns.keys();
    m_conns.clear();
    for (QTcpSocket *s : abertas) {
        disconnect(s, nullptr, this, nullptr);
        s->abort();
        s->deleteLater();
    }
    m_nonce = QByteArray::number(QRandomGenerator::global()->generate64(), 16);
}

bool SimHttpServer::listen(const QHostAddress &address, quint16 port)
{
    m_clock.start();
    m_server.setMaxPendingConnections(100);
    return m_server.listen(address, port);
}

void SimHttpServer::setAuth(Auth auth, const QString &user, const QString &password, const QString &realm)
{
    m_auth = auth;
    m_user = user;
    m_password = password;
    m_realm = realm;
}

void SimHttpServer::script(const QString &pathPart, const SimAnswer &answer, int times)
{
    m_rules.append({pathPart, answer, times});
}

void SimHttpServer::clearScript()
{
    m_rules.clear();
}

QList<SimRequest> SimHttpServer::requests() const
{
    QMutexLocker l(&m_mutex);
    return m_requests;
}

QList<SimRequest> SimHttpServer::requestsTo(const QString &pathPart) const
{
    QList<SimRequest> out;
    for (const SimRequest &r : requests())
        if (r.path.contains(pathPart))
            out.append(r);
    return out;
}

int SimHttpServer::count(const QString &pathPart) const
{
    return pathPart.isEmpty() ? int(requests().size()) : int(requestsTo(pathPart).size());
}

void SimHttpServer::clearRequests()
{
    QMutexLocker l(&m_mutex);
    m_requests.clear();
}

void SimHttpServer::setTls(const SimCertificado &certificado)
{
    m_tls = certificado;
}

void SimHttpServer::aceitar(qintptr descritor)
{
    if (!tls()) {
        auto *s = new QTcpSocket(&m_server);
        if (!s->setSocketDescriptor(descritor)) {
            delete s;
            return;
        }
        m_server.entregar(s);
        return;
    }
    auto *s = new QSslSocket(&m_server);
    if (!s->setSocketDescriptor(descritor)) {
        delete s;
        return;
    }
    QSslConfiguration c = QSslConfiguration::defaultConfiguration();
    c.setLocalCertificate(m_tls.certificado);
    c.setPrivateKey(m_tls.chave);
    c.setPeerVerifyMode(QSslSocket::VerifyNone);
    s->setSslConfiguration(c);
    // A client that refuses the certificate ends the handshake; the socket goes with it.
    connect(s, &QSslSocket::sslErrors, s, [s](const QList<QSslError> &) { s->abort(); });
    s->startServerEncryption();
    m_server.entregar(s);
}

void SimHttpServer::onNewConnection()
{
    while (QTcpSocket *s = m_server.nextPendingConnection()) {
        s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        m_conns.insert(s, Conn());
        connect(s, &QTcpSocket::readyRead, this, [this, s] { onReadyRead(s); });
        connect(s, &QTcpSocket::disconnected, this, [this, s] {
            m_conns.remove(s);
            s->deleteLater();
        });
    }
}

void SimHttpServer::onReadyRead(QTcpSocket *s)
{
    auto it = m_conns.find(s);
    if (it == m_conns.end())
        return;
    it->buffer += s->readAll();
    while (!it->hung) {
        const qsizetype headEnd = it->buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        const QList<QByteArray> lines = it->buffer.left(headEnd).split('\n');
        SimRequest r;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        r.method = QString::fromLatin1(first.value(0));
        r.target = QString::fromLatin1(first.value(1));
        const qsizetype q = r.target.indexOf(QLatin1Char('?'));
        r.path = q < 0 ? r.target : r.target.left(q);
        r.query = q < 0 ? QString() : r.target.mid(q + 1);
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype c = line.indexOf(':');
            if (c > 0)
                r.headers.insert(line.left(c).trimmed().toLower(), line.mid(c + 1).trimmed());
        }
        const qsizetype length = r.header("content-length").toLongLong();
        if (it->buffer.size() < headEnd + 4 + length)
            return;
        r.body = it->buffer.mid(headEnd + 4, length);
        it->buffer.remove(0, headEnd + 4 + length);
        r.ms = m_clock.elapsed();
        const bool keepAlive = r.header("connection").toLower() != "close";

        SimAnswer challenge;
        if (!authorised(r, &challenge)) {
            ++m_challenged;
            write(s, challenge, keepAlive);
            continue;
        }
        {
            QMutexLocker l(&m_mutex);
            m_requests.append(r);
        }
        emit requestReceived(r);

        SimAnswer a;
        bool scripted = false;
        for (int i = 0; i < m_rules.size(); ++i) {
            Rule &rule = m_rules[i];
            if (!rule.pathPart.isEmpty() && !r.path.contains(rule.pathPart))
                continue;
            a = rule.answer;
            scripted = true;
            if (rule.times > 0 && --rule.times == 0)
                m_rules.removeAt(i);
            break;
        }
        if (!scripted)
            a = m_handler ? m_handler(r) : SimAnswer::status_(404, "{}");
        if (a.kind == SimAnswer::Hang) {
            it->hung = true;   // never answers; the client must give up
            return;
        }
        if (a.kind == SimAnswer::Close) {
            s->abort();
            return;
        }
        if (a.delayMs == 0)
            a.delayMs = m_delayMs;
        if (a.delayMs > 0) {
            // Nothing more is read on this connection until the late answer has left.
            it->hung = true;
            QPointer<QTcpSocket> ps(s);
            QTimer::singleShot(a.delayMs, this, [this, ps, a, keepAlive] {
                if (!ps || !m_conns.contains(ps))
                    return;
                write(ps, a, keepAlive);
                if (m_conns.contains(ps)) {
                    m_conns[ps].hung = false;
                    onReadyRead(ps);
                }
            });
            return;
        }
        write(s, a, keepAlive);
        it = m_conns.find(s);
        if (it == m_conns.end())
            return;
    }
}

static QHash<QByteArray, QByteArray> authParams(const QByteArray &value)
{
    QHash<QByteArray, QByteArray> out;
    static const QRegularExpression re(QStringLiteral("(\\w+)=(\"([^\"]*)\"|[^,\\s]+)"));
    auto m = re.globalMatch(QString::fromLatin1(value));
    while (m.hasNext()) {
        const auto x = m.next();
        const QString v = x.captured(3).isNull() ? x.captured(2) : x.captured(3);
        out.insert(x.captured(1).toLatin1().toLower(), v.toLatin1());
    }
    return out;
}

static QByteArray md5hex(const QByteArray &s)
{
    return QCryptographicHash::hash(s, QCryptographicHash::Md5).toHex();
}

bool SimHttpServer::authorised(const SimRequest &r, SimAnswer *challenge)
{
    if (m_auth == Auth::None)
        return true;
    const QByteArray auth = r.header("authorization");
    *challenge = SimAnswer::status_(401, "{\"error\":\"unauthorized\"}");
    if (m_auth == Auth::Basic) {
        challenge->extraHeaders.append({"WWW-Authenticate", "Basic realm=\"" + m_realm.toUtf8() + "\""});
        const QByteArray expected = (m_user + QLatin1Char(':') + m_password).toUtf8().toBase64();
        return auth.startsWith("Basic ") && auth.mid(6).trimmed() == expected;
    }
    challenge->extraHeaders.append({"WWW-Authenticate", "Digest realm=\"" + m_realm.toUtf8() + "\", qop=\"auth\", nonce=\""
                                                           + m_nonce + "\", algorithm=MD5"});
    if (!auth.startsWith("Digest "))
        return false;
    const auto p = authParams(auth.mid(7));
    if (p.value("username") != m_user.toUtf8() || p.value("nonce") != m_nonce)
        return false;
    const QByteArray ha1 = md5hex(m_user.toUtf8() + ':' + m_realm.toUtf8() + ':' + m_password.toUtf8());
    const QByteArray ha2 = md5hex(r.method.toLatin1() + ':' + p.value("uri"));
    QByteArray expected;
    if (p.contains("qop"))
        expected = md5hex(ha1 + ':' + m_nonce + ':' + p.value("nc") + ':' + p.value("cnonce") + ':' + p.value("qop") + ':'
                          + ha2);
    else
        expected = md5hex(ha1 + ':' + m_nonce + ':' + ha2);
    return p.value("response") == expected;
}

void SimHttpServer::write(QTcpSocket *s, const SimAnswer &a, bool keepAlive)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(a.status) + ' ' + (a.reason.isEmpty() ? reasonFor(a.status) : a.reason)
        + "\r\n";
    if (!a.contentType.isEmpty())
        out += "Content-Type: " + a.contentType + "\r\n";
    for (const auto &h : a.extraHeaders)
        out += h.first + ": " + h.second + "\r\n";
    out += "Content-Length: " + QByteArray::number(a.body.size()) + "\r\n";
    out += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    out += "\r\n";
    out += a.body;
    s->write(out);
    if (!keepAlive)
        s->disconnectFromHost();
}

std::shared_ptr<SimEnvio> SimHttpServer::post(const QHostAddress &host, quint16 port, const QByteArray &path,
                                                        const QByteArray &contentType, const QByteArray &body,
                                                        int timeoutMs, std::function<void(const SimEnvio &)> aoTerminar,
                                                 const QByteArray &metodo)
{
    auto envio = std::make_shared<SimEnvio>();
    auto *s = new QTcpSocket(this);
    auto *prazo = new QTimer(s);
    auto buffer = std::make_shared<QByteArray>();
    auto fim = [s, prazo, envio, aoTerminar] {
        if (envio->terminado)
            return;
        envio->terminado = true;
        prazo->stop();
        s->disconnect();
        s->abort();
        s->deleteLater();
        if (aoTerminar)
            aoTerminar(*envio);
    };
    s->bind(m_server.serverAddress(), 0);
    QByteArray pedido = metodo + ' ' + path + " HTTP/1.1\r\nHost: " + host.toString().toLatin1() + ':'
        + QByteArray::number(port) + "\r\nContent-Type: " + contentType + "\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    connect(s, &QTcpSocket::connected, s, [s, pedido] { s->write(pedido); });
    connect(s, &QTcpSocket::readyRead, s, [s, buffer, envio, fim] {
        *buffer += s->readAll();
        const qsizetype fimCab = buffer->indexOf("\r\n\r\n");
        if (fimCab < 0 || !buffer->startsWith("HTTP/1.1 "))
            return;
        qsizetype tamanho = 0;
        for (const QByteArray &linha : buffer->left(fimCab).split('\n'))
            if (linha.toLower().startsWith("content-length:"))
                tamanho = linha.mid(15).trimmed().toLongLong();
        if (buffer->size() < fimCab + 4 + tamanho)
            return;
        envio->status = buffer->mid(9, 3).toInt();
        envio->corpo = buffer->mid(fimCab + 4, tamanho);
        fim();
    });
    connect(s, &QTcpSocket::disconnected, s, fim);
    connect(s, &QTcpSocket::errorOccurred, s, [fim] { fim(); });
    connect(prazo, &QTimer::timeout, s, [envio, fim] {
        envio->expirou = true;
        fim();
    });
    prazo->setSingleShot(true);
    prazo->start(timeoutMs);
    s->connectToHost(host, port);
    return envio;
}

} // namespace velmor::sim
