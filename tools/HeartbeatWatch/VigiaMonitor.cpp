#include "VigiaMonitor.h"

#include "FuncoesRede.h"
#include "Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace velmor::heartbeat {

VigiaMonitor::VigiaMonitor(const OpcoesVigia &opcoes, QObject *parent)
    : QObject(parent), m_op(opcoes)
{
    if (m_op.caminho.isEmpty())
        m_op.caminho = installPath(m_op.programa);
    tmHeartBeat.setInterval(m_op.intervaloMs);
    connect(&tmHeartBeat, &QTimer::timeout, this, &VigiaMonitor::tmHeartBeatTimer);
    m_pausa.setSingleShot(true);
    m_pausa.setInterval(m_op.pausaMs);
    connect(&m_pausa, &QTimer::timeout, this, &VigiaMonitor::iniciarMonitor);
    tmHeartBeat.start();
}

void VigiaMonitor::tmHeartBeatTimer()
{
    if (auxPrimvez == QLatin1String("S")) {
        emit primeiroTique();
        auxPrimvez = QStringLiteral("N");
    }
    // A start already on its way is not asked for twice.
    if (m_pausa.isActive())
        return;
    const bool rodando = IsProcessRunningEXE(m_op.programa);
    emit verificado(rodando);
    if (rodando)
        return;
    if (QFileInfo(m_op.caminho).isFile())
        m_pausa.start();
    else
        emit notificar(m_op.caminho + QStringLiteral(" não localizado!"));
}

void VigiaMonitor::iniciarMonitor()
{
    // A failed start is not reported: the next check tries again.
    emit monitorIniciado(QProcess::startDetached(m_op.caminho, {}, QFileInfo(m_op.caminho).absolutePath()));
}

InstanciaUnica::InstanciaUnica(const QString &nome)
{
    QString pasta = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (pasta.isEmpty())
        pasta = QDir::tempPath();
    m_caminho = pasta + QLatin1Char('/') + nome + QStringLiteral(".lock");
}

bool InstanciaUnica::IsSingleInstance()
{
    QDir().mkpath(QFileInfo(m_caminho).absolutePath());
    m_lock = std::make_unique<QLockFile>(m_caminho);
    m_lock->setStaleLockTime(0);  // only a dead owner leaves a stale lock
    if (m_lock->tryLock(0))
        return true;
    if (m_lock->error() == QLockFile::LockFailedError && m_lock->removeStaleLockFile())
        return m_lock->tryLock(0);
    return false;
}

} // namespace velmor::heartbeat
