#include "TerminalHttp.h"

#include "InstallSettings.h"

#include <QAuthenticator>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QCryptographicHash>

namespace velmor {

static const char *kTentativas = "velmorAuthTentativas";
static const char *kRecusa = "velmorCertificadoRecusado";
static const char *kCertificado = "velmorCertificado";

static QByteArray sha256Certificado(const QSslCertificate &c)
{
    return c.isNull() ? QByteArray() : c.digest(QCryptographicHash::Sha256).toHex();
}

NucleoHttp::NucleoHttp(QObject *parent)
    : QObject(parent), m_nam(new QNetworkAccessManager(this)), m_agente(kAgenteTerminal)
{
    qRegisterMetaType<RespostaHttp>();
    m_nam->setProxy(QNetworkProxy::NoProxy);
    connect(m_nam, &QNetworkAccessManager::authenticationRequired, this, &NucleoHttp::autenticar);
}

NucleoHttp::~NucleoHttp()
{
    abortar();
}

void NucleoHttp::setCredenciais(const QString &usuario, const QString &senha)
{
    if (usuario != m_usuario || senha != m_senha) {
        // Credentials the manager keeps from an earlier exchange must not outlive a change.
        m_nam->clearAccessCache();
        m_usuario = usuario;
        m_senha = senha;
    }
}

void NucleoHttp::autenticar(QNetworkReply *reply, QAuthenticator *auth)
{
    responderDesafio(reply, auth, m_usuario, m_senha);
}

void responderDesafio(QNetworkReply *reply, QAuthenticator *auth, const QString &usuario, const QString &senha)
{
    const int tentativas = reply->property(kTentativas).toInt();
    if (tentativas > 0)
        return;   // already answered once: the terminal refuses these credentials
    reply->setProperty(kTentativas, tentativas + 1);
    // After a terminal reboots, the credentials kept from before meet a fresh challenge (a
    // nonce the terminal never gave them). The authenticator still holds the same user and
    // password, and setting the same values again leaves it marked as refused: it is
    // cleared first, so the new challenge is answered once, as the first one was.
    if (auth->user() == usuario && auth->password() == senha) {
        if (!usuario.isEmpty())
            auth->setUser(QString());
        else
            auth->setPassword(QString());
    }
    auth->setUser(usuario);
    auth->setPassword(senha);
}

bool NucleoHttp::enviar(int passo, const QByteArray &metodo, const QUrl &url, const QByteArray &contentType,
                        const QByteArray &corpo)
{
    if (m_emVoo)
        return false;
    QNetworkRequest req(url);
    if (!contentType.isEmpty())
        req.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    req.setHeader(QNetworkRequest::UserAgentHeader, m_agente);
    req.setRawHeader("Accept", kAceitaTerminal);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    req.setMaximumRedirectsAllowed(5);
    req.setTransferTimeout(m_timeoutMs);
    for (const auto &h : m_cabecalhos)
        req.setRawHeader(h.first, h.second);
    if (url.scheme() == QLatin1String("https")) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        if (m_verificar)
            tls.setPeerVerifyMode(QSslSocket::QueryPeer);
        tls.setAllowedNextProtocols({QByteArrayLiteral("http/1.1")});
        req.setSslConfiguration(tls);
    }
    QNetworkReply *reply = nullptr;
    if (metodo == "GET")
        reply = m_nam->get(req);
    else if (metodo == "PUT")
        reply = m_nam->put(req, corpo);
    else if (metodo == "POST")
        reply = m_nam->post(req, corpo);
    else if (metodo == "DELETE")
        reply = m_nam->deleteResource(req);
    if (!reply)
        return false;
    m_emVoo = true;
    const quint64 geracao = ++m_geracao;
    m_reply = reply;
    if (m_verificar) {
        // Checked once the handshake is done, before the request (and its credentials) goes out.
        connect(reply, &QNetworkReply::encrypted, this, [this, reply] {
            const QByteArray fp = sha256Certificado(reply->sslConfiguration().peerCertificate());
            reply->setProperty(kCertificado, fp);
            const QString recusa = m_verificar(fp);
            if (!recusa.isEmpty()) {
                reply->setProperty(kRecusa, recusa);
                reply->abort();
            }
        });
    }
    connect(reply, &QNetworkReply::finished, this, [this, reply, geracao, passo] { concluir(reply, geracao, passo); });
    return true;
}

void NucleoHttp::concluir(QNetworkReply *reply, quint64 geracao, int passo)
{
    reply->deleteLater();
    if (geracao != m_geracao)
        return;   // aborted: its answer belongs to nobody
    m_emVoo = false;
    m_reply = nullptr;
    RespostaHttp r;
    r.passo = passo;
    r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.razao = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    r.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toString();
    r.corpo = reply->readAll();
    if (reply->url().scheme() == QLatin1String("https")) {
        r.certificado = sha256Certificado(reply->sslConfiguration().peerCertificate());
        if (r.certificado.isEmpty())
            r.certificado = reply->property(kCertificado).toByteArray();
    }
    const QString recusa = reply->property(kRecusa).toString();
    if (!recusa.isEmpty()) {
        r.status = 0;
        r.corpo.clear();
        r.certificadoRecusado = true;
    }
    if (r.status == 0) {
        r.erroTransporte = true;
        r.codigoErro = int(reply->error());
        r.textoErro = recusa.isEmpty() ? reply->errorString() : recusa;
    }
    emit requestDone(r);
}

void NucleoHttp::abortar()
{
    ++m_geracao;
    m_emVoo = false;
    if (m_reply) {
        QNetworkReply *r = m_reply;
        m_reply = nullptr;
        r->abort();
    }
}

int fusoHorarioMinutos()
{
    bool ok = false;
    const int m = installSetting(Instalacao::FusoHorario).trimmed().toInt(&ok);
    return ok ? m : -180;
}

QString corpoParaLog(const QByteArray &corpo, int limite)
{
    QString s = QString::fromUtf8(corpo.left(limite * 4));
    if (s.size() > limite)
        s = s.left(limite) + QStringLiteral("...");
    return s;
}

QByteArray corpoJson(const nlohmann::ordered_json &j)
{
    return QByteArray::fromStdString(j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

} // namespace velmor
