#include "NiceFaceSim.h"

#include <QRegularExpression>

namespace velmor::sim {

using Json = NiceFaceSim::Json;

static Json parse(const QByteArray &b)
{
    Json j = Json::parse(b.constData(), b.constData() + b.size(), nullptr, false);
    return j.is_discarded() ? Json() : j;
}

static bool inteiro(const Json &j, const char *k)
{
    return j.is_object() && j.contains(k) && j[k].is_number_integer();
}

static bool texto(const Json &j, const char *k)
{
    return j.is_object() && j.contains(k) && j[k].is_string();
}

static QString s(const Json &j, const char *k)
{
    return texto(j, k) ? QString::fromStdString(j[k].get<std::string>()) : QString();
}

static bool horaDia(const QString &t)
{
    static const QRegularExpression re(QStringLiteral("^([01]\\d|2[0-3]):[0-5]\\d:[0-5]\\d$"));
    return re.match(t).hasMatch();
}

QByteArray NiceFaceSim::envelope(const QString &url, const Json &data, bool ok, const QString &status)
{
    Json r;
    r["ResponseURL"] = url.toStdString();
    r["CreatedID"] = -1;
    r["ResponseCode"] = ok ? 0 : 1;
    r["SubResponseCode"] = 0;
    r["ResponseString"] = ok ? "Succeed" : "Fail";
    r["StatusCode"] = ok ? 0 : 1;
    r["StatusString"] = status.toStdString();
    r["Data"] = data;
    Json j;
    j["Response"] = r;
    // The terminals indent their answers; the reader must cope with the line breaks.
    return QByteArray::fromStdString(j.dump(4));
}

static SimAnswer resposta(const QString &url, const Json &data = Json(), bool ok = true,
                          const QString &status = QStringLiteral("Succeed"))
{
    return SimAnswer::json(NiceFaceSim::envelope(url, data, ok, status));
}

NiceFaceSim::NiceFaceSim(QObject *parent) : QObject(parent)
{
    m_http.setHandler([this](const SimRequest &r) { return handle(r); });
}

bool NiceFaceSim::listen(const QHostAddress &address, quint16 port)
{
    return m_http.listen(address, port);
}

void NiceFaceSim::setDigest(bool on, const QString &user, const QString &password)
{
    m_http.setAuth(on ? SimHttpServer::Auth::Digest : SimHttpServer::Auth::None, user, password,
                   QStringLiteral("LAPI"));
}

void NiceFaceSim::addPerson(qint64 id, const QString &name)
{
    Pessoa p;
    p.id = id;
    p.code = QString::number(id).rightJustified(7, QLatin1Char('0')).right(7);
    p.name = name;
    people.insert(id, p);
}

SimAnswer NiceFaceSim::handle(const SimRequest &r)
{
    const QString &p = r.path;
    const QString &m = r.method;
    static const QRegularExpression pessoa(QStringLiteral("^/LAPI/V1.0/PeopleLibraries/3/People/(\\d+)$"));
    static const QRegularExpression modelo(QStringLiteral("^/LAPI/V1.0/PeopleLibraries/TimeTemplates/(\\d+)$"));
    static const QRegularExpression assinatura(QStringLiteral("^/LAPI/V1.0/System/Event/Subscription/(\\d+)$"));

    if (m == QLatin1String("POST") && p == QLatin1String("/LAPI/V1.0/System/Event/Subscription")) {
        const Json j = parse(r.body);
        if (!inteiro(j, "AddressType") || !texto(j, "IPAddress") || !inteiro(j, "Port") || !inteiro(j, "Duration")
            || !inteiro(j, "Type") || !j.contains("SubscribePersonCondition"))
            return resposta(p, Json(), false, QStringLiteral("Invalid Parameter"));
        // One subscription per receiver: a new one for the same address replaces it.
        for (auto it = subscriptions.begin(); it != subscriptions.end(); ++it)
            if (s(it.value(), "IPAddress") == s(j, "IPAddress") && it.value()["Port"] == j["Port"]) {
                it.value() = j;
                return resposta(p, Json{{"ID", it.key()}});
            }
        const int id = m_nextSubscription++;
        subscriptions.insert(id, j);
        return resposta(p, Json{{"ID", id}});
    }
    if (m == QLatin1String("DELETE")) {
        const auto ma = assinatura.match(p);
        if (ma.hasMatch()) {
            const bool havia = subscriptions.remove(ma.captured(1).toInt()) > 0;
            return resposta(p, Json(), havia, havia ? QStringLiteral("Succeed") : QStringLiteral("Not Exist"));
        }
    }
    if (m == QLatin1String("GET") && p == QLatin1String("/LAPI/V1.0/System/DeviceBasicInfo"))
        return resposta(p, Json{{"DeviceModel", m_model.toStdString()}, {"SerialNumber", "SIMNICE01"},
                                {"FirmwareVersion", "V1.2"}});
    if (m == QLatin1String("PUT") && p == QLatin1String("/LAPI/V1.0/PACS/Controller/RemoteOpened")) {
        // The door opens whatever the body (the monitor sends none); a failure leaves it shut.
        if (openStatus == QLatin1String("Succeed"))
            ++remoteOpenings;
        return resposta(p, Json(), true, openStatus);
    }
    if (m == QLatin1String("PUT") && p == QLatin1String("/LAPI/V1.0/System/TimePrivate")) {
        const Json j = parse(r.body);
        const Json t = j.is_object() ? j.value("LocalTime", Json()) : Json();
        if (!inteiro(j, "Timezone") || !inteiro(t, "Year") || !inteiro(t, "Month") || !inteiro(t, "MonthDay")
            || !inteiro(t, "Hour") || !inteiro(t, "Minute") || !inteiro(t, "Second"))
            return resposta(p, Json(), false, QStringLiteral("Invalid Parameter"));
        clock = j;
        return resposta(p);
    }
    if (m == QLatin1String("POST") && p == QLatin1String("/LAPI/V1.0/PeopleLibraries/3/People"))
        return addPeople(r);
    if (m == QLatin1String("POST") && p == QLatin1String("/LAPI/V1.0/PeopleLibraries/3/People/Info"))
        return list(r);
    if (m == QLatin1String("DELETE")) {
        const auto mp = pessoa.match(p);
        if (mp.hasMatch()) {
            if (r.queryItem(QStringLiteral("LastChange")).isEmpty())
                return resposta(p, Json(), false, QStringLiteral("Invalid Parameter"));
            people.remove(mp.captured(1).toLongLong());
            return resposta(p);
        }
    }
    if (m == QLatin1String("POST") && p == QLatin1String("/LAPI/V1.0/PeopleLibraries/DelLibPeople")) {
        const Json j = parse(r.body);
        if (!inteiro(j, "LibID") || j["LibID"].get<int>() != 3 || !inteiro(j, "LibType"))
            return resposta(p, Json(), false, QStringLiteral("Invalid Parameter"));
        static const QSet<QString> semEsvaziar{QStringLiteral("FR300"), QStringLiteral("FRR1010"),
                                               QStringLiteral("OET-213H-NB")};
        if (semEsvaziar.contains(m_model))
            return resposta(p, Json(), false, QStringLiteral("Not Support"));
        people.clear();
        return resposta(p);
    }
    const auto mt = modelo.match(p);
    if (mt.hasMatch())
        return timeTemplate(r, mt.captured(1));
    return SimAnswer::json(envelope(p, Json(), false, QStringLiteral("Not Found")), 404);
}

SimAnswer NiceFaceSim::addPeople(const SimRequest &r)
{
    const QString url = r.path;
    const Json j = parse(r.body);
    if (!inteiro(j, "Num") || j["Num"].get<int>() != 1 || !j.contains("PersonInfoList") || !j["PersonInfoList"].is_array()
        || j["PersonInfoList"].size() != 1)
        return resposta(url, Json(), false, QStringLiteral("Invalid Parameter"));
    const Json &i = j["PersonInfoList"][0];
    const Json tl = i.value("TimeTemplateList", Json());
    const Json il = i.value("IdentificationList", Json());
    const Json img = i.value("ImageList", Json());
    if (!inteiro(i, "PersonID") || !texto(i, "PersonCode") || !texto(i, "PersonName") || !inteiro(i, "TimeTemplateNum")
        || !tl.is_array() || tl.size() != 1 || !inteiro(tl[0], "BeginTime") || !inteiro(tl[0], "EndTime")
        || !inteiro(tl[0], "Index") || !inteiro(i, "IdentificationNum") || !il.is_array() || !img.is_array()
        || img.size() != 1 || !inteiro(img[0], "Size") || !texto(img[0], "Data"))
        return resposta(url, Json(), false, QStringLiteral("Invalid Parameter"));
    const qint64 id = i["PersonID"].get<qint64>();
    if (people.contains(id))
        return resposta(url, Json(), false, QStringLiteral("Person Exist"));
    const QByteArray b64 = QByteArray::fromStdString(img[0]["Data"].get<std::string>());
    if (img[0]["Size"].get<qint64>() != b64.size())
        return resposta(url, Json(), false, QStringLiteral("Invalid Parameter"));
    Pessoa p;
    p.id = id;
    p.code = s(i, "PersonCode");
    p.name = s(i, "PersonName");
    p.remarks = s(i, "Remarks");
    p.timeTemplateNum = i["TimeTemplateNum"].get<int>();
    p.begin = tl[0]["BeginTime"].get<qint64>();
    p.end = tl[0]["EndTime"].get<qint64>();
    p.index = tl[0]["Index"].get<qint64>();
    for (const Json &x : il)
        if (inteiro(x, "Type") && texto(x, "Number"))
            p.identifications.append({x["Type"].get<int>(), s(x, "Number")});
    int codigo = 0;
    if (b64.isEmpty())
        codigo = 1;   // no face to take
    else if (m_refuse || m_refuseIds.contains(id))
        codigo = 2;   // face refused (quality)
    else
        p.photo = QByteArray::fromBase64(b64);
    people.insert(id, p);
    Json face{{"FaceID", id}, {"ResultCode", codigo}};
    Json data{{"PersonID", id}, {"LastChange", i.value("LastChange", Json(0))},
              {"PersonList", Json::array({Json{{"FaceList", Json::array({face})}}})}};
    return resposta(url, data);
}

SimAnswer NiceFaceSim::list(const SimRequest &r)
{
    const Json j = parse(r.body);
    if (!inteiro(j, "Limit") || !inteiro(j, "Offset"))
        return resposta(r.path, Json(), false, QStringLiteral("Invalid Parameter"));
    const int limite = qBound(0, j["Limit"].get<int>(), 6);
    const int offset = qMax(0, j["Offset"].get<int>());
    Json lista = Json::array();
    int n = 0;
    for (auto it = people.cbegin(); it != people.cend(); ++it, ++n) {
        if (n < offset)
            continue;
        if (int(lista.size()) >= limite)
            break;
        lista.push_back(Json{{"PersonID", it.key()}, {"PersonCode", it->code.toStdString()},
                             {"PersonName", it->name.toStdString()}});
    }
    Json data;
    data["PersonList"]["Num"] = qint64(lista.size());
    data["PersonList"]["Total"] = qint64(people.size());
    data["PersonList"]["PersonInfoList"] = lista;
    return resposta(r.path, data);
}

SimAnswer NiceFaceSim::timeTemplate(const SimRequest &r, const QString &numero)
{
    if (r.method == QLatin1String("DELETE")) {
        templates.remove(numero);
        return resposta(r.path);
    }
    const Json j = parse(r.body);
    const Json w = j.is_object() ? j.value("WeekPlan", Json()) : Json();
    bool valido = texto(j, "Name") && inteiro(w, "Enabled") && w.contains("Days") && w["Days"].is_array()
        && w["Days"].size() == 7 && j.contains("Exception");
    if (valido)
        for (const Json &d : w["Days"]) {
            const Json secoes = d.value("TimeSectionInfos", Json());
            valido = valido && inteiro(d, "ID") && inteiro(d, "Num") && secoes.is_array()
                && qint64(secoes.size()) == d["Num"].get<qint64>();
            if (valido)
                for (const Json &x : secoes)
                    valido = valido && horaDia(s(x, "Begin")) && horaDia(s(x, "End")) && inteiro(x, "ArmingType");
        }
    if (!valido)
        return resposta(r.path, Json(), false, QStringLiteral("Invalid Parameter"));
    if (r.method == QLatin1String("PUT")) {
        if (!templates.contains(numero))
            return resposta(r.path, Json(), false, QStringLiteral("Not Exist"));
        templates.insert(numero, j);
        return resposta(r.path);
    }
    if (r.method == QLatin1String("POST")) {
        if (templates.contains(numero))
            return resposta(r.path, Json(), false, QStringLiteral("Exist"));
        templates.insert(numero, j);
        return resposta(r.path);
    }
    return SimAnswer::json(envelope(r.path, Json(), false, QStringLiteral("Not Found")), 404);
}

Json NiceFaceSim::verification(qint64 personId, int matchStatus, const QString &cardId, bool cached, qint64 timestamp,
                                bool face)
{
    Json j;
    j["NotificationType"] = cached ? 1 : 0;
    j["CardInfoNum"] = face ? 0 : 1;
    j["CardInfoList"] = face ? Json::array() : Json::array({Json{{"Timestamp", timestamp}, {"CardID", cardId.toStdString()}}});
    j["FaceInfoNum"] = face ? 1 : 0;
    // A JPEG start and a few bytes, as the terminals send the captured face.
    j["FaceInfoList"] = face ? Json::array({Json{{"Timestamp", timestamp},
                                                 {"FaceImage", Json{{"Data", "/9j/4AAQSkZJRgABAQ=="}}}}})
                             : Json::array();
    j["LibMatInfoNum"] = 1;
    j["LibMatInfoList"] = Json::array({Json{{"MatchStatus", matchStatus},
                                            {"MatchPersonID", personId},
                                            {"MatchPersonInfo", Json{{"PersonCode", QString::number(personId).toStdString()},
                                                                     {"PersonName", "PESSOA"},
                                                                     {"CardID", cardId.toStdString()}}}}});
    return j;
}

std::shared_ptr<SimEnvio> NiceFaceSim::notify(quint16 monitorPort, const Json &notification, const QByteArray &path)
{
    return m_http.post(QHostAddress::LocalHost, monitorPort, path, "application/json",
                       QByteArray::fromStdString(notification.dump()));
}

} // namespace velmor::sim
