// RtspPhotoStation "<0019 with # for quotes>": shows the database's IP camera and stores its
// stills as the photos the screens ask for on 127.0.0.1:<porta_server>.
#include "JanelaPorTitulo.h"
#include "ProcessoEstacao.h"
#include "StationConfig.h"
#include "TRtspPhotoStation.h"

#include <QApplication>

using namespace velmor;
using namespace velmor::foto;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("RtspPhotoStation"));
    QApplication::setStyle(QStringLiteral("Fusion"));
    // Signals are taken before the lock shows us to the screens, which may then ask us to close.
    encerrarComSinais();
    // The screens find the station by this lock, holding our process id.
    JanelaPorTitulo trava(TRtspPhotoStation::kCaption);
    if (!trava.assumir())
        return 1;
    TRtspPhotoStation janela(app.arguments().value(1));
    if (!janela.iniciar())
        return kExitStartupFailure;
    janela.show();
    const int r = app.exec();
    janela.close();
    return r;
}
