// Passage recording against a PASSAGEM of one million rows: passages per second and the
// 99th-percentile time of one recording, then the re-read of a device log (every event
// already recorded) with the same figures.
//
// Runs on the private test server, reached through the test data source:
//   VELMOR_STATE=<build>/testdb VELMOR_DSN=VelmorTest scripts/db.sh start
//   ODBCSYSINI=<build>/testdb/odbc ODBCINI=<build>/testdb/odbc/odbc.ini VELMOR_TEST_DSN=VelmorTest
//   <build>/bin/bench_passagem [events]       (with those three variables set)
#include "Db.h"
#include "SchemaTables.h"
#include "TestDb.h"
#include "Validacao.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace velmor;

namespace {

bool run(const test::TestDatabase &db, const QString &sql)
{
    QString erro;
    if (db.exec(sql, &erro))
        return true;
    std::fprintf(stderr, "%s\n%s\n", qPrintable(sql), qPrintable(erro));
    return false;
}

struct Figuras {
    double porSegundo = 0;
    double p50us = 0, p99us = 0, maxus = 0;
};

Figuras figuras(std::vector<qint64> ns, qint64 totalNs)
{
    Figuras f;
    std::sort(ns.begin(), ns.end());
    auto pct = [&](double p) { return ns[std::min(ns.size() - 1, size_t(p * double(ns.size())))] / 1000.0; };
    f.porSegundo = double(ns.size()) * 1e9 / double(totalNs);
    f.p50us = pct(0.50);
    f.p99us = pct(0.99);
    f.maxus = ns.back() / 1000.0;
    return f;
}

void imprimir(const char *nome, int n, const Figuras &f)
{
    std::printf("%-34s %7d events  %9.0f passages/s  p50 %8.1f us  p99 %8.1f us  max %9.1f us\n", nome, n,
                f.porSegundo, f.p50us, f.p99us, f.maxus);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int eventos = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 20000;
    const int base = 1000000;

    test::TestDatabase db(QStringLiteral("bench_passagem"));
    if (!db.ok()) {
        std::fprintf(stderr, "no database: %s\n", qPrintable(db.error()));
        return 1;
    }
    for (const char *t : {"PASSAGEM", "PASSAGEM_DIVERSOS", "CRITICAS", "DISPOSITIVOS", "EQUIPAMENTOS"}) {
        if (!run(db, schema::createStatement(QString::fromLatin1(t))))
            return 1;
    }
    if (!run(db, "SET SESSION sql_mode=''")
        || !run(db, "INSERT INTO CRITICAS (SG_CRITICA_CRT, DS_CRITICA_CRT, IC_LIB_ACESSO_CRT, CD_COR_AVISO_CRT, "
                    "TP_PASSAGEM_CRT) VALUES ('OK','ACESSO LIBERADO','S','1','P'), "
                    "('DD','DISPOSITIVO DESCONHECIDO','N','2','D')")
        || !run(db, "INSERT INTO EQUIPAMENTOS (ID_CODIGO_EQP, ID_CODIGO_EQT_EQP, CD_STATUS_EQP, IC_GRAVA1_DD_EQP) "
                    "VALUES (3, 1, 'ATIVO', 'S')")
        || !run(db, "INSERT INTO DISPOSITIVOS (ID_CODIGO_DSP, ID_CODIGO_PES_DSP, ID_CODIGO_DPT_DSP, "
                    "CD_DISPOSITIVO_DSP, CD_STATUS_DSP) SELECT seq, seq, 3, LPAD(seq, 7, '0'), 'ATIVO' "
                    "FROM seq_1_to_2000"))
        return 1;

    QElapsedTimer carga;
    carga.start();
    // One million passages of 2,000 people over the last two years, one every minute or so.
    if (!run(db, QStringLiteral("INSERT INTO PASSAGEM (ID_CODIGO_PES_PAS, ID_CODIGO_DSP_PAS, ID_CODIGO_EQP_PAS, "
                                "IC_TIPO_PESSOA_PAS, CD_CRITICA_PAS, NR_LEITOR_PAS, IC_SENTIDO_PAS, TP_EVENTO_PAS, "
                                "TS_EVENTO_PAS, TS_CADASTRO_PAS) SELECT 1 + seq MOD 2000, 1 + seq MOD 2000, 3, 'P', 'OK', "
                                "1, IF(seq MOD 2 = 0, 'E', 'S'), 'ON', '2024-01-01' + INTERVAL seq MINUTE, NOW() "
                                "FROM seq_1_to_%1")
                     .arg(base)))
        return 1;
    if (!Db::prepareSession(db.db()))
        return 1;
    std::printf("PASSAGEM filled with %d rows in %.1f s\n", base, carga.elapsed() / 1000.0);

    TdmValidacoes dm(db.db(), TdmValidacoes::Avisos::Log);
    const QDateTime inicio(QDate(2026, 3, 1), QTime(0, 0));
    auto hora = [&](int i) { return inicio.addSecs(i).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")); };

    // Live events: critique "OK" (critique lookup, PASSAGEM insert, credential update).
    std::vector<qint64> ns;
    ns.reserve(size_t(eventos));
    QElapsedTimer total, um;
    total.start();
    for (int i = 0; i < eventos; ++i) {
        const QString pessoa = QString::number(1 + i % 2000);
        um.start();
        const bool ok = dm.Validacao_Gravar_Passagem(pessoa, pessoa, QStringLiteral("3"), QStringLiteral("P"),
                                                     QStringLiteral("OK"), QStringLiteral("1"),
                                                     i % 2 ? QStringLiteral("S") : QStringLiteral("E"),
                                                     QStringLiteral("ON"), QString(), hora(i), QStringLiteral("S"));
        ns.push_back(um.nsecsElapsed());
        if (!ok) {
            std::fprintf(stderr, "recording %d failed\n", i);
            return 1;
        }
    }
    imprimir("Validacao_Gravar_Passagem (OK)", eventos, figuras(ns, total.nsecsElapsed()));

    // The floor under those figures: one bare prepared INSERT per event, committed on its own.
    {
        QSqlQuery ins(db.db());
        ins.prepare(QStringLiteral("INSERT INTO PASSAGEM (ID_CODIGO_PES_PAS, ID_CODIGO_DSP_PAS, ID_CODIGO_EQP_PAS, "
                                   "IC_TIPO_PESSOA_PAS, CD_CRITICA_PAS, NR_LEITOR_PAS, IC_SENTIDO_PAS, TP_EVENTO_PAS, "
                                   "TS_EVENTO_PAS, TS_CADASTRO_PAS) VALUES (?, ?, 3, 'P', 'CL', 1, 'E', 'ON', ?, NOW())"));
        const int n = std::max(1, eventos / 4);
        ns.clear();
        total.restart();
        for (int i = 0; i < n; ++i) {
            um.start();
            ins.bindValue(0, 1 + i % 2000);
            ins.bindValue(1, 1 + i % 2000);
            ins.bindValue(2, QDateTime(QDate(2026, 6, 1), QTime(0, 0)).addSecs(i));
            if (!ins.exec()) {
                std::fprintf(stderr, "bare insert failed: %s\n", qPrintable(ins.lastError().text()));
                return 1;
            }
            ns.push_back(um.nsecsElapsed());
        }
        imprimir("bare INSERT, autocommit (floor)", n, figuras(ns, total.nsecsElapsed()));
        QSqlQuery(db.db()).exec(QStringLiteral("DELETE FROM PASSAGEM WHERE CD_CRITICA_PAS = 'CL'"));
    }

    // A device log read back: every event is already there (duplicate check only).
    ns.clear();
    total.restart();
    for (int i = 0; i < eventos; ++i) {
        const QString pessoa = QString::number(1 + i % 2000);
        um.start();
        const TPass_Val v = dm.Validacao_Valida_Passagem(pessoa, pessoa, QStringLiteral("3"), QStringLiteral("P"),
                                                         QStringLiteral("OK"), QStringLiteral("1"), QStringLiteral("E"),
                                                         QStringLiteral("OFF"), QString(), hora(i), QString());
        ns.push_back(um.nsecsElapsed());
        if (!v.auxBoolean) {
            std::fprintf(stderr, "re-read %d failed: %s\n", i, qPrintable(v.auxErroCode));
            return 1;
        }
    }
    imprimir("Validacao_Valida_Passagem (re-read)", eventos, figuras(ns, total.nsecsElapsed()));

    QSqlQuery q(db.db());
    q.exec(QStringLiteral("SELECT COUNT(*) FROM PASSAGEM"));
    q.next();
    std::printf("PASSAGEM now holds %lld rows\n", q.value(0).toLongLong());
    return q.value(0).toLongLong() == base + eventos ? 0 : 1;
}
