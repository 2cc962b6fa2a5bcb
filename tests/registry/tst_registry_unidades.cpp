// The unit screen: the batch of a building, the delete guards, the parking reset as one unit
// of work, and the field exits of the parking counters.
#include "ShellFixture.h"
#include "TCadUnidades.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace velmor;
using namespace velmor::test;

class TstRegistryUnidades : public QObject {
    Q_OBJECT
    std::unique_ptr<ShellStation> st;

    TCadUnidades *abrir()
    {
        st->form()->abrirJanela(12);
        auto *u = qobject_cast<TCadUnidades *>(st->form()->janela(12));
        if (u)
            u->setPassoProgressoMs(1);
        return u;
    }
    void fechar()
    {
        st->form()->FechaJanelas(12);
        deixarRodar();
    }
    bool sql(const QString &s)
    {
        QString erro;
        const bool ok = st->database().exec(s, &erro);
        if (!ok)
            qWarning() << erro;
        return ok;
    }
    void lote(TCadUnidades *u, const QStringList &valores)
    {
        const char *nomes[] = {"edtInicioUnid", "edtIntervaloUnid", "edtUnidPorAndar", "edtQtdeAndar",
                               "edtDifProxAndar", "edtBloco", "edtVagas"};
        for (int i = 0; i < 7; ++i)
            u->campoLote(QString::fromLatin1(nomes[i]))->setText(valores.value(i));
    }

private slots:
    void initTestCase()
    {
        Mensagens::startRecording();
        st = std::make_unique<ShellStation>(QStringLiteral("registry_unidades"));
        QVERIFY2(st->ok(), qPrintable(st->error()));
        QVERIFY(st->start());
        VelmorMain::auxUsuario = 6;
        VelmorMain::auxGrupoUsu = 1;
        QVERIFY(sql("SET SESSION sql_mode = 'NO_ENGINE_SUBSTITUTION'"));
    }
    void init()
    {
        for (const char *t : {"UNIDADES", "PESSOA", "VISITANTE", "DISPOSITIVOS", "LOG_RESET_VAGA"})
            QVERIFY(sql(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t))));
        Mensagens::clear();
    }

    // Start 101, step 1, 4 a floor, 3 floors 100 apart: 101-104, 201-204, 301-304 in block A,
    // floor by floor; a second run makes every unit again.
    void loteDeUmPredio()
    {
        TCadUnidades *u = abrir();
        u->btnCriarUnidades()->click();
        QVERIFY(u->pnCriarUnidades()->isVisible());
        lote(u, {"101", "1", "4", "3", "100", "A", "2"});
        u->btnGerar()->click();
        QCOMPARE(Mensagens::recorded(), QStringList{});
        QCOMPARE(st->value("SELECT GROUP_CONCAT(CD_UNIDADE1_UNI ORDER BY ID_CODIGO_UNI)  FROM UNIDADES"),
                 QStringLiteral("101,102,103,104,201,202,203,204,301,302,303,304"));
        QCOMPARE(st->value("SELECT COUNT(*) FROM UNIDADES WHERE CD_UNIDADE2_UNI = 'A' AND CD_STATUS_UNI = 'ATIVO' "
                           "AND QT_VAGAS_UNI = 2 AND QT_VAGAS_OCUPADA_UNI = 0 AND CD_USU_CAD_UNI = 6 AND CD_USU_ULT_ATU_UNI = 6 "
                           "AND TS_CADASTRO_UNI IS NOT NULL"),
                 QStringLiteral("12"));
        const QStringList memo = u->mmUnidade()->toPlainText().split('\n');
        QCOMPARE(memo.size(), 12);
        QCOMPARE(memo.first(), QStringLiteral("Unid: 101 Bloco: A"));
        QCOMPARE(memo.last(), QStringLiteral("Unid: 304 Bloco: A"));
        u->btnGerar()->click();
        QCOMPARE(st->value("SELECT COUNT(*) FROM UNIDADES"), QStringLiteral("24"));
        fechar();
    }

    void loteRecusado_data()
    {
        QTest::addColumn<QStringList>("valores");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("campo vazio") << QStringList{"101", "1", "4", "3", "100", "", "2"}
                                     << "Favor Preencher todos os campos!";
        QTest::newRow("só letras viram vazio") << QStringList{"abc", "1", "4", "3", "100", "A", "2"}
                                               << "Favor Preencher todos os campos!";
        QTest::newRow("andares zero") << QStringList{"101", "1", "4", "0", "100", "A", "2"}
                                      << "Os únicos campos que podem ser Zero são os campos Vagas ou Bloco!";
        QTest::newRow("vagas zero") << QStringList{"101", "1", "1", "1", "100", "A", "0"} << "";
    }
    void loteRecusado()
    {
        QFETCH(QStringList, valores);
        QFETCH(QString, mensagem);
        TCadUnidades *u = abrir();
        lote(u, valores);
        u->btnGerar()->click();
        QCOMPARE(Mensagens::recorded(), mensagem.isEmpty() ? QStringList{} : QStringList{mensagem});
        QCOMPARE(st->value("SELECT COUNT(*) FROM UNIDADES"), mensagem.isEmpty() ? QStringLiteral("1") : QStringLiteral("0"));
        fechar();
    }

    // A unit with an active person, or with any visitor ever, stays; one whose people are
    // all inactive goes, with no message and its row leaving the list.
    void excluir_data()
    {
        QTest::addColumn<QString>("pessoa");     // status of the unit's one person; empty: none
        QTest::addColumn<bool>("visitante");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("pessoa ativa") << "ATIVO" << false << "Exclusão não permitida existem 1 Pessoas cadastradas nesta Unidade!";
        QTest::newRow("pessoa inativa") << "INATIVO" << false << "";
        QTest::newRow("visitante antigo") << "INATIVO" << true
                                          << "Exclusão não permitida existem 1 Visitantes cadastrados nesta Unidade!";
    }
    void excluir()
    {
        QFETCH(QString, pessoa);
        QFETCH(bool, visitante);
        QFETCH(QString, mensagem);
        QVERIFY(sql("INSERT INTO UNIDADES (ID_CODIGO_UNI, CD_UNIDADE1_UNI, CD_UNIDADE2_UNI, CD_STATUS_UNI, QT_VAGAS_UNI) "
                    "VALUES (7, '101', 'A', 'ATIVO', 1)"));
        QVERIFY(sql(QStringLiteral("INSERT INTO PESSOA (ID_CODIGO_UNI_PES, NM_PESSOA_PES, CD_STATUS_PES, CD_TIPO_PES) "
                                   "VALUES (7, 'X', '%1', 'C')").arg(pessoa)));
        if (visitante)
            QVERIFY(sql("INSERT INTO VISITANTE (ID_CODIGO_UNI_VIS, NM_VISITANTE_VIS, CD_STATUS_VIS) VALUES (7, 'V', 'INATIVO')"));
        TCadUnidades *u = abrir();
        QCOMPARE(u->linhas(), 1);
        Mensagens::setAnswers({true});
        u->btnExcluir()->click();
        if (mensagem.isEmpty()) {
            QCOMPARE(Mensagens::recorded(), QStringList{"Você tem certeza que deseja excluir o registro?"});
            QCOMPARE(st->value("SELECT CONCAT(CD_STATUS_UNI, '/', CD_USU_ULT_ATU_UNI) FROM UNIDADES"), QStringLiteral("INATIVO/6"));
            QCOMPARE(u->linhas(), 0);
        } else {
            QCOMPARE(Mensagens::recorded(), QStringList{mensagem});
            QCOMPARE(st->value("SELECT CD_STATUS_UNI FROM UNIDADES"), QStringLiteral("ATIVO"));
        }
        fechar();
    }

    // The reset clears every counter and direction and records who did it; when its record
    // cannot be written nothing changes and no success is shown.
    void reset_data()
    {
        QTest::addColumn<bool>("falha");
        QTest::newRow("certo") << false;
        QTest::newRow("registro recusado") << true;
    }
    void reset()
    {
        QFETCH(bool, falha);
        QVERIFY(sql("INSERT INTO UNIDADES (CD_UNIDADE1_UNI, CD_UNIDADE2_UNI, CD_STATUS_UNI, QT_VAGAS_UNI, QT_VAGAS_OCUPADA_UNI) "
                    "VALUES ('101', 'A', 'ATIVO', 2, 2), ('102', 'A', 'INATIVO', 1, 1)"));
        QVERIFY(sql("INSERT INTO DISPOSITIVOS (CD_DISPOSITIVO_DSP, CD_STATUS_DSP, IC_ULT_SENTIDO_VAGA_DSP) VALUES "
                    "('1', 'ATIVO', 'E'), ('2', 'INATIVO', 'E')"));
        if (falha)
            QVERIFY(sql("ALTER TABLE LOG_RESET_VAGA ADD COLUMN TST_OBRIGATORIA INT NOT NULL"));
        TCadUnidades *u = abrir();
        QVERIFY(sql("SET SESSION sql_mode = 'NO_ENGINE_SUBSTITUTION'"));
        Mensagens::setAnswers({true});
        u->btnResetVagas()->click();
        if (falha) {
            QVERIFY(sql("ALTER TABLE LOG_RESET_VAGA DROP COLUMN TST_OBRIGATORIA"));
            QCOMPARE(Mensagens::recorded().size(), 2);
            QVERIFY(Mensagens::recorded().at(1).startsWith("Erro Sql\rINSERT INTO LOG_RESET_VAGA"));
            QCOMPARE(st->value("SELECT SUM(QT_VAGAS_OCUPADA_UNI) FROM UNIDADES"), QStringLiteral("3"));
            QCOMPARE(st->value("SELECT GROUP_CONCAT(IC_ULT_SENTIDO_VAGA_DSP) FROM DISPOSITIVOS"), QStringLiteral("E,E"));
        } else {
            QCOMPARE(Mensagens::recorded(), (QStringList{"Você tem certeza que deseja eftuar um RESET no Controle de Vagas?",
                                                          "Reset realizado com sucesso."}));
            QCOMPARE(st->value("SELECT SUM(QT_VAGAS_OCUPADA_UNI) FROM UNIDADES"), QStringLiteral("0"));
            QCOMPARE(st->value("SELECT GROUP_CONCAT(IC_ULT_SENTIDO_VAGA_DSP ORDER BY CD_DISPOSITIVO_DSP) FROM DISPOSITIVOS"),
                     QStringLiteral("A,E"));
            QCOMPARE(st->value("SELECT CONCAT(COUNT(*), '/', MAX(CD_USU_CAD_LRV), '/', "
                               "ABS(TIMESTAMPDIFF(SECOND, MAX(TS_CADASTRO_LRV), NOW())) < 60) FROM LOG_RESET_VAGA"),
                     QStringLiteral("1/6/1"));
        }
        QCOMPARE(st->value("SELECT COUNT(*) FROM LOG_RESET_VAGA"), falha ? QStringLiteral("0") : QStringLiteral("1"));
        fechar();
    }

    // Include with the field exits: an empty space count becomes 0, the position loses its
    // blanks once the occupied count is filled; consult by position.
    void incluirEConsultar()
    {
        TCadUnidades *u = abrir();
        u->btnIncluir()->click();
        auto campo = [u](const char *c) { return qobject_cast<QLineEdit *>(u->editor(QString::fromLatin1(c))); };
        campo("CD_UNIDADE1_UNI")->setText("12");
        campo("CD_UNIDADE2_UNI")->setText("B");
        campo("QT_VAGAS_UNI")->clear();
        emit campo("QT_VAGAS_UNI")->editingFinished();
        campo("QT_VAGAS_OCUPADA_UNI")->setText("1");
        campo("DS_POSICAO_VAGAS_UNI")->setText("G 12, G 13");
        emit campo("DS_POSICAO_VAGAS_UNI")->editingFinished();
        QCOMPARE(campo("QT_VAGAS_UNI")->text(), QStringLiteral("0"));
        QCOMPARE(campo("DS_POSICAO_VAGAS_UNI")->text(), QStringLiteral("G12,G13"));
        u->btnConfirma()->click();
        QTRY_VERIFY(!u->editando());
        QCOMPARE(st->value("SELECT CONCAT_WS('|', CD_UNIDADE1_UNI, CD_UNIDADE2_UNI, QT_VAGAS_UNI, QT_VAGAS_OCUPADA_UNI, "
                           "DS_POSICAO_VAGAS_UNI, CD_STATUS_UNI) FROM UNIDADES"),
                 QStringLiteral("12|B|0|1|G12,G13|ATIVO"));
        u->btnConsultar()->click();
        u->filtro("DS_POSICAO_VAGAS_UNI")->setText("G13");
        Mensagens::clear();
        u->btnExecutar()->click();
        QCOMPARE(Mensagens::recorded(), QStringList{});
        QCOMPARE(u->linhas(), 1);
        QCOMPARE(u->lbQtde()->text(), QStringLiteral("1"));
        fechar();
    }

    void cleanupTestCase() { st.reset(); }
};

QTEST_MAIN(TstRegistryUnidades)
#include "tst_registry_unidades.moc"
