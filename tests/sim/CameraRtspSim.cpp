#include "CameraRtspSim.h"

#include <QDeadlineTimer>
#include <QTcpServer>

namespace velmor::test {

CameraRtspSim::~CameraRtspSim() { parar(); }

bool CameraRtspSim::iniciar(QSize tamanho, int fps, const QString &montagem)
{
    parar();
    for (int tentativa = 0; tentativa < 5; ++tentativa) {
        QTcpServer livre;
        livre.listen(QHostAddress::LocalHost, 0);
        const QString porta = QString::number(livre.serverPort());
        livre.close();
        m_processo.setProcessChannelMode(QProcess::SeparateChannels);
        m_processo.setStandardErrorFile(QProcess::nullDevice());
        m_processo.start(QStringLiteral("/usr/bin/python3"),
                         {QStringLiteral(VELMOR_SIM_DIR "/rtsp_servidor.py"), porta, montagem,
                          QString::number(tamanho.width()), QString::number(tamanho.height()), QString::number(fps)});
        if (!m_processo.waitForStarted(10000)) {
            m_erro = m_processo.errorString();
            return false;
        }
        // The server prints its address once it listens, or ends when the port is taken.
        const QDeadlineTimer prazo(20000);
        while (!m_processo.canReadLine() && m_processo.state() == QProcess::Running && !prazo.hasExpired())
            m_processo.waitForReadyRead(int(qMax<qint64>(1, prazo.remainingTime())));
        if (m_processo.canReadLine()) {
            m_endereco = QString::fromUtf8(m_processo.readLine()).trimmed();
            return true;
        }
        m_erro = QStringLiteral("o servidor RTSP não respondeu");
        parar();
    }
    return false;
}

void CameraRtspSim::parar()
{
    m_endereco.clear();
    if (m_processo.state() == QProcess::NotRunning)
        return;
    m_processo.terminate();
    if (!m_processo.waitForFinished(10000)) {
        m_processo.kill();
        m_processo.waitForFinished(5000);
    }
}

} // namespace velmor::test
