#pragma once
#include "VigiaMonitor.h"

#include <QIcon>
#include <QWidget>

class QMenu;
class QPushButton;
class QSystemTrayIcon;

namespace velmor::heartbeat {

QIcon iconeCoracao();

// A desktop notification through the tray icon; without a tray, a line of the application log.
void ShowTemporaryNotification(QSystemTrayIcon *tray, const QString &texto, int tempoMs);

// The watcher's window: hidden in the notification area; the tray icon shows it again.
class Heart_F_Monitor : public QWidget {
    Q_OBJECT
public:
    explicit Heart_F_Monitor(const OpcoesVigia &opcoes = {}, QWidget *parent = nullptr);
    ~Heart_F_Monitor() override;

    QPushButton *btnMinimiza = nullptr;
    QSystemTrayIcon *TrayIcon1 = nullptr;
    QMenu *menuTray = nullptr;
    VigiaMonitor vigia;

    void Minimiza_HeartBeat();
    void Maximiza_HeartBeat();

protected:
    void changeEvent(QEvent *e) override;
};

} // namespace velmor::heartbeat
