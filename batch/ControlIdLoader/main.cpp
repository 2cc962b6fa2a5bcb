// ControlIdLoader: loads people, their cards, fingerprints, faces and schedules into the
// Control iD terminals. Started by the monitor's full-load scheduler with one argument,
// message "0023" with every double quote written as '#'; ends on its own.
#include "ControlIdCarga.h"
#include "ControlIdJanela.h"
#include "GravaLog.h"
#include "LoaderFrame.h"
#include "LoaderJanela.h"
#include "Mensagem.h"
#include "StationConfig.h"

#include <QApplication>
#include <QSqlDatabase>

using namespace velmor;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    // Nobody is in front of a loader: nothing may wait on a message box.
    Mensagens::setMode(MessageMode::Unattended);
    const QStringList args = QApplication::arguments();
    if (args.size() < 2)
        return 0;

    const VelmorConfig cfg = readVelmorConfig(ConfigLocation::BesideProgram);
    AppLog::setHabMensagens(cfg.HabMensagens);
    AppLog::start(QDate::currentDate(), cfg.HabMensagens);

    int codigo = 0;
    {
        QSqlDatabase db = odbcConnection(QStringLiteral("carga_ctrlid"));
        if (!carga::abrirConexaoCarga(db, false, controlid::ControlIdCarga::kPrograma))
            return kExitStartupFailure;

        controlid::ControlIdCarga carga(db, args.at(1));
        controlid::ControlIdJanela janela(carga);
        janela.adicionarMemo(args.at(1));
        QObject::connect(&janela, &carga::LoaderJanela::fechada, &app, &QApplication::quit, Qt::QueuedConnection);
        janela.show();
        carga.iniciar();
        app.exec();
        codigo = carga.codigoSaida();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("carga_ctrlid"));
    return codigo;
}
