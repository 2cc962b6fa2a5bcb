// Full loads into the simulated Hikvision, Intelbras and Nice face terminals by the real loaders:
//   hik   N people with cards, photos and two fingerprints each into a Hikvision terminal;
//   itb   N people with cards and photos into an Intelbras terminal (each inserted twice);
//   nice  N people with cards and photos into a Nice face terminal (emptied in one request);
//   fr300 an "FR300" holding N people cleared by listing and deletion (nobody entitled).
// Prints people per second, requests per second and the loader's peak memory.
//
// Runs on the private test server, reached through the test data source:
//   VELMOR_STATE=<build>/testdb VELMOR_DSN=VelmorTest scripts/db.sh start
//   ODBCSYSINI=<build>/testdb/odbc ODBCINI=<build>/testdb/odbc/odbc.ini VELMOR_TEST_DSN=VelmorTest
//   <build>/bin/bench_hikvision_nice_carga hik|itb|nice|fr300 [people] [photo bytes]
#include "HikvisionSim.h"
#include "IntelbrasSnapshotSim.h"
#include "LoaderCenario.h"
#include "NiceFaceSim.h"

#include <QCoreApplication>
#include <QMap>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

using namespace velmor;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString modo = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("hik");
    const int pessoas = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 5000;
    const int bytesFoto = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 20000;
    QTemporaryDir home;
    if (qEnvironmentVariableIsEmpty("VELMOR_HOME"))
        qputenv("VELMOR_HOME", home.path().toUtf8());

    test::LoaderCenario c(QStringLiteral("hiknicebench"));
    const bool hik = modo == QLatin1String("hik");
    const bool itb = modo == QLatin1String("itb");
    const QString programa = hik ? QStringLiteral("HikvisionLoader")
                             : itb ? QStringLiteral("IntelbrasLoader")
                                   : QStringLiteral("NiceFaceLoader");
    if (!c.ok() || !c.limpar() || !c.instalar(programa) || !c.sql(QStringLiteral("DELETE FROM BIO_HIKVISION"))
        || !c.sql(QStringLiteral("DELETE FROM EQUIPAMENTO_DISPOSITIVO_TIPOS WHERE ID_CODIGO_EQT_EDT IN (14, 25)"))
        || !c.sql(QStringLiteral("INSERT INTO EQUIPAMENTO_DISPOSITIVO_TIPOS (ID_CODIGO_EQT_EDT, ID_CODIGO_DPT_EDT) VALUES "
                                 "(14, 2), (14, 9), (14, 14), (25, 2), (25, 9)"))
        || !c.sql(QStringLiteral("DELETE FROM EQUIPAMENTO_DISPOSITIVO_TIPOS WHERE ID_CODIGO_EQT_EDT = 18"))
        || !c.sql(QStringLiteral("INSERT INTO EQUIPAMENTO_DISPOSITIVO_TIPOS (ID_CODIGO_EQT_EDT, ID_CODIGO_DPT_EDT) VALUES "
                                 "(18, 2), (18, 9)"))) {
        std::fprintf(stderr, "cenário: %s\n", qPrintable(c.erro()));
        return 1;
    }
    sim::HikvisionSim h;
    sim::NiceFaceSim n;
    sim::IntelbrasSnapshotSim t;
    sim::SimHttpServer *http = nullptr;
    const QString ip = hik ? QStringLiteral("127.0.4.100") : itb ? QStringLiteral("127.0.36.100") : QStringLiteral("127.0.10.100");
    bool ok = false;
    if (itb) {
        t.setCredentials(QStringLiteral("webadm"), QStringLiteral("web\"senha"));
        t.faceLimit = 10 * 1024 * 1024;
        ok = t.listen(QHostAddress(ip), 80);
        http = &t.http();
    } else if (hik) {
        h.setCredentials(QStringLiteral("webadm"), QStringLiteral("web\"senha"));
        h.setFaceLimit(10 * 1024 * 1024);
        ok = h.listen(QHostAddress(ip));
        http = &h.http();
    } else {
        n.setDigest(true, QStringLiteral("webadm"), QStringLiteral("web\"senha"));
        n.setModel(modo == QLatin1String("fr300") ? QStringLiteral("FR300") : QStringLiteral("FR500"));
        ok = n.listen(QHostAddress(ip));
        http = &n.http();
    }
    if (!ok) {
        std::fprintf(stderr, "simulador: %s\n", qPrintable(http->errorString()));
        return 1;
    }
    if (!c.equipamento(1, hik ? 14 : itb ? 18 : 25, ip, hik || itb ? 80 : http->port(), QStringLiteral("S")) || !c.rotaAte(1) || !c.recarga(1))
        return 1;
    if (modo == QLatin1String("fr300")) {
        for (int i = 0; i < pessoas; ++i)
            n.addPerson(1000 + i, QStringLiteral("ANTIGO %1").arg(i));
    } else {
        for (int base = 0; base < pessoas; base += 500) {
            QStringList p, d, b;
            for (int i = base; i < qMin(pessoas, base + 500); ++i) {
                const int id = 1000 + i;
                p << QStringLiteral("(%1, 1, 1, 1, 'PESSOA %1', 'ATIVO', 'A', 'A', 'A')").arg(id);
                d << QStringLiteral("(%1, %2, 9, 0, '%2', 'ATIVO', 'S')").arg(3 * id).arg(id)
                  << QStringLiteral("(%1, %2, 2, 0, 'F%2', 'ATIVO', 'S')").arg(3 * id + 1).arg(id);
                if (hik) {
                    d << QStringLiteral("(%1, %2, 14, 0, 'D%2', 'ATIVO', 'S')").arg(3 * id + 2).arg(id);
                    b << QStringLiteral("(%1, 1, 'N', '%2', 'ATIVO', 'N')").arg(id).arg(QString(600, QLatin1Char('A')))
                      << QStringLiteral("(%1, 2, 'S', '%2', 'ATIVO', 'N')").arg(id).arg(QString(600, QLatin1Char('B')));
                }
                c.foto(id, bytesFoto);
            }
            if (!c.sql(QStringLiteral("INSERT INTO PESSOA (ID_CODIGO_PES, ID_CODIGO_UNI_PES, ID_CODIGO_ROT_PES, "
                                      "ID_CODIGO_GRH_PES, NM_PESSOA_PES, CD_STATUS_PES, IC_NIVEL_ACES1_PES, "
                                      "IC_NIVEL_ACES2_PES, IC_NIVEL_ACES3_PES) VALUES ")
                       + p.join(QLatin1Char(',')))
                || !c.sql(QStringLiteral("INSERT INTO DISPOSITIVOS (ID_CODIGO_DSP, ID_CODIGO_PES_DSP, ID_CODIGO_DPT_DSP, "
                                         "ID_CODIGO_VEI_DSP, CD_DISPOSITIVO_DSP, CD_STATUS_DSP, IC_ATUAL_DIST_DSP) VALUES ")
                          + d.join(QLatin1Char(',')))
                || (hik && !c.sql(QStringLiteral("INSERT INTO BIO_HIKVISION (ID_CODIGO_BHK, NR_FINGER_BHK, IC_PANICO_BHK, "
                                                 "CD_TEMPLATE_BHK, CD_STATUS_BHK, IC_ATUAL_DIST_BHK) VALUES ")
                                  + b.join(QLatin1Char(',')))))
                return 1;
        }
    }

    const auto e = c.executarPrograma(programa, QStringLiteral("TOTAL"), QStringLiteral("1"), QStringLiteral("||"), 3600 * 1000);
    struct rusage ru {};
    getrusage(RUSAGE_CHILDREN, &ru);
    const QList<sim::SimRequest> reqs = http->requests();
    const qint64 inicio = reqs.isEmpty() ? 0 : reqs.first().ms;
    const qint64 fim = reqs.isEmpty() ? 0 : reqs.last().ms;
    const double seg = double(fim - inicio) / 1000.0;
    int naFinal = 0;
    QString oque;
    if (itb) {
        naFinal = int(t.faces.size());
        int cartoes = 0;
        for (const auto &u : std::as_const(t.users))
            cartoes += u.cardNo.isEmpty() ? 0 : 1;
        oque = QStringLiteral("%1 users, %2 cards, %3 faces on the terminal").arg(t.users.size()).arg(cartoes).arg(t.faces.size());
    } else if (hik) {
        naFinal = int(h.faces.size());
        oque = QStringLiteral("%1 users, %2 cards, %3 with fingerprints, %4 faces on the terminal")
                   .arg(h.users.size()).arg(h.cards.size()).arg(h.fingers.size()).arg(h.faces.size());
    } else if (modo == QLatin1String("fr300")) {
        naFinal = pessoas - int(n.people.size());
        oque = QStringLiteral("%1 people deleted, %2 left on the terminal").arg(naFinal).arg(n.people.size());
    } else {
        for (const auto &p : std::as_const(n.people))
            naFinal += p.photo.isEmpty() ? 0 : 1;
        oque = QStringLiteral("%1 people, %2 with face on the terminal").arg(n.people.size()).arg(naFinal);
    }
    // Where the time goes: the mean gap before a request of each path.
    QMap<QString, QPair<qint64, int>> gaps;
    for (qsizetype i = 1; i < reqs.size(); ++i) {
        auto &g = gaps[reqs[i].method + QLatin1Char(' ') + reqs[i].path.section(QLatin1Char('/'), 0, 5)];
        g.first += reqs[i].ms - reqs[i - 1].ms;
        ++g.second;
    }
    for (auto it = gaps.cbegin(); it != gaps.cend(); ++it)
        std::printf("  %-60s %6d requests, mean gap before %6.1f ms\n", qPrintable(it.key()), it.value().second,
                    double(it.value().first) / it.value().second);
    std::printf("%s full load: %d people, %d-byte photos; %s\n", qPrintable(modo), pessoas, bytesFoto, qPrintable(oque));
    std::printf("  loader ended: %s, exit %d, wall time %.1f s (includes the 1 s start and the closing pauses)\n",
                e.terminou ? "yes" : "NO", e.codigo, e.ms / 1000.0);
    std::printf("  requests: %d (+%d digest challenges); span first to last request %.2f s\n", int(reqs.size()),
                http->challenged(), seg);
    std::printf("  people per second: %.1f   requests per second: %.1f\n", seg > 0 ? naFinal / seg : 0.0,
                seg > 0 ? reqs.size() / seg : 0.0);
    std::printf("  loader peak memory (max RSS): %.1f MiB\n", ru.ru_maxrss / 1024.0);
    return e.terminou && e.codigo == 0 && naFinal == pessoas ? 0 : 1;
}
