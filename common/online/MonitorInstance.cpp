#include "MonitorInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

#include <csignal>
#include <sys/types.h>

namespace velmor::online {

namespace {
const QString kMonitorProgram = QStringLiteral("Velmor_Monitor");
}

QString monitorLockPath()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir + QStringLiteral("/Controlador_Velmor_Multi_Marcas.lock");
}

qint64 monitorPid()
{
    QLockFile lock(monitorLockPath());
    qint64 pid = 0;
    QString host, app;
    if (!lock.getLockInfo(&pid, &host, &app) || pid <= 0)
        return 0;
    // Only the monitor program itself, never another process that reuses the number.
    const QFileInfo exe(QStringLiteral("/proc/%1/exe").arg(pid));
    if (QFileInfo(exe.symLinkTarget()).fileName() != kMonitorProgram)
        return 0;
    return pid;
}

bool killMonitor(QString *erro)
{
    const qint64 pid = monitorPid();
    if (pid <= 0) {
        if (erro)
            *erro = QStringLiteral("Velmor_Monitor não está em execução");
        return false;
    }
    if (::kill(pid_t(pid), SIGKILL) != 0) {
        if (erro)
            *erro = QStringLiteral("Erro ao executar taskkill. Código de erro: %1").arg(errno);
        return false;
    }
    return true;
}

} // namespace velmor::online
