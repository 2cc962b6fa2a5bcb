#include "IntelbrasCgiClient.h"

#include <nlohmann/json.hpp>

namespace velmor {

using Json = nlohmann::ordered_json;

static const QString kSetConfig = QStringLiteral("/cgi-bin/configManager.cgi?action=setConfig");

namespace IntelbrasPath {
QString clock(const QDateTime &local)
{
    return QStringLiteral("/cgi-bin/global.cgi?action=setCurrentTime&time=") + FormatarDataHoraCorrente(local);
}

QString eventPictures(const QString &ipServidor, const QString &porta)
{
    return kSetConfig + QStringLiteral("&PictureHttpUpload.Enable=true&PictureHttpUpload.UploadServerList[0].Address=")
        + ipServidor.trimmed() + QStringLiteral("&PictureHttpUpload.UploadServerList[0].Port=") + porta.trimmed()
        + QStringLiteral("&PictureHttpUpload.UploadServerList[0].Uploadpath=/intelbras/events");
}

QString removeUser(const QString &userId)
{
    return QStringLiteral("/cgi-bin/AccessUser.cgi?action=removeMulti&UserIDList[0]=") + userId;
}

QString removeFace(const QString &userId)
{
    return QStringLiteral("/cgi-bin/FaceInfoManager.cgi?action=remove&UserID=") + userId;
}
} // namespace IntelbrasPath

QString FormatarDataHoraCorrente(const QDateTime &agora)
{
    return agora.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("%20") + agora.toString(QStringLiteral("HH:mm:ss"));
}

namespace IntelbrasCorpo {
QString dataHora(const QDateTime &t, bool comT)
{
    return t.toString(comT ? QStringLiteral("yyyy-MM-ddTHH:mm:ss") : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QByteArray usuario(const QString &userId, const QString &nome, const QString &plano, const QDateTime &de,
                   const QDateTime &ate, bool dataComT)
{
    Json secoes = Json::array();
    bool ok = false;
    const qint64 n = plano.trimmed().toLongLong(&ok);
    if (ok)
        secoes.push_back(n);
    Json u;
    u["UserID"] = userId.toStdString();
    u["UserName"] = nome.toStdString();
    u["UserType"] = 0;
    u["UseTime"] = 200;
    u["IsFirstEnter"] = false;
    u["FirstEnterDoors"] = Json::array({0, 1});
    u["UserStatus"] = 0;
    u["Authority"] = 2;
    u["CitizenIDNo"] = "123456789012345678";
    u["Password"] = "";
    u["Doors"] = Json::array({0});
    u["TimeSections"] = secoes;
    u["SpecialDaysSchedule"] = secoes;
    u["ValidFrom"] = dataHora(de, dataComT).toStdString();
    u["ValidTo"] = dataHora(ate, dataComT).toStdString();
    Json j;
    j["UserList"] = Json::array({u});
    return corpoJson(j);
}

QByteArray cartao(const QString &userId, const QString &cardNo)
{
    Json c;
    c["UserID"] = userId.toStdString();
    c["CardNo"] = cardNo.toStdString();
    c["CardType"] = 0;
    c["CardStatus"] = 0;
    Json j;
    j["CardList"] = Json::array({c});
    return corpoJson(j);
}

QByteArray face(const QString &userId, const QString &fotoBase64)
{
    Json j;
    j["UserID"] = userId.toStdString();
    // The terminal keeps the name of the user record; this one is a fixed text.
    j["Info"]["UserName"] = "NOME TESTE";
    j["Info"]["PhotoData"] = Json::array({fotoBase64.toStdString()});
    return corpoJson(j);
}
} // namespace IntelbrasCorpo

PlanoIntelbras::PlanoIntelbras(qint64 n, bool hab, const QString &primeiro) : numero(n), habilitado(hab)
{
    for (auto &dia : segmento) {
        for (QString &s : dia)
            s = kVazio;
        dia[0] = primeiro;
    }
}

QString PlanoIntelbras::path() const
{
    const QString base = QStringLiteral("&AccessTimeSchedule[%1]").arg(numero);
    QString p = kSetConfig + base + (habilitado ? QStringLiteral(".Enable=true") : QStringLiteral(".Enable=false"));
    for (int d = 0; d < kDias; ++d)
        for (int s = 0; s < kSegmentos; ++s)
            p += base + QStringLiteral(".TimeSchedule[%1][%2]=1%20").arg(d).arg(s) + segmento[d][s];
    return p;
}

QString Limpar_Plano_Horario(int n)
{
    if (n == 0)
        return PlanoIntelbras(0, true, QStringLiteral("00:00:00-24:00:00")).path();
    return PlanoIntelbras(n, false).path();
}

PlanoIntelbras planoLivre()
{
    return PlanoIntelbras(2, true, QStringLiteral("00:00:00-23:59:00"));
}

PlanoIntelbras planoDoGrupo(qint64 grupo, const QList<JanelaHorario> &janelas)
{
    PlanoIntelbras p(grupo, true);
    for (qsizetype k = 0; k < janelas.size() && k < PlanoIntelbras::kSegmentos; ++k) {
        const JanelaHorario &j = janelas.at(k);
        for (int d = 0; d < PlanoIntelbras::kDias; ++d)
            if (j.dias[d])
                p.segmento[d][k] = j.inicio + QLatin1Char('-') + j.fim;
    }
    return p;
}

QByteArray paraWindows1252(const QString &texto)
{
    // The code points Windows-1252 puts at 0x80..0x9F (0 where it has none).
    static const char16_t k80[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                     0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    QByteArray out;
    out.reserve(texto.size());
    for (const QChar c : texto) {
        const char16_t u = c.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out += char(u);
            continue;
        }
        char b = '?';
        for (int i = 0; i < 32; ++i)
            if (k80[i] != 0 && k80[i] == u) {
                b = char(0x80 + i);
                break;
            }
        out += b;
    }
    return out;
}

IntelbrasCgiClient::IntelbrasCgiClient(QObject *parent) : QObject(parent)
{
    connect(&m_nucleo, &NucleoHttp::requestDone, this, &IntelbrasCgiClient::requestDone);
}

void IntelbrasCgiClient::configurar(const QString &ip, const QString &porta, const QString &usuario,
                                    const QString &senha)
{
    const QString host = ip.trimmed();
    m_base = host.isEmpty() ? QString()
             : porta.trimmed().isEmpty() ? QStringLiteral("http://") + host
                                         : QStringLiteral("http://") + host + QLatin1Char(':') + porta.trimmed();
    m_nucleo.setCredenciais(usuario, senha);
}

QString IntelbrasCgiClient::url(const QString &path) const
{
    return m_base + path;
}

bool IntelbrasCgiClient::enviar(int passo, const QByteArray &metodo, const QString &path, const QByteArray &corpo,
                                const QString &tipo)
{
    if (m_base.isEmpty())
        return false;
    // The path is already in its wire form: taken as encoded, so nothing in it is encoded again.
    const QUrl u = QUrl::fromEncoded(url(path).toLatin1(), QUrl::StrictMode);
    if (!u.isValid())
        return false;
    const QByteArray ct = tipo == QLatin1String("xml") ? QByteArrayLiteral("application/xml") : m_tipoJson;
    const QByteArray bytes
        = m_codificacao == Codificacao::Windows1252 ? paraWindows1252(QString::fromUtf8(corpo)) : corpo;
    return m_nucleo.enviar(passo, metodo, u, ct, bytes);
}

} // namespace velmor
