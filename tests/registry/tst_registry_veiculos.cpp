// The vehicle screen and the quick person search: plates, parking positions and units.
#include "ShellFixture.h"
#include "TCadVeiculos.h"
#include "TConsPessoaRapida.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace velmor;
using namespace velmor::test;

class TstRegistryVeiculos : public QObject {
    Q_OBJECT
    std::unique_ptr<ShellStation> st;

    template <class T> T *abrir(int tag)
    {
        st->form()->abrirJanela(tag);
        return qobject_cast<T *>(st->form()->janela(tag));
    }
    void fechar(int tag)
    {
        st->form()->FechaJanelas(tag);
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
    QStringList nomes(TCons_F_PessoaRapida *c)
    {
        QStringList r;
        for (int i = 0; i < c->linhas(); ++i)
            r << c->nome(i);
        r.sort();
        return r;
    }

private slots:
    void initTestCase()
    {
        Mensagens::startRecording();
        st = std::make_unique<ShellStation>(QStringLiteral("registry_veiculos"));
        QVERIFY2(st->ok(), qPrintable(st->error()));
        QVERIFY(st->start());
        VelmorMain::auxUsuario = 5;
        VelmorMain::auxGrupoUsu = 1;
        QVERIFY(sql("SET SESSION sql_mode = 'NO_ENGINE_SUBSTITUTION'"));
        // Units 1 and 2 share a plate; unit 3 lists its positions with a blank after G12.
        QVERIFY(sql("INSERT INTO UNIDADES (ID_CODIGO_UNI, CD_UNIDADE1_UNI, CD_UNIDADE2_UNI, CD_STATUS_UNI, QT_VAGAS_UNI, "
                    "DS_POSICAO_VAGAS_UNI) VALUES (1, '101', 'A', 'ATIVO', 1, 'G11,G12'), (2, '102', 'A', 'ATIVO', 1, ''), "
                    "(3, '103', 'A', 'ATIVO', 2, 'G12 ,G13')"));
        QVERIFY(sql("INSERT INTO PESSOA (ID_CODIGO_PES, ID_CODIGO_UNI_PES, NM_PESSOA_PES, CD_STATUS_PES, CD_TIPO_PES) VALUES "
                    "(1, 1, 'ANA', 'ATIVO', 'C'), (2, 2, 'BRUNO', 'ATIVO', 'C'), (3, 3, 'CARLA', 'ATIVO', 'C'), "
                    "(4, 1, 'DIEGO', 'INATIVO', 'C')"));
        QVERIFY(sql("INSERT INTO MODELOS_VEIC (ID_CODIGO_MDV, ID_CODIGO_FBV_MDV, DS_MODELO_MDV, CD_STATUS_MDV) VALUES "
                    "(1, 1, 'MODELO UM', 'ATIVO')"));
        QVERIFY(sql("INSERT INTO VEICULOS (ID_CODIGO_VEI, ID_CODIGO_UNI_VEI, ID_CODIGO_FBV_VEI, ID_CODIGO_MDV_VEI, "
                    "ID_CODIGO_COR_VEI, CD_PLACA_VEI, DS_VAGA_VEI, CD_STATUS_VEI) VALUES "
                    "(1, 1, 1, 1, 1, 'ABC1D23', '', 'ATIVO'), (2, 2, 1, 1, 1, 'ABC1D23', '', 'ATIVO'), "
                    "(3, 3, 999, 1, 1, 'XYZ9876', '', 'ATIVO')"));
    }
    void init() { Mensagens::clear(); }

    // ---- Quick search ----

    void buscaRapida_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("placa");
        QTest::addColumn<QString>("vaga");
        QTest::addColumn<QStringList>("mensagens");
        QTest::addColumn<QStringList>("achados");
        QTest::newRow("placa de duas unidades") << "" << "ABC1D23" << "" << QStringList{} << QStringList{"ANA", "BRUNO"};
        QTest::newRow("placa desconhecida") << "" << "QQQ0000" << ""
                                            << QStringList{"Veículo inexistente!", "Veículo não localizado!"} << QStringList{};
        QTest::newRow("vaga G12 exata") << "" << "" << "G12" << QStringList{} << QStringList{"ANA"};
        QTest::newRow("vaga desconhecida") << "" << "" << "G99"
                                           << QStringList{"Vaga inexistente!", "Vaga não localizada!"} << QStringList{};
        QTest::newRow("só nome") << "R" << "" << "" << QStringList{} << QStringList{"BRUNO", "CARLA"};
        QTest::newRow("nome com aspas") << "A'" << "" << "" << QStringList{} << QStringList{};
    }
    void buscaRapida()
    {
        QFETCH(QString, nome);
        QFETCH(QString, placa);
        QFETCH(QString, vaga);
        QFETCH(QStringList, mensagens);
        QFETCH(QStringList, achados);
        auto *c = abrir<TCons_F_PessoaRapida>(50);
        QVERIFY(c);
        QVERIFY(c->btnConsultar()->isEnabled());
        c->edtNome()->setText(nome);
        if (!placa.isEmpty()) {
            c->edtPlaca()->setText(placa);
            c->saidaPlaca();
        }
        if (!vaga.isEmpty()) {
            c->edtVaga()->setText(vaga);
            c->saidaVaga();
        }
        c->btnConsultar()->click();
        QCOMPARE(Mensagens::recorded(), mensagens);
        QCOMPARE(nomes(c), achados);
        if (!placa.isEmpty() && achados.isEmpty()) {
            // With the plate emptied the search runs without a unit filter.
            c->edtPlaca()->clear();
            c->btnConsultar()->click();
            QCOMPARE(nomes(c), (QStringList{"ANA", "BRUNO", "CARLA"}));
        }
        fechar(50);
    }

    void buscaRapidaSemDireito()
    {
        QVERIFY(sql("DELETE FROM GRUPO_USUARIO_PROG WHERE ID_CODIGO_GRU_GUP = 8"));
        VelmorMain::auxGrupoUsu = 8;
        auto *c = abrir<TCons_F_PessoaRapida>(50);
        VelmorMain::auxGrupoUsu = 1;
        QVERIFY(!c->btnConsultar()->isEnabled());
        fechar(50);
    }

    // ---- Vehicles ----

    // The plate mask takes old and Mercosur plates, never two letters and five digits.
    void mascaraPlaca_data()
    {
        QTest::addColumn<QString>("digitado");
        QTest::addColumn<bool>("aceita");
        QTest::newRow("mercosul") << "abc1d23" << true;
        QTest::newRow("antiga") << "ABC1234" << true;
        QTest::newRow("duas letras") << "AB12345" << false;
    }
    void mascaraPlaca()
    {
        QFETCH(QString, digitado);
        QFETCH(bool, aceita);
        auto *v = abrir<TCadVeiculos>(20);
        QVERIFY(v->lerUnidade(2));
        v->btnIncluir()->click();
        QLineEdit *placa = v->edtPlaca();
        v->activateWindow();
        placa->setFocus();
        placa->home(false);
        QTest::keyClicks(placa, digitado);
        QCOMPARE(placa->hasAcceptableInput(), aceita);
        if (aceita)
            QCOMPARE(placa->text(), digitado.toUpper());
        v->btnCancelar()->click();
        fechar(20);
    }

    // Arriving from the person screen loads the unit once; a vehicle needs plate, make, model
    // and colour in that order; it is stored on the loaded unit.
    void incluirPelaUnidade()
    {
        st->form()->auxPessoa_Unidade = QStringLiteral("3");
        auto *v = abrir<TCadVeiculos>(20);
        v->setPassoProgressoMs(1);
        QTRY_COMPARE(v->unidade(), 3);
        QVERIFY(st->form()->auxPessoa_Unidade.isEmpty());
        QCOMPARE(v->linhas(), 1);
        QCOMPARE(v->valor(0, "AUXDS_FABRICANTE_FBV"), QStringLiteral("????"));
        QCOMPARE(v->proprietarios(), 1);

        v->btnIncluir()->click();
        QVERIFY(v->inserindo());
        const QStringList esperadas = {"Falta informar a placa do Veículo!", "Falta informar o Fabricante do Veículo!",
                                       "Falta informar o Modelo do Veículo!", "Falta informar a Côr do Veículo!"};
        v->btnConfirma()->click();
        v->edtPlaca()->setText("KLM2E34");
        v->btnConfirma()->click();
        v->cbFabricante()->setCurrentIndex(v->cbFabricante()->findData(1));
        v->btnConfirma()->click();
        v->escolherModelo(1, "MODELO UM");
        v->btnConfirma()->click();
        QCOMPARE(Mensagens::recorded(), esperadas);
        QVERIFY(v->inserindo());
        v->cbCor()->setCurrentIndex(0);
        v->btnConfirma()->click();
        QTRY_VERIFY(!v->editando());
        QCOMPARE(st->value("SELECT CONCAT_WS('|', ID_CODIGO_UNI_VEI, ID_CODIGO_FBV_VEI, ID_CODIGO_MDV_VEI, CD_STATUS_VEI, "
                           "CD_USU_CAD_VEI, CD_USU_ULT_ATU_VEI) FROM VEICULOS WHERE CD_PLACA_VEI = 'KLM2E34'"),
                 QStringLiteral("3|1|1|ATIVO|5|5"));
        QCOMPARE(v->linhas(), 2);
        // Cancelling an inclusion lets go of the unit.
        v->btnIncluir()->click();
        v->btnCancelar()->click();
        QCOMPARE(v->unidade(), 0);
        Mensagens::clear();
        v->btnIncluir()->click();
        QCOMPARE(Mensagens::recorded(), QStringList{"Escolha uma Unidade antes"});
        fechar(20);
    }

    // A vehicle with an active credential stays and the credential screen is asked for the
    // first one; without it the vehicle goes.
    void excluirComCredencial()
    {
        QVERIFY(sql("INSERT INTO DISPOSITIVOS (ID_CODIGO_DSP, ID_CODIGO_PES_DSP, ID_CODIGO_VEI_DSP, CD_DISPOSITIVO_DSP, "
                    "CD_STATUS_DSP) VALUES (70, 1, 1, '7', 'ATIVO'), (71, 1, 1, '8', 'ATIVO')"));
        auto *v = abrir<TCadVeiculos>(20);
        QVERIFY(v->lerUnidade(1));
        QCOMPARE(v->linhas(), 1);
        v->btnExcluir()->click();
        QCOMPARE(Mensagens::recorded(),
                 QStringList{"Exclusão não permitida existem 2 Dispositivos cadastrados com este Veículo!"});
        QCOMPARE(st->form()->auxDispositivo_Pessoa, QStringLiteral("70"));
        QCOMPARE(st->form()->auxPessoa_Dispositivo, QStringLiteral("1"));
        QCOMPARE(st->value("SELECT CD_STATUS_VEI FROM VEICULOS WHERE ID_CODIGO_VEI = 1"), QStringLiteral("ATIVO"));
        deixarRodar(700);   // the credential screen's stand-in opens and is left alone
        QVERIFY(sql("UPDATE DISPOSITIVOS SET CD_STATUS_DSP = 'INATIVO'"));
        Mensagens::clear();
        Mensagens::setAnswers({true});
        v->btnExcluir()->click();
        QCOMPARE(Mensagens::recorded(), QStringList{"Você tem certeza que deseja excluir o registro?"});
        QCOMPARE(st->value("SELECT CD_STATUS_VEI FROM VEICULOS WHERE ID_CODIGO_VEI = 1"), QStringLiteral("INATIVO"));
        QCOMPARE(v->linhas(), 0);
        fechar(20);
    }

    void cleanupTestCase() { st.reset(); }
};

QTEST_MAIN(TstRegistryVeiculos)
#include "tst_registry_veiculos.moc"
