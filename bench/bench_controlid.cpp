// What a resident feels at a Control iD terminal in on-line mode: 20 simulated terminals post
// identifications of 10,000 registered people to the real monitor program (Control iD driver,
// rules engine, bus) at increasing rates, and the time from the identification leaving the
// terminal to its answer arriving back is measured (median and 99th percentile), with the
// identifications left unanswered. Then the filing speed of stored logs: one terminal holds a
// backlog of 10,000 access logs and the driver reads, files and deletes them.
//
// Runs on the private test server, reached through the test data source:
//   VELMOR_STATE=<build>/testdb VELMOR_DSN=VelmorTest scripts/db.sh start
//   ODBCSYSINI=<build>/testdb/odbc ODBCINI=<build>/testdb/odbc/odbc.ini VELMOR_TEST_DSN=VelmorTest
//   QT_QPA_PLATFORM=offscreen <build>/bin/bench_controlid [seconds per rate]
#include "BancadaMonitor.h"
#include "ControlIdCenario.h"
#include "ControlIdCodec.h"
#include "ControlIdTasks.h"
#include "Db.h"
#include "InstallSettings.h"
#include "MonitorFixture.h"
#include "RequestQueue.h"
#include "SenhasParametros.h"
#include "TestDb.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSignalSpy>

#include <algorithm>
#include <cstdio>

using namespace velmor;
using namespace velmor::test;
using velmor::sim::ControlIdSim;

namespace {

constexpr int kPessoas = 10000;
// Person ids from 50,000 up are visitors: the residents sit below.
constexpr int kPrimeira = 20000;
const QHostAddress kLocal(QStringLiteral("127.0.0.1"));

qint64 cartaoDe(int i)
{
    return (qint64(10) << 32) + i;
}

void esperar(int ms)
{
    QDeadlineTimer prazo(ms);
    while (!prazo.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

bool semear(const TestDatabase &db)
{
    // Rows leave out the columns the road does not need.
    if (!db.exec(QStringLiteral("SET SESSION sql_mode = ''")))
        return false;
    for (int bloco = 0; bloco < kPessoas; bloco += 1000) {
        QStringList pessoas, cartoes;
        for (int i = bloco; i < bloco + 1000; ++i) {
            pessoas << QStringLiteral("(%1, 901, 901, 901, 'MORADOR %1', 'ATIVO', 'A', 'A', 'A')").arg(kPrimeira + i);
            cartoes << QStringLiteral("(%1, %1, 3, 0, '%2', 'ATIVO', 'S')")
                           .arg(kPrimeira + i)
                           .arg(controlid::cartaoPorCodificacao(QStringLiteral("H"), cartaoDe(i)));
        }
        QString erro;
        if (!db.exec(QStringLiteral("INSERT INTO PESSOA (ID_CODIGO_PES, ID_CODIGO_UNI_PES, ID_CODIGO_ROT_PES, "
                                    "ID_CODIGO_GRH_PES, NM_PESSOA_PES, CD_STATUS_PES, IC_NIVEL_ACES1_PES, "
                                    "IC_NIVEL_ACES2_PES, IC_NIVEL_ACES3_PES) VALUES ")
                         + pessoas.join(QLatin1Char(',')),
                     &erro)
            || !db.exec(QStringLiteral("INSERT INTO DISPOSITIVOS (ID_CODIGO_DSP, ID_CODIGO_PES_DSP, ID_CODIGO_DPT_DSP, "
                                       "ID_CODIGO_VEI_DSP, CD_DISPOSITIVO_DSP, CD_STATUS_DSP, IC_ATUAL_DIST_DSP) VALUES ")
                            + cartoes.join(QLatin1Char(',')),
                        &erro)) {
            std::fprintf(stderr, "seed: %s\n", qPrintable(erro));
            return false;
        }
    }
    // A resident may pass the same gate every few seconds: the benchmark measures latency.
    return db.exec(QStringLiteral("SET SESSION sql_mode = DEFAULT")) && db.exec(QStringLiteral("UPDATE EQUIPAMENTOS SET IC_CONTROLA1_ES_EQP = 'N', IC_CONTROLA2_ES_EQP = 'N', "
                                  "IC_CONTROLA3_ES_EQP = 'N'"));
}

struct Resultado {
    int enviados = 0, respondidos = 0, concedidos = 0;
    double taxaReal = 0;   // identifications per second actually sent
    double p50 = 0, p99 = 0, max = 0;
};

double percentil(QList<double> v, double p)
{
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min<qsizetype>(v.size() - 1, qsizetype(p * v.size()))];
}

Resultado rodada(ControlIdCenario &c, int porSegundo, double segundos, int &proxima, qint64 &tempo)
{
    Resultado r;
    const int total = std::max(20, int(porSegundo * segundos));
    QList<double> ms;
    int terminados = 0;
    QElapsedTimer ritmo;
    ritmo.start();
    const qint64 passoNs = 1000000000LL / porSegundo;
    int enviados = 0;
    // A terminal waits for the answer to its identification before it posts the next one, as
    // the real ones do: the next identification goes to the next terminal that is free.
    QList<bool> ocupado(c.terminais.size(), false);
    int vez = 0;
    while (enviados < total) {
        int livre = -1;
        for (int j = 0; j < c.terminais.size() && livre < 0; ++j)
            if (!ocupado[(vez + j) % c.terminais.size()])
                livre = (vez + j) % int(c.terminais.size());
        if (livre >= 0 && ritmo.nsecsElapsed() >= passoNs * enviados) {
            vez = livre + 1;
            ocupado[livre] = true;
            ControlIdSim &s = *c.terminais[livre].sim;
            const int i = proxima++ % kPessoas;
            QByteArray corpo;
            for (const auto &[k, v] : formIdentificacao(s.deviceId(), QString::number(kPrimeira + i), cartaoDe(i), ++tempo)) {
                if (!corpo.isEmpty())
                    corpo += '&';
                corpo += QUrl::toPercentEncoding(k) + '=' + QUrl::toPercentEncoding(v);
            }
            const qint64 saida = ritmo.nsecsElapsed();
            s.post(kLocal, c.portaOn, "/new_card.fcgi", "application/x-www-form-urlencoded", corpo, 5000,
                   [&, saida, livre](const ControlIdSim::Envio &e) {
                       ++terminados;
                       ocupado[livre] = false;
                       if (e.status != 200)
                           return;
                       ++r.respondidos;
                       if (e.corpo.contains("sec_box"))
                           ++r.concedidos;
                       ms << (ritmo.nsecsElapsed() - saida) / 1e6;
                   });
            ++enviados;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    r.taxaReal = enviados / (ritmo.nsecsElapsed() / 1e9);
    QDeadlineTimer prazo(8000);
    while (terminados < enviados && !prazo.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    r.enviados = enviados;
    r.p50 = percentil(ms, 0.5);
    r.p99 = percentil(ms, 0.99);
    r.max = percentil(ms, 1.0);
    return r;
}

// The filing speed of a backlog, with the driver in this process on the same database.
void backlog(const TestDatabase &db, ControlIdCenario &c)
{
    ControlIdSim &s = *c.terminais.first().sim;
    const qint64 t0 = QDateTime::currentSecsSinceEpoch() - 40 * 86400;
    for (int i = 0; i < 10000; ++i)
        s.addAccessLog(s.accessLogValues(0, t0 + i * 60, 7, QString::number(kPrimeira + i % kPessoas), cartaoDe(i % kPessoas)));
    RequestQueue fila(QStringLiteral("bench"));
    controlid::ControlIdTasks::Intervalos iv;
    iv.validaSessaoMs = 3600000;
    iv.proxRotinaMs = 1;
    controlid::ControlIdTasks tarefas(db.db(), &fila, iv);
    fila.setHandler([&](const THttpDadosPtr &t) { tarefas.Processar_Solicitacao(t); });
    fila.Abrir_Thread_Principal();
    const QSqlDatabase base = db.db();
    tarefas.lerParametro = [base](const QString &coluna) {
        SqlQuery q(base);
        if (!q.exec(QStringLiteral("SELECT * FROM PARAMETROS")) || q.countRows() == 0)
            return QString();
        // This driver is no server: the monitor's ports stay with the monitor.
        if (coluna.startsWith(QLatin1String("CD_PORTA_HTTP")))
            return QString();
        return q.rows().first().value(coluna).toString();
    };
    tarefas.senhaWeb = [base] { return lerSenhaParametro(base, SenhaPar::WebEquip); };
    tarefas.iniciar();
    QDeadlineTimer prazo(30000);
    while (tarefas.link()->sessao(1).isEmpty() && !prazo.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QSignalSpy fim(&tarefas, &controlid::ControlIdTasks::extracaoTerminou);
    QElapsedTimer t;
    t.start();
    tarefas.iniciarExtracao(0);
    fim.wait(600000);
    const double seg = t.nsecsElapsed() / 1e9;
    SqlQuery q(base);
    q.exec(QStringLiteral("SELECT COUNT(*) FROM PASSAGEM WHERE TP_EVENTO_PAS = 'OFF'"));
    const int arquivados = q.countRows() ? q.rows().first().value(0).toInt() : 0;
    std::printf("\nStored-log backlog: 10000 logs on one terminal, %d filed in %.1f s: %.0f logs/s; %d left on the "
                "terminal\n",
                arquivados, seg, arquivados / seg, int(s.accessLogs().size()));
    fila.Fechar();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const double segundos = argc > 1 ? QString::fromLocal8Bit(argv[1]).toDouble() : 10.0;
    BancadaMonitor bancada(QStringLiteral("bench_controlid"));
    const TestDatabase &db = bancada.db;
    ControlIdCenario c;
    setInstallSetting(Instalacao::ChaveEmail, QStringLiteral("chave-do-bench"));
    bancada.monitor.setInstallSetting(Instalacao::ChaveEmail, QStringLiteral("chave-do-bench"));
    if (!bancada.iniciar([&](QString *erro) { return c.criar(db, bancada.bus, bancada.regras, erro, 17) && semear(db); }))
        return 1;
    QDeadlineTimer prazo(60000);
    auto logados = [&] {
        return std::all_of(c.terminais.cbegin(), c.terminais.cend(),
                           [](const ControlIdCenario::Terminal &t) { return t.sim->sessionCount() > 0; });
    };
    while (!logados() && !prazo.hasExpired())
        esperar(50);
    esperar(5000);   // both servers up (they start after 3 and 4 s)
    std::printf("Control iD on line: %d terminals, %d people, real monitor and rules engine\n",
                int(c.terminais.size()), kPessoas);
    std::printf("%8s %8s %8s %10s %10s %10s %10s %10s\n", "rate/s", "sent/s", "sent", "answered", "granted", "p50 ms",
                "p99 ms", "max ms");
    int proxima = 0;
    qint64 tempo = QDateTime::currentSecsSinceEpoch() - 3 * 3600;
    int maiorSemPerda = 0;
    for (int taxa : {1, 5, 10, 20, 50, 100, 200, 400}) {
        const Resultado r = rodada(c, taxa, taxa <= 5 ? std::max(segundos, 20.0) : segundos, proxima, tempo);
        std::printf("%8d %8.1f %8d %10d %10d %10.1f %10.1f %10.1f\n", taxa, r.taxaReal, r.enviados, r.respondidos,
                    r.concedidos, r.p50, r.p99, r.max);
        std::fflush(stdout);
        if (r.respondidos == r.enviados && r.taxaReal >= 0.95 * taxa)
            maiorSemPerda = taxa;
        else if (taxa > 50)
            break;
        esperar(2000);
    }
    std::printf("Highest rate with every identification answered: %d/s\n", maiorSemPerda);
    SqlQuery q(db.db());
    q.exec(QStringLiteral("SELECT CD_CRITICA_PAS, COUNT(*) FROM PASSAGEM GROUP BY CD_CRITICA_PAS"));
    for (const QSqlRecord &r : q.rows())
        std::printf("  passages with critique %s: %d\n", qPrintable(r.value(0).toString()), r.value(1).toInt());
    bancada.monitor.stop();
    backlog(db, c);
    return 0;
}
