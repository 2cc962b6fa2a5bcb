#include "AvisosEncomenda.h"

#include "ConexaoTrabalho.h"
#include "Db.h"
#include "Json.h"
#include "Mensagem.h"
#include "Paths.h"
#include "RegistroTabela.h"
#include "Validacao.h"
#include "VelmorMain.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QUrl>

#include <curl/curl.h>
#include <nlohmann/json.hpp>

namespace velmor {

namespace AvisosEncomenda {

namespace {
QString texto(const QVariant &v) { return v.isNull() ? QString() : v.toString(); }
QString pastaEncomendas() { return dbFolder(parametro(QStringLiteral("DS_DIR_FOTOS_ENC_PAR"))); }
QString fotoSeExiste(const QString &id, const char *sufixo, const QString &pasta = pastaEncomendas())
{
    static const QRegularExpression digitos(QStringLiteral("^[0-9]+$"));
    if (pasta.isEmpty() || !digitos.match(id).hasMatch())
        return QString();
    const QString arquivo = pasta + id + QString::fromLatin1(sufixo);
    return QFileInfo::exists(arquivo) ? arquivo : QString();
}
} // namespace

QStringList linhasEmail(const QVariantMap &e, const QString &nomeRemetente)
{
    const QString nome = texto(e.value(QStringLiteral("NM_PESSOA_PES")));
    const QString status = texto(e.value(QStringLiteral("CD_STATUS_ENC")));
    QStringList l{QStringLiteral("Sr(a) Condomino"), nome, QString()};
    // The line follows the statuses a parcel really has: a parcel already notified is still
    // waiting, and a cancelled one is "CANCELADO".
    if (status == QLatin1String("ENTREGUE"))
        l << QStringLiteral("Encomenda Entregue para: ") << texto(e.value(QStringLiteral("DS_RETIRADO_POR_ENC")));
    else if (status == QLatin1String("PENDENTE") || status == QLatin1String("AVISADO") || status == QLatin1String("E-MAIL")
             || status == QLatin1String("WPP"))
        l << QStringLiteral("Encomenda aguardando retirada");
    else if (status == QLatin1String("CANCELADO") || status == QLatin1String("CANCELADA"))
        l << QStringLiteral("Encomenda cancelada");
    const QString destino = texto(e.value(QStringLiteral("DS_DESTINADO_PARA_ENC")));
    l << QString() << QString() << QStringLiteral("Esta encomenda esta destinada para : ") + (destino.isEmpty() ? nome : destino)
      << QStringLiteral("Codigo de Rastreio : ") + texto(e.value(QStringLiteral("CD_ENCOMENDA_ENC")))
      << QStringLiteral("Codigo de Retirada : ") + texto(e.value(QStringLiteral("CD_RETIRADA_ENC"))) << QString() << QString()
      << QStringLiteral("Att") << nomeRemetente << QString() << QString()
      << QStringLiteral("Atencao: Mensagem automatica favor nao responder.");
    return l;
}

QStringList enderecos(const QString &t)
{
    static const QRegularExpression separadores(QStringLiteral("[,;\\s]+"));
    static const QRegularExpression endereco(QStringLiteral("^[A-Za-z0-9.!#$%&'*+/=?^_`{|}~-]+@[A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)*$"));
    QStringList r;
    for (const QString &p : t.split(separadores, Qt::SkipEmptyParts)) {
        QString a = p;
        if (a.startsWith(QLatin1Char('<')) && a.endsWith(QLatin1Char('>')))
            a = a.mid(1, a.size() - 2);
        if (endereco.match(a).hasMatch())
            r << a;
    }
    return r;
}

QStringList anexos(const QString &id, const QString &status)
{
    QStringList r;
    if (const QString e = fotoSeExiste(id, "E.jpg"); !e.isEmpty())
        r << e;
    if (status == QLatin1String("ENTREGUE"))
        if (const QString f = fotoSeExiste(id, "R.jpg"); !f.isEmpty())
            r << f;
    return r;
}

QString caminhoImagem(const QString &id) { return fotoSeExiste(id, "E.jpg"); }
QString caminhoImagem(const QString &id, const QString &pastaGravada) { return fotoSeExiste(id, "E.jpg", dbFolder(pastaGravada)); }

QByteArray corpoWhatsApp(const QString &telefone, const QString &caminho)
{
    auto valor = [](const QString &v) { return QByteArray::fromStdString(nlohmann::json(v.toStdString()).dump()); };
    return "{\"nome_contato\": " + valor(telefone) + ", \"mensagem\": "
           + valor(QStringLiteral("Olá existe uma encomenda aguardando sua retirada.")) + ", \"caminho_imagem\": "
           + valor(caminho) + "}";
}

QString sqlAviso()
{
    return QStringLiteral(
        "INSERT INTO ENCOMENDA_AVISOS (ID_CODIGO_PES_ECA, ID_CODIGO_ENC_ECA, CD_SITUACAO_ECA, CD_STATUS_ECA, DS_OBS_ECA, "
        "CD_USU_CADASTRO_ECA, TS_CADASTRO_ECA) VALUES (?, ?, ?, ?, ?, ?, NOW())");
}

bool gravarAviso(const QSqlDatabase &db, const QString &idPessoa, const QString &idEncomenda, const QString &situacao,
                 const QString &status, const QString &obs, int usuario)
{
    SqlQuery q(db);
    return q.exec(sqlAviso(), {idPessoa.toLongLong(), idEncomenda.toLongLong(), situacao, status, obs, usuario});
}

QString sqlAvisos()
{
    return QStringLiteral("SELECT CD_SITUACAO_ECA, TS_CADASTRO_ECA, CD_STATUS_ECA, DS_OBS_ECA FROM ENCOMENDA_AVISOS "
                          "WHERE ID_CODIGO_ENC_ECA = ? ORDER BY ID_CODIGO_ECA");
}

bool lerAvisos(const QSqlDatabase &db, const QString &idEncomenda, QList<QStringList> *linhas)
{
    linhas->clear();
    SqlQuery q(db);
    if (!q.exec(sqlAvisos(), {idEncomenda.toLongLong()}))
        return false;
    while (q.next()) {
        QStringList l;
        for (int c = 0; c < 4; ++c)
            l << RegistroTabela::texto(q.value(c));
        linhas->append(l);
    }
    return true;
}

bool gravarStatus(const QSqlDatabase &db, const QString &idEncomenda, const QString &status, int usuario,
                  const QDateTime &quando, bool mostrarErro)
{
    const QString sql = QStringLiteral("UPDATE ENCOMENDAS SET CD_STATUS_ENC = ?, CD_USU_ULT_ATU_ENC = ?, TS_ULT_ATU_ENC = ")
                        + (quando.isValid() ? QStringLiteral("?") : QStringLiteral("NOW()"))
                        + QStringLiteral(" WHERE ID_CODIGO_ENC = ?");
    QVariantList valores{status, usuario};
    if (quando.isValid())
        valores << quando;
    valores << idEncomenda.toLongLong();
    SqlQuery q(db);
    if (!q.exec(sql, valores)) {
        if (mostrarErro)
            ShowMessage(QStringLiteral("Erro Sql\r") + sql);
        return false;
    }
    return q.numRowsAffected() > 0;
}

} // namespace AvisosEncomenda

// ---- SMTP --------------------------------------------------------------------------

namespace {
size_t descartar(char *, size_t tamanho, size_t n, void *) { return tamanho * n; }

int progresso(void *abortar, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<std::atomic<bool> *>(abortar)->load() ? 1 : 0;
}

// A header text: as it is when it is plain ASCII (a display name quoted), else encoded as
// UTF-8; line breaks never get through.
QByteArray palavraCabecalho(const QString &t, bool citar)
{
    static const QRegularExpression simples(QStringLiteral("^[ -~]*$"));
    if (simples.match(t).hasMatch() && !t.contains(QLatin1Char('"')) && !t.contains(QLatin1Char('\\')))
        return citar ? '"' + t.toLatin1() + '"' : t.toLatin1();
    return "=?UTF-8?B?" + t.toUtf8().toBase64() + "?=";
}
} // namespace

EnvioSmtp::EnvioSmtp()
{
    static const bool iniciado = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    Q_UNUSED(iniciado);
}

EnvioSmtp::~EnvioSmtp() { encerrar(); }

void EnvioSmtp::encerrar()
{
    if (m_curl)
        curl_easy_cleanup(static_cast<CURL *>(m_curl));
    m_curl = nullptr;
}

void EnvioSmtp::conectar(const ConfigSmtp &c)
{
    encerrar();
    m_abortar = false;
    CURL *h = curl_easy_init();
    m_curl = h;
    // Implicit TLS on the submission port that speaks it; STARTTLS demanded anywhere else.
    m_url = (c.porta == 465 ? "smtps://" : "smtp://") + QUrl(QStringLiteral("//") + c.host).host(QUrl::FullyEncoded).toUtf8()
            + ':' + QByteArray::number(c.porta);
    m_ca = c.arquivoCA.toUtf8();
    m_usuario = c.usuario.toUtf8();
    m_senha = c.senha.toUtf8();
    curl_easy_setopt(h, CURLOPT_URL, m_url.constData());
    curl_easy_setopt(h, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    curl_easy_setopt(h, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!m_ca.isEmpty())
        curl_easy_setopt(h, CURLOPT_CAINFO, m_ca.constData());
    curl_easy_setopt(h, CURLOPT_USERNAME, m_usuario.constData());
    curl_easy_setopt(h, CURLOPT_PASSWORD, m_senha.constData());
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(c.tempoLimiteMs));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(c.tempoLimiteMs));
    // Also bounds the wait for the answer to QUIT when a silent server is left.
    curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(qMax(1, c.tempoLimiteMs / 1000)));
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, descartar);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, progresso);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &m_abortar);
    // The login is checked before any message: a NOOP after the greeting, TLS and AUTH.
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, "NOOP");
    char erro[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, erro);
    const CURLcode r = curl_easy_perform(h);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, nullptr);
    if (r != CURLE_OK) {
        const QString motivo = QString::fromUtf8(*erro ? erro : curl_easy_strerror(r));
        encerrar();
        emit conectou(false, motivo);
        return;
    }
    emit conectou(true, QString());
}

void EnvioSmtp::enviar(const EmailAviso &m)
{
    CURL *h = static_cast<CURL *>(m_curl);
    if (!h) {
        emit enviou(false, QStringLiteral("sem conexão"));
        return;
    }
    const QByteArray de = '<' + m.remetente.toUtf8() + '>';
    curl_easy_setopt(h, CURLOPT_MAIL_FROM, de.constData());
    // The recipients travel in the envelope only, as plain addresses.
    curl_slist *rcpt = nullptr;
    for (const QString &d : m.destinatarios)
        rcpt = curl_slist_append(rcpt, ('<' + d.toUtf8() + '>').constData());
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, rcpt);
    curl_slist *cab = nullptr;
    const QByteArray linhas[] = {"Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1(),
                                 "From: " + palavraCabecalho(m.nomeRemetente, true) + ' ' + de, "Reply-To: " + de,
                                 "Subject: " + palavraCabecalho(m.assunto, false)};
    for (const QByteArray &l : linhas)
        cab = curl_slist_append(cab, l.constData());
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, cab);
    curl_mime *mime = curl_mime_init(h);
    curl_mimepart *texto = curl_mime_addpart(mime);
    const QByteArray corpo = m.linhas.join(QStringLiteral("\r\n")).toUtf8() + "\r\n";
    curl_mime_data(texto, corpo.constData(), size_t(corpo.size()));
    curl_mime_type(texto, "text/plain; charset=UTF-8");
    curl_mime_encoder(texto, "base64");
    for (const QString &a : m.anexos) {
        curl_mimepart *p = curl_mime_addpart(mime);
        curl_mime_filedata(p, QFile::encodeName(a).constData());
        curl_mime_filename(p, QFileInfo(a).fileName().toUtf8().constData());
        curl_mime_type(p, "image/jpeg");
        curl_mime_encoder(p, "base64");
    }
    curl_easy_setopt(h, CURLOPT_MIMEPOST, mime);
    char erro[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, erro);
    const CURLcode r = curl_easy_perform(h);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(h, CURLOPT_MIMEPOST, nullptr);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, nullptr);
    curl_mime_free(mime);
    curl_slist_free_all(cab);
    curl_slist_free_all(rcpt);
    if (r != CURLE_OK) {
        emit enviou(false, QString::fromUtf8(*erro ? erro : curl_easy_strerror(r)));
        return;
    }
    emit enviou(true, QString());
}

// ---- WhatsApp ----------------------------------------------------------------------

EnvioWhatsApp::EnvioWhatsApp(QObject *parent, int tempoLimiteMs)
    : QObject(parent), m_rede(new QNetworkAccessManager(this)), m_tempoLimiteMs(tempoLimiteMs)
{
}

void EnvioWhatsApp::enviar(const QString &ip, const QString &porta, const QString &telefone, const QString &caminho)
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(ip);
    url.setPort(porta.toInt());
    url.setPath(QStringLiteral("/enviar_mensagem"));
    QNetworkRequest req(url);
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json; charset=utf-8"));
    req.setRawHeader("Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
    req.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("Mozilla/3.0 (compatible; Indy Library)"));
    req.setTransferTimeout(m_tempoLimiteMs);
    QNetworkReply *r = m_rede->post(req, AvisosEncomenda::corpoWhatsApp(telefone, caminho));
    connect(r, &QNetworkReply::finished, this, [this, r] {
        r->deleteLater();
        RetornoWA w;
        const QByteArray corpo = r->readAll();
        const QString json = QString::fromUtf8(corpo).remove(QLatin1Char('\n'));
        const QString status = r->error() == QNetworkReply::NoError ? Pega_Execucao(QStringLiteral("Encomenda"), json,
                                                                                     QStringLiteral("status"))
                                                                  : QString();
        if (r->error() != QNetworkReply::NoError || status == QLatin1String("#ERRO#")) {
            w.auximagem = QStringLiteral("erro");
            w.auxStatus = QStringLiteral("NOK");
            w.auxParar = true;
            w.erro = r->error() == QNetworkReply::ConnectionRefusedError
                         ? QStringLiteral("Erro de Conexão com servidor de Envio de Mensagens!")
                         : (r->error() != QNetworkReply::NoError ? r->errorString() : QStringLiteral("Resposta inválida: ") + json.left(200));
        } else {
            w.auximagem = Pega_Execucao(QStringLiteral("Encomenda"), json, QStringLiteral("imagem"));
            w.auxmensagem = Pega_Execucao(QStringLiteral("Encomenda"), json, QStringLiteral("mensagem"));
            w.auxStatus = status;
        }
        emit respondeu(w);
    });
}

// ---- WhatsApp notices off the window's thread ---------------------------------------

AvisoWhatsApp::AvisoWhatsApp(const QString &conexao, int tempoLimiteMs) : m_origem(conexao), m_tempoLimiteMs(tempoLimiteMs) {}

AvisoWhatsApp::~AvisoWhatsApp()
{
    // The module's statements go before their connection.
    m_validacoes.reset();
    m_conexao.reset();
}

void AvisoWhatsApp::iniciar()
{
    m_conexao = std::make_unique<ConexaoTrabalho>(m_origem, QStringLiteral("velmor_avisos_wpp"));
    if (m_conexao->ok())
        m_validacoes = std::make_unique<TdmValidacoes>(m_conexao->db(), TdmValidacoes::Avisos::Log);
    m_envio = new EnvioWhatsApp(this, m_tempoLimiteMs);
    connect(m_envio, &EnvioWhatsApp::respondeu, this, &AvisoWhatsApp::respondeu);
}

void AvisoWhatsApp::avisar(const PedidoWpp &pedido)
{
    m_atual = ResultadoWpp();
    m_atual.pedido = pedido;
    if (!m_validacoes) {
        m_atual.erroConexao = m_conexao ? m_conexao->erro() : QStringLiteral("?");
        emit avisado(m_atual);
        return;
    }
    const Rec_Cryp_Pessoa p = m_validacoes->Validacao_Pegar_Pessoa_Crypt(pedido.idPessoa);
    QString telefone;
    for (QChar c : p.auxNR_TELEFONE_CEL_PSC)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            telefone += c;
    if (!p.Find || telefone.isEmpty()) {
        m_atual.semTelefone = true;
        terminar();
        return;
    }
    m_envio->enviar(m_ip, m_porta, telefone, AvisosEncomenda::caminhoImagem(pedido.idEncomenda, m_pasta));
}

void AvisoWhatsApp::lerParametros()
{
    m_ip.clear();
    m_porta.clear();
    m_pasta.clear();
    if (!m_conexao || !m_conexao->ok())
        return;
    SqlQuery q(m_conexao->db());
    if (q.exec(QStringLiteral("SELECT CD_IP_WA_PAR, CD_PORTA_WA_PAR, DS_DIR_FOTOS_ENC_PAR FROM PARAMETROS"), {}) && q.next()) {
        m_ip = RegistroTabela::texto(q.value(0));
        m_porta = RegistroTabela::texto(q.value(1));
        m_pasta = RegistroTabela::texto(q.value(2));
    }
}

void AvisoWhatsApp::lerLista(const QString &sql)
{
    QList<QVariantMap> linhas;
    bool ok = false;
    if (m_conexao && m_conexao->ok()) {
        RegistroTabela leitor(QStringLiteral("ENCOMENDAS"), QStringLiteral("ID_CODIGO_ENC"));
        leitor.setConexao(m_conexao->db());
        ok = leitor.ler(sql, {}, &linhas);
    }
    emit listaLida(ok, linhas);
}

void AvisoWhatsApp::terminar()
{
    // The screen shows the parcel's log as the notice left it; read here, it costs the window
    // nothing.
    m_atual.avisosLidos = AvisosEncomenda::lerAvisos(m_conexao->db(), m_atual.pedido.idEncomenda, &m_atual.avisos);
    emit avisado(m_atual);
}

void AvisoWhatsApp::respondeu(const RetornoWA &r)
{
    m_atual.retorno = r;
    const PedidoWpp &p = m_atual.pedido;
    const QSqlDatabase db = m_conexao->db();
    if (r.auxStatus != QLatin1String("sucesso")) {
        m_atual.avisoGravado = AvisosEncomenda::gravarAviso(db, p.idPessoa, p.idEncomenda, QStringLiteral("NÃO AVISADO"),
                                                            QStringLiteral("ERRO"), QString(), p.usuario);
    } else {
        QString obs;
        if (r.auxmensagem != QLatin1String("OK"))
            obs += QStringLiteral("Mensagem não enviada/ ");
        if (r.auximagem != QLatin1String("OK"))
            obs += QStringLiteral("Imagem não enviada");
        m_atual.avisoGravado = AvisosEncomenda::gravarAviso(db, p.idPessoa, p.idEncomenda, QStringLiteral("WPP"),
                                                            QStringLiteral("SUCESSO"), obs, p.usuario);
        if (m_atual.avisoGravado) {
            m_atual.quando = QDateTime::currentDateTime();
            m_atual.statusGravado =
                AvisosEncomenda::gravarStatus(db, p.idEncomenda, QStringLiteral("WPP"), p.usuario, m_atual.quando, false);
        }
    }
    terminar();
}

} // namespace velmor
