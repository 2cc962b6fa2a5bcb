// The statements the rules engine runs for every event and the distribution pass for every
// pair, explained by the server over an installation with thousands of link rows: none of
// them may read a link table whole.
#include "Db.h"
#include "Distribuicao.h"
#include "Mensagem.h"
#include "NewDatabase.h"
#include "RegrasDados.h"
#include "RegrasTeste.h"
#include "TestDb.h"
#include "TestSupport.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

using namespace velmor;
using namespace velmor::regras;

namespace {

// The link tables, under the names and aliases the statements give them.
const QStringList kLigacoes = {"EQR", "EQUIPAMENTO_ROTAS", "GHE", "GRUPO_HORARIO_EQUIPAMENTOS",
                               "GEH", "GRUPO_HORARIO_EQUIPAMENTO_HORARIOS", "CRITICAS",
                               "DISTRIBUICAO_DISP_EQUIP"};

// 50 pieces of equipment, 80 routes and 80 schedule groups, each linked to every piece
// (4,000 rows each), 4,000 schedule rows of the group links, 2,000 critiques and 4,000 jobs.
// Person, credential, unit, route, group and equipment 1 exist, so that every value of a
// statement can be bound as 1.
const QStringList kCenario = {
    "REPLACE INTO UNIDADES (ID_CODIGO_UNI, CD_UNIDADE1_UNI, CD_STATUS_UNI) VALUES (1, '1', 'ATIVO')",
    "REPLACE INTO ROTAS (ID_CODIGO_ROT, DS_ROTA_ROT, CD_STATUS_ROT) SELECT seq, CONCAT('R', seq), 'ATIVO' "
    "FROM seq_1_to_80",
    "INSERT INTO GRUPO_HORARIOS (ID_CODIGO_GRH, DS_GRUPO_HORARIO_GRH, CD_STATUS_GRH) "
    "SELECT seq, CONCAT('G', seq), 'ATIVO' FROM seq_2_to_80",
    "REPLACE INTO HORARIOS (ID_CODIGO_HOR, DS_HORARIO_HOR, HR_INICIO_HOR, HR_FIM_HOR, IC_DOM_HOR, CD_STATUS_HOR) "
    "SELECT seq, CONCAT('H', seq), '2000-01-01 00:00:00', '2000-01-01 23:59:59', 'True', 'ATIVO' FROM seq_1_to_50",
    "REPLACE INTO EQUIPAMENTOS (ID_CODIGO_EQP, DS_EQUIPAMENTO_EQP, ID_CODIGO_EQT_EQP, CD_STATUS_EQP, "
    "IC_HABILITADO_EQP) SELECT seq, CONCAT('E', seq), 6, 'ATIVO', 'True' FROM seq_1_to_50",
    "REPLACE INTO PESSOA (ID_CODIGO_PES, NM_PESSOA_PES, ID_CODIGO_UNI_PES, ID_CODIGO_ROT_PES, ID_CODIGO_GRH_PES, "
    "CD_STATUS_PES) VALUES (1, 'MORADOR', 1, 1, 1, 'ATIVO')",
    "REPLACE INTO DISPOSITIVOS (ID_CODIGO_DSP, ID_CODIGO_PES_DSP, ID_CODIGO_DPT_DSP, CD_DISPOSITIVO_DSP, "
    "CD_STATUS_DSP, IC_ATUAL_DIST_DSP) VALUES (1, 1, 1, '1', 'ATIVO', 'N')",
    "INSERT INTO EQUIPAMENTO_ROTAS (ID_CODIGO_ROT_EQR, ID_CODIGO_EQP_EQR, CD_STATUS_EQR) "
    "SELECT (seq - 1) DIV 50 + 1, (seq - 1) MOD 50 + 1, IF(seq MOD 7 = 0, 'INATIVO', 'ATIVO') FROM seq_1_to_4000",
    "INSERT INTO GRUPO_HORARIO_EQUIPAMENTOS (ID_CODIGO_GRH_GHE, ID_CODIGO_EQP_GHE, CD_STATUS_GHE) "
    "SELECT (seq - 1) DIV 50 + 1, (seq - 1) MOD 50 + 1, 'ATIVO' FROM seq_1_to_4000",
    "INSERT INTO GRUPO_HORARIO_EQUIPAMENTO_HORARIOS (ID_CODIGO_GHE_GEH, ID_CODIGO_HOR_GEH, CD_STATUS_GEH) "
    "SELECT seq, seq MOD 50 + 1, 'ATIVO' FROM seq_1_to_4000",
    "INSERT INTO CRITICAS (SG_CRITICA_CRT, DS_CRITICA_CRT) "
    "SELECT CONCAT(CHAR(48 + seq MOD 40), CHAR(48 + (seq DIV 40) MOD 40)), 'X' FROM seq_1_to_2000",
    "INSERT INTO DISTRIBUICAO_DISP_EQUIP (ID_CODIGO_DSP_DDE, ID_CODIGO_EQP_DDE, CD_STATUS_DDE) "
    "SELECT seq, seq MOD 50 + 1, IF(seq MOD 3 = 0, 'ATIVO', 'INATIVO') FROM seq_1_to_4000",
    "ANALYZE TABLE EQUIPAMENTO_ROTAS, GRUPO_HORARIO_EQUIPAMENTOS, GRUPO_HORARIO_EQUIPAMENTO_HORARIOS, CRITICAS, "
    "DISTRIBUICAO_DISP_EQUIP, EQUIPAMENTOS, ROTAS, GRUPO_HORARIOS, HORARIOS",
};

} // namespace

class TstRegrasIndices : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TestDatabase> m_db;

private slots:
    void initTestCase()
    {
        Mensagens::startRecording();
        m_db = std::make_unique<test::TestDatabase>(QStringLiteral("regras_indices"));
        QVERIFY2(m_db->ok(), qPrintable(m_db->error()));
        QString erro;
        QVERIFY2(schema::createNewDatabase(m_db->db(), QStringLiteral("Inicial-2026!"), &erro), qPrintable(erro));
        QVERIFY2(test::executarLeniente(*m_db, kCenario, &erro), qPrintable(erro));
    }

    void semLeituraInteiraDasLigacoes_data()
    {
        QTest::addColumn<QString>("sql");
        RegrasDados dados(m_db->db());
        QStringList lidas;
        dados.setAoLerRegras([&lidas](const Leitura &l) { lidas << l.sql; });
        RegrasDados::Complemento complemento;
        QVERIFY(!dados.linhaPessoa("1", "1", "1", "1", true).falhou());
        QVERIFY(!dados.linhaPessoaOnLine("1", "1", "1", "1", "1", 1, "10:00:00", complemento).falhou());
        QVERIFY(!dados.linhaVisitante("1", "1", "1", RegrasDados::Estrada::Cartao0017).falhou());
        QCOMPARE(lidas.size(), 3);
        QTest::newRow("pessoa") << lidas.at(0);
        QTest::newRow("pessoa on-line, janelas do dia") << lidas.at(1);
        QTest::newRow("visitante") << lidas.at(2);
        QTest::newRow("janelas de horário") << dados.janelasHorario("1", "1", 1).sql;
        QTest::newRow("crítica") << QStringLiteral(
            "SELECT DS_CRITICA_CRT, CD_COR_AVISO_CRT, TP_PASSAGEM_CRT FROM CRITICAS WHERE SG_CRITICA_CRT = ?");
        QTest::newRow("pares da distribuição") << sqlParesPendentes(false, 1, 1);
        QTest::newRow("pares da distribuição, Bravas") << sqlParesPendentes(true, 1, 1);
        QTest::newRow("distribuição ativa") << sqlHaDistribuicaoAtiva();
    }

    void semLeituraInteiraDasLigacoes()
    {
        QFETCH(QString, sql);
        QSqlQuery q(m_db->db());
        QVERIFY2(q.prepare(QStringLiteral("EXPLAIN ") + sql), qPrintable(q.lastError().text()));
        for (int i = 0; i < sql.count(QLatin1Char('?')); ++i)
            q.bindValue(i, Db::bindable(QStringLiteral("1")));
        QVERIFY2(q.exec(), qPrintable(q.lastError().text() + "\n" + sql));
        int ligacoes = 0;
        QStringList plano;
        while (q.next()) {
            const QSqlRecord r = q.record();
            const QString tabela = r.value("table").toString().toUpper();
            const QString tipo = r.value("type").toString();
            const QString extra = r.value("Extra").toString();
            plano << tabela + ":" + tipo + ":" + r.value("key").toString() + ":" + extra;
            // A MIN() over an index that holds every condition is answered from the index
            // while the statement is planned.
            if (tabela.isEmpty() && extra.contains("Select tables optimized away"))
                ++ligacoes;
            if (!kLigacoes.contains(tabela))
                continue;
            ++ligacoes;
            QVERIFY2(tipo != "ALL" && tipo != "index", qPrintable(plano.join(' ') + "\n" + sql));
        }
        QVERIFY2(ligacoes > 0, qPrintable(plano.join(' ')));
    }

    // The pass's closing check asks whether a job is active; it used to count them.
    void distribuicaoAtivaComoAContagem_data()
    {
        QTest::addColumn<QStringList>("sqls");
        QTest::newRow("sem trabalhos") << QStringList{"DELETE FROM DISTRIBUICAO_DISP_EQUIP"};
        QTest::newRow("só inativos") << QStringList{"UPDATE DISTRIBUICAO_DISP_EQUIP SET CD_STATUS_DDE = 'INATIVO'"};
        QTest::newRow("um ativo") << QStringList{"UPDATE DISTRIBUICAO_DISP_EQUIP SET CD_STATUS_DDE = 'INATIVO'",
                                                 "UPDATE DISTRIBUICAO_DISP_EQUIP SET CD_STATUS_DDE = 'ATIVO' "
                                                 "WHERE ID_CODIGO_DSP_DDE = 7"};
        QTest::newRow("muitos ativos") << QStringList{"UPDATE DISTRIBUICAO_DISP_EQUIP SET CD_STATUS_DDE = 'ATIVO'"};
        QTest::newRow("status em minúsculas") << QStringList{"UPDATE DISTRIBUICAO_DISP_EQUIP SET CD_STATUS_DDE = 'ativo'"};
    }

    void distribuicaoAtivaComoAContagem()
    {
        QFETCH(QStringList, sqls);
        // Rows of the scenario stay for the next cases only as far as each case sets them.
        QVERIFY(m_db->exec("INSERT INTO DISTRIBUICAO_DISP_EQUIP (ID_CODIGO_DSP_DDE, ID_CODIGO_EQP_DDE, CD_STATUS_DDE, "
                           "IC_EM_ROTA_DDE, IC_SEGUNDA_ATUAL_ZK_DDE, CD_SEQ_CARGA_DDE, TS_RECADASTRO_DDE, "
                           "CD_USU_CAD_DDE, TS_CADASTRO_DDE) VALUES (7, 1, 'INATIVO', '0', 'N', 0, NOW(), 0, NOW())"));
        for (const QString &sql : sqls)
            QVERIFY(m_db->exec(sql));
        auto valor = [this](const QString &sql) {
            QSqlQuery q(m_db->db());
            return q.exec(sql) && q.next() ? q.value(0).toLongLong() : -1;
        };
        const qlonglong contagem =
            valor("SELECT COUNT(*) FROM DISTRIBUICAO_DISP_EQUIP WHERE CD_STATUS_DDE = 'ATIVO'");
        QVERIFY(contagem >= 0);
        QCOMPARE(valor(sqlHaDistribuicaoAtiva()) > 0, contagem > 0);
    }
};

QTEST_MAIN(TstRegrasIndices)
#include "tst_regras_indices.moc"
