#include "HikvisionSim.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace velmor::sim {

using Json = HikvisionSim::Json;

static QString s(const Json &j, const char *k)
{
    if (!j.is_object() || !j.contains(k) || !j[k].is_string())
        return QString();
    return QString::fromStdString(j[k].get<std::string>());
}

static bool temTexto(const Json &j, const char *k)
{
    return j.is_object() && j.contains(k) && j[k].is_string();
}

static Json parse(const QByteArray &b)
{
    Json j = Json::parse(b.constData(), b.constData() + b.size(), nullptr, false);
    return j.is_discarded() ? Json() : j;
}

static bool dataHora(const QString &t)
{
    static const QRegularExpression re(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}$"));
    return re.match(t).hasMatch() && QDateTime::fromString(t, Qt::ISODate).isValid();
}

static bool horaDia(const QString &t)
{
    static const QRegularExpression re(QStringLiteral("^([01]\\d|2[0-3]):[0-5]\\d:[0-5]\\d$"));
    return re.match(t).hasMatch();
}

// The text of each element of an XML body by its local name (the last one wins), and the
// root element's name and version. False for a body that is not XML.
static bool lerXml(const QByteArray &body, QString *raiz, QString *versao, QMap<QString, QString> *campos)
{
    QXmlStreamReader x(body);
    QString atual;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            if (raiz->isEmpty()) {
                *raiz = x.name().toString();
                *versao = x.attributes().value(QStringLiteral("version")).toString();
            }
            atual = x.name().toString();
        } else if (x.isCharacters() && !x.isWhitespace() && !atual.isEmpty()) {
            (*campos)[atual] += x.text().toString();
        } else if (x.isEndElement()) {
            atual.clear();
        }
    }
    return !x.hasError() && !raiz->isEmpty();
}

QByteArray HikvisionSim::okJson()
{
    return QByteArrayLiteral("{\"statusCode\":1,\"statusString\":\"OK\",\"subStatusCode\":\"ok\"}");
}

SimAnswer HikvisionSim::erroJson(const QString &subStatus, int status)
{
    Json j;
    j["statusCode"] = 6;
    j["statusString"] = "Invalid Content";
    j["subStatusCode"] = subStatus.toStdString();
    j["errorCode"] = 1610612737;
    j["errorMsg"] = subStatus.toStdString();
    return SimAnswer::json(QByteArray::fromStdString(j.dump()), status);
}

QByteArray HikvisionSim::okXml()
{
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ResponseStatus version=\"2.0\" "
                             "xmlns=\"http://www.isapi.org/ver20/XMLSchema\"><requestURL></requestURL><statusCode>1"
                             "</statusCode><statusString>OK</statusString><subStatusCode>ok</subStatusCode>"
                             "</ResponseStatus>");
}

SimAnswer HikvisionSim::erroXml(const QString &subStatus, int status)
{
    const QByteArray b = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ResponseStatus version=\"2.0\" "
                         "xmlns=\"http://www.isapi.org/ver20/XMLSchema\"><statusCode>6</statusCode><statusString>"
                         "Invalid Content</statusString><subStatusCode>"
        + subStatus.toUtf8() + "</subStatusCode></ResponseStatus>";
    return SimAnswer::status_(status, b, "application/xml");
}

static SimAnswer xmlOk()
{
    return SimAnswer::status_(200, HikvisionSim::okXml(), "application/xml");
}

HikvisionSim::HikvisionSim(QObject *parent) : QObject(parent)
{
    m_http.setHandler([this](const SimRequest &r) { return handle(r); });
    m_http.setAuth(SimHttpServer::Auth::Digest, QStringLiteral("admin"), QStringLiteral("admin"),
                   QStringLiteral("DS-K1T671M"));
    route(QStringLiteral("POST"), QStringLiteral("/ISAPI/AccessControl/CaptureFaceData"),
          [this](const SimRequest &r) { return captureFaceData(r); });
    route(QStringLiteral("POST"), QStringLiteral("/ISAPI/AccessControl/CaptureFingerPrint"),
          [this](const SimRequest &r) { return captureFingerPrint(r); });
    route(QStringLiteral("PUT"), QStringLiteral("/ISAPI/AccessControl/RemoteControl/door/1"),
          [this](const SimRequest &r) { return door(r); });
}

SimAnswer HikvisionSim::door(const SimRequest &r)
{
    QString raiz, versao;
    QMap<QString, QString> c;
    if (!lerXml(r.body, &raiz, &versao, &c) || raiz != QLatin1String("RemoteControlDoor") || versao != QLatin1String("2.0"))
        return erroXml(QStringLiteral("badXmlContent"));
    if (c.value(QStringLiteral("cmd")) != QLatin1String("open"))
        return erroXml(QStringLiteral("badParameters"));
    doorOpenings.append(r.path.section(QLatin1Char('/'), -1).toInt());
    return xmlOk();
}

QDateTime HikvisionSim::clock() const
{
    return QDateTime::currentDateTime().addMSecs(m_clockOffsetMs);
}

QString HikvisionSim::dateTimeText() const
{
    // The zone as the terminal writes it: "GMT+3" is three hours behind UTC.
    QString zona = QStringLiteral("-03:00");
    static const QRegularExpression gmt(QStringLiteral("^GMT([+-])(\\d{1,2})(?::(\\d{2}))?$"));
    const auto m = gmt.match(timeZone);
    if (m.hasMatch())
        zona = QStringLiteral("%1%2:%3")
                   .arg(m.captured(1) == QLatin1String("+") ? QLatin1Char('-') : QLatin1Char('+'))
                   .arg(m.captured(2).toInt(), 2, 10, QLatin1Char('0'))
                   .arg(m.captured(3).isEmpty() ? 0 : m.captured(3).toInt(), 2, 10, QLatin1Char('0'));
    return clock().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + zona;
}

int HikvisionSim::decide(const QString &employeeNo) const
{
    const auto u = users.constFind(employeeNo);
    if (u == users.constEnd())
        return 39;
    const QDateTime agora = clock();
    const QDateTime fim = QDateTime::fromString(u->endTime, Qt::ISODate);
    const QDateTime inicio = QDateTime::fromString(u->beginTime, Qt::ISODate);
    if (!u->validEnable || (fim.isValid() && agora > fim) || (inicio.isValid() && agora < inicio))
        return 8;
    if (!u->planTemplateNo.isEmpty()) {
        const Json t = planTemplates.value(u->planTemplateNo.toInt());
        const int plano = t.is_object() && t.contains("weekPlanNo") ? t["weekPlanNo"].get<int>() : 0;
        static const QStringList dias{QStringLiteral("Monday"), QStringLiteral("Tuesday"), QStringLiteral("Wednesday"),
                                      QStringLiteral("Thursday"), QStringLiteral("Friday"), QStringLiteral("Saturday"),
                                      QStringLiteral("Sunday")};
        const QString hoje = dias.value(agora.date().dayOfWeek() - 1);
        const QString hora = agora.toString(QStringLiteral("HH:mm:ss"));
        bool dentro = false;
        for (const Json &e : weekPlans.value(plano, Json::array())) {
            if (s(e, "week") != hoje || !e.value("enable", false))
                continue;
            const QString ini = s(e["TimeSegment"], "beginTime"), fimH = s(e["TimeSegment"], "endTime");
            if (hora >= ini && hora <= fimH)
                dentro = true;
        }
        if (!dentro)
            return 7;
    }
    return 75;
}

Json HikvisionSim::event(int major, int minor, const QString &dateTime) const
{
    Json j;
    j["ipAddress"] = m_http.address().toString().toStdString();
    j["portNo"] = m_http.port();
    j["protocol"] = "HTTP";
    j["channelID"] = 1;
    j["dateTime"] = (dateTime.isEmpty() ? dateTimeText() : dateTime).toStdString();
    j["activePostCount"] = 1;
    j["eventType"] = "AccessControllerEvent";
    j["eventState"] = "active";
    j["eventDescription"] = "Access Controller Event";
    Json &a = j["AccessControllerEvent"];
    a["deviceName"] = "Access Controller";
    a["majorEventType"] = major;
    a["subEventType"] = minor;
    a["serialNo"] = ++m_serialNo;
    return j;
}

Json HikvisionSim::accessEvent(const QString &employeeNo, int *minor, const QString &dateTime) const
{
    const int m = decide(employeeNo);
    if (minor)
        *minor = m;
    Json j = event(5, m, dateTime);
    Json &a = j["AccessControllerEvent"];
    a["cardReaderNo"] = 1;
    a["doorNo"] = 1;
    a["currentVerifyMode"] = "cardOrFace";
    a["mask"] = "no";
    if (m != 39) {
        a["name"] = users.value(employeeNo).name.toStdString();
        a["employeeNoString"] = employeeNo.toStdString();
        a["userType"] = "normal";
    }
    return j;
}

Json HikvisionSim::panicEvent(const QString &dateTime) const
{
    Json j = event(1, 1034, dateTime);
    j["AccessControllerEvent"]["cardReaderNo"] = 1;
    return j;
}

Json HikvisionSim::doorFromOutsideEvent(int door) const
{
    Json j = event(3, 1024);
    j["AccessControllerEvent"]["doorNo"] = door;
    return j;
}

QByteArray HikvisionSim::pushBody(const Json &event, const QByteArray &picture)
{
    const QByteArray json = QByteArray::fromStdString(event.dump(4));
    QByteArray b = "--MIME_boundary\r\nContent-Disposition: form-data; name=\"AccessControllerEvent\"\r\n"
                   "Content-Type: application/json\r\nContent-Length: "
        + QByteArray::number(json.size()) + "\r\n\r\n" + json + "\r\n";
    if (!picture.isEmpty())
        b += "--MIME_boundary\r\nContent-Disposition: form-data; name=\"Picture\"; filename=\"Picture.jpg\"\r\n"
             "Content-Type: image/jpeg\r\nContent-Length: "
            + QByteArray::number(picture.size()) + "\r\n\r\n" + picture + "\r\n";
    return b + "--MIME_boundary--\r\n";
}

std::shared_ptr<SimEnvio> HikvisionSim::push(const Json &event, const QByteArray &picture, int timeoutMs)
{
    bool ok = false;
    const quint16 porta = eventPort.toUShort(&ok);
    if (!ok || eventIp.isEmpty())
        return nullptr;
    // The path of the url after its host ("/http://host:port/path" as the monitor sets it).
    QString caminho = eventUrl;
    const qsizetype h = caminho.indexOf(QLatin1String("://"));
    if (h >= 0) {
        const qsizetype barra = caminho.indexOf(QLatin1Char('/'), h + 3);
        caminho = barra >= 0 ? caminho.mid(barra) : QStringLiteral("/");
    }
    return m_http.post(QHostAddress(eventIp), porta, caminho.toUtf8(), "multipart/form-data; boundary=MIME_boundary",
                       pushBody(event, picture), timeoutMs);
}

SimAnswer HikvisionSim::captureFaceData(const SimRequest &r)
{
    if (!r.body.contains("<CaptureFaceDataCond") || !r.body.contains("<dataType>binary</dataType>"))
        return erroXml(QStringLiteral("badXmlContent"));
    if (captureJpeg.isEmpty())
        return SimAnswer::status_(200, "<CaptureFaceData><captureProgress>0</captureProgress></CaptureFaceData>",
                                  "application/xml");
    const QByteArray xml = "<CaptureFaceData version=\"2.0\"><captureProgress>100</captureProgress></CaptureFaceData>";
    QByteArray corpo = "--MIME_boundary\r\nContent-Disposition: form-data; name=\"CaptureFaceData\"\r\n"
                       "Content-Type: application/xml\r\nContent-Length:"
                       + QByteArray::number(xml.size()) + "\r\n\r\n" + xml
                       + "\r\n--MIME_boundary\r\nContent-Disposition: form-data; name=\"FaceImage\"; filename=\"face.jpg\"\r\n"
                         "Content-Type: image/jpeg\r\nContent-Length:"
                       + QByteArray::number(captureJpeg.size()) + "\r\n\r\n" + captureJpeg + "\r\n--MIME_boundary--\r\n";
    return SimAnswer::status_(200, corpo, "multipart/form-data; boundary=MIME_boundary");
}

SimAnswer HikvisionSim::captureFingerPrint(const SimRequest &r)
{
    if (!r.body.contains("<CaptureFingerPrintCond") || !r.body.contains("<fingerNo>"))
        return erroXml(QStringLiteral("badXmlContent"));
    const QByteArray corpo = "<CaptureFingerPrint version=\"2.0\"><fingerData>" + captureFinger.toUtf8()
                             + "</fingerData><fingerNo>1</fingerNo><fingerPrintQuality>80</fingerPrintQuality></CaptureFingerPrint>";
    return SimAnswer::status_(200, corpo, "application/xml");
}

bool HikvisionSim::listen(const QHostAddress &address, quint16 port)
{
    return m_http.listen(address, port);
}

void HikvisionSim::setCredentials(const QString &user, const QString &password)
{
    m_http.setAuth(SimHttpServer::Auth::Digest, user, password, QStringLiteral("DS-K1T671M"));
}

void HikvisionSim::route(const QString &method, const QString &path, Rota rota)
{
    m_rotas.insert(method + QLatin1Char(' ') + path, std::move(rota));
}

void HikvisionSim::addUser(const QString &employeeNo, const QString &name)
{
    Usuario u;
    u.employeeNo = employeeNo;
    u.name = name;
    u.userType = QStringLiteral("normal");
    users.insert(employeeNo, u);
}

void HikvisionSim::removeUser(const QString &employeeNo)
{
    users.remove(employeeNo);
    cards.remove(employeeNo);
    fingers.remove(employeeNo);
    faces.remove(employeeNo);
}

SimAnswer HikvisionSim::handle(const SimRequest &r)
{
    const auto rota = m_rotas.constFind(r.method + QLatin1Char(' ') + r.path);
    if (rota != m_rotas.constEnd())
        return (*rota)(r);
    const bool formatoJson = r.queryItem(QStringLiteral("format")) == QLatin1String("json");
    const QString &p = r.path;
    const QString &m = r.method;
    if (m == QLatin1String("GET") && p == QLatin1String("/ISAPI/System/deviceInfo"))
        return deviceInfo(r);
    if (m == QLatin1String("PUT") && p == QLatin1String("/ISAPI/System/time"))
        return time(r);
    if (m == QLatin1String("PUT") && p == QLatin1String("/ISAPI/Event/notification/httpHosts"))
        return httpHosts(r);
    static const QRegularExpression plano(QStringLiteral("^/ISAPI/AccessControl/(UserRightWeekPlanCfg|UserRightPlanTemplate)/(\\d+)$"));
    const auto mp = plano.match(p);
    const bool conhecido = p.startsWith(QLatin1String("/ISAPI/AccessControl/")) || p.startsWith(QLatin1String("/ISAPI/Intelligent/"));
    if (conhecido && !formatoJson && !mp.hasMatch() && p != QLatin1String("/ISAPI/AccessControl/RemoteControl/door/1"))
        return erroJson(QStringLiteral("badURLFormat"));
    if (m == QLatin1String("PUT") && p == QLatin1String("/ISAPI/AccessControl/AcsCfg"))
        return acsCfg(r);
    if (m == QLatin1String("PUT") && p == QLatin1String("/ISAPI/AccessControl/UserInfoDetail/Delete"))
        return userDelete(r);
    if (m == QLatin1String("POST") && p == QLatin1String("/ISAPI/AccessControl/UserInfo/Record"))
        return userRecord(r, false);
    if (m == QLatin1String("PUT") && p == QLatin1String("/ISAPI/AccessControl/UserInfo/SetUp"))
        return userRecord(r, true);
    if (m == QLatin1String("PUT") && p == QLatin1String("/ISAPI/AccessControl/CardInfo/SetUp"))
        return cardSetUp(r);
    if (m == QLatin1String("POST") && p == QLatin1String("/ISAPI/AccessControl/FingerPrint/SetUp"))
        return fingerSetUp(r);
    if (m == QLatin1String("PUT") && p == QLatin1String("/ISAPI/Intelligent/FDLib/FDSearch/Delete"))
        return faceDelete(r);
    if (m == QLatin1String("POST") && p == QLatin1String("/ISAPI/Intelligent/FDLib/FaceDataRecord"))
        return faceRecord(r);
    if (m == QLatin1String("PUT") && mp.hasMatch() && formatoJson) {
        const int n = mp.captured(2).toInt();
        return mp.captured(1) == QLatin1String("UserRightWeekPlanCfg") ? weekPlan(r, n) : planTemplate(r, n);
    }
    return erroJson(QStringLiteral("notSupport"), 404);
}

SimAnswer HikvisionSim::deviceInfo(const SimRequest &)
{
    const QByteArray b = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DeviceInfo version=\"2.0\" "
                         "xmlns=\"http://www.isapi.org/ver20/XMLSchema\"><deviceName>Access Controller</deviceName>"
                         "<model>"
        + m_model.toUtf8() + "</model><serialNumber>SIM0001</serialNumber><firmwareVersion>V3.2.30</firmwareVersion>"
                             "</DeviceInfo>";
    return SimAnswer::status_(200, b, "application/xml");
}

SimAnswer HikvisionSim::time(const SimRequest &r)
{
    QString raiz, versao;
    QMap<QString, QString> c;
    if (!lerXml(r.body, &raiz, &versao, &c) || raiz != QLatin1String("Time") || versao != QLatin1String("2.0"))
        return erroXml(QStringLiteral("badXmlContent"));
    if (c.value(QStringLiteral("timeMode")) != QLatin1String("manual") || !dataHora(c.value(QStringLiteral("localTime")))
        || !c.value(QStringLiteral("timeZone")).startsWith(QLatin1String("GMT")))
        return erroXml(QStringLiteral("badParameters"));
    localTime = c.value(QStringLiteral("localTime"));
    timeZone = c.value(QStringLiteral("timeZone"));
    m_clockOffsetMs = QDateTime::currentDateTime().msecsTo(QDateTime::fromString(localTime, Qt::ISODate));
    return xmlOk();
}

SimAnswer HikvisionSim::httpHosts(const SimRequest &r)
{
    QString raiz, versao;
    QMap<QString, QString> c;
    if (!lerXml(r.body, &raiz, &versao, &c) || raiz != QLatin1String("HttpHostNotificationList")
        || versao != QLatin1String("2.0"))
        return erroXml(QStringLiteral("badXmlContent"));
    bool ok = false;
    c.value(QStringLiteral("portNo")).toUShort(&ok);
    if (c.value(QStringLiteral("id")) != QLatin1String("1") || !ok || c.value(QStringLiteral("url")).isEmpty()
        || c.value(QStringLiteral("protocolType")) != QLatin1String("HTTP")
        || c.value(QStringLiteral("addressingFormatType")) != QLatin1String("ipaddress"))
        return erroXml(QStringLiteral("badParameters"));
    eventUrl = c.value(QStringLiteral("url"));
    eventIp = c.value(QStringLiteral("ipAddress"));
    eventPort = c.value(QStringLiteral("portNo"));
    eventAuth = c.value(QStringLiteral("httpAuthenticationMethod"));
    return xmlOk();
}

SimAnswer HikvisionSim::acsCfg(const SimRequest &r)
{
    const Json j = parse(r.body);
    if (!j.is_object() || !j.contains("AcsCfg") || !j["AcsCfg"].is_object())
        return erroJson(QStringLiteral("badJsonContent"));
    const Json &a = j["AcsCfg"];
    if (a.contains("uploadVerificationPic")) {
        if (!a["uploadVerificationPic"].is_boolean())
            return erroJson(QStringLiteral("badParameters"));
        uploadVerificationPic = a["uploadVerificationPic"].get<bool>();
    }
    return SimAnswer::json(okJson());
}

SimAnswer HikvisionSim::userDelete(const SimRequest &r)
{
    const Json j = parse(r.body);
    if (!j.is_object() || !j.contains("UserInfoDetail") || !j["UserInfoDetail"].is_object())
        return erroJson(QStringLiteral("badJsonContent"));
    const Json &d = j["UserInfoDetail"];
    const QString modo = s(d, "mode");
    if (modo == QLatin1String("all")) {
        const QStringList todos = users.keys();
        for (const QString &u : todos)
            removeUser(u);
        faces.clear();
        return SimAnswer::json(okJson());
    }
    if (modo != QLatin1String("byEmployeeNo") || !d.contains("EmployeeNoList") || !d["EmployeeNoList"].is_array())
        return erroJson(QStringLiteral("badParameters"));
    for (const Json &e : d["EmployeeNoList"]) {
        if (!temTexto(e, "employeeNo"))
            return erroJson(QStringLiteral("badParameters"));
        removeUser(s(e, "employeeNo"));
    }
    return SimAnswer::json(okJson());
}

SimAnswer HikvisionSim::userRecord(const SimRequest &r, bool upsert)
{
    const Json j = parse(r.body);
    if (!j.is_object() || !j.contains("UserInfo") || !j["UserInfo"].is_object())
        return erroJson(QStringLiteral("badJsonContent"));
    const Json &u = j["UserInfo"];
    const QString no = s(u, "employeeNo");
    if (no.isEmpty() || !temTexto(u, "name") || !temTexto(u, "userType"))
        return erroJson(QStringLiteral("badParameters"));
    if (!u.contains("Valid") || !u["Valid"].is_object() || !u["Valid"].value("enable", Json()).is_boolean()
        || !dataHora(s(u["Valid"], "beginTime")) || !dataHora(s(u["Valid"], "endTime")))
        return erroJson(QStringLiteral("badParameters"));
    if (!upsert && users.contains(no))
        return erroJson(QStringLiteral("employeeNoAlreadyExist"));
    Usuario x = users.value(no);
    x.employeeNo = no;
    x.name = s(u, "name");
    x.userType = s(u, "userType");
    x.validEnable = u["Valid"]["enable"].get<bool>();
    x.beginTime = s(u["Valid"], "beginTime");
    x.endTime = s(u["Valid"], "endTime");
    if (u.contains("doorRight"))
        x.doorRight = s(u, "doorRight");
    if (u.contains("RightPlan")) {
        const Json &rp = u["RightPlan"];
        if (!rp.is_array() || rp.empty() || !rp[0].is_object() || !rp[0].value("doorNo", Json()).is_number_integer()
            || !temTexto(rp[0], "planTemplateNo"))
            return erroJson(QStringLiteral("badParameters"));
        x.planTemplateNo = s(rp[0], "planTemplateNo");
    }
    users.insert(no, x);
    return SimAnswer::json(okJson());
}

SimAnswer HikvisionSim::cardSetUp(const SimRequest &r)
{
    const Json j = parse(r.body);
    if (!j.is_object() || !j.contains("CardInfo") || !j["CardInfo"].is_object())
        return erroJson(QStringLiteral("badJsonContent"));
    const Json &c = j["CardInfo"];
    const QString no = s(c, "employeeNo");
    const QString card = s(c, "cardNo");
    if (no.isEmpty() || card.isEmpty() || s(c, "cardType") != QLatin1String("normalCard"))
        return erroJson(QStringLiteral("badParameters"));
    if (!users.contains(no))
        return erroJson(QStringLiteral("employeeNoNotExist"));
    for (auto it = cards.cbegin(); it != cards.cend(); ++it)
        if (it.value() == card && it.key() != no)
            return erroJson(QStringLiteral("cardNoAlreadyExist"));
    cards.insert(no, card);
    return SimAnswer::json(okJson());
}

SimAnswer HikvisionSim::fingerSetUp(const SimRequest &r)
{
    const Json j = parse(r.body);
    if (!j.is_object() || !j.contains("FingerPrintCfg") || !j["FingerPrintCfg"].is_object())
        return erroJson(QStringLiteral("badJsonContent"));
    const Json &f = j["FingerPrintCfg"];
    const QString no = s(f, "employeeNo");
    const QString tipo = s(f, "fingerType");
    if (no.isEmpty() || !f.value("fingerPrintID", Json()).is_number_integer() || s(f, "fingerData").isEmpty()
        || (tipo != QLatin1String("normalFP") && tipo != QLatin1String("hijackFP")))
        return erroJson(QStringLiteral("badParameters"));
    const int id = f["fingerPrintID"].get<int>();
    if (id < 1 || id > 10)
        return erroJson(QStringLiteral("badParameters"));
    if (!users.contains(no))
        return erroJson(QStringLiteral("employeeNoNotExist"));
    fingers[no].insert(id, Digital{id, tipo, s(f, "fingerData")});
    return SimAnswer::json(QByteArrayLiteral("{\"FingerPrintStatus\":{\"status\":\"success\",\"StatusList\":[{\"id\":1,"
                                             "\"cardReaderRecvStatus\":1,\"errorMsg\":\"success\"}]}}"));
}

SimAnswer HikvisionSim::faceDelete(const SimRequest &r)
{
    if (r.queryItem(QStringLiteral("FDID")) != QLatin1String("1")
        || r.queryItem(QStringLiteral("faceLibType")) != QLatin1String("blackFD"))
        return erroJson(QStringLiteral("badParameters"));
    const Json j = parse(r.body);
    if (!j.is_object() || !j.contains("FPID") || !j["FPID"].is_array())
        return erroJson(QStringLiteral("badJsonContent"));
    for (const Json &e : j["FPID"]) {
        if (!temTexto(e, "value"))
            return erroJson(QStringLiteral("badParameters"));
        faces.remove(s(e, "value"));
    }
    return SimAnswer::json(okJson());
}

SimAnswer HikvisionSim::faceRecord(const SimRequest &r)
{
    const QByteArray ct = r.header("content-type");
    const qsizetype b = ct.indexOf("boundary=");
    if (!ct.startsWith("multipart/form-data") || b < 0)
        return erroJson(QStringLiteral("badContentType"));
    const QByteArray delim = "--" + ct.mid(b + 9).trimmed();
    QByteArray registro, foto;
    bool temFoto = false;
    QList<QByteArray> partes;
    qsizetype pos = r.body.indexOf(delim);
    while (pos >= 0) {
        const qsizetype inicio = pos + delim.size();
        if (r.body.mid(inicio, 2) == "--")
            break;
        const qsizetype prox = r.body.indexOf("\r\n" + delim, inicio);
        if (prox < 0)
            return erroJson(QStringLiteral("badMultipart"));
        partes.append(r.body.mid(inicio + 2, prox - inicio - 2));
        pos = prox + 2;
    }
    if (pos < 0 || r.body.mid(pos + delim.size(), 4) != "--\r\n")
        return erroJson(QStringLiteral("badMultipart"));
    for (const QByteArray &parte : partes) {
        const qsizetype fimCab = parte.indexOf("\r\n\r\n");
        if (fimCab < 0)
            return erroJson(QStringLiteral("badMultipart"));
        const QByteArray cab = parte.left(fimCab);
        const QByteArray conteudo = parte.mid(fimCab + 4);
        if (cab.contains("name=\"FaceDataRecord\"")) {
            registro = conteudo;
        } else if (cab.contains("name=\"FaceImage\"")) {
            if (!cab.contains("Content-Type: image/jpeg") || !cab.contains("filename=\""))
                return erroJson(QStringLiteral("badMultipart"));
            foto = conteudo;
            temFoto = true;
        }
    }
    const Json j = parse(registro);
    // The face record's required members: library type and id, the person's name and birth date.
    if (!j.is_object() || s(j, "faceLibType") != QLatin1String("blackFD") || s(j, "FDID") != QLatin1String("1")
        || s(j, "FPID").isEmpty() || s(j, "name").isEmpty() || s(j, "bornTime").isEmpty() || !temFoto)
        return erroJson(QStringLiteral("badParameters"));
    const QString fpid = s(j, "FPID");
    if (!users.contains(fpid))
        return erroJson(QStringLiteral("employeeNoNotExist"));
    if (faces.contains(fpid))
        return erroJson(QStringLiteral("deviceUserAlreadyExistFace"));
    if (foto.size() > m_faceLimit)
        return erroJson(QStringLiteral("faceDataSizeTooLarge"));
    faces.insert(fpid, foto);
    return SimAnswer::json(okJson());
}

SimAnswer HikvisionSim::weekPlan(const SimRequest &r, int plano)
{
    static const QStringList dias{QStringLiteral("Monday"), QStringLiteral("Tuesday"), QStringLiteral("Wednesday"),
                                  QStringLiteral("Thursday"), QStringLiteral("Friday"), QStringLiteral("Saturday"),
                                  QStringLiteral("Sunday")};
    const Json j = parse(r.body);
    if (!j.is_object() || !j.contains("UserRightWeekPlanCfg") || !j["UserRightWeekPlanCfg"].is_object())
        return erroJson(QStringLiteral("badJsonContent"));
    const Json &w = j["UserRightWeekPlanCfg"];
    if (plano < 1 || plano > 255 || !w.value("enable", Json()).is_boolean() || !w.contains("WeekPlanCfg")
        || !w["WeekPlanCfg"].is_array())
        return erroJson(QStringLiteral("badParameters"));
    for (const Json &e : w["WeekPlanCfg"]) {
        if (!dias.contains(s(e, "week")) || !e.value("id", Json()).is_number_integer()
            || !e.value("enable", Json()).is_boolean() || !e.contains("TimeSegment"))
            return erroJson(QStringLiteral("badParameters"));
        const int id = e["id"].get<int>();
        if (id < 1 || id > 8 || !horaDia(s(e["TimeSegment"], "beginTime")) || !horaDia(s(e["TimeSegment"], "endTime")))
            return erroJson(QStringLiteral("badParameters"));
    }
    weekPlans.insert(plano, w["WeekPlanCfg"]);
    return SimAnswer::json(okJson());
}

SimAnswer HikvisionSim::planTemplate(const SimRequest &r, int plano)
{
    const Json j = parse(r.body);
    if (!j.is_object() || !j.contains("UserRightPlanTemplate") || !j["UserRightPlanTemplate"].is_object())
        return erroJson(QStringLiteral("badJsonContent"));
    const Json &t = j["UserRightPlanTemplate"];
    if (!t.value("enable", Json()).is_boolean() || !temTexto(t, "templateName")
        || !t.value("weekPlanNo", Json()).is_number_integer() || !temTexto(t, "holidayGroupNo"))
        return erroJson(QStringLiteral("badParameters"));
    if (!weekPlans.contains(t["weekPlanNo"].get<int>()))
        return erroJson(QStringLiteral("weekPlanNotExist"));
    planTemplates.insert(plano, t);
    return SimAnswer::json(okJson());
}

} // namespace velmor::sim
