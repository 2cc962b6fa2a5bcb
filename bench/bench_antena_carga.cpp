// The Nice antenna's full load at scale: 2,000 tags into one simulated antenna through the
// driver (delete-all, then one add per acknowledgement, the request closed at the end), against
// its floor: the same number of add frames sent one after the other over a bare socket, each
// waiting for the antenna's reply. Prints both times and their ratio.
//
// Runs on the private test server, reached through the test data source:
//   VELMOR_STATE=<build>/testdb VELMOR_DSN=VelmorTest scripts/db.sh start
//   ODBCSYSINI=<build>/testdb/odbc ODBCINI=<build>/testdb/odbc/odbc.ini VELMOR_TEST_DSN=VelmorTest
//   <build>/bin/bench_antena_carga [tags]
#include "AntenaCenario.h"
#include "AntenaFrame.h"
#include "AntenaSim.h"
#include "AntenaTasks.h"
#include "Json.h"
#include "MonitorFixture.h"
#include "RequestQueue.h"
#include "TestDb.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTcpSocket>

#include <cstdio>
#include <functional>

using namespace velmor;
using namespace velmor::test;
using velmor::sim::AntenaSim;

namespace {

bool esperarAte(const std::function<bool()> &pronto, int timeoutMs)
{
    QDeadlineTimer prazo(timeoutMs);
    while (!prazo.hasExpired()) {
        if (pronto())
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return pronto();
}

bool semear(const TestDatabase &db, int tags, QString *erro)
{
    QStringList pessoas, dispositivos;
    for (int i = 0; i < tags; ++i) {
        const int pes = 1000 + i, dsp = 5000 + i;
        pessoas << QStringLiteral("(%1, 901, 901, 901, 'MORADOR %1', 'ATIVO', 'A', 'A', 'A', NOW() - INTERVAL 1 YEAR, "
                                  "NOW() + INTERVAL 1 YEAR)")
                       .arg(pes);
        dispositivos << QStringLiteral("(%1, %2, 6, 0, '%3', 'ATIVO', 'S', NOW())")
                            .arg(dsp)
                            .arg(pes)
                            .arg(QStringLiteral("%1").arg(0xA00000 + i, 6, 16, QLatin1Char('0')).toUpper());
    }
    const QStringList sqls = {
        QStringLiteral("SET SESSION sql_mode = ''"),
        QStringLiteral("INSERT INTO PESSOA (ID_CODIGO_PES, ID_CODIGO_UNI_PES, ID_CODIGO_ROT_PES, ID_CODIGO_GRH_PES, "
                       "NM_PESSOA_PES, CD_STATUS_PES, IC_NIVEL_ACES1_PES, IC_NIVEL_ACES2_PES, IC_NIVEL_ACES3_PES, "
                       "DT_VALIDADE_DE_PES, DT_VALIDADE_ATE_PES) VALUES ")
            + pessoas.join(QLatin1Char(',')),
        QStringLiteral("INSERT INTO DISPOSITIVOS (ID_CODIGO_DSP, ID_CODIGO_PES_DSP, ID_CODIGO_DPT_DSP, ID_CODIGO_VEI_DSP, "
                       "CD_DISPOSITIVO_DSP, CD_STATUS_DSP, IC_ATUAL_DIST_DSP, TS_ULT_ATU_DSP) VALUES ")
            + dispositivos.join(QLatin1Char(',')),
        QStringLiteral("SET SESSION sql_mode = DEFAULT"),
    };
    for (const QString &s : sqls)
        if (!db.exec(s, erro))
            return false;
    return true;
}

// The floor: n add-tag frames, each sent when the previous reply has come.
double piso(AntenaSim &sim, int n)
{
    QTcpSocket s;
    s.connectToHost(sim.endereco(), sim.porta());
    if (!s.waitForConnected(5000))
        return -1;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < n; ++i) {
        const QByteArray q = antena::montarQuadro(antena::Cmd::AdicionarTag,
                                                  antena::registroTag(i + 1, QStringLiteral("PISO"), QStringLiteral("ABCDEF")));
        s.write(q);
        qsizetype lidos = 0;
        while (lidos < 13) {
            if (!esperarAte([&s] { return s.bytesAvailable() > 0; }, 5000))
                return -1;
            lidos += s.readAll().size();
        }
    }
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int tags = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 2000;
    AntenaSim sim;
    if (!sim.listen(QHostAddress(QStringLiteral("127.0.0.137")))) {
        std::fprintf(stderr, "the simulator could not listen\n");
        return 1;
    }
    TestDatabase db(QStringLiteral("bench_antena"));
    QString erro;
    if (!db.ok() || !AntenaCenario::criar(db, sim.endereco().toString(), sim.porta(), 1, 1, &erro)
        || !semear(db, tags, &erro) || !pedirCargaTotal(db, AntenaCenario::kAntena)) {
        std::fprintf(stderr, "database: %s %s\n", qPrintable(db.error()), qPrintable(erro));
        return 1;
    }
    RequestQueue fila(QStringLiteral("btnCnxSocket"));
    antena::AntenaTasks t(db.db(), &fila);
    fila.setHandler([&t](const THttpDadosPtr &x) { t.Processar_Solicitacao(x); });
    fila.Abrir_Thread_Principal();
    t.iniciar();
    if (!esperarAte([&] { return t.link()->verde(1); }, 10000)) {
        std::fprintf(stderr, "the antenna did not connect\n");
        return 1;
    }
    QElapsedTimer relogio;
    relogio.start();
    t.receberMensagem(Json_0028(QStringLiteral("A"), QString()));
    const bool fim = esperarAte(
        [&] {
            return sim.tags.size() >= tags && !t.cargaTotalEmCurso()
                && valorSql(db, QStringLiteral("SELECT CD_STATUS_ATG FROM ATUALIZACAO_GERAL")) == QLatin1String("INATIVO");
        },
        600000);
    const double cargaMs = relogio.nsecsElapsed() / 1e6;
    const int total = int(sim.tags.size());
    fila.Fechar();
    t.fechar();
    sim.derrubar();
    const double pisoMs = piso(sim, total);
    std::printf("full load into one antenna: %d tags in %.1f ms (%.3f ms per tag)%s\n", total, cargaMs,
                cargaMs / qMax(1, total), fim ? "" : " NOT FINISHED");
    std::printf("floor, one round trip per tag: %d frames in %.1f ms (%.3f ms per tag); load / floor = %.2f\n", total,
                pisoMs, pisoMs / qMax(1, total), pisoMs > 0 ? cargaMs / pisoMs : 0.0);
    return fim ? 0 : 2;
}
