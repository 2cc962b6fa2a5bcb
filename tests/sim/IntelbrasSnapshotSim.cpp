#include "IntelbrasSnapshotSim.h"

namespace velmor::sim {

IntelbrasSnapshotSim::IntelbrasSnapshotSim(QObject *parent) : QObject(parent)
{
    m_http.setAuth(SimHttpServer::Auth::Digest, QStringLiteral("admin"), QStringLiteral("admin"));
    m_http.setHandler([this](const SimRequest &r) {
        SimAnswer cgiAnswer;
        if (cgi(r, &cgiAnswer))
            return cgiAnswer;
        if (r.path == QLatin1String("/cgi-bin/accessControl.cgi")) {
            if (r.method != QLatin1String("GET"))
                return SimAnswer::status_(405, "Method Not Allowed", "text/plain");
            bool ok = false;
            const int canal = r.queryItem(QStringLiteral("channel")).toInt(&ok);
            if (r.queryItem(QStringLiteral("action")) != QLatin1String("openDoor") || !ok || canal < 1)
                return SimAnswer::status_(400, "Error", "text/plain");
            doorOpenings.append(canal);
            return SimAnswer::status_(200, "OK", "text/plain");
        }
        if (r.path != QLatin1String("/cgi-bin/snapshot.cgi"))
            return SimAnswer::status_(404, "Not Found", "text/plain");
        if (r.method != QLatin1String("POST") && r.method != QLatin1String("GET"))
            return SimAnswer::status_(405, "Method Not Allowed", "text/plain");
        if (r.queryItem(QStringLiteral("channel")) != QLatin1String("1"))
            return SimAnswer::status_(400, "Bad Request", "text/plain");
        return SimAnswer::status_(200, m_jpeg, "image/jpeg");
    });
}

bool IntelbrasSnapshotSim::listen(const QHostAddress &address, quint16 port) { return m_http.listen(address, port); }

void IntelbrasSnapshotSim::setCredentials(const QString &user, const QString &password)
{
    m_http.setAuth(SimHttpServer::Auth::Digest, user, password);
}

int IntelbrasSnapshotSim::decide(const QString &userId) const
{
    const auto u = users.constFind(userId);
    if (u == users.constEnd())
        return 16;
    if (u->validTo.isValid() && QDateTime::currentDateTime() > u->validTo)
        return 20;
    if (u->foraDoHorario)
        return 32;
    return 0;
}

QString IntelbrasSnapshotSim::timeText() const
{
    return QDateTime::currentDateTime().toString(QStringLiteral("dd-MM-yyyy HH:mm:ss"));
}

// The "Data" of an access-control element and the element around it.
static IntelbrasSnapshotSim::Json acessoJson(const QString &cardName, const QString &cardNo, int errorCode, int method,
                                             const QString &readerId, const QString &userId)
{
    IntelbrasSnapshotSim::Json d;
    d["CardName"] = cardName.toStdString();
    d["CardNo"] = cardNo.toStdString();
    d["CardType"] = 0;
    d["Door"] = 0;
    d["ErrorCode"] = errorCode;
    d["Method"] = method;
    d["ReaderID"] = readerId.toStdString();
    d["Status"] = errorCode == 0 ? 1 : 0;
    d["Type"] = "Entry";
    d["UserID"] = userId.toStdString();
    IntelbrasSnapshotSim::Json j = IntelbrasSnapshotSim::code(QStringLiteral("AccessControl"));
    j["Data"] = d;
    return j;
}

IntelbrasSnapshotSim::Json IntelbrasSnapshotSim::access(const QString &userId, int method, int *errorCode) const
{
    const int e = decide(userId);
    if (errorCode)
        *errorCode = e;
    const Usuario u = users.value(userId);
    return acessoJson(u.name, method == 1 ? u.cardNo : QString(), e, method, QStringLiteral("1"),
                      e == 16 ? QString() : userId);
}

IntelbrasSnapshotSim::Json IntelbrasSnapshotSim::doorOpened(int method, const QString &readerId) const
{
    return acessoJson(QString(), QString(), 0, method, readerId, QString());
}

IntelbrasSnapshotSim::Json IntelbrasSnapshotSim::code(const QString &code)
{
    Json j;
    j["Action"] = "Pulse";
    j["Code"] = code.toStdString();
    j["Data"] = Json::object();
    j["Index"] = 0;
    return j;
}

QByteArray IntelbrasSnapshotSim::pushBody(const QList<Json> &events, const QString &time, const QByteArray &picture)
{
    Json j;
    j["Events"] = Json::array();
    for (const Json &e : events)
        j["Events"].push_back(e);
    if (!time.isEmpty())
        j["Time"] = time.toStdString();
    const QByteArray json = QByteArray::fromStdString(j.dump(1, '\t'));
    QByteArray b = "--myboundary\r\nContent-Type: text/plain\r\nContent-Length: " + QByteArray::number(json.size())
                   + "\r\n\r\n" + json + "\r\n";
    if (!picture.isEmpty())
        b += "--myboundary\r\nContent-Type: image/jpeg\r\nContent-Length: " + QByteArray::number(picture.size())
             + "\r\n\r\n" + picture + "\r\n";
    return b + "--myboundary--\r\n";
}

std::shared_ptr<SimEnvio> IntelbrasSnapshotSim::push(const QList<Json> &events, const QByteArray &picture,
                                                     int timeoutMs)
{
    if (eventIp.isEmpty() || eventPort == 0)
        return nullptr;
    return m_http.post(QHostAddress(eventIp), eventPort, eventPath.toUtf8(),
                       "multipart/x-mixed-replace; boundary=myboundary", pushBody(events, timeText(), picture),
                       timeoutMs);
}

IntelbrasSnapshotSim::Json IntelbrasSnapshotSim::duress(const QString &userId, int method) const
{
    const QDateTime agora = QDateTime::currentDateTime();
    Json j = code(QStringLiteral("Duress"));
    j["Data"] = Json{{"CardNo", method == 1 ? users.value(userId).cardNo.toStdString() : std::string()},
                     {"Door", 0},
                     {"LocaleTime", agora.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString()},
                     {"Method", method},
                     {"UTC", agora.toSecsSinceEpoch()},
                     {"UserID", userId.toStdString()}};
    return j;
}

std::shared_ptr<SimEnvio> IntelbrasSnapshotSim::pushWithoutTime(const QList<Json> &events)
{
    if (eventIp.isEmpty() || eventPort == 0)
        return nullptr;
    return m_http.post(QHostAddress(eventIp), eventPort, eventPath.toUtf8(), "multipart/x-mixed-replace; boundary=myboundary",
                       pushBody(events, QString(), QByteArray()));
}

} // namespace velmor::sim
