// WebcamPhotoStation "<0019 with # for quotes>": shows the webcam named by DrvWebCam and
// stores portrait crops as the photos the screens ask for on 127.0.0.1:<porta_server>.
#include "JanelaPorTitulo.h"
#include "ProcessoEstacao.h"
#include "TForm_Main.h"

#include <QApplication>

using namespace velmor;
using namespace velmor::foto;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("WebCam Fotografia"));
    QApplication::setStyle(QStringLiteral("Fusion"));
    // Signals are taken before the lock shows us to the screens, which may then ask us to close.
    encerrarComSinais();
    // The screens find the station by this lock, holding our process id.
    JanelaPorTitulo trava(TForm_Main::kCaption);
    if (!trava.assumir())
        return 1;
    TForm_Main janela(app.arguments().value(1));
    janela.show();
    janela.iniciar();
    const int r = app.exec();
    janela.close();
    return r;
}
