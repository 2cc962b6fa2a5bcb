#pragma once
#include "SimHttpServer.h"

namespace velmor::sim {

// The snapshot of an Intelbras face terminal: POST /cgi-bin/snapshot.cgi?channel=1 behind a
// digest challenge answers the picture of its camera (a JPEG the test gives). Failures are
// scripted on http() (401, 500, a hang, another body).
class IntelbrasSnapshotSim : public QObject {
    Q_OBJECT
public:
    explicit IntelbrasSnapshotSim(QObject *parent = nullptr);
    bool listen(const QHostAddress &address, quint16 port = 0);
    SimHttpServer &http() { return m_http; }
    void setCredentials(const QString &user, const QString &password);
    void setJpeg(const QByteArray &jpeg) { m_jpeg = jpeg; }

private:
    SimHttpServer m_http;
    QByteArray m_jpeg;
};

} // namespace velmor::sim
