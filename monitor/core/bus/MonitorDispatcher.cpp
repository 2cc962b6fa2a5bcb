#include "MonitorDispatcher.h"

#include "BusServer.h"
#include "Json.h"
#include "ZkPortTable.h"
#include "../main/MonitorLog.h"

namespace velmor::monitor {

namespace {
const QString kPrograma = QStringLiteral("Monitor");
}

MonitorDispatcher::MonitorDispatcher(BusServer *server, ZkPortTable *zk, Host host, QObject *parent)
    : QObject(parent), m_server(server), m_zk(zk), m_host(std::move(host))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &MonitorDispatcher::runOne);
}

void MonitorDispatcher::enqueue(const QByteArray &text, bool trusted)
{
    if (m_stopped || text.isEmpty())
        return;
    m_queue.enqueue(Task{ text, trusted });
    if (!m_timer.isActive())
        m_timer.start();
}

void MonitorDispatcher::stop()
{
    m_stopped = true;
    m_timer.stop();
}

void MonitorDispatcher::runOne()
{
    if (m_stopped || m_queue.isEmpty())
        return;
    const Task task = m_queue.dequeue();
    // One task per turn of the event loop, so sockets and other windows are served between them.
    if (!m_queue.isEmpty())
        m_timer.start();
    dispatch(task.text, task.trusted);
}

void MonitorDispatcher::dispatch(QByteArray text, bool trusted)
{
    if (BusServer::controlWords().contains(QString::fromLatin1(text))) {
        if (!trusted) {
            logMonitor(kPrograma, QStringLiteral("PcW0rd"),
                       QStringLiteral("Palavra de controle recusada de cliente remoto: ") + QString::fromLatin1(text));
            emit controlWordRefused(text);
            return;
        }
        if (text == "SERVER_ON") {
            if (m_host.validarServer)
                m_host.validarServer();
        } else if (text == "SERVER_ZK") {
            for (const QString &port : m_zk->ports())
                enqueue(Json_0030(QStringLiteral("A"), port).toUtf8(), true);
        } else {
            logMonitor(kPrograma, QStringLiteral("Sqwde4"),
                       QStringLiteral("Erro abertura Servidor Monitor, provavelmente porta alocada por outro Servidor!"),
                       true, true);
            if (m_host.encerrar)
                m_host.encerrar();
        }
        emit dispatched(text);
        return;
    }

    if (text.contains("\"json\"")) {
        const QString t = QString::fromUtf8(text);
        const QString code = Pega_Execucao(kPrograma, t, QStringLiteral("json"));
        if (code == QLatin1String("0032")) {
            bool ok = false;
            const qulonglong handle = Pega_Execucao(kPrograma, t, QStringLiteral("dados")).toULongLong(&ok);
            const bool zk = ok && m_host.isZkWindow && m_host.isZkWindow(handle);
            const QStringList ports = m_zk->assign(ok ? handle : 0, zk);
            if (ports.isEmpty()) {
                logMonitor(kPrograma, QStringLiteral("OjaW3!"),
                           QStringLiteral("Solicitação ") + t + QStringLiteral(" sem porta para ser enviada!"));
            } else if (m_host.sendToWindow) {
                for (const QString &port : ports)
                    m_host.sendToWindow(handle, Json_0033(QStringLiteral("A"), port));
            }
        } else if (code == QLatin1String("0044")) {
            text = Json_0045(QStringLiteral("A"), QStringLiteral("OK")).toUtf8();
        }
    }
    m_server->broadcast(text);
    emit dispatched(text);
}

} // namespace velmor::monitor
