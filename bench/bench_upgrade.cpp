// The schema upgrade of an older database whose PASSAGEM_DIVERSOS holds many rows (one million
// by default): the time of the whole upgrade, of which the column that gives every existing
// event row its value takes most, and the time of a second run (nothing left to add).
//
// Runs on the private test server, reached through the test data source:
//   VELMOR_STATE=<build>/testdb VELMOR_DSN=VelmorTest scripts/db.sh start
//   ODBCSYSINI=<build>/testdb/odbc ODBCINI=<build>/testdb/odbc/odbc.ini VELMOR_TEST_DSN=VelmorTest
//   <build>/bin/bench_upgrade [rows]       (with those three variables set)
#include "AtuSistema.h"
#include "Db.h"
#include "Mensagem.h"
#include "SchemaTables.h"
#include "TestDb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

using namespace velmor;

namespace {

bool run(const test::TestDatabase &db, const QString &sql)
{
    QString erro;
    if (db.exec(sql, &erro))
        return true;
    std::fprintf(stderr, "%s\n%s\n", qPrintable(sql), qPrintable(erro));
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000000;
    Mensagens::setMode(MessageMode::Unattended);

    test::TestDatabase db(QStringLiteral("bench_upgrade"));
    if (!db.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(db.error()));
        return 1;
    }
    QString erro;
    if (!schema::createOlderLevelTables(db.db(), &erro)) {
        std::fprintf(stderr, "%s\n", qPrintable(erro));
        return 1;
    }
    // The event rows, in doubling batches from a seed row.
    if (!run(db, QStringLiteral("SET SESSION sql_mode = ''"))
        || !run(db, QStringLiteral("INSERT INTO PARAMETROS (ID_CODIGO_PAR) VALUES (1)"))
        || !run(db, QStringLiteral("INSERT INTO PASSAGEM_DIVERSOS (ID_CODIGO_EQP_PAD, CD_CRITICA_PAD, NR_LEITOR_PAD, "
                                   "IC_SENTIDO_PAD, CD_DISPOSITIVO_PAD, TP_EVENTO_PAD, TS_EVENTO_PAD, TS_CADASTRO_PAD) "
                                   "VALUES (1, 'DD', 1, 'E', '12345678', 'ON', NOW(), NOW())")))
        return 1;
    for (int have = 1; have < rows;) {
        const int add = std::min(have, rows - have);
        if (!run(db, QStringLiteral("INSERT INTO PASSAGEM_DIVERSOS (ID_CODIGO_EQP_PAD, CD_CRITICA_PAD, NR_LEITOR_PAD, "
                                    "IC_SENTIDO_PAD, CD_DISPOSITIVO_PAD, TP_EVENTO_PAD, TS_EVENTO_PAD, TS_CADASTRO_PAD) "
                                    "SELECT ID_CODIGO_EQP_PAD, CD_CRITICA_PAD, NR_LEITOR_PAD, IC_SENTIDO_PAD, "
                                    "CD_DISPOSITIVO_PAD, TP_EVENTO_PAD, TS_EVENTO_PAD, TS_CADASTRO_PAD "
                                    "FROM PASSAGEM_DIVERSOS LIMIT %1")
                         .arg(add)))
            return 1;
        have += add;
    }
    Db::prepareSession(db.db());

    QElapsedTimer t;
    t.start();
    schema::AtualizacaoSistema primeira(db.db());
    const bool ok1 = primeira.executar();
    const qint64 ms1 = t.elapsed();

    t.restart();
    schema::AtualizacaoSistema segunda(db.db());
    const bool ok2 = segunda.executar();
    const qint64 ms2 = t.elapsed();

    std::printf("%-44s %8d rows  %8lld ms  %s\n", "upgrade of an older database", rows, ms1, ok1 ? "ok" : "FAILED");
    std::printf("%-44s %8d rows  %8lld ms  %s\n", "second run (nothing to add)", rows, ms2, ok2 ? "ok" : "FAILED");
    return ok1 && ok2 ? 0 : 1;
}
