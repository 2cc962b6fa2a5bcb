// The link tables of a large installation, small against large: the rules engine's person
// read of an on-line request (route link, schedule windows of the day) with 20 and with
// 10,000 link rows per table; the distribution pass per credential-equipment pair with 200 and
// with 10,000 route links; the pass's closing check over millions of jobs.
//
// Runs on the private test server, reached through the test data source:
//   VELMOR_STATE=<build>/testdb VELMOR_DSN=VelmorTest scripts/db.sh start
//   ODBCSYSINI=<build>/testdb/odbc ODBCINI=<build>/testdb/odbc/odbc.ini VELMOR_TEST_DSN=VelmorTest
//   <build>/bin/bench_ligacoes [jobs of the closing check, default 8000000]
#include "Db.h"
#include "Distribuicao.h"
#include "NewDatabase.h"
#include "RegrasDados.h"
#include "RegrasTeste.h"
#include "TestDb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSqlQuery>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace velmor;
using namespace velmor::test;

namespace {

// `equipamentos` pieces of equipment, `ligacoes` / `equipamentos` routes and schedule groups
// each linked to every piece (so `ligacoes` rows in the route links, in the group links and in
// their schedule rows), 2,000 people spread over the routes and groups, one credential each.
bool cenario(const TestDatabase &db, int equipamentos, int ligacoes)
{
    const int grupos = std::max(1, ligacoes / equipamentos);
    return executarLeniente(db, {
        "DELETE FROM EQUIPAMENTOS", "DELETE FROM ROTAS", "DELETE FROM GRUPO_HORARIOS WHERE ID_CODIGO_GRH > 1",
        "DELETE FROM HORARIOS", "DELETE FROM PESSOA", "DELETE FROM DISPOSITIVOS", "DELETE FROM UNIDADES",
        "DELETE FROM EQUIPAMENTO_ROTAS", "DELETE FROM GRUPO_HORARIO_EQUIPAMENTOS",
        "DELETE FROM GRUPO_HORARIO_EQUIPAMENTO_HORARIOS", "DELETE FROM DISTRIBUICAO_DISP_EQUIP",
        "INSERT INTO UNIDADES (ID_CODIGO_UNI, CD_UNIDADE1_UNI, CD_STATUS_UNI) VALUES (1, '1', 'ATIVO')",
        "INSERT IGNORE INTO EQUIPAMENTO_DISPOSITIVO_TIPOS (ID_CODIGO_EQT_EDT, ID_CODIGO_DPT_EDT) VALUES (6, 1)",
        QStringLiteral("INSERT INTO ROTAS (ID_CODIGO_ROT, DS_ROTA_ROT, CD_STATUS_ROT) SELECT seq, CONCAT('R', seq), "
                       "'ATIVO' FROM seq_1_to_%1").arg(grupos),
        QStringLiteral("INSERT INTO GRUPO_HORARIOS (ID_CODIGO_GRH, DS_GRUPO_HORARIO_GRH, CD_STATUS_GRH) "
                       "SELECT seq, CONCAT('G', seq), 'ATIVO' FROM seq_2_to_%1").arg(grupos + 1),
        "INSERT INTO HORARIOS (ID_CODIGO_HOR, DS_HORARIO_HOR, HR_INICIO_HOR, HR_FIM_HOR, IC_DOM_HOR, IC_SEG_HOR, "
        "IC_TER_HOR, IC_QUA_HOR, IC_QUI_HOR, IC_SEX_HOR, IC_SAB_HOR, CD_STATUS_HOR) VALUES (1, 'DIA', "
        "'2000-01-01 00:00:00', '2000-01-01 23:59:59', 'True', 'True', 'True', 'True', 'True', 'True', 'True', 'ATIVO')",
        QStringLiteral("INSERT INTO EQUIPAMENTOS (ID_CODIGO_EQP, DS_EQUIPAMENTO_EQP, ID_CODIGO_EQT_EQP, CD_STATUS_EQP, "
                       "IC_HABILITADO_EQP, DS_POSICAO1_EQP, TP_ACESSO1_ES_EQP) SELECT seq, CONCAT('E', seq), 6, "
                       "'ATIVO', 'True', 'ENTRADA', 'E' FROM seq_1_to_%1").arg(equipamentos),
        QStringLiteral("INSERT INTO PESSOA (ID_CODIGO_PES, NM_PESSOA_PES, ID_CODIGO_UNI_PES, ID_CODIGO_ROT_PES, "
                       "ID_CODIGO_GRH_PES, CD_STATUS_PES, CD_TIPO_PES) SELECT seq, CONCAT('P', seq), 1, "
                       "(seq MOD %1) + 1, (seq MOD %1) + 2, 'ATIVO', 'C' FROM seq_1_to_2000").arg(grupos),
        "INSERT INTO DISPOSITIVOS (ID_CODIGO_DSP, ID_CODIGO_PES_DSP, ID_CODIGO_DPT_DSP, CD_DISPOSITIVO_DSP, "
        "CD_STATUS_DSP, IC_ATUAL_DIST_DSP) SELECT seq, seq, 1, LPAD(seq, 8, '0'), 'ATIVO', 'S' FROM seq_1_to_2000",
        QStringLiteral("INSERT INTO EQUIPAMENTO_ROTAS (ID_CODIGO_ROT_EQR, ID_CODIGO_EQP_EQR, CD_STATUS_EQR) "
                       "SELECT R.seq, E.seq, 'ATIVO' FROM seq_1_to_%1 R JOIN seq_1_to_%2 E").arg(grupos).arg(equipamentos),
        QStringLiteral("INSERT INTO GRUPO_HORARIO_EQUIPAMENTOS (ID_CODIGO_GRH_GHE, ID_CODIGO_EQP_GHE, CD_STATUS_GHE) "
                       "SELECT G.seq + 1, E.seq, 'ATIVO' FROM seq_1_to_%1 G JOIN seq_1_to_%2 E").arg(grupos).arg(equipamentos),
        "INSERT INTO GRUPO_HORARIO_EQUIPAMENTO_HORARIOS (ID_CODIGO_GHE_GEH, ID_CODIGO_HOR_GEH, CD_STATUS_GEH) "
        "SELECT ID_CODIGO_GHE, 1, 'ATIVO' FROM GRUPO_HORARIO_EQUIPAMENTOS",
        "ANALYZE TABLE EQUIPAMENTO_ROTAS, GRUPO_HORARIO_EQUIPAMENTOS, GRUPO_HORARIO_EQUIPAMENTO_HORARIOS, PESSOA, "
        "DISPOSITIVOS, EQUIPAMENTOS",
    });
}

double mediana(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(v.size() / 2);
}

// The person read of an on-line request, for people and equipment in turn.
void leituraDaDecisao(const TestDatabase &db, int equipamentos, int ligacoes)
{
    regras::RegrasDados dados(db.db());
    regras::RegrasDados::Complemento c;
    QList<double> ms;
    for (int i = 0; i < 2200; ++i) {
        const QString pessoa = QString::number(1 + (i * 7) % 2000);
        const QString equip = QString::number(1 + i % equipamentos);
        QElapsedTimer t;
        t.start();
        const regras::Leitura l = dados.linhaPessoaOnLine(pessoa, equip, pessoa, "1", QString("%1").arg(pessoa.toInt(), 8, 10, QLatin1Char('0')),
                                                          2, "10:00:00", c);
        const double d = t.nsecsElapsed() / 1e6;
        if (l.falhou()) {
            std::fprintf(stderr, "read failed: %s\n", qPrintable(l.sql));
            return;
        }
        if (i >= 200)
            ms << d;
    }
    std::printf("decision read, %5d link rows per table: median %.3f ms\n", ligacoes, mediana(ms));
}

// A whole distribution pass over every credential, on its worker thread.
void passeDeDistribuicao(const TestDatabase &db, int equipamentos, int ligacoes, int credenciais)
{
    if (!executarLeniente(db, {"DELETE FROM DISTRIBUICAO_DISP_EQUIP",
                  QStringLiteral("UPDATE DISPOSITIVOS SET IC_ATUAL_DIST_DSP = IF(ID_CODIGO_DSP <= %1, 'N', 'S')")
                      .arg(credenciais)}))
        return;
    regras::Distribuicao d(db.connectionName());
    d.setTemBravas(0);
    QEventLoop loop;
    bool ok = false;
    QObject::connect(&d, &regras::Distribuicao::passeConcluido, &loop, [&](bool r) {
        ok = r;
        loop.quit();
    });
    QElapsedTimer t;
    t.start();
    d.solicitar(QStringLiteral("bench"));
    loop.exec();
    const double s = t.nsecsElapsed() / 1e9;
    const int pares = credenciais * equipamentos;
    std::printf("distribution pass, %5d route links: %d pairs in %.2f s, %.1f us a pair%s\n", ligacoes, pares, s,
                s * 1e6 / pares, ok ? "" : " (FAILED)");
}

void verificacaoOciosa(const TestDatabase &db, int trabalhos)
{
    QElapsedTimer t;
    t.start();
    if (!executarLeniente(db, {"DELETE FROM DISTRIBUICAO_DISP_EQUIP",
                  QStringLiteral("INSERT INTO DISTRIBUICAO_DISP_EQUIP (ID_CODIGO_DSP_DDE, ID_CODIGO_EQP_DDE, "
                                 "CD_STATUS_DDE, IC_EM_ROTA_DDE) SELECT seq MOD 40000, seq MOD 200, "
                                 "IF(seq MOD 10 = 0, 'INATIVO', 'ATIVO'), '1' FROM seq_1_to_%1").arg(trabalhos)}))
        return;
    std::printf("%d jobs written in %.1f s\n", trabalhos, t.elapsed() / 1000.0);
    auto medir = [&](const QString &sql) {
        QList<double> ms;
        for (int i = 0; i < 7; ++i) {
            QSqlQuery q(db.db());
            QElapsedTimer u;
            u.start();
            if (!q.exec(sql) || !q.next())
                return -1.0;
            ms << u.nsecsElapsed() / 1e6;
        }
        return mediana(ms);
    };
    std::printf("closing check over %d jobs: %.2f ms (the count it replaces: %.1f ms)\n", trabalhos,
                medir(regras::sqlHaDistribuicaoAtiva()),
                medir("SELECT COUNT(*) FROM DISTRIBUICAO_DISP_EQUIP WHERE CD_STATUS_DDE = 'ATIVO'"));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int trabalhos = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 8000000;
    TestDatabase db(QStringLiteral("bench_ligacoes"));
    if (!bancoNovo(db))
        return 1;
    // Small and large: 20 pieces of equipment on one route and group, 200 on 50 routes and groups.
    for (const auto &[equipamentos, ligacoes] : {std::pair{20, 20}, std::pair{200, 10000}}) {
        if (!cenario(db, equipamentos, ligacoes))
            return 1;
        leituraDaDecisao(db, equipamentos, ligacoes);
    }
    for (const int ligacoes : {200, 10000}) {
        if (!cenario(db, 200, ligacoes))
            return 1;
        passeDeDistribuicao(db, 200, ligacoes, 250);
    }
    verificacaoOciosa(db, trabalhos);
    return 0;
}
