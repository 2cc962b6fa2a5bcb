#include "ErroNaoTratado.h"
#include "TVelmorForm.h"
#include "Temas.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QSplashScreen>
#include <QTimer>

#include "StationConfig.h"
#include "TraducaoQt.h"

int main(int argc, char *argv[])
{
    velmor::VelmorApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmor"));
    velmor::instalarTraducaoQt(&app);
    velmor::aplicarTema(velmor::temaInicial);

    velmor::TVelmorForm form;
    if (!form.iniciar())
        return velmor::kExitStartupFailure;

    QPixmap imagem(420, 220);
    imagem.fill(QColor(QStringLiteral("#2f3740")));
    {
        QPainter p(&imagem);
        p.setPen(Qt::white);
        QFont f = p.font();
        f.setPointSize(28);
        f.setBold(true);
        p.setFont(f);
        p.drawText(imagem.rect(), Qt::AlignCenter, QStringLiteral("Velmor"));
    }
    auto *splash = new QSplashScreen(imagem);
    splash->show();
    // The splash stays 2 s; then the frame and its login.
    QTimer::singleShot(2000, &form, [&form, splash] {
        splash->close();
        splash->deleteLater();
        form.show();
        form.mostrarLogin();
    });
    return app.exec();
}
