// The vehicle models screen: one maker at a time, handed over by the vehicle screen.
#include "TelaTeste.h"
#include "TCad_F_Modelos.h"

#include <QLineEdit>
#include <QPushButton>

using namespace velmor;
using namespace velmor::test;

class TstRegistryModelos : public QObject {
    Q_OBJECT
    std::unique_ptr<ShellStation> st;

    TCad_F_Modelos *abrir() { return abrirTela<TCad_F_Modelos>(*st, 32); }
    void fechar(int tag) { fecharTela(*st, tag); }
    bool sql(const QString &s) { return executarSql(*st, s); }
    QStringList modelos(TCad_F_Modelos *m)
    {
        QStringList r;
        for (int i = 0; i < m->linhas(); ++i)
            r << m->valor(i, "DS_MODELO_MDV");
        return r;
    }

private slots:
    void initTestCase()
    {
        Mensagens::startRecording();
        st = std::make_unique<ShellStation>(QStringLiteral("registry_modelos"));
        QVERIFY2(st->ok(), qPrintable(st->error()));
        QVERIFY(st->start());
        VelmorMain::auxUsuario = 3;
        VelmorMain::auxGrupoUsu = 1;
        // Fixture rows leave the audit columns out.
        QVERIFY(sql("SET SESSION sql_mode = 'NO_ENGINE_SUBSTITUTION'"));
        QVERIFY(sql("INSERT INTO MODELOS_VEIC (ID_CODIGO_MDV, ID_CODIGO_FBV_MDV, DS_MODELO_MDV, CD_STATUS_MDV) VALUES "
                    "(1, 1, 'SEDAN', 'ATIVO'), (2, 1, 'HATCH', 'ATIVO'), (3, 2, 'PICAPE', 'ATIVO'), (4, 1, 'VELHO', 'INATIVO')"));
    }
    void init() { Mensagens::clear(); }

    void entregaDaTelaDeVeiculos()
    {
        st->form()->auxVeiculo_Modelo = "1";
        st->form()->armar_tmModelos();
        QTRY_VERIFY(st->form()->janelaAberta(32));
        auto *m = qobject_cast<TCad_F_Modelos *>(st->form()->janela(32));
        QTRY_COMPARE(m->fabricante(), 1);
        QVERIFY(st->form()->auxVeiculo_Modelo.isEmpty());
        QCOMPARE(modelos(m), (QStringList{"HATCH", "SEDAN"}));
        QCOMPARE(m->lbQtde()->text(), QStringLiteral("2"));
        // Another maker picked here stays when the window is shown again.
        m->carregarFabricante(2);
        m->hide();
        m->show();
        QCOMPARE(m->fabricante(), 2);
        // "Veículos" opens the vehicle screen.
        m->btnVeiculos()->click();
        QTRY_VERIFY(st->form()->janelaAberta(20));
        fechar(20);
        fechar(32);
    }

    void inclusaoEAlteracao()
    {
        auto *m = abrir();
        QVERIFY(m);
        m->btnIncluir()->click();
        QCOMPARE(Mensagens::recorded(), QStringList{"Escolha antes um Fabricante"});
        m->carregarFabricante(2);
        m->btnIncluir()->click();
        QCOMPARE(m->lbQtde()->text(), QStringLiteral("1"));
        m->setTextoEditor("DS_MODELO_MDV", "FURGAO");
        m->btnConfirma()->click();
        QCOMPARE(st->value("SELECT CONCAT(ID_CODIGO_FBV_MDV, '/', CD_STATUS_MDV, '/', CD_USU_CAD_MDV, '/', CD_USU_ULT_ATU_MDV) "
                           "FROM MODELOS_VEIC WHERE DS_MODELO_MDV = 'FURGAO'"),
                 QStringLiteral("2/ATIVO/3/3"));
        QCOMPARE(modelos(m), (QStringList{"FURGAO", "PICAPE"}));
        QTRY_VERIFY(!m->editando());

        // "Cancelar" drops an alteration: a later "Confirma" has nothing to write.
        m->btnAlterar()->click();
        m->setTextoEditor("DS_MODELO_MDV", "ABANDONADO");
        m->btnCancelar()->click();
        Mensagens::clear();
        m->btnConfirma()->click();
        QCOMPARE(Mensagens::recorded(), QStringList{"Não existe Registros em modo Edição"});
        QCOMPARE(st->value("SELECT COUNT(*) FROM MODELOS_VEIC WHERE DS_MODELO_MDV = 'ABANDONADO'"), QStringLiteral("0"));
        QCOMPARE(modelos(m), (QStringList{"FURGAO", "PICAPE"}));

        // "Cancelar" of an inclusion closes the maker.
        m->btnIncluir()->click();
        m->btnCancelar()->click();
        QCOMPARE(m->fabricante(), 0);
        QCOMPARE(m->linhas(), 0);
        fechar(32);
    }

    // Any vehicle, active or not, keeps its model.
    void exclusao_data()
    {
        QTest::addColumn<QString>("veiculo");
        QTest::addColumn<QStringList>("mensagens");
        QTest::addColumn<QString>("status");
        QTest::newRow("veiculo ativo") << "ATIVO"
                                       << QStringList{"Exclusão não permitida existem 1 Veículos cadastrados com este Modelo!"}
                                       << "ATIVO";
        QTest::newRow("so veiculo inativo") << "INATIVO"
                                            << QStringList{"Exclusão não permitida existem 1 Veículos cadastrados com este Modelo!"}
                                            << "ATIVO";
        QTest::newRow("sem veiculo") << "" << QStringList{"Você tem certeza que deseja excluir o registro?"} << "INATIVO";
    }
    void exclusao()
    {
        QFETCH(QString, veiculo);
        QFETCH(QStringList, mensagens);
        QFETCH(QString, status);
        QVERIFY(sql("DELETE FROM VEICULOS"));
        QVERIFY(sql("UPDATE MODELOS_VEIC SET CD_STATUS_MDV = 'ATIVO' WHERE ID_CODIGO_MDV = 1"));
        if (!veiculo.isEmpty())
            QVERIFY(sql(QStringLiteral("INSERT INTO VEICULOS (ID_CODIGO_UNI_VEI, ID_CODIGO_FBV_VEI, ID_CODIGO_MDV_VEI, "
                                       "ID_CODIGO_COR_VEI, CD_PLACA_VEI, DS_VAGA_VEI, CD_STATUS_VEI) VALUES "
                                       "(1, 1, 1, 1, 'ABC1234', '', '%1')").arg(veiculo)));
        auto *m = abrir();
        m->carregarFabricante(1, 1);
        QCOMPARE(modelos(m), QStringList{"SEDAN"});
        Mensagens::clear();
        m->btnExcluir()->click();
        QCOMPARE(Mensagens::recorded(), mensagens);
        QCOMPARE(st->value("SELECT CD_STATUS_MDV FROM MODELOS_VEIC WHERE ID_CODIGO_MDV = 1"), status);
        if (status == "INATIVO")
            QCOMPARE(m->linhas(), 0);
        fechar(32);
    }
};

QTEST_MAIN(TstRegistryModelos)
#include "tst_registry_modelos.moc"
