// HeartbeatWatch: lives in the notification area and starts Velmor_Monitor again whenever
// no process of it runs. One instance per user session.
#include "GravaLog.h"
#include "Heart_F_Monitor.h"
#include "StationConfig.h"

#include <QApplication>
#include <QDate>
#include <QSystemTrayIcon>

using namespace velmor;
using namespace velmor::heartbeat;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("HeartbeatWatch"));
    QApplication::setStyle(QStringLiteral("Fusion"));
    // The window lives hidden; only "Saída" ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    AppLog::start(QDate::currentDate(), readVelmorConfig().HabMensagens);

    InstanciaUnica instancia(QStringLiteral("Heart_Beat_Velmor_Monitor"));
    if (!instancia.IsSingleInstance()) {
        QSystemTrayIcon tray(iconeCoracao());
        tray.show();
        ShowTemporaryNotification(&tray, QStringLiteral("Existe outro Heart Beat em execução!"), 5000);
        return 1;
    }
    Heart_F_Monitor form;
    form.Minimiza_HeartBeat();
    return app.exec();
}
