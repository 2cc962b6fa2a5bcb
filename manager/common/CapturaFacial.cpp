#include "CapturaFacial.h"

#include "Db.h"
#include "TerminalHttp.h"

#include <QAuthenticator>
#include <QComboBox>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>

#include <nlohmann/json.hpp>

namespace velmor {

namespace {
const QString kFotoNaoCapturada = QStringLiteral("Foto não capturada mude sua posição em frente a facial, tente novamente!");
} // namespace

CapturaFacial::CapturaFacial(QObject *parent, int tempoLimiteMs)
    : QObject(parent), m_rede(new QNetworkAccessManager(this)), m_tempoLimite(tempoLimiteMs)
{
    connect(m_rede, &QNetworkAccessManager::authenticationRequired, this,
            [this](QNetworkReply *r, QAuthenticator *a) { responderDesafio(r, a, m_usuario, m_senha); });
}

void CapturaFacial::setCredenciais(const QString &usuario, const QString &senha)
{
    m_usuario = usuario;
    m_senha = senha;
}

bool CapturaFacial::ehJpeg(const QByteArray &b)
{
    return b.size() > 4 && quint8(b.at(0)) == 0xFF && quint8(b.at(1)) == 0xD8 && quint8(b.at(b.size() - 2)) == 0xFF
           && quint8(b.at(b.size() - 1)) == 0xD9;
}

bool CapturaFacial::gravarFoto(const QByteArray &jpeg, const QString &destino)
{
    if (!ehJpeg(jpeg))
        return false;
    QSaveFile f(destino);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(jpeg);
    return f.commit();
}

QByteArray CapturaFacial::jpegHikvision(const QByteArray &corpo, QString *erro)
{
    const int ocorrencias = int(corpo.count("Content-Length"));
    if (ocorrencias == 0) {
        *erro = QStringLiteral("Foto não recebida. Verifique o enquadramento correto da Pessoa na silueta exibida na Facial!");
        return {};
    }
    static const QRegularExpression re(QStringLiteral("Content-Length:\\s*(\\d+)"));
    const QString texto = QString::fromLatin1(corpo);
    qsizetype n = -1;
    int achados = 0;
    for (auto it = re.globalMatch(texto); it.hasNext(); ++achados)
        n = it.next().captured(1).toLongLong();
    if (achados < ocorrencias || n < 1) {
        *erro = kFotoNaoCapturada;
        return {};
    }
    // The part's header names the length right after the colon; its blank line follows.
    const QByteArray marca = "Content-Length:" + QByteArray::number(n);
    const qsizetype pos = corpo.indexOf(marca);
    if (pos < 0) {
        *erro = kFotoNaoCapturada;
        return {};
    }
    const qsizetype inicio = pos + marca.size() + 4;
    if (inicio + n > corpo.size()) {
        *erro = kFotoNaoCapturada;
        return {};
    }
    return corpo.mid(inicio, n);
}

bool CapturaFacial::capturar(const Terminal &t, const QString &destino)
{
    if (m_ocupada)
        return false;
    m_ocupada = true;
    m_digital = false;
    m_terminal = t;
    m_destino = destino;
    m_passo = 0;
    // The terminal must answer a ping first (4 s, 56 bytes).
    m_ping = new QProcess(this);
    m_ping->setProgram(QStringLiteral("ping"));
    m_ping->setArguments({QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-W"), QStringLiteral("4"),
                          QStringLiteral("-s"), QStringLiteral("56"), t.ip});
    connect(m_ping, &QProcess::finished, this, [this](int codigo, QProcess::ExitStatus st) {
        m_ping->deleteLater();
        m_ping = nullptr;
        aposPing(st == QProcess::NormalExit && codigo == 0);
    });
    connect(m_ping, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart && m_ping) {
            m_ping->deleteLater();
            m_ping = nullptr;
            aposPing(false);
        }
    });
    if (t.ip.startsWith(QLatin1Char('-'))) {
        m_ping->deleteLater();
        m_ping = nullptr;
        aposPing(false);
        return true;
    }
    m_ping->start();
    return true;
}

bool CapturaFacial::capturarDigital(const Terminal &t)
{
    if (m_ocupada)
        return false;
    m_ocupada = true;
    m_digital = true;
    m_terminal = t;
    enviar(QStringLiteral("/ISAPI/AccessControl/CaptureFingerPrint"),
           "<CaptureFingerPrintCond version=\"2.0\" xmlns=\"http://www.isapi.org/ver20/XMLSchema\">"
           "<fingerNo>1</fingerNo></CaptureFingerPrintCond>",
           "application/xml");
    return true;
}

QString CapturaFacial::modeloDigital(const QByteArray &corpo)
{
    const qsizetype inicio = corpo.indexOf("<fingerData>");
    if (inicio < 0)
        return {};
    const qsizetype de = inicio + qsizetype(qstrlen("<fingerData>"));
    const qsizetype fim = corpo.indexOf("</fingerData>", de);
    return fim < 0 ? QString() : QString::fromUtf8(corpo.mid(de, fim - de)).trimmed();
}

void CapturaFacial::aposPing(bool respondeu)
{
    if (!respondeu) {
        emit falhou(QStringLiteral("Facial IP %1 solicitada não se encontrada conectada na rede!").arg(m_terminal.ip));
        return fim();
    }
    switch (m_terminal.tipo) {
    case ControlId: {
        m_passo = 1;
        nlohmann::ordered_json j;
        j["login"] = m_usuario.toStdString();
        j["password"] = m_senha.toStdString();
        enviar(QStringLiteral("/login.fcgi"), QByteArray::fromStdString(j.dump()), "application/json");
        return;
    }
    case Hikvision:
        enviar(QStringLiteral("/ISAPI/AccessControl/CaptureFaceData"),
               "<CaptureFaceDataCond version=\"2.0\" xmlns=\"http://www.isapi.org/ver20/XMLSchema\">"
               "<captureInfrared>false</captureInfrared><dataType>binary</dataType></CaptureFaceDataCond>",
               "application/xml");
        return;
    case Intelbras:
        enviar(QStringLiteral("/cgi-bin/snapshot.cgi?channel=1"), QByteArray(), "application/xml");
        return;
    default:
        fim();
    }
}

void CapturaFacial::enviar(const QString &caminho, const QByteArray &corpo, const QByteArray &tipoConteudo)
{
    QNetworkRequest req(QUrl(QStringLiteral("http://%1:%2%3").arg(m_terminal.ip, m_terminal.porta, caminho)));
    req.setHeader(QNetworkRequest::ContentTypeHeader, tipoConteudo);
    req.setHeader(QNetworkRequest::UserAgentHeader, QByteArray("Mozilla/4.0 (compatible; ICS)"));
    req.setRawHeader("Accept", "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*");
    req.setTransferTimeout(m_tempoLimite);
    req.setMaximumRedirectsAllowed(5);
    m_reply = m_rede->post(req, corpo);
    connect(m_reply, &QNetworkReply::finished, this, [this, r = m_reply.data()] { resposta(r); });
}

void CapturaFacial::resposta(QNetworkReply *r)
{
    r->deleteLater();
    const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray corpo = r->readAll();
    if (status == 0) {
        emit falhou(r->error() == QNetworkReply::OperationCanceledError || r->error() == QNetworkReply::TimeoutError
                        ? QStringLiteral("Sem comunicação com a facial!")
                        : QStringLiteral("Post falhou com o erro #%1").arg(int(r->error())));
        return fim();
    }
    if (status != 200) {
        emit falhou(QStringLiteral("Solicitação Falhou código : %1").arg(status)
                    + (m_digital ? QStringLiteral(" tente novamente!") : QString()));
        return fim();
    }
    if (corpo.isEmpty())
        return fim();
    if (m_digital) {
        const QString modelo = modeloDigital(corpo);
        if (modelo.isEmpty())
            emit falhou(QStringLiteral("Digital não capturada tente novamente!"));
        else
            emit digitalCapturada(modelo);
        return fim();
    }
    if (m_terminal.tipo == ControlId && m_passo == 1) {
        const auto j = nlohmann::json::parse(corpo.toStdString(), nullptr, false);
        const std::string sessao = j.is_object() && j.contains("session") && j["session"].is_string()
                                       ? j["session"].get<std::string>()
                                       : std::string();
        if (sessao.empty()) {
            emit falhou(QStringLiteral("Solicitação Falhou código : %1").arg(status));
            return fim();
        }
        m_passo = 2;
        nlohmann::ordered_json pedido;
        pedido["type"] = "face";
        pedido["user_id"] = 999998;
        pedido["save"] = false;
        pedido["sync"] = false;
        pedido["auto"] = true;
        pedido["countdown"] = 3;
        enviar(QStringLiteral("/remote_enroll.fcgi?session=") + QString::fromStdString(sessao),
               QByteArray::fromStdString(pedido.dump()), "application/json");
        return;
    }
    if (m_terminal.tipo == ControlId) {
        // The picture comes through the monitor ("0040"); this answer is not used.
        emit aguardandoFoto();
        return fim();
    }
    QByteArray jpeg = corpo;
    if (m_terminal.tipo == Hikvision) {
        QString erro;
        jpeg = jpegHikvision(corpo, &erro);
        if (jpeg.isEmpty()) {
            emit falhou(erro);
            return fim();
        }
    }
    if (!gravarFoto(jpeg, m_destino)) {
        emit falhou(kFotoNaoCapturada);
        return fim();
    }
    emit fotoGravada(m_destino);
    fim();
}

void CapturaFacial::fim() { m_ocupada = false; }

bool lerTerminaisCaptura(QComboBox *lista, const QSqlDatabase &db, QString *sql)
{
    lista->clear();
    *sql = QStringLiteral(
        "SELECT E.DS_EQUIPAMENTO_EQP, E.CD_IP_EQP, E.CD_PORTA_EQP, E.ID_CODIGO_EQT_EQP FROM EQUIPAMENTOS E "
        "JOIN EQUIPAMENTO_TIPOS T ON T.ID_CODIGO_EQT = E.ID_CODIGO_EQT_EQP WHERE E.CD_STATUS_EQP = \"ATIVO\" "
        "AND E.IC_HABILITADO_EQP = \"True\" AND E.ID_CODIGO_EQT_EQP IN (14, 8, 18) AND T.CD_STATUS_EQT = \"ATIVO\" "
        "AND T.IC_FACIAL_EQT = \"S\"");
    SqlQuery q(db);
    const bool ok = q.exec(*sql);
    while (ok && q.next())
        lista->addItem(q.text(0), QStringList{q.text(1), q.text(2), q.text(3)});
    lista->setCurrentIndex(-1);
    return ok;
}

} // namespace velmor
