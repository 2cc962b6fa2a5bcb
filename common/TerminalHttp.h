#pragma once
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <nlohmann/json.hpp>

class QNetworkAccessManager;
class QNetworkReply;
class QAuthenticator;

// The request core of the terminals that speak HTTP with digest authentication (Hikvision
// ISAPI, Nice face LAPI): one request in flight, the device web user and password answered
// to the terminal's challenge, a client time-out, and abortar() for the caller's command
// time-out, after which the aborted request's late answer never reaches anybody.

namespace velmor {

// One answer as the request-done handlers read it.
struct RespostaHttp {
    int passo = -1;
    bool erroTransporte = false;   // no answer: refused, closed, aborted, client time-out
    int codigoErro = 0;            // QNetworkReply::NetworkError when erroTransporte
    QString textoErro;
    int status = 0;
    QString razao;
    QString contentType;
    QByteArray corpo;
    // HTTPS: the SHA-256 of the peer's certificate (lower-case hex), empty for plain HTTP.
    QByteArray certificado;
    // The peer's certificate was refused by the caller's check; nothing was sent to it.
    bool certificadoRecusado = false;

    bool json() const { return contentType.contains(QLatin1String("application/json"), Qt::CaseInsensitive); }
    // Status 200 with a body: the only answer that moves a chain on.
    bool ok() const { return !erroTransporte && status == 200 && !corpo.trimmed().isEmpty(); }
};

class NucleoHttp : public QObject {
    Q_OBJECT
public:
    explicit NucleoHttp(QObject *parent = nullptr);
    ~NucleoHttp() override;

    // The digest credentials; sent only when the terminal challenges, and only once per
    // request, so wrong credentials end in the terminal's 401.
    void setCredenciais(const QString &usuario, const QString &senha);
    void setTimeoutCliente(int ms) { m_timeoutMs = ms; }
    // The User-Agent the requests carry (kAgenteTerminal unless set).
    void setAgente(const QByteArray &agente) { m_agente = agente; }
    // Headers every request carries besides Content-Type, User-Agent and Accept.
    void setCabecalhos(const QList<QPair<QByteArray, QByteArray>> &cabecalhos) { m_cabecalhos = cabecalhos; }
    // HTTPS peers whose certificate is not signed by a known authority (the controllers'
    // own): the handshake takes any certificate, and this check, given the SHA-256 of the
    // certificate as lower-case hex, decides once the handshake is done and before anything
    // is sent. A non-empty text refuses the peer: the request ends as a transport failure
    // with that text and certificadoRecusado set.
    using VerificacaoCertificado = std::function<QString(const QByteArray &sha256)>;
    void setVerificacaoCertificado(VerificacaoCertificado f) { m_verificar = std::move(f); }

    // Sends one request; false (nothing sent) while another is in flight or for a method
    // other than GET, PUT, POST and DELETE.
    bool enviar(int passo, const QByteArray &metodo, const QUrl &url, const QByteArray &contentType,
                const QByteArray &corpo);
    bool ocupado() const { return m_emVoo; }
    // Drops the request in flight; its answer is ignored.
    void abortar();

signals:
    void requestDone(const velmor::RespostaHttp &resposta);

private:
    void autenticar(QNetworkReply *reply, QAuthenticator *auth);
    void concluir(QNetworkReply *reply, quint64 geracao, int passo);

    QNetworkAccessManager *m_nam;
    QPointer<QNetworkReply> m_reply;
    QString m_usuario, m_senha;
    quint64 m_geracao = 0;
    bool m_emVoo = false;
    int m_timeoutMs = 30000;
    QByteArray m_agente;
    QList<QPair<QByteArray, QByteArray>> m_cabecalhos;
    VerificacaoCertificado m_verificar;
};

// The headers every terminal request carries.
inline constexpr const char *kAgenteTerminal = "Mozilla/4.0 (compatible; ICS)";
inline constexpr const char *kAceitaTerminal = "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*";

// Answers a terminal's digest (or basic) challenge with the credentials, once per request:
// a second challenge of the same request is a refusal and ends it in the 401. A fresh
// challenge after the terminal rebooted is answered like the first one.
void responderDesafio(QNetworkReply *reply, QAuthenticator *auth, const QString &usuario, const QString &senha);

// The installation's time zone (setting FusoHorario, minutes from UTC, default -180).
int fusoHorarioMinutos();

// A body shortened for a log line: no more than limite characters.
QString corpoParaLog(const QByteArray &corpo, int limite = 100);

// A request body from the JSON writer (compact, invalid UTF-8 replaced).
QByteArray corpoJson(const nlohmann::ordered_json &j);

} // namespace velmor

Q_DECLARE_METATYPE(velmor::RespostaHttp)
