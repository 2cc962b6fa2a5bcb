// The latency a resident feels at a Guarita gate: the module simulator sends tag events at
// increasing rates to the real monitor program (Guarita driver, rules engine, bus), and the
// time from the event frame leaving the module to the relay frame arriving back is measured
// (median and 99th percentile), with the events that got no relay.
//
// Runs on the private test server, reached through the test data source:
//   VELMOR_STATE=<build>/testdb VELMOR_DSN=VelmorTest scripts/db.sh start
//   ODBCSYSINI=<build>/testdb/odbc ODBCINI=<build>/testdb/odbc/odbc.ini VELMOR_TEST_DSN=VelmorTest
//   QT_QPA_PLATFORM=offscreen <build>/bin/bench_guarita [seconds per rate]
#include "BancadaMonitor.h"
#include "ContadoresServidor.h"
#include "GuaritaCenario.h"
#include "GuaritaSim.h"
#include "MonitorFixture.h"
#include "TestDb.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace velmor;
using namespace velmor::test;
using velmor::sim::GuaritaSim;

namespace {

struct Resultado {
    int enviados = 0, respondidos = 0;
    double p50 = 0, p99 = 0, max = 0;
    double decisaoP50 = 0; // event out -> decision "0002" on the bus
};

double mediana(QList<double> v)
{
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

Resultado rodada(GuaritaSim &sim, OuvinteBus &bus, QDateTime &relogioModulo, int porSegundo, double segundos)
{
    bus.limpar();
    Resultado r;
    const int total = std::max(20, int(porSegundo * segundos));
    const int relesAntes = int(sim.quadros(1, 0x0D).size());
    const int recebidosAntes = int(sim.recebidos().size());
    QList<qint64> saidas;
    QElapsedTimer ritmo;
    ritmo.start();
    const qint64 passoNs = 1000000000LL / porSegundo;
    int enviados = 0;
    while (enviados < total) {
        // The next event leaves on its slot; the event loop runs in between.
        if (ritmo.nsecsElapsed() >= passoNs * enviados) {
            // Each reading 3 s after the last by the module's clock, so none is a repeat.
            relogioModulo = relogioModulo.addSecs(3);
            saidas << sim.relogio.nsecsElapsed();
            sim.enviar1(GuaritaSim::quadroEvento(0, 1, GuaritaCenario::kCan, GuaritaCenario::kSerialOk, 2,
                                                 relogioModulo));
            ++enviados;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    QDeadlineTimer prazo(10000);
    while (!prazo.hasExpired() && sim.quadros(1, 0x0D).size() < relesAntes + total)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QList<qint64> chegadas;
    for (int i = recebidosAntes; i < sim.recebidos().size(); ++i) {
        const auto &q = sim.recebidos().at(i);
        if (q.porta == 1 && q.quadro.size() >= 2 && quint8(q.quadro[1]) == 0x0D)
            chegadas << q.ns;
    }
    r.enviados = total;
    const QList<OuvinteBus::Linha> decisoes = bus.doCodigo(QStringLiteral("0002"));
    QList<double> ate0002;
    for (int i = 0; i < std::min(decisoes.size(), saidas.size()); ++i)
        ate0002 << (decisoes[i].ns - saidas[i]) / 1e6;
    r.decisaoP50 = mediana(ate0002);
    r.respondidos = int(std::min(chegadas.size(), saidas.size()));
    QList<double> ms;
    for (int i = 0; i < r.respondidos; ++i)
        ms << (chegadas[i] - saidas[i]) / 1e6;
    std::sort(ms.begin(), ms.end());
    if (!ms.isEmpty()) {
        r.p50 = ms[ms.size() / 2];
        r.p99 = ms[std::min<qsizetype>(ms.size() - 1, qsizetype(ms.size() * 0.99))];
        r.max = ms.last();
    }
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const double segundos = argc > 1 ? QString::fromLocal8Bit(argv[1]).toDouble() : 5.0;
    GuaritaSim sim;
    if (!sim.listen(QHostAddress(QStringLiteral("127.0.0.5")))) {
        std::fprintf(stderr, "simulator did not listen\n");
        return 1;
    }
    BancadaMonitor bancada(QStringLiteral("bench_guarita"));
    if (!bancada.iniciar([&](QString *erro) { return GuaritaCenario::criar(bancada.db, sim, bancada.bus, bancada.regras, erro); }))
        return 1;
    const quint16 bus = bancada.bus;
    // Both ports up and the first clock setting done.
    if (sim.esperar(1, 0x0B, 0, 20000).isEmpty()) {
        std::fprintf(stderr, "the monitor did not reach the module\n");
        return 1;
    }
    OuvinteBus ouvinte;
    ouvinte.relogio = &sim.relogio;
    if (!ouvinte.conectar(bus)) {
        std::fprintf(stderr, "no bus connection\n");
        return 1;
    }
    esperarMs(500);
    QDateTime relogioModulo(QDate::currentDate(), QTime(0, 10, 0));
    std::printf("Guarita gate: event frame out of the module -> relay frame back (real monitor program)\n");
    std::printf("%8s %8s %8s %10s %10s %10s %14s\n", "ev/s", "sent", "relays", "p50 ms", "p99 ms", "max ms",
                "to 0002 p50");
    // Held: every event got its relay and a resident at the gate never waited long (p99 under
    // 100 ms); a backlog that grows shows long before that.
    int melhor = 0;
    for (int taxa : {2, 5, 10, 20, 50, 100, 200, 400}) {
        const auto antes = contadoresServidor(bancada.db.db());
        const Resultado r = rodada(sim, ouvinte, relogioModulo, taxa, segundos);
        const auto depois = contadoresServidor(bancada.db.db());
        std::printf("%8d %8d %8d %10.1f %10.1f %10.1f %14.1f\n", taxa, r.enviados, r.respondidos, r.p50, r.p99, r.max,
                    r.decisaoP50);
        if (taxa == 20) {
            // Statements per access, driver and rules engine together, at a lone-event pace.
            std::printf("%8s statements per access:", "");
            imprimirPorEvento(antes, depois, r.enviados);
        }
        std::fflush(stdout);
        if (r.respondidos == r.enviados && r.p99 < 100)
            melhor = taxa;
        else if (r.respondidos < r.enviados)
            break;
        esperarMs(1000);
    }
    std::printf("highest rate held without loss or backlog: %d events/s\n", melhor);
    bancada.monitor.stop();
    return 0;
}
