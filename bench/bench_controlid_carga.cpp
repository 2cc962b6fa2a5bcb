// A full load of 5,000 people with cards and photos into a simulated Control iD face
// terminal (strict: as the makers document it) by the real ControlIdLoader: people per
// second, the loader's peak memory, the largest request and the requests refused.
//
// Runs on the private test server, reached through the test data source:
//   VELMOR_STATE=<build>/testdb VELMOR_DSN=VelmorTest scripts/db.sh start
//   ODBCSYSINI=<build>/testdb/odbc ODBCINI=<build>/testdb/odbc/odbc.ini VELMOR_TEST_DSN=VelmorTest
//   <build>/bin/bench_controlid_carga [people] [photo bytes]     (with those three variables set)
#include "ControlIdSim.h"
#include "LoaderCenario.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMap>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

using namespace velmor;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int pessoas = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 5000;
    const int bytesFoto = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 66000;
    QTemporaryDir home;
    if (qEnvironmentVariableIsEmpty("VELMOR_HOME"))
        qputenv("VELMOR_HOME", home.path().toUtf8());

    test::LoaderCenario c(QStringLiteral("ctibench"));
    if (!c.ok() || !c.limpar()) {
        std::fprintf(stderr, "cenário: %s\n", qPrintable(c.erro()));
        return 1;
    }
    sim::ControlIdSim t;
    t.setCredentials(QStringLiteral("webadm"), QStringLiteral("web\"senha"));
    t.setStrict(true);
    if (!t.listen(QHostAddress(QStringLiteral("127.0.0.10")), 0)) {
        std::fprintf(stderr, "simulador: %s\n", qPrintable(t.http().errorString()));
        return 1;
    }
    if (!c.equipamento(1, 8, QStringLiteral("127.0.0.10"), t.http().port(), QStringLiteral("S")) || !c.rotaAte(1)
        || !c.recarga(1))
        return 1;
    for (int base = 0; base < pessoas; base += 500) {
        QStringList p, d;
        for (int i = base; i < qMin(pessoas, base + 500); ++i) {
            const int id = 1000 + i;
            p << QStringLiteral("(%1, 1, 1, 1, 'PESSOA %1', 'ATIVO', '%2', 'A', 'A', 'A')").arg(id).arg(1000 + i % 9000);
            d << QStringLiteral("(%1, %2, 3, 0, '%3', 'ATIVO', 'S')").arg(2 * id).arg(id).arg(id, 8, 10, QLatin1Char('0'))
              << QStringLiteral("(%1, %2, 2, 0, 'F%2', 'ATIVO', 'S')").arg(2 * id + 1).arg(id);
            c.foto(id, bytesFoto);
        }
        if (!c.sql(QStringLiteral("INSERT INTO PESSOA (ID_CODIGO_PES, ID_CODIGO_UNI_PES, ID_CODIGO_ROT_PES, "
                                  "ID_CODIGO_GRH_PES, NM_PESSOA_PES, CD_STATUS_PES, CD_SENHA_PES, IC_NIVEL_ACES1_PES, "
                                  "IC_NIVEL_ACES2_PES, IC_NIVEL_ACES3_PES) VALUES ")
                   + p.join(QLatin1Char(',')))
            || !c.sql(QStringLiteral("INSERT INTO DISPOSITIVOS (ID_CODIGO_DSP, ID_CODIGO_PES_DSP, ID_CODIGO_DPT_DSP, "
                                     "ID_CODIGO_VEI_DSP, CD_DISPOSITIVO_DSP, CD_STATUS_DSP, IC_ATUAL_DIST_DSP) VALUES ")
                      + d.join(QLatin1Char(','))))
            return 1;
    }

    const auto e = c.executar(QStringLiteral("TOTAL"), QStringLiteral("01"), QStringLiteral("||"), 3600 * 1000);
    struct rusage ru {};
    getrusage(RUSAGE_CHILDREN, &ru);
    const QList<sim::SimRequest> reqs = t.http().requests();
    qint64 inicio = -1, fim = 0;
    for (const sim::SimRequest &r : reqs) {
        if (inicio < 0 && r.path == QLatin1String("/create_objects.fcgi") && r.body.contains("\"users\""))
            inicio = r.ms;
        fim = r.ms;
    }
    // Where the time goes: the mean gap before a request of each endpoint.
    QMap<QString, QPair<qint64, int>> gaps;
    for (qsizetype i = 1; i < reqs.size(); ++i) {
        auto &g = gaps[reqs[i].path];
        g.first += reqs[i].ms - reqs[i - 1].ms;
        ++g.second;
    }
    for (auto it = gaps.cbegin(); it != gaps.cend(); ++it)
        std::printf("  %-28s %5d requests, mean gap before %6.1f ms\n", qPrintable(it.key()), it.value().second,
                    double(it.value().first) / it.value().second);
    const int carregados = t.countOf(QStringLiteral("users")) - 1;
    qsizetype maior = 0;
    for (const sim::SimRequest &r : reqs)
        maior = qMax(maior, r.body.size());
    const double seg = inicio >= 0 ? double(fim - inicio) / 1000.0 : 0;
    std::printf("Control iD full load: %d people (cards, %d-byte photos, batches of 25), %d on the terminal, %d photos\n",
                pessoas, bytesFoto, carregados, int(t.photos().size()));
    std::printf("  loader ended: %s, exit %d, wall time %.1f s (includes the 1 s start and 5 s close pauses)\n",
                e.terminou ? "yes" : "NO", e.codigo, e.ms / 1000.0);
    std::printf("  requests: %d; load span (first users request to last request): %.2f s\n", int(reqs.size()), seg);
    std::printf("  people per second: %.0f\n", seg > 0 ? carregados / seg : 0.0);
    std::printf("  largest request body: %lld bytes; requests refused: %d\n", qlonglong(maior), int(t.refusals().size()));
    for (const QString &r : t.refusals().mid(0, 5))
        std::printf("    refused: %s\n", qPrintable(r.left(200)));
    std::printf("  loader peak memory (max RSS): %.1f MiB\n", ru.ru_maxrss / 1024.0);
    return e.terminou && e.codigo == 0 && carregados == pessoas && t.refusals().isEmpty() ? 0 : 1;
}
