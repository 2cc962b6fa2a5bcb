// The Guarita module's device table at scale: the driver distributes 1,000 credentials over
// 8 receivers into the simulated module (one delete and one write per credential, each
// waiting for the module's answer, with the rows written back in the database), then reads
// back a list of 5,000 records in batches of 26, looking up each record's owner. Prints the
// devices per second of the distribution and the time of the reading.
//
// Runs on the private test server, reached through the test data source:
//   VELMOR_STATE=<build>/testdb VELMOR_DSN=VelmorTest scripts/db.sh start
//   ODBCSYSINI=<build>/testdb/odbc ODBCINI=<build>/testdb/odbc/odbc.ini VELMOR_TEST_DSN=VelmorTest
//   <build>/bin/bench_guarita_carga [credentials] [records]
#include "Conversions.h"
#include "GuaritaCenario.h"
#include "GuaritaSim.h"
#include "GuaritaTasks.h"
#include "MonitorFixture.h"
#include "RequestQueue.h"
#include "TestDb.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSqlQuery>

#include <cstdio>

using namespace velmor;
using namespace velmor::test;
using velmor::guarita::GuaritaTasks;
using velmor::sim::GuaritaSim;

namespace {

bool esperarAte(const std::function<bool()> &pronto, int timeoutMs)
{
    QDeadlineTimer prazo(timeoutMs);
    while (!prazo.hasExpired()) {
        if (pronto())
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return pronto();
}

bool semear(const TestDatabase &db, int credenciais, QString *erro)
{
    // Receivers 1..8 (the scenario's receiver is number 3), all on the residents' route.
    QStringList sqls = {QStringLiteral("SET SESSION sql_mode = ''")};
    for (int r = 1; r <= 8; ++r) {
        if (r == GuaritaCenario::kCan)
            continue;
        sqls << QStringLiteral("INSERT INTO EQUIPAMENTOS (ID_CODIGO_EQP, ID_CODIGO_EQT_EQP, DS_EQUIPAMENTO_EQP, "
                               "IC_HABILITADO_EQP, CD_NIVEL_ACES_EQP, CD_STATUS_EQP, CD_IP_EQP, CD_RECEPTOR_EQP) "
                               "VALUES (%1, 2, 'RECEPTOR %2', 'True', '1', 'ATIVO', '%2', 901)")
                    .arg(920 + r)
                    .arg(r);
    }
    QStringList pessoas, dispositivos, ddes;
    QList<int> receptores = {GuaritaCenario::kReceptor};
    for (int r = 1; r <= 8; ++r)
        if (r != GuaritaCenario::kCan)
            receptores << 920 + r;
    for (int i = 0; i < credenciais; ++i) {
        const int pes = 1000 + i, dsp = 1000 + i;
        pessoas << QStringLiteral("(%1, 901, 901, 901, 'MORADOR %1', 'ATIVO', 'A', 'A', 'A')").arg(pes);
        const QString codigo = Disp_Hex2Dec(QStringLiteral("2%1").arg(i, 6, 16, QLatin1Char('0')));
        dispositivos << QStringLiteral("(%1, %2, 1, 0, '%3', 'ATIVO', 'S')").arg(dsp).arg(pes).arg(codigo);
        for (int eqp : receptores)
            ddes << QStringLiteral("(%1, %2, 'S', 'S', 'N', '1', 'ATIVO', 0, NOW(), 0, NOW())").arg(dsp).arg(eqp);
    }
    sqls << QStringLiteral("INSERT INTO PESSOA (ID_CODIGO_PES, ID_CODIGO_UNI_PES, ID_CODIGO_ROT_PES, ID_CODIGO_GRH_PES, "
                           "NM_PESSOA_PES, CD_STATUS_PES, IC_NIVEL_ACES1_PES, IC_NIVEL_ACES2_PES, IC_NIVEL_ACES3_PES) "
                           "VALUES ")
                + pessoas.join(QLatin1Char(','));
    sqls << QStringLiteral("INSERT INTO DISPOSITIVOS (ID_CODIGO_DSP, ID_CODIGO_PES_DSP, ID_CODIGO_DPT_DSP, "
                           "ID_CODIGO_VEI_DSP, CD_DISPOSITIVO_DSP, CD_STATUS_DSP, IC_ATUAL_DIST_DSP) VALUES ")
                + dispositivos.join(QLatin1Char(','));
    for (qsizetype i = 0; i < ddes.size(); i += 1000)
        sqls << QStringLiteral("INSERT INTO DISTRIBUICAO_DISP_EQUIP (ID_CODIGO_DSP_DDE, ID_CODIGO_EQP_DDE, "
                               "IC_EXCLUSAO_DDE, IC_INCLUSAO_DDE, IC_SEGUNDA_ATUAL_ZK_DDE, IC_EM_ROTA_DDE, CD_STATUS_DDE, "
                               "CD_SEQ_CARGA_DDE, TS_RECADASTRO_DDE, CD_USU_CAD_DDE, TS_CADASTRO_DDE) VALUES ")
                    + ddes.mid(i, 1000).join(QLatin1Char(','));
    sqls << QStringLiteral("SET SESSION sql_mode = DEFAULT");
    for (const QString &s : sqls)
        if (!db.exec(s, erro))
            return false;
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int credenciais = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000;
    const int registros = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 5000;
    GuaritaSim sim;
    if (!sim.listen(QHostAddress(QStringLiteral("127.0.0.8")))) {
        std::fprintf(stderr, "simulator did not listen\n");
        return 1;
    }
    TestDatabase db(QStringLiteral("bench_guarita_carga"));
    if (!db.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(db.error()));
        return 1;
    }
    QString erro;
    if (!prepararBanco(db, freePort(), freePort(), &erro) || !GuaritaCenario::criar(db, sim, freePort(), freePort(), &erro)
        || !semear(db, credenciais, &erro)) {
        std::fprintf(stderr, "%s\n", qPrintable(erro));
        return 1;
    }
    GuaritaTasks::Intervalos iv;
    iv.porta1Ms = 50;
    iv.porta2Ms = 60;
    RequestQueue fila(QStringLiteral("VelmorGuarita"));
    GuaritaTasks t(db.db(), &fila, iv);
    fila.setHandler([&t](const THttpDadosPtr &tarefa) { t.Processar_Solicitacao(tarefa); });
    t.enviarBarramento = [](const QString &) { return true; };
    t.enviarRegras = [](const QString &) { return true; };
    t.lerParametro = [](const QString &) { return QStringLiteral("S"); };
    int fins = 0;
    QObject::connect(&t, &GuaritaTasks::registro, [&fins](const QString &s) {
        if (s == QStringLiteral("Fim da Atualização de Dispositivos"))
            ++fins;
    });
    fila.Abrir_Thread_Principal();
    t.iniciar();
    if (!esperarAte([&] { return t.link()->conectado(1) && t.link()->conectado(2) && !t.ocupado(); }, 20000)) {
        std::fprintf(stderr, "the driver did not reach the module\n");
        return 1;
    }
    esperarAte([&] { return !sim.quadros(1, 0x0B).isEmpty() && !t.ocupado() && fila.pendentes() == 0; }, 5000);

    std::printf("Guarita device table: %d credentials over 8 receivers, then a list of %d records\n", credenciais,
                registros);
    QElapsedTimer relogio;
    relogio.start();
    t.receberMensagem(QStringLiteral("{\"json\":\"0004\",\"client\":\"A\"}"));
    const bool terminou = esperarAte([&] { return fins >= 2 && t.atualizacaoDSP() == QLatin1String("Stand By"); },
                                     30 * 60 * 1000);
    const double segundos = relogio.elapsed() / 1000.0;
    QSqlQuery q(db.db());
    q.exec(QStringLiteral("SELECT COUNT(*) FROM DISTRIBUICAO_DISP_EQUIP WHERE CD_STATUS_DDE = 'ATIVO' "
                          "AND ID_CODIGO_DSP_DDE >= 1000"));
    const qlonglong pendentes = q.next() ? q.value(0).toLongLong() : -1;
    const int comandos = int(sim.quadros(1, 0x43).size());
    std::printf("distribution: %s in %.1f s, %d record commands, %.1f devices/s, %lld rows left pending, "
                "module holds %lld records\n",
                terminou ? "ended" : "DID NOT END", segundos, comandos, credenciais / segundos, pendentes,
                qlonglong(sim.registros.size()));
    std::fflush(stdout);

    // The list: the module's own records plus generated ones up to the count asked for.
    for (int i = int(sim.registros.size()); i < registros; ++i) {
        QByteArray r = QByteArray::fromHex(QStringLiteral("3%1").arg(0x300000 + i, 7, 16, QLatin1Char('0')).toLatin1());
        r += QByteArray::fromHex("00000101000001") + QByteArray("VISITANTE         ") + QByteArray::fromHex("001F00")
             + QByteArray(7, ' ');
        sim.registros.insert(r.left(4), r);
    }
    t.limparLista();
    relogio.restart();
    t.Ler_Dispositivos_Progressivo();
    const bool leu = esperarAte([&] { return t.dispositivosRecebidos() >= registros && !t.ocupado(); }, 10 * 60 * 1000);
    const double leitura = relogio.elapsed() / 1000.0;
    std::printf("list reading: %s, %d records in %.1f s (%.0f records/s), %lld rows in the list\n",
                leu ? "ended" : "DID NOT END", t.dispositivosRecebidos(), leitura, t.dispositivosRecebidos() / leitura,
                qlonglong(t.listaDispositivos().size() - 1));
    fila.Fechar();
    t.fechar();
    return terminou && leu ? 0 : 2;
}
