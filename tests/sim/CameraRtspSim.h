#pragma once
#include <QProcess>
#include <QSize>
#include <QString>

namespace velmor::test {

// An IP camera on 127.0.0.1: the GStreamer RTSP server of rtsp_servidor.py serving a live
// MJPEG test picture. Started on a free port; stopped (SIGTERM to its process) when this
// object goes, or by parar().
class CameraRtspSim {
public:
    CameraRtspSim() = default;
    ~CameraRtspSim();
    // Starts the server and waits until it listens; false (with the reason in erro()) when it
    // does not come up.
    bool iniciar(QSize tamanho = QSize(320, 240), int fps = 10, const QString &montagem = QStringLiteral("camera"));
    void parar();
    QString endereco() const { return m_endereco; }
    qint64 pid() const { return m_processo.processId(); }
    QString erro() const { return m_erro; }

private:
    QProcess m_processo;
    QString m_endereco;
    QString m_erro;
};

} // namespace velmor::test
