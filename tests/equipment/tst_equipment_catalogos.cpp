// The type catalogues, the accepted pairs and the routes with their equipment lists.
#include "ShellFixture.h"
#include "TCadRotas.h"
#include "TelaTeste.h"
#include "TiposEquipamento.h"

#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

using namespace velmor;
using namespace velmor::test;

class TstEquipmentCatalogos : public QObject {
    Q_OBJECT
    std::unique_ptr<ShellStation> st;

    bool sql(const QString &s) { return executarSql(*st, s); }
    QStringList itens(QListWidget *l)
    {
        QStringList r;
        for (int i = 0; i < l->count(); ++i)
            r << l->item(i)->text();
        return r;
    }
    void escolher(QListWidget *l, const QString &texto)
    {
        for (int i = 0; i < l->count(); ++i)
            if (l->item(i)->text() == texto)
                l->setCurrentRow(i);
    }

private slots:
    void initTestCase()
    {
        const QString erro = iniciarEstacaoTelas(st, QStringLiteral("equipment_catalogos"));
        QVERIFY2(erro.isEmpty(), qPrintable(erro));
        QVERIFY(sql("DELETE FROM EQUIPAMENTO_DISPOSITIVO_TIPOS"));
        // A type of an unknown family; a type never put on routes.
        QVERIFY(sql("INSERT INTO EQUIPAMENTO_TIPOS (ID_CODIGO_EQT, ID_CODIGO_CTL_EQT, DS_TIPO_EQUIPAMENTO_EQT, "
                    "CD_PAINEL_EQUIPAMENTO_EQT, CD_STATUS_EQT, IC_EXIBE_ROTA_EQT) VALUES "
                    "(90, 99, 'AAA SEM FAMILIA', 1, 'ATIVO', 'S'), (91, 3, 'SEM ROTA', 1, 'ATIVO', 'N')"));
        QVERIFY(sql("INSERT INTO EQUIPAMENTOS (ID_CODIGO_EQP, ID_CODIGO_EQT_EQP, DS_EQUIPAMENTO_EQP, IC_HABILITADO_EQP, "
                    "CD_STATUS_EQP) VALUES (1, 8, 'FACE A', 'True', 'ATIVO'), (2, 14, 'HIK B', 'True', 'ATIVO'), "
                    "(3, 91, 'FORA DE ROTA', 'True', 'ATIVO'), (4, 8, 'FACE VELHA', 'True', 'INATIVO')"));
    }
    void init() { Mensagens::clear(); }

    // The viewer lists active types with their family or "Não Localizado", and each type's
    // accepted credential types (none for a type without pairs).
    void visualizadorDeTipos()
    {
        QVERIFY(sql("INSERT INTO EQUIPAMENTO_DISPOSITIVO_TIPOS (ID_CODIGO_EQT_EDT, ID_CODIGO_DPT_EDT) VALUES (8, 1), (8, 2), "
                    "(8, 999)"));
        auto *v = abrirTela<TCadTipoEquipamentos>(*st, 17);
        QVERIFY(v);
        v->setLinhaAtual(linhaCom(v, "ID_CODIGO_EQT", "90"));
        QCOMPARE(v->valor(v->linhaAtual(), "AUXDS_CONTROLADOR_CTL"), QStringLiteral("Não Localizado"));
        QCOMPARE(v->dispositivos()->rowCount(), 0);
        v->setLinhaAtual(linhaCom(v, "ID_CODIGO_EQT", "8"));
        QCOMPARE(v->dispositivos()->rowCount(), 3);
        QCOMPARE(v->dispositivos()->item(2, 1)->text(), QStringLiteral("Não Localizado"));
        fecharTela(*st, 17);
        QVERIFY(sql("DELETE FROM EQUIPAMENTO_DISPOSITIVO_TIPOS"));
    }

    // A pair is written once; the same pair again, or an alteration that changes nothing, is
    // refused; an inactive credential type stays on its own screen but leaves the pairs list.
    void paresAceitos()
    {
        auto *p = abrirTela<TCad_F_TpEqpto_TpDispos>(*st, 39);
        QVERIFY(p);
        QCOMPARE(p->linhas(), 0);
        p->btnIncluir()->click();
        p->escolherTipoEquipamento(8, "ID FACE");
        p->escolherTipoDispositivo(1, "CARTAO");
        p->btnConfirma()->click();
        QTRY_VERIFY(!p->editando());
        QCOMPARE(st->value("SELECT CONCAT_WS('|', ID_CODIGO_EQT_EDT, ID_CODIGO_DPT_EDT, CD_USU_CAD_EDT) FROM "
                           "EQUIPAMENTO_DISPOSITIVO_TIPOS"),
                 QStringLiteral("8|1|5"));
        p->btnIncluir()->click();
        p->escolherTipoEquipamento(8, "ID FACE");
        p->escolherTipoDispositivo(1, "CARTAO");
        p->btnConfirma()->click();
        QCOMPARE(Mensagens::recorded(), QStringList{"Registro já cadastrado!"});
        QVERIFY(p->inserindo());
        p->btnCancelar()->click();
        QCOMPARE(p->linhas(), 1);
        Mensagens::clear();
        p->btnAlterar()->click();
        p->btnConfirma()->click();
        QCOMPARE(Mensagens::recorded(), QStringList{"Registro já cadastrado!"});
        // An alteration moves the pair itself.
        p->escolherTipoDispositivo(2, "x");
        p->btnConfirma()->click();
        QTRY_VERIFY(!p->editando());
        QCOMPARE(st->value("SELECT GROUP_CONCAT(CONCAT(ID_CODIGO_EQT_EDT, '/', ID_CODIGO_DPT_EDT)) FROM "
                           "EQUIPAMENTO_DISPOSITIVO_TIPOS"),
                 QStringLiteral("8/2"));
        // Consult by the chosen credential type.
        p->filtrarTipoDispositivo(1, "CARTAO");
        p->btnExecutar()->click();
        QCOMPARE(p->linhas(), 0);
        p->Limpar();
        p->btnExecutar()->click();
        QCOMPARE(p->linhas(), 1);
        fecharTela(*st, 39);

        auto *t = abrirTela<TCad_F_Tipo_Dispositivo>(*st, 35);
        const int n = t->linhas();
        t->setLinhaAtual(linhaCom(t, "DS_TIPO_CODIGO_DPT", st->value("SELECT DS_TIPO_CODIGO_DPT FROM DISPOSITIVO_TIPOS WHERE "
                                                                     "ID_CODIGO_DPT = 2")));
        t->btnAlterar()->click();
        t->setTextoEditor("CD_STATUS_DPT", "INATIVO");
        t->btnConfirma()->click();
        QTRY_VERIFY(!t->editando());
        QCOMPARE(st->value("SELECT CONCAT_WS('|', CD_STATUS_DPT, CD_USU_ULT_ATU_DPT) FROM DISPOSITIVO_TIPOS WHERE "
                           "ID_CODIGO_DPT = 2"),
                 QStringLiteral("INATIVO|5"));
        t->btnCancelar()->click();
        QCOMPARE(t->linhas(), n);
        fecharTela(*st, 35);
        p = abrirTela<TCad_F_TpEqpto_TpDispos>(*st, 39);
        QCOMPARE(p->linhas(), 0);
        fecharTela(*st, 39);
        QVERIFY(sql("UPDATE DISPOSITIVO_TIPOS SET CD_STATUS_DPT = 'ATIVO' WHERE ID_CODIGO_DPT = 2"));
    }

    // A written route takes equipment of route-shown types only; removing and re-adding leaves
    // two links; leaving reminds once.
    void rotasEEquipamentos()
    {
        auto *r = abrirTela<TCadRotas>(*st, 10);
        QVERIFY(r);
        r->btnIncluir()->click();
        QVERIFY(r->paineisEquipamento()->isHidden());
        r->setTextoEditor("DS_ROTA_ROT", "ROTA NORTE");
        r->btnConfirma()->click();
        QCOMPARE(Mensagens::recorded(), QStringList{"Falta informar o Tipo de Rota!"});
        QVERIFY(r->inserindo());
        r->setTextoEditor("TP_ROTA_ROT", "C");
        r->btnConfirma()->click();
        QTRY_VERIFY(!r->editando());
        QVERIFY(!r->paineisEquipamento()->isHidden());
        QCOMPARE(itens(r->disponiveis()), (QStringList{"FACE A", "HIK B"}));
        QVERIFY(!r->alterado());
        escolher(r->disponiveis(), "HIK B");
        r->adicionar();
        QCOMPARE(itens(r->disponiveis()), QStringList{"FACE A"});
        QCOMPARE(itens(r->selecionados()), QStringList{"HIK B"});
        Mensagens::setAnswers({true});
        r->remover();
        escolher(r->disponiveis(), "HIK B");
        r->adicionar();
        const QString rota = st->value("SELECT ID_CODIGO_ROT FROM ROTAS WHERE DS_ROTA_ROT = 'ROTA NORTE'");
        QCOMPARE(st->value("SELECT GROUP_CONCAT(CD_STATUS_EQR ORDER BY ID_CODIGO_EQR) FROM EQUIPAMENTO_ROTAS WHERE "
                           "ID_CODIGO_ROT_EQR = " + rota),
                 QStringLiteral("INATIVO,ATIVO"));
        Mensagens::clear();
        r->btnSaida()->click();
        deixarRodar();
        QCOMPARE(Mensagens::recorded(), QStringList{"Atenção : \rAs alterações de ROTAS somente irão surtir efeito após "
                                                    "atualização dos equipamentos."});
        // Only browsing: no reminder.
        Mensagens::clear();
        abrirTela<TCadRotas>(*st, 10);
        fecharTela(*st, 10);
        QVERIFY(Mensagens::recorded().isEmpty());
    }

    // A route of any person, inactive ones too, stays; otherwise its links and the route go in
    // one transaction: a route write that fails leaves the links as they were.
    void excluirRota()
    {
        QVERIFY(sql("INSERT INTO ROTAS (ID_CODIGO_ROT, DS_ROTA_ROT, CD_STATUS_ROT, TP_ROTA_ROT) VALUES (201, 'USADA', 'ATIVO', "
                    "'A'), (202, 'TRAVADA', 'ATIVO', 'A')"));
        QVERIFY(sql("INSERT INTO EQUIPAMENTO_ROTAS (ID_CODIGO_EQP_EQR, ID_CODIGO_ROT_EQR, CD_STATUS_EQR) VALUES (1, 202, "
                    "'ATIVO'), (2, 202, 'ATIVO')"));
        QVERIFY(sql("INSERT INTO PESSOA (ID_CODIGO_PES, NM_PESSOA_PES, CD_STATUS_PES, CD_TIPO_PES, ID_CODIGO_ROT_PES) VALUES "
                    "(1, 'ANA', 'INATIVO', 'C', 201)"));
        auto *r = abrirTela<TCadRotas>(*st, 10);
        r->setLinhaAtual(linhaCom(r, "DS_ROTA_ROT", "USADA"));
        r->btnExcluir()->click();
        QCOMPARE(Mensagens::recorded(), QStringList{"Exclusão não permitida existem 1 Pessoas cadastradas nesta Rota!"});
        QVERIFY(sql("CREATE TRIGGER TRAVA_ROT BEFORE UPDATE ON ROTAS FOR EACH ROW BEGIN IF OLD.ID_CODIGO_ROT = 202 THEN "
                    "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'travada'; END IF; END"));
        r->setLinhaAtual(linhaCom(r, "DS_ROTA_ROT", "TRAVADA"));
        Mensagens::clear();
        Mensagens::setAnswers({true});
        r->btnExcluir()->click();
        QCOMPARE(Mensagens::recorded().size(), 2);
        QVERIFY(Mensagens::recorded().at(1).startsWith("Erro Sql\rUPDATE ROTAS"));
        QCOMPARE(st->value("SELECT GROUP_CONCAT(CD_STATUS_EQR) FROM EQUIPAMENTO_ROTAS WHERE ID_CODIGO_ROT_EQR = 202"),
                 QStringLiteral("ATIVO,ATIVO"));
        QVERIFY(sql("DROP TRIGGER TRAVA_ROT"));
        Mensagens::setAnswers({true});
        r->btnExcluir()->click();
        QCOMPARE(st->value("SELECT CONCAT(CD_STATUS_ROT, (SELECT GROUP_CONCAT(CD_STATUS_EQR) FROM EQUIPAMENTO_ROTAS WHERE "
                           "ID_CODIGO_ROT_EQR = 202)) FROM ROTAS WHERE ID_CODIGO_ROT = 202"),
                 QStringLiteral("INATIVOINATIVO,INATIVO"));
        QCOMPARE(linhaCom(r, "DS_ROTA_ROT", "TRAVADA"), -1);
        fecharTela(*st, 10);
    }
};

QTEST_MAIN(TstEquipmentCatalogos)
#include "tst_equipment_catalogos.moc"
