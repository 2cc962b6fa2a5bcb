// Hikvision face terminals pushing through the real monitor program (event server, driver,
// rules engine, bus): 8 simulated terminals push accesses with a 200 KB picture each at
// increasing rates; push-to-"0002" time (median, 99th percentile), events lost, and the
// monitor's peak memory.
//
// Runs on the private test server, reached through the test data source:
//   VELMOR_STATE=<build>/testdb VELMOR_DSN=VelmorTest scripts/db.sh start
//   ODBCSYSINI=<build>/testdb/odbc ODBCINI=<build>/testdb/odbc/odbc.ini VELMOR_TEST_DSN=VelmorTest
//   QT_QPA_PLATFORM=offscreen <build>/bin/bench_faciais [seconds per rate]
#include "FaciaisCenario.h"
#include "GuaritaCenario.h"
#include "InstallSettings.h"
#include "Json.h"
#include "MonitorFixture.h"
#include "TestDb.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace velmor;
using namespace velmor::test;

namespace {

double percentil(QList<double> v, double p)
{
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min<qsizetype>(v.size() - 1, qsizetype(p * v.size()))];
}

// kB of the process's peak resident set.
qint64 picoMemoria(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &l : f.readAll().split('\n'))
        if (l.startsWith("VmHWM:"))
            return l.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int segundos = argc > 1 ? std::max(1, atoi(argv[1])) : 4;
    constexpr int kTerminais = 8;
    auto db = std::make_unique<TestDatabase>(QStringLiteral("bench_faciais"));
    const quint16 bus = freePort(), regras = freePort();
    QString erro;
    FaciaisCenario c;
    if (!prepararBanco(*db, bus, regras, &erro) || !c.criar(*db, &erro) || !c.criarExtras(*db, kTerminais, &erro)) {
        std::fprintf(stderr, "database: %s\n", qPrintable(erro));
        return 1;
    }
    c.apontarEventos();
    MonitorProcess monitor;
    monitor.setInstallSetting(Instalacao::ChaveEmail, installSetting(Instalacao::ChaveEmail));
    if (!monitor.start(db->dataSource(), bus)) {
        std::fprintf(stderr, "the monitor did not start\n");
        return 1;
    }
    QElapsedTimer relogio;
    relogio.start();
    OuvinteBus ouvinte;
    ouvinte.relogio = &relogio;
    ouvinte.conectar(bus);
    // Ready when a granted access comes back as a decision.
    QDeadlineTimer prazo(60000);
    while (!prazo.hasExpired() && ouvinte.doCodigo(QStringLiteral("0002")).isEmpty()) {
        c.extras.front()->push(c.extras.front()->accessEvent(QStringLiteral("12")));
        esperarMs(500);
    }
    if (ouvinte.doCodigo(QStringLiteral("0002")).isEmpty()) {
        std::fprintf(stderr, "no decision from the monitor\n");
        return 1;
    }
    esperarMs(500);
    const QByteArray foto(200 * 1024, '\xd8');
    std::printf("Hikvision pushes with a 200 KB picture, %d terminals, %d s per rate\n", kTerminais, segundos);
    std::printf("%10s %8s %8s %8s %12s %12s %14s %14s\n", "events/s", "pushed", "filed", "lost", "p50 ms", "p99 ms",
                "answer p50 ms", "peak RSS kB");
    int melhor = 0;
    for (int taxa : {8, 16, 32, 64, 128, 256}) {
        ouvinte.limpar();
        QList<QList<qint64>> enviados(kTerminais);
        QList<std::shared_ptr<sim::SimEnvio>> envios;
        QList<double> respostas;   // push to the server's answer (the event queued)
        int seq = 0;
        const int total = taxa * segundos;
        QElapsedTimer inicioTaxa;
        QTimer t;
        t.setTimerType(Qt::PreciseTimer);
        t.setInterval(std::max(1, 1000 / taxa));
        QObject::connect(&t, &QTimer::timeout, [&] {
            // Keeps the rate when a tick comes late.
            const qint64 devidos = std::min<qint64>(total, (inicioTaxa.nsecsElapsed() / 1000000) * taxa / 1000 + 1);
            while (seq < devidos) {
                const int i = seq % kTerminais;
                sim::HikvisionSim &h = *c.extras[i];
                enviados[i] << relogio.nsecsElapsed();
                const qint64 t0 = relogio.nsecsElapsed();
                envios << h.http().post(QHostAddress(h.eventIp), h.eventPort.toUShort(), "/hikvision/events",
                                        "multipart/form-data; boundary=MIME_boundary",
                                        sim::HikvisionSim::pushBody(h.accessEvent(QStringLiteral("12")), foto), 15000,
                                        [&respostas, &relogio, t0](const sim::SimEnvio &) {
                                            respostas << (relogio.nsecsElapsed() - t0) / 1e6;
                                        });
                ++seq;
            }
            if (seq >= total)
                t.stop();
        });
        inicioTaxa.start();
        t.start();
        QDeadlineTimer fim(segundos * 1000 + 15000);
        auto recebidos = [&] { return int(ouvinte.doCodigo(QStringLiteral("0002")).size()); };
        while (!fim.hasExpired() && (seq < total || recebidos() < total))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        esperarMs(200);
        QList<double> tempos;
        int arquivados = 0;
        for (int i = 0; i < kTerminais; ++i) {
            const QString eqp = QString::number(2001 + i);
            int k = 0;
            for (const OuvinteBus::Linha &l : ouvinte.doCodigo(QStringLiteral("0002"))) {
                if (Pega_Execucao(QString(), l.texto, QStringLiteral("id_codigo_eqp")) != eqp || k >= enviados[i].size())
                    continue;
                tempos << (l.ns - enviados[i][k]) / 1e6;
                ++k;
            }
            arquivados += k;
        }
        const int perdidos = total - arquivados;
        std::printf("%10d %8d %8d %8d %12.1f %12.1f %14.1f %14lld\n", taxa, total, arquivados, perdidos,
                    percentil(tempos, 0.5), percentil(tempos, 0.99), percentil(respostas, 0.5),
                    picoMemoria(monitor.process().processId()));
        std::fflush(stdout);
        if (perdidos > 0)
            break;
        melhor = taxa;
    }
    std::printf("Highest rate held with no event lost: %d events/s\n", melhor);
    monitor.stop();
    return 0;
}
