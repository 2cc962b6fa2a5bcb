// Velmor_Monitor: the device monitor that stays running at the gatehouse.
#include "GravaLog.h"
#include "InstallSettings.h"
#include "MonitorContext.h"
#include "MonitorInstance.h"
#include "StationConfig.h"
#include "TraducaoQt.h"
#include "Validacao.h"
#include "VelmorForm.h"

#include <QApplication>
#include <QDir>
#include <QLockFile>
#include <QSystemTrayIcon>
#include <QTimer>

#include <cstdio>

using namespace velmor;
using namespace velmor::monitor;

namespace {

// ShowTemporaryNotification: a desktop notification where the desktop has one, and the
// error stream in every case (the monitor may run without a desktop).
void ShowTemporaryNotification(const QString &msg, int displayTimeMs)
{
    std::fprintf(stderr, "%s\n", msg.toUtf8().constData());
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        QSystemTrayIcon tray;
        tray.show();
        tray.showMessage(QStringLiteral("Notificação"), msg, QSystemTrayIcon::Information, displayTimeMs);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmor_Monitor"));
    instalarTraducaoQt(&app);

    // Single instance: the lock file holds this process's PID for as long as it runs.
    QDir().mkpath(QFileInfo(online::monitorLockPath()).absolutePath());
    QLockFile lock(online::monitorLockPath());
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0)) {
        ShowTemporaryNotification(QStringLiteral("Existe outro Monitor em execução!"), 5000);
        return 1;
    }

    MonitorContext ctx;
    ctx.auxEstacao = QStringLiteral("1");
    const VelmorConfig cfg = readVelmorConfig(ConfigLocation::BesideProgram, QStringLiteral("1"));
    ctx.auxEstacao = cfg.Estacao;
    ctx.auxHabMensagens = cfg.HabMensagens;

    QSqlDatabase db = odbcConnection();
    if (!conectarBancoPrincipal(db, cfg, FalhaConexao::Conect))
        return kExitStartupFailure;
    ctx.setConnectionName(db.connectionName());
    ctx.setConnectionSettings(cfg.Instancia_DB, cfg.Usuario_DB);
    bool validadeOk = false;
    const int validade = installSetting(Instalacao::ValidadeParametrosMs).toInt(&validadeOk);
    if (validadeOk && validade >= 0)
        ctx.setValidadeParametroMs(validade);

    int fatalCode = 0;
    ctx.setFatalHandler([&fatalCode](int code) {
        fatalCode = code ? code : 1;
        QCoreApplication::exit(fatalCode);
    });

    VelmorForm form(&ctx);
    // The shared data module opens the month's application log.
    TdmValidacoes::DataModuleCreate(cfg.HabMensagens);
    form.show();
    if (!form.iniciar() || fatalCode)
        return fatalCode ? fatalCode : 1;
    const int rc = QApplication::exec();
    return fatalCode ? fatalCode : rc;
}
