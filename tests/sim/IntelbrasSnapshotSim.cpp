#include "IntelbrasSnapshotSim.h"

namespace velmor::sim {

IntelbrasSnapshotSim::IntelbrasSnapshotSim(QObject *parent) : QObject(parent)
{
    m_http.setAuth(SimHttpServer::Auth::Digest, QStringLiteral("admin"), QStringLiteral("admin"));
    m_http.setHandler([this](const SimRequest &r) {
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

} // namespace velmor::sim
