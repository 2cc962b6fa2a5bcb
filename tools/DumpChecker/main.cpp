// DumpChecker: with a dump file as its argument (the nightly backup task), checks it and
// keeps it among the sound backups, without a display and without waiting on anyone; the
// exit status tells the result. Without an argument it opens the interactive check.
#include "Form1.h"
#include "GravaLog.h"
#include "Mensagem.h"
#include "StationConfig.h"
#include "VerificaDump.h"

#include <QApplication>
#include <QCoreApplication>

using namespace velmor;

int main(int argc, char **argv)
{
    if (argc > 1 && argv[1][0] != '\0') {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("DumpChecker"));
        Mensagens::setMode(MessageMode::Unattended);
        AppLog::start(QDate::currentDate(), readVelmorConfig().HabMensagens);
        dump::VerificaDump verifica;
        return int(verifica.Validar_Dump(app.arguments().at(1)));
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("DumpChecker"));
    QApplication::setStyle(QStringLiteral("Fusion"));
    dump::Form1 form;
    form.show();
    return app.exec();
}
