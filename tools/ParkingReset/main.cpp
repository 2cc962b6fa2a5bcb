// ParkingReset: started by a schedule outside the suite; resets the parking counters and
// ends. Exit status: 0 when every statement ran, 1 when one failed, 2 without a database.
#include "GravaLog.h"
#include "Mensagem.h"
#include "ResetPark.h"
#include "StationConfig.h"

#include <QCoreApplication>
#include <QDate>

using namespace velmor;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ParkingReset"));
    Mensagens::setMode(MessageMode::Unattended);
    // The log first, so that a failed connection is logged too.
    AppLog::start(QDate::currentDate(), readVelmorConfig().HabMensagens);
    int rc = 0;
    {
        QSqlDatabase db = odbcConnection();
        if (!parking::conectar(db))
            rc = kExitStartupFailure;
        else
            rc = parking::ResetPark(db).executar() == 0 ? 0 : 1;
        db.close();
    }
    QSqlDatabase::removeDatabase(QString::fromLatin1(QSqlDatabase::defaultConnection));
    return rc;
}
