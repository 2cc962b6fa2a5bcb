// The Intelbras terminal's CGI requests of the loaders: serial number, clock, event pictures,
// door sensor, device mode, access schedules, users, cards and faces. It reads the query as
// the terminal does, key by key in its raw form ('[' and ']' literal, values percent-decoded),
// and JSON bodies in Windows-1252, the terminal's own code page.
#include "IntelbrasSnapshotSim.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace velmor::sim {

using Json = nlohmann::ordered_json;

namespace {
QList<QPair<QString, QString>> itens(const QString &query)
{
    QList<QPair<QString, QString>> out;
    for (const QString &par : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const qsizetype i = par.indexOf(QLatin1Char('='));
        const QString k = i < 0 ? par : par.left(i);
        const QString v = i < 0 ? QString() : par.mid(i + 1);
        out.append({k, QString::fromUtf8(QByteArray::fromPercentEncoding(v.toLatin1()))});
    }
    return out;
}

SimAnswer ok(const QByteArray &body = "OK")
{
    return SimAnswer::status_(200, body, "text/plain");
}

SimAnswer erro(const QByteArray &motivo)
{
    Json j;
    j["error"]["code"] = 400;
    j["error"]["message"] = motivo.toStdString();
    return SimAnswer::status_(400, QByteArray::fromStdString(j.dump()), "application/json");
}

// The terminal's own code page, unless the request names UTF-8 (the visitor chain does).
bool lerCorpo(const QByteArray &body, Json *j, const QByteArray &contentType = QByteArray())
{
    QByteArray utf8 = body;
    if (!contentType.toLower().contains("charset=utf-8")) {
        QStringDecoder dec("windows-1252");
        utf8 = QString(dec.decode(body)).toUtf8();
    }
    *j = Json::parse(utf8.constData(), utf8.constData() + utf8.size(), nullptr, false);
    return !j->is_discarded() && j->is_object();
}

QString texto(const Json &j, const char *k)
{
    if (!j.contains(k))
        return QString();
    const Json &v = j[k];
    return QString::fromStdString(v.is_string() ? v.get<std::string>() : v.dump());
}
} // namespace

bool IntelbrasSnapshotSim::cgi(const SimRequest &r, SimAnswer *a)
{
    static const QStringList caminhos = {"/cgi-bin/magicBox.cgi",  "/cgi-bin/global.cgi",   "/cgi-bin/configManager.cgi",
                                         "/cgi-bin/AccessUser.cgi", "/cgi-bin/AccessCard.cgi", "/cgi-bin/FaceInfoManager.cgi"};
    if (!caminhos.contains(r.path))
        return false;
    for (int i = 0; i < m_regrasAlvo.size(); ++i) {
        RegraAlvo &regra = m_regrasAlvo[i];
        if (!r.target.contains(regra.alvo))
            continue;
        *a = regra.resposta;
        if (regra.vezes > 0 && --regra.vezes == 0)
            m_regrasAlvo.removeAt(i);
        return true;
    }
    const auto q = itens(r.query);
    const QString action = q.isEmpty() || q.first().first != QLatin1String("action") ? QString() : q.first().second;
    auto metodo = [&](const char *m) { return r.method == QLatin1String(m); };

    if (r.path.endsWith(QLatin1String("magicBox.cgi"))) {
        *a = action == QLatin1String("getSerialNo") && metodo("GET") ? ok("sn=" + serialNo.toUtf8()) : erro("action");
        return true;
    }
    if (r.path.endsWith(QLatin1String("global.cgi"))) {
        const QDateTime t = QDateTime::fromString(q.value(1).second, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (action != QLatin1String("setCurrentTime") || !metodo("GET") || q.value(1).first != QLatin1String("time")
            || !t.isValid()) {
            *a = erro("time");
            return true;
        }
        clock = q.value(1).second;
        *a = ok();
        return true;
    }
    if (r.path.endsWith(QLatin1String("configManager.cgi"))) {
        *a = configurar(r, q.mid(1), action);
        return true;
    }
    if (r.path.endsWith(QLatin1String("AccessUser.cgi"))) {
        if (action == QLatin1String("removeAll") && metodo("GET")) {
            users.clear();
            faces.clear();
            *a = ok();
        } else if (action == QLatin1String("removeMulti") && metodo("GET") && q.size() == 2
                   && q[1].first == QLatin1String("UserIDList[0]")) {
            users.remove(q[1].second);
            faces.remove(q[1].second);
            *a = ok();
        } else if (action == QLatin1String("insertMulti") && metodo("POST")) {
            *a = inserirUsuario(r.body, r.header("content-type"));
        } else {
            *a = erro("action");
        }
        return true;
    }
    if (r.path.endsWith(QLatin1String("AccessCard.cgi"))) {
        Json j;
        if (action != QLatin1String("insertMulti") || !metodo("POST") || !lerCorpo(r.body, &j, r.header("content-type")) || !j.contains("CardList")
            || !j["CardList"].is_array() || j["CardList"].size() != 1) {
            *a = erro("card");
            return true;
        }
        const Json &c = j["CardList"][0];
        const QString id = texto(c, "UserID");
        if (!users.contains(id) || texto(c, "CardNo").isEmpty()) {
            *a = erro("user");
            return true;
        }
        users[id].cardNo = texto(c, "CardNo");
        *a = ok();
        return true;
    }
    // FaceInfoManager.cgi
    if (action == QLatin1String("remove") && metodo("PUT") && q.value(1).first == QLatin1String("UserID")) {
        faces.remove(q[1].second);
        *a = ok();
        return true;
    }
    Json j;
    if (action != QLatin1String("add") || !metodo("PUT") || !lerCorpo(r.body, &j, r.header("content-type")) || !j.contains("Info")
        || !j["Info"].contains("PhotoData") || !j["Info"]["PhotoData"].is_array() || j["Info"]["PhotoData"].size() != 1) {
        *a = erro("face");
        return true;
    }
    const QString id = texto(j, "UserID");
    const QByteArray foto = QByteArray::fromBase64(QByteArray::fromStdString(j["Info"]["PhotoData"][0].get<std::string>()));
    if (!users.contains(id) || foto.isEmpty() || foto.size() > faceLimit) {
        *a = erro("photo");
        return true;
    }
    faces.insert(id, foto);
    *a = ok();
    return true;
}

void IntelbrasSnapshotSim::scriptTarget(const QString &targetPart, const SimAnswer &answer, int times)
{
    m_regrasAlvo.append({targetPart, answer, times});
}

QList<SimRequest> IntelbrasSnapshotSim::requestsTo(const QString &targetPart) const
{
    QList<SimRequest> out;
    for (const SimRequest &r : m_http.requests())
        if (r.target.contains(targetPart))
            out.append(r);
    return out;
}

SimAnswer IntelbrasSnapshotSim::configurar(const SimRequest &r, const QList<QPair<QString, QString>> &q,
                                           const QString &action)
{
    if (action != QLatin1String("setConfig") || q.isEmpty())
        return erro("action");
    const QString k0 = q.first().first;
    if (k0.startsWith(QLatin1String("PictureHttpUpload."))) {
        if (r.method != QLatin1String("PUT"))
            return erro("method");
        for (const auto &[k, v] : q) {
            if (k == QLatin1String("PictureHttpUpload.Enable"))
                pictureUpload = v == QLatin1String("true");
            else if (k == QLatin1String("PictureHttpUpload.UploadServerList[0].Address"))
                pictureAddress = v;
            else if (k == QLatin1String("PictureHttpUpload.UploadServerList[0].Port"))
                picturePort = v;
            else if (k == QLatin1String("PictureHttpUpload.UploadServerList[0].Uploadpath"))
                picturePath = v;
            else
                return erro("key");
        }
        eventIp = pictureAddress;
        eventPort = quint16(picturePort.toUInt());
        eventPath = picturePath;
        return ok();
    }
    if (r.method != QLatin1String("GET"))
        return erro("method");
    if (q.size() == 1 && k0 == QLatin1String("AccessControl[0].SensorEnable")) {
        sensorEnable = q[0].second == QLatin1String("true");
        return ok();
    }
    if (q.size() == 1 && k0 == QLatin1String("Intelbras_ModeCfg.DeviceMode")) {
        deviceMode = q[0].second.toInt();
        return ok();
    }
    if (q.size() == 1 && k0 == QLatin1String("HTTPUploadPic.Enable")) {
        httpUploadPic = q[0].second == QLatin1String("true");
        return ok();
    }
    // A schedule: Enable and its 28 segments, each given once.
    static const QRegularExpression re(QStringLiteral(
        R"(^AccessTimeSchedule\[(\d+)\]\.(?:Enable|TimeSchedule\[([0-6])\]\[([0-3])\])$)"));
    static const QRegularExpression seg(QStringLiteral(R"(^1 ([0-2]\d:[0-5]\d:[0-5]\d)-([0-2]\d:[0-5]\d:[0-5]\d)$)"));
    Schedule s;
    int numero = -1, vistos = 0;
    bool enable = false;
    for (const auto &[k, v] : q) {
        const auto m = re.match(k);
        if (!m.hasMatch() || (numero >= 0 && m.captured(1).toInt() != numero))
            return erro("key");
        numero = m.captured(1).toInt();
        if (m.captured(2).isEmpty()) {
            if (v != QLatin1String("true") && v != QLatin1String("false"))
                return erro("enable");
            s.enable = v == QLatin1String("true");
            enable = true;
            continue;
        }
        QString &alvo = s.segment[m.captured(2).toInt()][m.captured(3).toInt()];
        if (!alvo.isEmpty() || !seg.match(v).hasMatch())
            return erro("segment");
        alvo = v;
        ++vistos;
    }
    if (!enable || vistos != 28)
        return erro("schedule");
    schedules.insert(numero, s);
    return ok();
}

SimAnswer IntelbrasSnapshotSim::inserirUsuario(const QByteArray &body, const QByteArray &contentType)
{
    Json j;
    if (!lerCorpo(body, &j, contentType) || !j.contains("UserList") || !j["UserList"].is_array() || j["UserList"].size() != 1)
        return erro("user");
    const Json &u = j["UserList"][0];
    const QString id = texto(u, "UserID");
    const QDateTime de = QDateTime::fromString(texto(u, "ValidFrom"), Qt::ISODate);
    const QDateTime ate = QDateTime::fromString(texto(u, "ValidTo"), Qt::ISODate);
    if (id.isEmpty() || !u.contains("UserName") || !u.contains("TimeSections") || !u["TimeSections"].is_array()
        || !de.isValid() || !ate.isValid())
        return erro("user");
    if (users.contains(id) && !duplicateReplaces)
        return erro("exists");
    Usuario n;
    n.name = texto(u, "UserName");
    n.validTo = ate;
    n.validFrom = texto(u, "ValidFrom");
    n.validToText = texto(u, "ValidTo");
    for (const Json &t : u["TimeSections"])
        if (t.is_number_integer())
            n.timeSections << t.get<int>();
        else
            return erro("TimeSections");
    users.insert(id, n);
    return ok();
}

} // namespace velmor::sim
