#pragma once
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <QDateTime>

#include <atomic>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

namespace velmor {

// The notices of a waiting parcel: the e-mail through the condominium's SMTP server and the
// WhatsApp message through the gateway, with the log of each notice sent.
namespace AvisosEncomenda {

// The plain-text body of the e-mail for a parcel row (its columns and NM_PESSOA_PES), one
// line each; the sender name closes it.
QStringList linhasEmail(const QVariantMap &encomenda, const QString &nomeRemetente);
// The addresses of a personal-data e-mail text (separated by commas, semicolons or blanks);
// a text that is no plain address is left out, so nothing but an address reaches the server.
QStringList enderecos(const QString &texto);
// The photo files a parcel's e-mail carries: the goods, and for a parcel "ENTREGUE" also the
// pickup, each when it exists.
QStringList anexos(const QString &idEncomenda, const QString &status);
// The goods photo of a parcel when it exists, else empty (the gateway reads it itself).
QString caminhoImagem(const QString &idEncomenda);
// The same in the parcel photo folder as PARAMETROS holds it.
QString caminhoImagem(const QString &idEncomenda, const QString &pastaGravada);
// The gateway's request body: three members in their order, one blank after each colon and
// each comma between members, every value escaped by the JSON writer.
QByteArray corpoWhatsApp(const QString &telefone, const QString &caminhoImagem);

// Atualiza_Avisos_Encomenda: one log row by the operator at the server's time; false when the
// insert fails (the caller shows "Erro Sql" with sqlAviso()).
bool gravarAviso(const QSqlDatabase &db, const QString &idPessoa, const QString &idEncomenda, const QString &situacao,
                 const QString &status, const QString &obs, int usuario);
QString sqlAviso();
// Carrega_Encomenda_Avisos: the log rows of a parcel, in order, each as its situation, time,
// status and remark; false when the read fails (the caller shows "Erro Sql" with sqlAvisos()).
bool lerAvisos(const QSqlDatabase &db, const QString &idEncomenda, QList<QStringList> *linhas);
QString sqlAvisos();
// Atualiza_Status_Encomenda: the parcel's status, with the operator and the time given (the
// server's time when it is null); false after the "Erro Sql" message when `mostrarErro`.
bool gravarStatus(const QSqlDatabase &db, const QString &idEncomenda, const QString &status, int usuario,
                  const QDateTime &quando = {}, bool mostrarErro = true);

} // namespace AvisosEncomenda

// The installation setting naming the CA file that verifies the SMTP server (empty or missing:
// the system's authorities).
inline const QString kCertificadosEmail = QStringLiteral("CertificadosEmail");

struct ConfigSmtp {
    QString host;
    int porta = 25;
    QString usuario, senha;   // never logged
    QString arquivoCA;        // empty: the system's authorities
    int tempoLimiteMs = 60000;
};

struct EmailAviso {
    QString remetente, nomeRemetente, assunto;
    QStringList destinatarios, linhas, anexos;
};

// The SMTP client of the e-mail notices, on a thread of its own: TLS 1.2 or later with the
// server's certificate verified (implicit TLS on port 465, STARTTLS required on any other),
// the login checked once at connect, then one message at a time on the same connection.
class EnvioSmtp : public QObject {
    Q_OBJECT
public:
    EnvioSmtp();
    ~EnvioSmtp() override;
    // Ends a transfer in progress at its next step (from any thread).
    void abortar() { m_abortar = true; }

public slots:
    void conectar(const velmor::ConfigSmtp &config);
    void enviar(const velmor::EmailAviso &email);
    void encerrar();

signals:
    void conectou(bool ok, const QString &erro);
    void enviou(bool ok, const QString &erro);

private:
    void *m_curl = nullptr;
    QByteArray m_url, m_ca, m_usuario, m_senha;
    std::atomic<bool> m_abortar{false};
};

// One request to the WhatsApp gateway (Enviar_WhatsAPP) and its result (TReturn_WA).
struct RetornoWA {
    QString auximagem = QStringLiteral("NOK"), auxmensagem = QStringLiteral("NOK"), auxStatus = QStringLiteral("erro");
    bool auxParar = false;
    QString erro;   // the transport failure told to the operator
};

class EnvioWhatsApp : public QObject {
    Q_OBJECT
public:
    explicit EnvioWhatsApp(QObject *parent = nullptr, int tempoLimiteMs = 30000);
    void enviar(const QString &ip, const QString &porta, const QString &telefone, const QString &caminhoImagem);

signals:
    void respondeu(const velmor::RetornoWA &r);

private:
    QNetworkAccessManager *m_rede;
    int m_tempoLimiteMs;
};

class ConexaoTrabalho;
class TdmValidacoes;

// One WhatsApp notice of a parcel (Enviando_Mensagens_WPP without its screen).
struct PedidoWpp {
    QString idPessoa, idEncomenda;
    int usuario = 0;            // the operator, into the log row and the parcel
};
// What it came to.
struct ResultadoWpp {
    PedidoWpp pedido;
    bool semTelefone = false;   // no personal data or no digit in the mobile phone
    RetornoWA retorno;          // the gateway's answer
    bool avisoGravado = false;  // the log row was written
    bool statusGravado = false; // the parcel became "WPP" ...
    QDateTime quando;           // ... at this time
    bool avisosLidos = false;   // the parcel's log as it is after the notice:
    QList<QStringList> avisos;
    QString erroConexao;        // the worker's own connection could not be opened
};

// The WhatsApp notices, one at a time, on a thread of their own with their own connection:
// the personal data read, the gateway asked, the log row and the parcel's status written, so
// that none of it holds the window.
class AvisoWhatsApp : public QObject {
    Q_OBJECT
public:
    // `conexao`: the name of the program's connection to clone.
    AvisoWhatsApp(const QString &conexao, int tempoLimiteMs);
    ~AvisoWhatsApp() override;

public slots:
    // On the thread, before any notice.
    void iniciar();
    // The gateway's address and the parcel photo folder, read again at the start of each run.
    void lerParametros();
    void avisar(const velmor::PedidoWpp &pedido);
    // The rows of the pending run's list (a full scan of the parcels: kept off the window).
    void lerLista(const QString &sql);

signals:
    void avisado(const velmor::ResultadoWpp &resultado);
    void listaLida(bool ok, const QList<QVariantMap> &linhas);

private:
    void respondeu(const RetornoWA &r);
    void terminar();

    QString m_origem;
    int m_tempoLimiteMs;
    QString m_ip, m_porta, m_pasta;
    std::unique_ptr<ConexaoTrabalho> m_conexao;
    std::unique_ptr<TdmValidacoes> m_validacoes;
    EnvioWhatsApp *m_envio = nullptr;
    ResultadoWpp m_atual;       // the notice waiting for the gateway
};

} // namespace velmor

Q_DECLARE_METATYPE(velmor::ConfigSmtp)
Q_DECLARE_METATYPE(velmor::EmailAviso)
Q_DECLARE_METATYPE(velmor::RetornoWA)
Q_DECLARE_METATYPE(velmor::PedidoWpp)
Q_DECLARE_METATYPE(velmor::ResultadoWpp)
