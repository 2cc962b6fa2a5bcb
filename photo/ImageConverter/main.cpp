// ImageConverter <source file> <destination folder> <code>: fits the picture into the
// portrait, stores it as <folder><code>.jpg and ends 10 s later. Without arguments the
// window stays for manual use.
#include "TConversor.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ImageConverter"));
    QApplication::setStyle(QStringLiteral("Fusion"));
    velmor::foto::TConversor janela(app.arguments().mid(1));
    QObject::connect(&janela, &velmor::foto::TConversor::encerrar, &app, &QCoreApplication::quit);
    janela.show();
    // Converted from inside the event loop, so the close timer also ends a message left open.
    QTimer::singleShot(0, &janela, [&janela] { janela.iniciar(); });
    return app.exec();
}
