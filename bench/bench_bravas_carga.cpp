// Bravas loads through the real monitor program into a simulated controller, with events pushed
// by a second controller all the while:
//   total  a "0028" full load of N people (default 1,000) into controller 61;
//   pessoa a "0004" person load of N distribution rows (default 200) on controller 61.
// Prints people per second (each add user waits 1.5 s first, so 0.67 is the ceiling) and the
// times from a pushed event to its passage in PASSAGEM during the load (median, 99th percentile).
//
// Runs on the private test server, reached through the test data source:
//   VELMOR_STATE=<build>/testdb VELMOR_DSN=VelmorTest scripts/db.sh start
//   ODBCSYSINI=<build>/testdb/odbc ODBCINI=<build>/testdb/odbc/odbc.ini VELMOR_TEST_DSN=VelmorTest \
//   XDG_RUNTIME_DIR=<build>/runtime QT_QPA_PLATFORM=offscreen <build>/bin/bench_bravas_carga total|pessoa [N]
#include "BravasCenario.h"
#include "InstallSettings.h"
#include "MonitorFixture.h"
#include "TestDb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cstdio>

using namespace velmor;
using namespace velmor::test;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const bool total = argc < 2 || QString::fromLocal8Bit(argv[1]) != QLatin1String("pessoa");
    const int n = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : (total ? 1000 : 200);
    QTemporaryDir home;
    if (qEnvironmentVariableIsEmpty("VELMOR_HOME"))
        qputenv("VELMOR_HOME", home.path().toUtf8());

    TestDatabase db(QStringLiteral("bravas_bench"));
    const quint16 porta = freePort();
    QString erro;
    BravasCenario c;
    if (!db.ok() || !prepararBanco(db, porta, freePort(), &erro)
        || !setInstallSetting(Instalacao::ChaveEmail, QStringLiteral("chave-bench")) || !c.criar(db, &erro)
        || !BravasCenario::criarPessoas(db, n, !total, &erro)) {
        std::fprintf(stderr, "cenário: %s %s\n", qPrintable(db.error()), qPrintable(erro));
        return 1;
    }
    if (total && !pedirCargaTotal(db, BravasCenario::kPortaria))
        return 1;
    MonitorProcess m;
    m.setInstallSetting(Instalacao::ChaveEmail, QStringLiteral("chave-bench"));
    if (!m.ok() || !m.start(db.dataSource(), porta)) {
        std::fprintf(stderr, "monitor não iniciou\n");
        return 1;
    }
    BusPeer bus;
    if (!bus.connectTo(porta))
        return 1;
    // The event server is up once the Bravas window has its bus connection.
    sim::BravasSim::Evento e;
    e.acesso = QStringLiteral("FUNDOS");
    e.nome = QStringLiteral("Credencial tag");
    e.userUuid = QStringLiteral("12");
    e.dado = QStringLiteral("0010597059");
    auto empurrar = [&] {
        e.quando = QDateTime::currentDateTime();
        auto envio = c.fundos->pushEvento(QHostAddress::LocalHost, c.portaEventos, sim::BravasSim::evento(e));
        QTest::qWaitFor([&] { return envio->terminado; }, 5000);
        return envio->status == 200;
    };
    if (!QTest::qWaitFor(empurrar, 30000)) {
        std::fprintf(stderr, "servidor de eventos não respondeu\n");
        return 1;
    }
    QTest::qWait(1000);
    bus.sendRaw(total ? QByteArray(R"({"json":"0028","client":"1"})" "\r\n") : QByteArray(R"({"json":"0004","client":"1"})" "\r\n"));

    auto passagens = [&] {
        return valorSql(db, QStringLiteral("SELECT COUNT(*) FROM PASSAGEM WHERE ID_CODIGO_EQP_PAS = 62")).toInt();
    };
    auto terminou = [&] {
        return total ? valorSql(db, QStringLiteral("SELECT CD_STATUS_ATG FROM ATUALIZACAO_GERAL")) == u"INATIVO"
                     : valorSql(db, QStringLiteral("SELECT COUNT(*) FROM DISTRIBUICAO_DISP_EQUIP WHERE "
                                                   "CD_STATUS_DDE = 'ATIVO'")) == u"0";
    };
    QElapsedTimer relogio;
    // The load starts with its first user on the controller.
    if (!QTest::qWaitFor([&] { return !c.portaria->acoes.isEmpty(); }, 120000)) {
        std::fprintf(stderr, "a carga não começou\n");
        return 1;
    }
    relogio.start();
    QList<double> atrasos;
    while (!terminou() && relogio.elapsed() < qint64(n) * 10000 + 120000) {
        const int antes = passagens();
        QElapsedTimer t;
        t.start();
        if (!empurrar())
            continue;
        if (QTest::qWaitFor([&] { return passagens() > antes; }, 10000))
            atrasos << t.nsecsElapsed() / 1e6;
        QTest::qWait(200);
    }
    const double segundos = relogio.elapsed() / 1000.0;
    const int carregados = int(c.portaria->usuarios.size());
    std::sort(atrasos.begin(), atrasos.end());
    auto pct = [&](double p) { return atrasos.isEmpty() ? 0.0 : atrasos[qMin(int(atrasos.size()) - 1, int(p * atrasos.size()))]; };
    std::printf("%s: %d pessoas no controlador em %.1f s = %.2f pessoas/s\n", total ? "carga total" : "carga pessoa",
                carregados, segundos, carregados / segundos);
    std::printf("evento -> passagem durante a carga: %d eventos, mediana %.1f ms, p99 %.1f ms, máx %.1f ms\n",
                int(atrasos.size()), pct(0.5), pct(0.99), atrasos.isEmpty() ? 0.0 : atrasos.last());
    m.stop();
    return carregados >= n ? 0 : 2;
}
