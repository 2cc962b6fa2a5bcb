// ZKTeco terminals: the on-line authorisation round trip through the real monitor program
// (driver, rules engine, bus) with 1 and 20 terminals asking at once (median and 99th
// percentile), the traffic of 20 idle terminals polling at the interval the server gives them
// (uploads and polls per minute: an acknowledged upload is never sent again), and the full load of 5,000 people with two fingers each, built by the driver
// in process: build time, largest answer and longest stall of the event loop.
//
// Runs on the private test server, reached through the test data source:
//   VELMOR_STATE=<build>/testdb VELMOR_DSN=VelmorTest scripts/db.sh start
//   ODBCSYSINI=<build>/testdb/odbc ODBCINI=<build>/testdb/odbc/odbc.ini VELMOR_TEST_DSN=VelmorTest
//   QT_QPA_PLATFORM=offscreen <build>/bin/bench_zkteco [rounds] [people of the full load, 0: none]
#include "GuaritaCenario.h"
#include "InstallSettings.h"
#include "Json.h"
#include "MonitorFixture.h"
#include "RequestQueue.h"
#include "TestDb.h"
#include "ZkCenario.h"
#include "ZkSim.h"
#include "ZkTasks.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace velmor;
using namespace velmor::test;
using velmor::sim::ZkPedido;
using velmor::sim::ZkSim;

namespace {

double percentil(QList<double> v, double p)
{
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min<qsizetype>(v.size() - 1, qsizetype(p * v.size()))];
}

int autorizacoes(int rodadas)
{
    auto db = std::make_unique<TestDatabase>(QStringLiteral("bench_zkteco"));
    QTemporaryDir fotos;
    const quint16 bus = freePort(), regras = freePort(), p1 = freePort(), p2 = freePort();
    QList<ZkCenario::Terminal> terminais;
    for (int i = 0; i < 20; ++i)
        terminais.append({100 + i, QStringLiteral("ZKB%1").arg(i), QStringLiteral("127.0.0.%1").arg(41 + i),
                          i % 2 ? p2 : p1});
    QString erro;
    if (!prepararBanco(*db, bus, regras, &erro)
        || !ZkCenario::criar(*db, bus, regras, terminais, fotos.path() + QLatin1Char('/'), &erro)) {
        std::fprintf(stderr, "database: %s\n", qPrintable(erro));
        return 1;
    }
    MonitorProcess monitor;
    monitor.setInstallSetting(Instalacao::ChaveEmail, installSetting(Instalacao::ChaveEmail));
    if (!monitor.start(db->dataSource(), bus)) {
        std::fprintf(stderr, "the monitor did not start\n");
        return 1;
    }
    std::vector<std::unique_ptr<ZkSim>> sims;
    for (const ZkCenario::Terminal &t : terminais)
        sims.push_back(std::make_unique<ZkSim>(t.serial, t.ip, t.porta));
    QDeadlineTimer prazo(60000);
    while (!prazo.hasExpired() && !(sims.front()->registrar() && sims.back()->registrar()))
        esperarMs(200);
    // Warm-up: the window reaches the rules server, and the first decisions open the
    // engine's statements.
    for (int bons = 0; bons < 5 && !prazo.hasExpired();) {
        std::unique_ptr<ZkPedido> p(sims[1]->autorizar(QStringLiteral("12"), QStringLiteral("60000"), QStringLiteral("4"),
                                                       QDateTime::currentDateTime()));
        if (ZkSim::esperar(p.get()) && p->corpo.startsWith("AUTH=SUCCESS"))
            ++bons;
    }
    // The decisions on the bus, to tell the engine's share from the driver's.
    QElapsedTimer global;
    global.start();
    OuvinteBus ouvinte;
    ouvinte.relogio = &global;
    ouvinte.conectar(bus);
    std::printf("On-line authorisation round trip (terminal -> driver -> rules engine -> bus -> answer)\n");
    std::printf("%-10s %8s %8s %10s %10s %10s %14s %14s\n", "terminals", "asked", "success", "p50 ms", "p99 ms",
                "max ms", "0002 p50 ms", "0002 p99 ms");
    for (int n : {1, 20}) {
        QList<double> tempos, decisoes;
        int sucesso = 0, total = 0;
        for (int r = 0; r < rodadas; ++r) {
            QList<ZkPedido *> pedidos;
            QList<qint64> inicio;
            QElapsedTimer &relogio = global;
            ouvinte.limpar();
            for (int i = 0; i < n; ++i) {
                // Odd terminals: no panic on the reader, a plain grant.
                ZkSim &s = *sims[n == 1 ? 1 : i];
                pedidos << s.autorizar(QStringLiteral("12"), QStringLiteral("60000"), QStringLiteral("4"),
                                       QDateTime::currentDateTime());
                inicio << relogio.nsecsElapsed();
            }
            QList<qint64> fim(n, -1);
            QDeadlineTimer limite(10000);
            int faltam = n;
            while (faltam > 0 && !limite.hasExpired()) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
                for (int i = 0; i < n; ++i)
                    if (fim[i] < 0 && pedidos[i]->terminado()) {
                        fim[i] = relogio.nsecsElapsed();
                        --faltam;
                    }
            }
            esperarMs(20);
            for (int i = 0; i < n; ++i) {
                const QString eqp = QString::number(100 + (n == 1 ? 1 : i));
                for (const OuvinteBus::Linha &l : ouvinte.doCodigo(QStringLiteral("0002")))
                    if (Pega_Execucao(QString(), l.texto, QStringLiteral("id_codigo_eqp")) == eqp && l.ns > inicio[i]) {
                        decisoes << (l.ns - inicio[i]) / 1e6;
                        break;
                    }
            }
            for (int i = 0; i < n; ++i) {
                ++total;
                if (fim[i] >= 0) {
                    tempos << (fim[i] - inicio[i]) / 1e6;
                    if (pedidos[i]->corpo.startsWith("AUTH=SUCCESS"))
                        ++sucesso;
                }
                delete pedidos[i];
            }
        }
        std::printf("%-10d %8d %8d %10.1f %10.1f %10.1f %14.1f %14.1f\n", n, total, sucesso, percentil(tempos, 0.5),
                    percentil(tempos, 0.99), percentil(tempos, 1.0), percentil(decisoes, 0.5),
                    percentil(decisoes, 0.99));
    }
    // Idle terminals: each registered, with one access to upload, polling at the interval the
    // server told it, for a minute.
    int registrados = 0;
    for (auto &s : sims) {
        if (!s->registrado() && !s->registrar())
            continue;
        ++registrados;
        s->intervaloPollMs = 1000 * std::max(1, s->configuracao.value(QStringLiteral("RequestDelay")).toInt());
        s->registrarEvento(QStringLiteral("12"), QStringLiteral("60000"), QStringLiteral("0"), QStringLiteral("4"));
    }
    QList<int> uploads0, polls0;
    for (auto &s : sims) {
        uploads0 << s->uploads;
        polls0 << s->polls;
        s->iniciarPolls();
    }
    esperarMs(60000);
    double uploads = 0, polls = 0;
    int pendentes = 0, semData = 0;
    for (size_t i = 0; i < sims.size(); ++i) {
        sims[i]->pararPolls();
        uploads += sims[i]->uploads - uploads0[int(i)];
        polls += sims[i]->polls - polls0[int(i)];
        pendentes += sims[i]->eventosPendentes();
        semData += sims[i]->respostasSemData;
    }
    std::printf("\nIdle terminals for 60 s (%d registered, RequestDelay %s s, one access each to upload)\n", registrados,
                qPrintable(sims.front()->configuracao.value(QStringLiteral("RequestDelay"))));
    std::printf("  uploads per minute per terminal %6.2f\n", uploads / double(sims.size()));
    std::printf("  polls per minute per terminal   %6.2f\n", polls / double(sims.size()));
    std::printf("  accesses still queued           %6d\n", pendentes);
    std::printf("  answers without a Date header   %6d\n", semData);
    monitor.stop();
    return 0;
}

int cargaTotal(int pessoas)
{
    auto db = std::make_unique<TestDatabase>(QStringLiteral("bench_zkteco_carga"));
    QTemporaryDir fotos;
    const quint16 porta = freePort();
    QString erro;
    if (!prepararBanco(*db, 1, 2, &erro)
        || !ZkCenario::criar(*db, 1, 2, {{51, QStringLiteral("ZKC"), QStringLiteral("127.0.0.61"), porta}},
                             fotos.path() + QLatin1Char('/'), &erro)
        || !ZkCenario::criarPessoas(*db, pessoas, &erro) || !pedirCargaTotal(*db, 51)) {
        std::fprintf(stderr, "database: %s\n", qPrintable(erro));
        return 1;
    }
    RequestQueue fila(QStringLiteral("bench"));
    zkteco::ZkTasks zk(db->db(), &fila, zkteco::ZkTasks::Intervalos{});
    fila.setHandler([&zk](const THttpDadosPtr &t) { zk.Processar_Solicitacao(t); });
    fila.Abrir_Thread_Principal();
    const QSqlDatabase base = db->db();
    zk.lerParametro = [base](const QString &c) {
        QSqlQuery q(base);
        return q.exec(QStringLiteral("SELECT %1 FROM PARAMETROS").arg(c)) && q.next() ? q.value(0).toString() : QString();
    };
    zk.senhaLocal = [] { return QStringLiteral("4321"); };
    zk.Monta_Equipamentos();
    zk.dist()->setVerde(1, true);

    // The longest gap between ticks of a 1 ms timer while the load is built.
    QElapsedTimer relogio;
    relogio.start();
    qint64 ultimo = relogio.nsecsElapsed(), maiorPausa = 0;
    QTimer pulso;
    pulso.setInterval(1);
    QObject::connect(&pulso, &QTimer::timeout, [&] {
        const qint64 t = relogio.nsecsElapsed();
        maiorPausa = std::max(maiorPausa, t - ultimo);
        ultimo = t;
    });
    pulso.start();
    const qint64 t0 = relogio.nsecsElapsed();
    zk.dist()->Verificar_Atualizacao_Equipamentos();
    QDeadlineTimer limite(600000);
    while (zk.filas(1).fila[zkteco::Filas::Facial].isEmpty() && !limite.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double construcao = (relogio.nsecsElapsed() - t0) / 1e9;
    pulso.stop();
    qsizetype maior = 0, total = 0;
    int linhas = 0;
    for (const QStringList &f : zk.filas(1).fila)
        for (const QString &l : f) {
            const qsizetype b = l.toUtf8().size();
            maior = std::max(maior, b);
            total += b;
            ++linhas;
        }
    // Served to a terminal: the whole load, one answer per poll.
    ZkSim sim(QStringLiteral("ZKC"), QStringLiteral("127.0.0.61"), porta);
    zk.HandleCustomMessage(QStringLiteral("{\"json\":\"0033\",\"client\":\"A\",\"dados\":\"%1\"}").arg(porta));
    sim.intervaloPollMs = 0;
    QElapsedTimer entrega;
    entrega.start();
    sim.iniciarPolls();
    QSqlQuery q(base);
    QDeadlineTimer limite2(600000);
    QString estado;
    while (!limite2.hasExpired()) {
        esperarMs(50);
        if (q.exec(QStringLiteral("SELECT CONCAT(CD_STATUS_ATG, '/', TP_ATUALIZACAO_ATG) FROM ATUALIZACAO_GERAL")) && q.next()
            && (estado = q.value(0).toString()) != QLatin1String("ATIVO/C"))
            break;
    }
    const double tempoEntrega = entrega.elapsed() / 1000.0;
    sim.pararPolls();
    std::printf("\nFull load of %d people with two fingers each\n", pessoas);
    std::printf("  build time              %8.2f s\n", construcao);
    std::printf("  command lines           %8d (%.1f MB in all)\n", linhas, total / 1048576.0);
    std::printf("  largest answer          %8.2f MB\n", maior / 1048576.0);
    std::printf("  longest event-loop stall%8.1f ms\n", maiorPausa / 1e6);
    std::printf("  taken by the terminal   %8.2f s, request %s, %d users, %d templates\n", tempoEntrega,
                qPrintable(estado), int(sim.usuarios.size()), int(sim.templates.size()));
    fila.Fechar();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rodadas = argc > 1 ? std::max(1, atoi(argv[1])) : 100;
    const int pessoas = argc > 2 ? std::max(0, atoi(argv[2])) : 5000;   // 0: no full load
    if (int r = autorizacoes(rodadas))
        return r;
    return pessoas > 0 ? cargaTotal(pessoas) : 0;
}
