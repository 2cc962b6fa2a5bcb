#include "MonitorDispatcher.h"

#include "BusServer.h"
#include "Json.h"
#include "../main/MonitorLog.h"

#include <QElapsedTimer>

namespace velmor::monitor {

namespace {
const QString kPrograma = QStringLiteral("Monitor");

bool ePalavraDeControle(const QByteArray &text)
{
    static const QList<QByteArray> palavras = [] {
        QList<QByteArray> l;
        for (const QString &w : BusServer::controlWords())
            l << w.toLatin1();
        return l;
    }();
    return palavras.contains(text);
}
} // namespace

MonitorDispatcher::MonitorDispatcher(BusServer *server, Host host, QObject *parent)
    : QObject(parent), m_server(server), m_host(std::move(host))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &MonitorDispatcher::runSlice);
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

void MonitorDispatcher::runSlice()
{
    // The tasks waiting now run in order for up to kFatiaMs, then the event loop serves
    // sockets and windows before the rest: a burst costs one turn of the loop per slice, not
    // one per message, and never holds the loop for long.
    QElapsedTimer fatia;
    fatia.start();
    while (!m_stopped && !m_queue.isEmpty()) {
        const Task task = m_queue.dequeue();
        dispatch(task.text, task.trusted);
        if (fatia.elapsed() >= kFatiaMs)
            break;
    }
    if (!m_stopped && !m_queue.isEmpty())
        m_timer.start();
}

void MonitorDispatcher::dispatch(QByteArray text, bool trusted)
{
    if (ePalavraDeControle(text)) {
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
            const QStringList ports = m_host.portasServidor ? m_host.portasServidor() : QStringList();
            for (const QString &port : ports)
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

    // Only "0032" and "0044" are acted on; any other message is relayed without being parsed
    // (a text without either code cannot carry it).
    if (text.contains("\"json\"") && (text.contains("0032") || text.contains("0044"))) {
        const QString t = QString::fromUtf8(text);
        const QString code = Pega_Execucao(kPrograma, t, QStringLiteral("json"));
        if (code == QLatin1String("0032")) {
            bool ok = false;
            const qulonglong handle = Pega_Execucao(kPrograma, t, QStringLiteral("dados")).toULongLong(&ok);
            const QStringList ports =
                ok && handle != 0 && m_host.portasDaJanela ? m_host.portasDaJanela(handle) : QStringList();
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
