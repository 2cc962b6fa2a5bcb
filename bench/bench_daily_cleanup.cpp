// The daily cleanup on the private test server:
//   phase 1 (recording the pending removals) over P inactive people and T cleaning terminals,
//   timed in process, then repeated (nothing new to record);
//   the real DailyCleanup program deleting D of those people from each of 2 simulated Intelbras
//   terminals: deletions per second.
//
//   VELMOR_STATE=<build>/testdb VELMOR_DSN=VelmorTest scripts/db.sh start
//   ODBCSYSINI=<build>/testdb/odbc ODBCINI=<build>/testdb/odbc/odbc.ini VELMOR_TEST_DSN=VelmorTest
//   <build>/bin/bench_daily_cleanup [people] [terminals] [deleted people]
#include "IntelbrasSnapshotSim.h"
#include "LimpezaDiaria.h"
#include "LoaderCenario.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

using namespace velmor;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int pessoas = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 20000;
    const int terminais = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 10;
    const int apagadas = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 1000;
    QTemporaryDir home;
    if (qEnvironmentVariableIsEmpty("VELMOR_HOME"))
        qputenv("VELMOR_HOME", home.path().toUtf8());

    test::LoaderCenario c(QStringLiteral("limpezabench"));
    if (!c.ok() || !c.limpar() || !c.instalar(QStringLiteral("DailyCleanup"))
        || !c.sql(QStringLiteral("DELETE FROM LIMPEZA_PESSOA_EQUIPAMENTOS")) || !c.sql(QStringLiteral("DELETE FROM VISITANTE"))
        || !c.sql(QStringLiteral("UPDATE EQUIPAMENTO_TIPOS SET IC_LIMPA_EQUIPAMENTO_EQT = 'N'"))
        || !c.sql(QStringLiteral("UPDATE EQUIPAMENTO_TIPOS SET IC_LIMPA_EQUIPAMENTO_EQT = 'S', IC_FACIAL_EQT = 'S' "
                                 "WHERE ID_CODIGO_EQT = 18"))) {
        std::fprintf(stderr, "cenário: %s\n", qPrintable(c.erro()));
        return 1;
    }
    for (int base = 0; base < pessoas; base += 1000) {
        QStringList p;
        for (int i = base; i < qMin(pessoas, base + 1000); ++i)
            p << QStringLiteral("(%1, 1, 1, 1, 'PESSOA %1', 'INATIVO', 'A', 'A', 'A', NOW() - INTERVAL 1 DAY)").arg(1000 + i);
        if (!c.sql(QStringLiteral("INSERT INTO PESSOA (ID_CODIGO_PES, ID_CODIGO_UNI_PES, ID_CODIGO_ROT_PES, "
                                  "ID_CODIGO_GRH_PES, NM_PESSOA_PES, CD_STATUS_PES, IC_NIVEL_ACES1_PES, IC_NIVEL_ACES2_PES, "
                                  "IC_NIVEL_ACES3_PES, TS_ULT_ATU_PES) VALUES ")
                   + p.join(QLatin1Char(','))))
            return 1;
    }
    // The timed terminals sit on addresses nobody serves; phase 1 does not reach them.
    for (int t = 0; t < terminais; ++t)
        if (!c.equipamento(100 + t, 18, QStringLiteral("127.0.36.%1").arg(150 + t), 8000))
            return 1;

    limpeza::LimpezaDiaria l(c.banco().db(), QStringLiteral("TOTAL"), limpeza::LimpezaDiaria::Tempos());
    QElapsedTimer rel;
    rel.start();
    const bool ok1 = l.gravarPendentes();
    const qint64 ms1 = rel.elapsed();
    rel.restart();
    const bool ok2 = l.gravarPendentes();
    const qint64 ms2 = rel.elapsed();
    const QString linhas = c.valor(QStringLiteral("SELECT COUNT(*) FROM LIMPEZA_PESSOA_EQUIPAMENTOS"));
    std::printf("phase 1: %d inactive people x %d terminals -> %s pending removals in %.2f s (%s); again in %.2f s (%s)\n",
                pessoas, terminais, qPrintable(linhas), ms1 / 1000.0, ok1 ? "ok" : "FAILED", ms2 / 1000.0,
                ok2 ? "ok" : "FAILED");

    // Deletions by the real program: D people on two terminals that answer.
    if (!c.sql(QStringLiteral("DELETE FROM LIMPEZA_PESSOA_EQUIPAMENTOS")) || !c.sql(QStringLiteral("DELETE FROM EQUIPAMENTOS"))
        || !c.sql(QStringLiteral("UPDATE PESSOA SET CD_STATUS_PES = 'ATIVO' WHERE ID_CODIGO_PES >= %1").arg(1000 + apagadas)))
        return 1;
    std::vector<std::unique_ptr<sim::IntelbrasSnapshotSim>> sims;
    for (int t = 0; t < 2; ++t) {
        auto s = std::make_unique<sim::IntelbrasSnapshotSim>();
        s->setCredentials(QStringLiteral("webadm"), QStringLiteral("web\"senha"));
        const QString ip = QStringLiteral("127.0.36.%1").arg(170 + t);
        if (!s->listen(QHostAddress(ip), 0) || !c.equipamento(200 + t, 18, ip, s->http().port()))
            return 1;
        for (int i = 0; i < apagadas; ++i)
            s->users.insert(QString::number(1000 + i), {QStringLiteral("P")});
        sims.push_back(std::move(s));
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    rel.restart();
    p.start(c.programa(QStringLiteral("DailyCleanup")), {});
    p.waitForStarted(5000);
    const bool terminou = test::LoaderCenario::esperar({&p}, 3600 * 1000);
    const qint64 ms = rel.elapsed();
    const QString feitas = c.valor(QStringLiteral("SELECT SUM(QT_EXCL_EFETUADAS_LPE) FROM LIMPEZA_PESSOA_EQUIPAMENTOS"));
    int restam = 0;
    for (const auto &s : sims)
        restam += int(s->users.size());
    std::printf("phase 3: %s confirmed deletions (%d people x 2 terminals, %d left) in %.1f s: %.1f deletions/s; "
                "program %s, exit %d\n",
                qPrintable(feitas), apagadas, restam, ms / 1000.0, feitas.toDouble() / (ms / 1000.0),
                terminou ? "ended" : "DID NOT END", p.exitCode());
    return ok1 && ok2 && terminou && restam == 0 ? 0 : 1;
}
