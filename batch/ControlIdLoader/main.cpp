// ControlIdLoader: loads people, their cards, fingerprints, faces and schedules into the
// Control iD terminals. Started by the monitor's full-load scheduler with one argument,
// message "0023" with every double quote written as '#'; ends on its own.
#include "ControlIdCarga.h"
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

        carga::LoaderJanela janela(QStringLiteral("CTI-Carga"), QSize(460, 140), QSize(933, 517));
        janela.adicionarMemo(args.at(1));
        controlid::ControlIdCarga carga(db, args.at(1));
        QObject::connect(&carga, &controlid::ControlIdCarga::status, &janela, &carga::LoaderJanela::showStatus);
        QObject::connect(&carga, &controlid::ControlIdCarga::memo, &janela, &carga::LoaderJanela::adicionarMemo);
        QObject::connect(&carga, &controlid::ControlIdCarga::caption, &janela, &QWidget::setWindowTitle);
        QObject::connect(&carga, &controlid::ControlIdCarga::posicao, &janela, [&](int topo) { janela.move(0, topo); });
        QObject::connect(&carga, &controlid::ControlIdCarga::terminal, &janela, &carga::LoaderJanela::mostrarTerminal);
        QObject::connect(&carga, &controlid::ControlIdCarga::progresso, &janela, &carga::LoaderJanela::progresso);
        QObject::connect(&carga, &controlid::ControlIdCarga::vermelho, &janela, &carga::LoaderJanela::vermelho);
        QObject::connect(&carga, &controlid::ControlIdCarga::encerrar, &janela, &carga::LoaderJanela::encerrarEm);
        QObject::connect(&janela, &carga::LoaderJanela::fechada, &app, &QApplication::quit, Qt::QueuedConnection);
        janela.show();
        carga.iniciar();
        app.exec();
        codigo = carga.codigoSaida();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("carga_ctrlid"));
    return codigo;
}
