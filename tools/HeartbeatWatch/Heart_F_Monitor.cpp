#include "Heart_F_Monitor.h"

#include "GravaLog.h"
#include "Mensagem.h"

#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSystemTrayIcon>

namespace velmor::heartbeat {

QIcon iconeCoracao()
{
    QPixmap px(32, 32);
    px.fill(Qt::transparent);
    QPainter p(&px);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath coracao;
    coracao.moveTo(16, 28);
    coracao.cubicTo(2, 18, 2, 4, 10, 4);
    coracao.cubicTo(13, 4, 15, 6, 16, 9);
    coracao.cubicTo(17, 6, 19, 4, 22, 4);
    coracao.cubicTo(30, 4, 30, 18, 16, 28);
    p.fillPath(coracao, QColor(0xc0, 0x1c, 0x28));
    return QIcon(px);
}

void ShowTemporaryNotification(QSystemTrayIcon *tray, const QString &texto, int tempoMs)
{
    if (tray && tray->isVisible() && QSystemTrayIcon::isSystemTrayAvailable()) {
        tray->showMessage(QStringLiteral("Notificação"), texto, QSystemTrayIcon::Information, tempoMs);
        return;
    }
    if (auxGAL)
        Grava_Log(QStringLiteral("HeartBeat"), cm_N_Alerta_verm, QStringLiteral("HBnot1"), cm_G_Modo_Arq_A_F,
                  cm_S_GravaLog, cm_N_Exibe_Mens, cm_N_2min_Mens, texto, cm_N_envia_email, AppLog::habMensagens());
}

Heart_F_Monitor::Heart_F_Monitor(const OpcoesVigia &opcoes, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint), vigia(opcoes)
{
    setWindowTitle(QStringLiteral("Heart Beat Velmor"));
    resize(411, 122);
    btnMinimiza = new QPushButton(QStringLiteral("Minimiza Heart Beat"), this);
    btnMinimiza->setGeometry(120, 45, 171, 32);
    connect(btnMinimiza, &QPushButton::clicked, this, &Heart_F_Monitor::Minimiza_HeartBeat);

    TrayIcon1 = new QSystemTrayIcon(iconeCoracao(), this);
    TrayIcon1->setToolTip(QStringLiteral("Heart Beat Velmor"));
    menuTray = new QMenu(this);
    menuTray->addAction(QStringLiteral("Maximiza"), this, &Heart_F_Monitor::Maximiza_HeartBeat);
    menuTray->addAction(QStringLiteral("Minimiza"), this, &Heart_F_Monitor::Minimiza_HeartBeat);
    menuTray->addAction(QStringLiteral("Saída"), this, [this] {
        close();
        QCoreApplication::quit();
    });
    TrayIcon1->setContextMenu(menuTray);
    connect(TrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        if (r == QSystemTrayIcon::Trigger)
            Maximiza_HeartBeat();
    });
    TrayIcon1->show();

    connect(&vigia, &VigiaMonitor::primeiroTique, this, &Heart_F_Monitor::Minimiza_HeartBeat);
    connect(&vigia, &VigiaMonitor::notificar, this,
            [this](const QString &texto) { ShowTemporaryNotification(TrayIcon1, texto, 5000); });
}

Heart_F_Monitor::~Heart_F_Monitor()
{
    TrayIcon1->hide();
}

void Heart_F_Monitor::Minimiza_HeartBeat()
{
    hide();
}

void Heart_F_Monitor::Maximiza_HeartBeat()
{
    showNormal();
    resize(411, 122);
    raise();
    activateWindow();
}

void Heart_F_Monitor::changeEvent(QEvent *e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange && isMinimized())
        ShowMessage(QStringLiteral("Janela minimizada!"));
}

} // namespace velmor::heartbeat
