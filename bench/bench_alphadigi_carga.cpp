// The plate camera's full load at scale: an open reload request for a camera whose route
// entitles 10,000 plates, loaded by the driver into a simulated camera that heartbeats every
// second and acknowledges each command on the same connection. The camera takes one command
// per heartbeat, so the floor is one heartbeat per command: the erase, the empty-plate delete,
// one add per 100 plates, plus the heartbeat that prepares the load and the one that closes
// the request. Prints the load's duration against that floor, the time the driver spent
// preparing it, and the peak memory.
//
// Runs on the private test server, reached through the test data source:
//   VELMOR_STATE=<build>/testdb VELMOR_DSN=VelmorTest scripts/db.sh start
//   ODBCSYSINI=<build>/testdb/odbc ODBCINI=<build>/testdb/odbc/odbc.ini VELMOR_TEST_DSN=VelmorTest
//   <build>/bin/bench_alphadigi_carga [plates] [heartbeat ms]
#include "AlphaTasks.h"
#include "AlphadigiCenario.h"
#include "MonitorFixture.h"
#include "PicoMemoria.h"
#include "TestDb.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>

#include <cstdio>

using namespace velmor;
using namespace velmor::test;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int placas = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 10000;
    const int intervalo = argc > 2 ? QString::fromLatin1(argv[2]).toInt() : 1000;

    TestDatabase db(QStringLiteral("bench_alphadigi"));
    QString erro;
    AlphadigiCenario c;
    if (!db.ok() || !prepararBanco(db, 1, 2, &erro) || !c.criar(db, &erro)
        || !AlphadigiCenario::criarFrota(db, placas - 2, &erro) || !pedirCargaTotal(db, AlphadigiCenario::kCam1)) {
        std::fprintf(stderr, "banco: %s %s\n", qPrintable(db.error()), qPrintable(erro));
        return 1;
    }
    alphadigi::AlphaTasks t(db.db());
    t.Monta_Equipamentos();
    if (!t.Abrindo_Servidor_AlphadigLPR(QString::number(c.porta))) {
        std::fprintf(stderr, "servidor na porta %u\n", c.porta);
        return 1;
    }
    QElapsedTimer relogio;
    relogio.start();
    c.cam1->start(c.porta, intervalo);
    const int comandos = 2 + (placas + 99) / 100;
    QDeadlineTimer prazo(qint64(comandos + 10) * intervalo * 3);
    bool fechou = false;
    while (!prazo.hasExpired() && !fechou) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        fechou = valorSql(db, QStringLiteral("SELECT CD_STATUS_ATG FROM ATUALIZACAO_GERAL WHERE ID_CODIGO_EQP_ATG = 701"))
                 == QLatin1String("INATIVO");
    }
    const qint64 totalMs = relogio.elapsed();
    c.cam1->stop();
    if (!fechou || c.cam1->whiteList.size() != placas) {
        std::fprintf(stderr, "carga incompleta: %lld placas na câmera\n", qlonglong(c.cam1->whiteList.size()));
        return 1;
    }
    // The preparation is timed apart, on the same data and a new request.
    if (!pedirCargaTotal(db, AlphadigiCenario::kCam1))
        return 1;
    QElapsedTimer p;
    p.start();
    const bool preparou = t.Carrega_Atualizacao_Total(1);
    const qint64 preparoMs = p.elapsed();
    if (!preparou || t.camera(1).SL_Atualiza_Total.size() != comandos + 1)
        return 1;
    const qint64 pisoMs = qint64(comandos + 1) * intervalo;
    std::printf("placas %d, comandos %d, batimento %d ms\n", placas, comandos, intervalo);
    std::printf("carga total: %.1f s (piso %.1f s, %.2fx)\n", totalMs / 1000.0, pisoMs / 1000.0,
                double(totalMs) / double(pisoMs));
    std::printf("preparo da carga (consulta e comandos): %lld ms\n", qlonglong(preparoMs));
    std::printf("memoria de pico: %ld MB\n", picoMemoriaMb());
    return 0;
}
