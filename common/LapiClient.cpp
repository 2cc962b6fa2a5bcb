#include "LapiClient.h"
#include "JsonEntrada.h"

#include <nlohmann/json.hpp>

namespace velmor {

using Json = nlohmann::ordered_json;

static std::string u8(const QString &s)
{
    return s.toStdString();
}

static QString texto(const Json &v)
{
    if (v.is_string())
        return QString::fromStdString(v.get<std::string>());
    if (v.is_null())
        return QString();
    return QString::fromStdString(v.dump());
}

namespace LapiPath {
QString person(qint64 id)
{
    return People + QStringLiteral("/%1?LastChange=%2").arg(id).arg(LapiCorpo::kLastChangePessoa);
}
QString timeTemplate(const QString &numero)
{
    return QStringLiteral("/LAPI/V1.0/PeopleLibraries/TimeTemplates/") + numero;
}
} // namespace LapiPath

namespace LapiCorpo {

QString codigoPessoa(qint64 id)
{
    QString s = QString::number(id).rightJustified(7, QLatin1Char('0'));
    return s.right(7);
}

qint64 segundosLocaisComoUtc(const QDateTime &local)
{
    const QDateTime utc(local.date(), local.time(), Qt::UTC);
    return (utc.toMSecsSinceEpoch() + 500) / 1000;
}

QByteArray assinatura(const QString &ipServidor, int porta)
{
    Json j;
    j["AddressType"] = 0;
    j["IPAddress"] = u8(ipServidor);
    j["Port"] = porta;
    j["Duration"] = 4294967295LL;
    j["Type"] = 1024;
    j["SubscribePersonCondition"]["LibIDNum"] = 65535;
    j["SubscribePersonCondition"]["LibIDList"] = Json::array({Json{{"LibID", 3}}});
    return corpoJson(j);
}

QByteArray relogio(const QDateTime &agora, int fusoMinutos)
{
    Json j;
    j["Timezone"] = fusoMinutos / 60;
    Json &t = j["LocalTime"];
    t["Year"] = agora.date().year();
    t["Month"] = agora.date().month();
    t["MonthDay"] = agora.date().day();
    t["Hour"] = agora.time().hour();
    t["Minute"] = agora.time().minute();
    t["Second"] = agora.time().second();
    t["Weekday"] = 0;
    t["Milliseconds"] = 0;
    return corpoJson(j);
}

QByteArray esvaziarBiblioteca()
{
    return QByteArrayLiteral("{\"LibID\":3,\"LibType\":3}");
}

QByteArray listar(int offset)
{
    Json j;
    j["Num"] = 0;
    j["Limit"] = 6;
    j["Offset"] = offset;
    return corpoJson(j);
}

QByteArray pessoa(const Pessoa &p)
{
    const QString codigo = codigoPessoa(p.id);
    Json info;
    info["PersonID"] = p.id;
    info["LastChange"] = kLastChangePessoa;
    info["PersonCode"] = u8(codigo);
    info["PersonName"] = u8(p.nome);
    info["Remarks"] = u8(p.nome);
    info["TimeTemplateNum"] = p.horarioLivre ? 0 : 1;
    const qint64 indice = p.indiceModelo.value_or(p.horarioLivre ? qint64(1) : p.grupo);
    info["TimeTemplateList"] = Json::array({Json{{"BeginTime", p.inicio}, {"EndTime", p.fim}, {"Index", indice}}});
    info["IdentificationNum"] = p.numIdentificacoes.value_or(p.cartao.isEmpty() ? 0 : 1);
    info["IdentificationList"] = Json::array({Json{{"Type", 1}, {"Number", u8(p.cartao)}},
                                              Json{{"Type", 99}, {"Number", u8(p.identificacao99)}}});
    info["ImageNum"] = 1;
    Json img;
    img["FaceID"] = p.faceId.value_or(p.id);
    img["Name"] = u8(p.nomeImagem.isEmpty() ? codigo + QStringLiteral(".jpg") : p.nomeImagem);
    img["Size"] = qint64(p.fotoBase64.size());
    img["Data"] = p.fotoBase64.toStdString();
    info["ImageList"] = Json::array({img});
    Json j;
    j["Num"] = 1;
    j["PersonInfoList"] = Json::array({info});
    return corpoJson(j);
}

QByteArray modeloHorario(const QList<QList<Secao>> &dias)
{
    Json days = Json::array();
    for (int d = 0; d < 7; ++d) {
        const QList<Secao> secoes = dias.value(d);
        Json lista = Json::array();
        for (const Secao &s : secoes)
            lista.push_back(Json{{"Begin", u8(s.inicio)}, {"End", u8(s.fim)}, {"ArmingType", 0}});
        days.push_back(Json{{"ID", d}, {"Num", qint64(secoes.size())}, {"TimeSectionInfos", lista}});
    }
    Json j;
    j["Name"] = "Morador template";
    j["LastChange"] = kLastChangeModelo;
    j["WeekPlan"]["Enabled"] = 1;
    j["WeekPlan"]["Num"] = 7;
    j["WeekPlan"]["Days"] = days;
    j["Exception"]["Enabled"] = 1;
    j["Exception"]["Num"] = 0;
    j["Exception"]["ExceptionDays"] = Json::array();
    return corpoJson(j);
}

} // namespace LapiCorpo

static Json objeto(const QByteArray &corpo)
{
    QByteArray limpo = corpo;
    limpo.replace('\t', "").replace('\r', "").replace('\n', "");
    Json j = lerJsonExterno(limpo.constData(), limpo.constData() + limpo.size());
    if (j.is_discarded() || !j.is_object())
        return Json();
    return j;
}

LapiEnvelope lerEnvelope(const QByteArray &corpo)
{
    LapiEnvelope e;
    const Json j = objeto(corpo);
    if (!j.is_object() || !j.contains("Response") || !j["Response"].is_object())
        return e;
    const Json &r = j["Response"];
    e.presente = true;
    e.responseString = texto(r.value("ResponseString", Json()));
    e.statusString = texto(r.value("StatusString", Json()));
    e.responseUrl = texto(r.value("ResponseURL", Json()));
    const Json data = r.value("Data", Json());
    if (e.responseUrl == LapiPath::People && data.is_object()) {
        const Json pl = data.value("PersonList", Json());
        if (pl.is_array() && !pl.empty() && pl[0].is_object()) {
            const Json fl = pl[0].value("FaceList", Json());
            if (fl.is_array() && !fl.empty() && fl[0].is_object())
                e.resultCode = texto(fl[0].value("ResultCode", Json()));
        }
    }
    if (data.is_object())
        e.deviceModel = texto(data.value("DeviceModel", Json()));
    return e;
}

LapiPagina lerPagina(const QByteArray &corpo)
{
    LapiPagina p;
    const Json j = objeto(corpo);
    if (!j.is_object() || !j.contains("Response") || !j["Response"].is_object())
        return p;
    const Json &r = j["Response"];
    p.responseString = texto(r.value("ResponseString", Json()));
    p.statusString = texto(r.value("StatusString", Json()));
    const Json data = r.value("Data", Json());
    if (!data.is_object())
        return p;
    const Json pl = data.value("PersonList", Json());
    if (!pl.is_object())
        return p;
    p.num = texto(pl.value("Num", Json())).toInt();
    const Json lista = pl.value("PersonInfoList", Json());
    if (lista.is_array())
        for (const Json &i : lista) {
            if (!i.is_object())
                continue;
            LapiPagina::Item it;
            it.id = texto(i.value("PersonID", Json())).toLongLong();
            it.codigo = texto(i.value("PersonCode", Json()));
            it.nome = texto(i.value("PersonName", Json()));
            p.pessoas.append(it);
        }
    return p;
}

LapiClient::LapiClient(QObject *parent) : QObject(parent)
{
    connect(&m_nucleo, &NucleoHttp::requestDone, this, &LapiClient::requestDone);
}

void LapiClient::configurar(const QString &ip, const QString &porta, const QString &usuario, const QString &senha)
{
    m_base = ip.trimmed() + QLatin1Char(':') + porta.trimmed();
    m_nucleo.setCredenciais(usuario, senha);
}

QString LapiClient::url(const QString &path) const
{
    return QStringLiteral("http://") + m_base + path;
}

bool LapiClient::enviar(int passo, const QByteArray &metodo, const QString &path, const QByteArray &corpo)
{
    ultimaUrl = m_base + path;
    ultimoCorpo = corpo;
    return m_nucleo.enviar(passo, metodo, QUrl(url(path)), m_tipoJson, corpo);
}

} // namespace velmor
