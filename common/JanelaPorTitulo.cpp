#include "JanelaPorTitulo.h"

#include <QDir>
#include <QLockFile>
#include <QRegularExpression>
#include <QStandardPaths>

#include <csignal>

namespace velmor {

QString arquivoJanela(const QString &caption)
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    QString nome = caption;
    nome.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]+")), QStringLiteral("_"));
    return dir + QStringLiteral("/janela_") + nome + QStringLiteral(".lock");
}

JanelaPorTitulo::JanelaPorTitulo(const QString &caption) : m_lock(std::make_unique<QLockFile>(arquivoJanela(caption)))
{
    m_lock->setStaleLockTime(0);   // only a dead owner makes it stale
}

JanelaPorTitulo::~JanelaPorTitulo() = default;

bool JanelaPorTitulo::assumir()
{
    if (m_lock->tryLock(0))
        return true;
    return m_lock->error() == QLockFile::LockFailedError && m_lock->removeStaleLockFile() && m_lock->tryLock(0);
}

qint64 processoDaJanela(const QString &caption)
{
    QLockFile lock(arquivoJanela(caption));
    qint64 pid = 0;
    QString host, app;
    if (!lock.getLockInfo(&pid, &host, &app) || pid <= 0)
        return 0;
    // A lock left by a process that has gone shows no window.
    return QDir(QStringLiteral("/proc/%1").arg(pid)).exists() ? pid : 0;
}

bool fecharJanela(const QString &caption)
{
    const qint64 pid = processoDaJanela(caption);
    return pid > 0 && ::kill(pid_t(pid), SIGTERM) == 0;
}

} // namespace velmor
