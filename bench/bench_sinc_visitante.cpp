// The visitor synchroniser with the installation's own intervals: one "TOTAL" update over 20
// simulated Control iD terminals that answer every request 50 ms late, and the exit sweep over
// 1,000 departed visits (their removal rows made, the visits stamped and the orders queued).
// Needs the private test server (scripts/db.sh start).
#include "SincCenario.h"

#include "RequestQueue.h"
#include "TestDb.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <cstdio>

using namespace velmor;
using namespace velmor::test;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    constexpr int kTerminais = 20;
    constexpr int kAtrasoMs = 50;
    constexpr int kVisitas = 1000;
    TempHome home;
    TestDatabase db(QStringLiteral("bench_sinc_visitante"));
    QString erro;
    SincCenario c;
    if (!db.ok() || !SincCenario::prepararBanco(db, &erro) || !c.criar(db, home.file(QStringLiteral("Fotos_V")), &erro)
        || !db.exec(QStringLiteral("UPDATE EQUIPAMENTOS SET IC_HABILITADO_EQP = 'False' WHERE ID_CODIGO_EQP BETWEEN 3901 AND 3905"))
        || !c.criarExtras(db, kTerminais, kAtrasoMs, &erro)) {
        std::fprintf(stderr, "set-up: %s %s\n", qPrintable(db.error()), qPrintable(erro));
        return 1;
    }

    visitantes::TemposVisitante tempos;   // the installation's intervals
    tempos.primeiraVarreduraMs = 24 * 3600 * 1000;
    SincTeste t(db, QStringLiteral("LOCAL"), false, tempos);
    QElapsedTimer relogio;
    relogio.start();
    if (!t.ordem(QStringLiteral("50101"), QStringLiteral("TOTAL"), QStringLiteral("0"), 300000)) {
        std::fprintf(stderr, "the update did not end\n");
        return 1;
    }
    const double total = relogio.elapsed() / 1000.0;
    int pedidos = 0;
    for (const auto &s : c.extras)
        pedidos += s->http().count();
    const double pausas = kTerminais * (tempos.comandoMs + tempos.proximoMs) / 1000.0;
    std::printf("TOTAL update, %d Control iD terminals answering %d ms late: %.2f s, %.3f s per terminal, "
                "%.1f requests per terminal, fixed pauses %.2f s (%.0f%%), result %s\n",
                kTerminais, kAtrasoMs, total, total / kTerminais, double(pedidos) / kTerminais, pausas,
                100.0 * pausas / total, qPrintable(t.erros0038().isEmpty() ? QStringLiteral("ATUALIZADO") : t.erros0038().join(u',')));

    // The sweep: 1,000 departed visits, one terminal that removes visitors after their exit.
    QString valores;
    for (int i = 0; i < kVisitas; ++i)
        valores += QStringLiteral("%1(%2, 'SAIU', 'INATIVO', 3901, NOW(), NOW(), NOW(), 0)").arg(i ? QStringLiteral(",") : QString()).arg(51000 + i);
    if (!db.exec(QStringLiteral("SET SESSION sql_mode = ''"))
        || !db.exec(QStringLiteral("INSERT INTO VISITANTE (ID_CODIGO_VIS, NM_VISITANTE_VIS, CD_STATUS_VIS, ID_CODIGO_ROT_VIS, "
                                   "TS_CHEGADA_VIS, TS_EXPIRA_VIS, TS_SAIDA_VIS, ID_CODIGO_FOTO_VIS) VALUES ") + valores)
        || !db.exec(QStringLiteral("SET SESSION sql_mode = DEFAULT"))
        || !db.exec(QStringLiteral("UPDATE EQUIPAMENTOS SET IC_RETIRAR_APOS_ACESSO_EQP = 'S' WHERE ID_CODIGO_EQP = 3910"))) {
        std::fprintf(stderr, "visits: %s\n", qPrintable(erro));
        return 1;
    }
    int ordens = -1;
    QObject::connect(t.sinc.get(), &visitantes::SincronizadorVisitante::varreduraFila, t.sinc.get(), [&](int n) { ordens = n; });
    relogio.restart();
    t.sinc->varrer();
    while (ordens < 0 && relogio.elapsed() < 600000)
        QTest::qWait(5);
    const double varredura = relogio.elapsed() / 1000.0;
    std::printf("Sweep over %d departed visits: %.2f s to make the removal rows, stamp the visits and queue %d orders "
                "(%.2f ms per visit; the fixed 15 ms per queued order left out would add %.1f s)\n",
                kVisitas, varredura, ordens, 1000.0 * varredura / kVisitas, ordens * 0.015);
    t.sinc->fechar();
    return 0;
}
