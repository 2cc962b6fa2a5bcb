// The gatehouse's key loans and book of occurrences on the registration frame.
#include "PessoaDoRegistro.h"
#include "TCadControleChaves.h"
#include "TCadOcorrencia.h"
#include "TelaTeste.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace velmor;
using namespace velmor::test;

class TstRegistryPortaria : public QObject {
    Q_OBJECT
    std::unique_ptr<ShellStation> st;

    bool sql(const QString &s) { return executarSql(*st, s); }
    QString valor(const QString &s) { return st->value(s); }
    QStringList coluna(const CadastroFrame *f, const QString &c)
    {
        QStringList r;
        for (int i = 0; i < f->linhas(); ++i)
            r << f->valor(i, c);
        return r;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(iniciarEstacaoTelas(st, QStringLiteral("registry_portaria")).isEmpty(), "station");
        QVERIFY(sql("INSERT INTO UNIDADES (ID_CODIGO_UNI, CD_UNIDADE1_UNI, CD_UNIDADE2_UNI, CD_STATUS_UNI) VALUES "
                    "(1, '101', 'A', 'ATIVO'), (2, '202', 'B', 'ATIVO')"));
        QVERIFY(sql("INSERT INTO PESSOA (ID_CODIGO_PES, ID_CODIGO_UNI_PES, NM_PESSOA_PES, CD_STATUS_PES, CD_TIPO_PES) VALUES "
                    "(1, 1, 'ANA', 'ATIVO', 'C'), (2, 2, 'BRUNO', 'ATIVO', 'C'), (3, 1, 'CIRO', 'INATIVO', 'C')"));
        QVERIFY(sql("INSERT INTO AREAS_CONDOMINIO (ID_CODIGO_ARC, DS_AREA_COND_ARC, CD_STATUS_ARC) VALUES "
                    "(1, 'SALAO', 'ATIVO'), (2, 'ACADEMIA', 'ATIVO')"));
    }
    void init() { Mensagens::clear(); }

    // ---- Key loans ----

    void chaveEmprestadaDevolvida()
    {
        auto *c = abrirTela<TCadControleChaves>(*st, 53);
        QVERIFY(c);
        c->btnIncluir()->click();
        QVERIFY(c->inserindo());
        QCOMPARE(c->textoEditor("CD_STATUS_CTC"), QStringLiteral("RETIRADA"));
        // Without an area the write is abandoned and the new row stays in insert.
        c->escolherPessoa("1");
        QCOMPARE(c->pessoa()->edtNome()->text(), QStringLiteral("ANA"));
        QCOMPARE(c->pessoa()->unidade(0)->text(), QStringLiteral("101"));
        c->btnConfirma()->click();
        QCOMPARE(Mensagens::recorded(),
                 (QStringList{"Falta identificar a Área do Condomínio requisitante da chave!", PessoaDoRegistro::kNaoAtualizado}));
        QVERIFY(c->inserindo());
        QVERIFY(c->escolherArea("1", "SALAO"));
        c->btnConfirma()->click();
        QTRY_VERIFY(!c->editando());
        const QString id = valor("SELECT MAX(ID_CODIGO_CTC) FROM CONTROLE_CHAVES");
        QCOMPARE(valor("SELECT CONCAT(ID_CODIGO_PES_CTC, '/', ID_CODIGO_ARC_CTC, '/', CD_STATUS_CTC, '/', "
                       "TS_RETIRADA_CTC IS NOT NULL, '/', TS_DEVOLUCAO_CTC IS NULL) FROM CONTROLE_CHAVES WHERE ID_CODIGO_CTC = "
                       + id),
                 QStringLiteral("1/1/RETIRADA/1/1"));

        // The key is out: the area cannot be lent again, not even to the loan itself.
        Mensagens::clear();
        c->btnAlterar()->click();
        QVERIFY(!c->escolherArea("1", "SALAO"));
        QCOMPARE(c->edtArea()->text(), QStringLiteral("SALAO"));
        c->btnCancelar()->click();
        c->btnIncluir()->click();
        QVERIFY(!c->escolherArea("1", "SALAO"));
        QVERIFY(c->edtArea()->text().isEmpty());
        QCOMPARE(Mensagens::recorded(), (QStringList{"Chave da Area SALAO não foi devolvida!",
                                                     "Chave da Area SALAO não foi devolvida!"}));
        c->btnCancelar()->click();

        // Reopened, the screen lists the keys that are out; the return is asked once.
        fecharTela(*st, 53);
        c = abrirTela<TCadControleChaves>(*st, 53);
        QCOMPARE(coluna(c, "ID_CODIGO_CTC"), QStringList{id});
        QCOMPARE(coluna(c, PessoaDoRegistro::kNome), QStringList{"ANA"});
        Mensagens::clear();
        c->btnBaixar()->click();
        QCOMPARE(Mensagens::recorded(), QStringList{"Confirma a baixa desta Retirada?"});
        QCOMPARE(valor("SELECT CONCAT(CD_STATUS_CTC, '/', TS_DEVOLUCAO_CTC IS NOT NULL) FROM CONTROLE_CHAVES WHERE "
                       "ID_CODIGO_CTC = " + id),
                 QStringLiteral("DEVOLVIDA/1"));
        QCOMPARE(c->valor(c->linhaAtual(), "CD_STATUS_CTC"), QStringLiteral("DEVOLVIDA"));
        // A returned loan is never returned, altered or deleted again.
        Mensagens::clear();
        c->btnBaixar()->click();
        c->btnAlterar()->click();
        c->btnExcluir()->click();
        QCOMPARE(Mensagens::recorded(),
                 (QStringList{"O Status da CHAVE deverá ser RETIRADA para ser baixada!",
                              "Para Alterar um empréstimo de chave o STATUS deverá ser RETIRADA!",
                              "O Status da CHAVE deverá ser RETIRADA para ser baixada!"}));
        QVERIFY(!c->editando());
        // Back in, the area can be lent again.
        c->btnIncluir()->click();
        QVERIFY(c->escolherArea("1", "SALAO"));
        c->btnCancelar()->click();
        fecharTela(*st, 53);
    }

    void chaveExcluida()
    {
        QVERIFY(sql("INSERT INTO CONTROLE_CHAVES (ID_CODIGO_CTC, ID_CODIGO_PES_CTC, ID_CODIGO_ARC_CTC, TS_RETIRADA_CTC, "
                    "CD_STATUS_CTC) VALUES (500, 2, 2, NOW(), 'RETIRADA')"));
        auto *c = abrirTela<TCadControleChaves>(*st, 53);
        c->setLinhaAtual(linhaCom(c, "ID_CODIGO_CTC", "500"));
        Mensagens::setAnswers({true});
        c->btnExcluir()->click();
        QCOMPARE(Mensagens::recorded(), QStringList{"Confirma a exclusão deste empréstimo?"});
        // The deletion time is the return time.
        QCOMPARE(valor("SELECT CONCAT(CD_STATUS_CTC, '/', TS_DEVOLUCAO_CTC = TS_ULT_ATU_CTC, '/', CD_USU_ULT_ATU_CTC) "
                       "FROM CONTROLE_CHAVES WHERE ID_CODIGO_CTC = 500"),
                 QStringLiteral("INATIVO/1/5"));
        fecharTela(*st, 53);
    }

    void consultaChaves_data()
    {
        QTest::addColumn<QString>("idPessoa");
        QTest::addColumn<QString>("idArea");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("tudo, excluídos também") << "" << "" << 0 << QStringList{"600", "601", "602"};
        QTest::newRow("pessoa") << "2" << "" << 0 << QStringList{"601"};
        QTest::newRow("área e status") << "" << "2" << 1 << QStringList{"602"};
        QTest::newRow("devolvidas") << "" << "" << 2 << QStringList{"600"};
        QTest::newRow("nada") << "98" << "" << 0 << QStringList{};
    }
    void consultaChaves()
    {
        QFETCH(QString, idPessoa);
        QFETCH(QString, idArea);
        QFETCH(int, status);
        QFETCH(QStringList, ids);
        QVERIFY(sql("DELETE FROM CONTROLE_CHAVES"));
        QVERIFY(sql("INSERT INTO CONTROLE_CHAVES (ID_CODIGO_CTC, ID_CODIGO_PES_CTC, ID_CODIGO_ARC_CTC, TS_RETIRADA_CTC, "
                    "CD_STATUS_CTC) VALUES (600, 1, 1, NOW(), 'DEVOLVIDA'), (601, 2, 1, NOW(), 'INATIVO'), "
                    "(602, 99, 2, NOW(), 'RETIRADA')"));
        auto *c = abrirTela<TCadControleChaves>(*st, 53);
        c->btnConsultar()->click();
        c->btnLimpar()->click();
        c->edtIdPessoaConsulta()->setText(idPessoa);
        c->escolherAreaConsulta(idArea, QString());
        c->cbStatusConsulta()->setCurrentIndex(status);
        c->btnExecutar()->click();
        QCOMPARE(coluna(c, "ID_CODIGO_CTC"), ids);
        QCOMPARE(Mensagens::recorded(),
                 ids.isEmpty() ? QStringList{"Não existe registros para serem exibidos!"} : QStringList{});
        // A loan whose person is gone names the missing code.
        if (const int r = linhaCom(c, "ID_CODIGO_CTC", "602"); r >= 0)
            QCOMPARE(c->valor(r, PessoaDoRegistro::kNome), QStringLiteral("Código 99 não localizado"));
        fecharTela(*st, 53);
    }

    void chavePessoaPorUnidadeEIdsNumericos()
    {
        auto *c = abrirTela<TCadControleChaves>(*st, 53);
        c->btnIncluir()->click();
        QVERIFY(!c->escolherPessoaUnidade("3", "INATIVO", false));
        QCOMPARE(Mensagens::recorded(), QStringList{"Pessoa/Unidade Inativos!"});
        QVERIFY(c->pessoa()->edtNome()->text().isEmpty());
        QVERIFY(c->escolherPessoaUnidade("2", "ATIVO", false));
        QCOMPARE(c->pessoa()->unidade(1)->text(), QStringLiteral("B"));
        c->btnCancelar()->click();
        // The typed id fields keep whole numbers only.
        c->btnConsultar()->click();
        c->btnLimpar()->click();
        QTest::keyClicks(c->edtIdPessoaConsulta(), "1' OR 1=1");
        QCOMPARE(c->edtIdPessoaConsulta()->text(), QStringLiteral("111"));
        QTest::keyClicks(c->edtIdAreaConsulta(), "-2.5");
        QCOMPARE(c->edtIdAreaConsulta()->text(), QStringLiteral("25"));
        c->btnCancelarConsulta()->click();
        fecharTela(*st, 53);
    }

    // ---- Occurrences ----

    void ocorrenciaGravada()
    {
        auto *o = abrirTela<TCadOcorrencia>(*st, 47);
        QVERIFY(o);
        o->btnIncluir()->click();
        // The kind is checked before the person.
        o->btnConfirma()->click();
        o->cbTipo()->setCurrentIndex(o->cbTipo()->findText("RECLAMACAO"));
        o->btnConfirma()->click();
        QCOMPARE(Mensagens::recorded(),
                 (QStringList{"Falta identificar o Tipo de Ocorrência!", PessoaDoRegistro::kNaoAtualizado,
                              "Falta identificar a Pessoa geradora da Ocorrência!", PessoaDoRegistro::kNaoAtualizado}));
        QVERIFY(o->inserindo());
        o->escolherPessoa("2");
        QCOMPARE(o->lbStatusPessoa()->text(), QStringLiteral("ATIVO"));
        const QString texto = QStringLiteral("Barulho após as 22h\nno salão — 3º andar\n\n  fim");
        o->edtOcorrencia()->setPlainText(texto);
        o->btnConfirma()->click();
        QTRY_VERIFY(!o->editando());
        const QString id = valor("SELECT MAX(ID_CODIGO_OCO) FROM OCORRENCIA");
        QCOMPARE(valor("SELECT CONCAT(ID_CODIGO_PES_OCO, '/', TP_OCORRENCIA_OCO, '/', CD_STATUS_OCO, '/', CD_USU_CAD_OCO) "
                       "FROM OCORRENCIA WHERE ID_CODIGO_OCO = " + id),
                 QStringLiteral("2/RECLAMACAO/ATIVO/5"));
        // Stored as UTF-8 and shown again unchanged.
        QCOMPARE(valor("SELECT CONVERT(DS_OCORRENCIA_OCO USING utf8mb4) FROM OCORRENCIA WHERE ID_CODIGO_OCO = " + id), texto);
        fecharTela(*st, 47);
        o = abrirTela<TCadOcorrencia>(*st, 47);
        o->setLinhaAtual(linhaCom(o, "ID_CODIGO_OCO", id));
        QCOMPARE(o->edtOcorrencia()->toPlainText(), texto);
        QCOMPARE(o->cbTipo()->currentText(), QStringLiteral("RECLAMACAO"));
        QCOMPARE(o->pessoa()->edtNome()->text(), QStringLiteral("BRUNO"));
        // Deleted, it leaves the list.
        Mensagens::clear();
        o->btnExcluir()->click();
        QCOMPARE(Mensagens::recorded(), QStringList{"Você tem certeza que deseja excluir o registro?"});
        QCOMPARE(valor("SELECT CD_STATUS_OCO FROM OCORRENCIA WHERE ID_CODIGO_OCO = " + id), QStringLiteral("INATIVO"));
        QCOMPARE(linhaCom(o, "ID_CODIGO_OCO", id), -1);
        fecharTela(*st, 47);
    }

    void consultaOcorrencias_data()
    {
        QTest::addColumn<QString>("idPessoa");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QString>("unidade");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("id vence o nome") << "1" << "BRUNO" << 0 << "" << QStringList{"700", "702"};
        QTest::newRow("parte do nome") << "" << "RUN" << 0 << "" << QStringList{"701"};
        QTest::newRow("nome com aspas") << "" << "A\"' OR '1" << 0 << "" << QStringList{};
        QTest::newRow("tipo") << "" << "" << 3 << "" << QStringList{"702"};
        QTest::newRow("unidade") << "" << "" << 0 << "2" << QStringList{"701"};
    }
    void consultaOcorrencias()
    {
        QFETCH(QString, idPessoa);
        QFETCH(QString, nome);
        QFETCH(int, tipo);
        QFETCH(QString, unidade);
        QFETCH(QStringList, ids);
        QVERIFY(sql("DELETE FROM OCORRENCIA"));
        QVERIFY(sql("INSERT INTO OCORRENCIA (ID_CODIGO_OCO, ID_CODIGO_PES_OCO, TP_OCORRENCIA_OCO, CD_STATUS_OCO) VALUES "
                    "(700, 1, 'OCORRENCIA', 'ATIVO'), (701, 2, 'OCORRENCIA', 'ATIVO'), (702, 1, 'TURNO', 'ATIVO'), "
                    "(703, 1, 'TURNO', 'INATIVO')"));
        auto *o = abrirTela<TCadOcorrencia>(*st, 47);
        QCOMPARE(coluna(o, "ID_CODIGO_OCO"), (QStringList{"700", "701", "702"}));
        o->btnConsultar()->click();
        o->edtIdPessoaConsulta()->setText(idPessoa);
        o->edtNomeConsulta()->setText(nome);
        o->cbTipoConsulta()->setCurrentIndex(tipo);
        if (!unidade.isEmpty())
            o->escolherUnidadeConsulta(unidade, "", "", "");
        o->btnExecutar()->click();
        QCOMPARE(coluna(o, "ID_CODIGO_OCO"), ids);
        // After "Limpar" every active occurrence, whatever unit was chosen before.
        o->btnConsultar()->click();
        o->btnLimpar()->click();
        o->btnExecutar()->click();
        QCOMPARE(coluna(o, "ID_CODIGO_OCO"), (QStringList{"700", "701", "702"}));
        fecharTela(*st, 47);
    }
};

QTEST_MAIN(TstRegistryPortaria)
#include "tst_registry_portaria.moc"
