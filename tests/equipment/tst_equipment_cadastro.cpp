// The equipment screen: the panel of each type, defaults and writes, position names from the
// Bravas access-name file, the delete guard of the routes, and a receivers table that fails.
#include "ShellFixture.h"
#include "TCadEquipamentos.h"
#include "TelaTeste.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

using namespace velmor;
using namespace velmor::test;

// Drives the equipment screen, window 9, as a user would, then checks the fields shown, the
// messages recorded and the rows written. The tests share one station and one database, seeded
// once by initTestCase(), and run in the order they are declared. That order matters:
// painelPorTipo() counts the seeded rows before incluirEAlterar() adds one and excluirComRota()
// deletes one. Each test leaves window 9 closed for the next.
class TstEquipmentCadastro : public QObject {
    Q_OBJECT
    std::unique_ptr<ShellStation> st;

    bool sql(const QString &s) { return executarSql(*st, s); }
    TCadEquipamentos *abrir() { return abrirTela<TCadEquipamentos>(*st, 9); }
    void fechar() { fecharTela(*st, 9); }
    QStringList itens(QComboBox *cb)
    {
        QStringList l;
        for (int i = 0; i < cb->count(); ++i)
            l << cb->itemText(i);
        return l;
    }

private slots:
    void initTestCase()
    {
        // Fills st and returns an error text, empty when the station is up.
        const QString erro = iniciarEstacaoTelas(st, QStringLiteral("equipment_cadastro"));
        QVERIFY2(erro.isEmpty(), qPrintable(erro));
        QVERIFY(sql("INSERT INTO RECEPTORES (ID_CODIGO_RCP, TP_RECEPTOR_RCP, CD_RECEPTOR_RCP) VALUES (1, 'RX1', 1), "
                    "(2, 'RX2', 2)"));
        // A face terminal linked to a turnstile whose device id two rows share, an RTX module,
        // a type without a panel and an inactive row.
        // A type that uses panel 24 (the catalogue seeds none).
        QVERIFY(sql("INSERT INTO EQUIPAMENTO_TIPOS (ID_CODIGO_EQT, ID_CODIGO_CTL_EQT, DS_TIPO_EQUIPAMENTO_EQT, "
                    "CD_PAINEL_EQUIPAMENTO_EQT, CD_STATUS_EQT) VALUES (24, 3, 'BLOCO QR', 24, 'ATIVO')"));
        // Rows 3 and 4 both carry device id 300, the id FACE HALL links to. Row 2 has port 0,
        // which the port warning needs, and receiver 2 from the insert above. Row 5 is the
        // inactive one, and its SAIDA is used by no active row.
        QVERIFY(sql("INSERT INTO EQUIPAMENTOS (ID_CODIGO_EQP, ID_CODIGO_EQT_EQP, DS_EQUIPAMENTO_EQP, IC_HABILITADO_EQP, "
                    "CD_IP_EQP, CD_PORTA_EQP, CD_STATUS_EQP, CD_CONTROL_ID_EQP, CD_CONTROL_ID_LINK_EQP, DS_POSICAO1_EQP, "
                    "IC_GRAVA_EVENTO_EQP, CD_RECEPTOR_EQP) VALUES "
                    "(1, 8, 'FACE HALL', 'True', '127.0.0.11', 80, 'ATIVO', 100, 300, 'HALL', 'S', 0), "
                    "(2, 2, 'RTX GARAGEM', 'True', '3', 0, 'ATIVO', NULL, NULL, 'GARAGEM', 'N', 2), "
                    "(3, 5, 'SEM PAINEL', 'True', '', 0, 'ATIVO', 300, NULL, '', 'N', 0), "
                    "(4, 12, 'CATRACA', 'True', '127.0.0.12', 80, 'ATIVO', 300, NULL, 'CATRACA', 'N', 0), "
                    "(5, 12, 'VELHA', 'False', '', 0, 'INATIVO', NULL, NULL, 'SAIDA', 'N', 0)"));
    }
    // Runs before each test. The tests compare the whole list of recorded messages, so one left by
    // an earlier test would fail the next.
    void init() { Mensagens::clear(); }

    // Each row shows the panel its type names; a type without a panel shows none; a link that
    // two rows answer is not found.
    void painelPorTipo()
    {
        auto *e = abrir();
        QVERIFY(e && e->receptoresAbertos());
        // Five rows were seeded; the inactive VELHA is not listed.
        QCOMPARE(e->linhas(), 4);
        QCOMPARE(e->paineis().size(), 21);
        e->setLinhaAtual(linhaCom(e, "DS_EQUIPAMENTO_EQP", "FACE HALL"));
        QCOMPARE(e->painelVisivel(), 8);
        QCOMPARE(e->textoCampo(8, "CD_IP_EQP"), QStringLiteral("127.0.0.11"));
        QCOMPARE(e->textoCampo(8, "DS_POSICAO1_EQP"), QStringLiteral("HALL"));
        // Link 300 is answered by rows 3 and 4, so the screen shows its not-found text rather than
        // picking one of them.
        QCOMPARE(e->linhaCorrente().value("AUXDS_EQUIPAMENTO_EQP").toString(), QStringLiteral("NÃO LOCALIZADO!!!"));
        QCOMPARE(e->valor(e->linhaAtual(), "AUXDS_TIPO_EQUIPAMENTO_EQT"), QStringLiteral("ID FACE"));
        e->setLinhaAtual(linhaCom(e, "DS_EQUIPAMENTO_EQP", "RTX GARAGEM"));
        QCOMPARE(e->painelVisivel(), 2);
        QCOMPARE(e->textoCampo(2, "CD_IP_EQP"), QStringLiteral("3"));
        QCOMPARE(e->textoCampo(2, "CD_RECEPTOR_EQP"), QStringLiteral("2"));
        // The fields differ by panel: 2 has a fourth position, while 8 has not even a second, and
        // campo() gives null for a field the panel lacks.
        QVERIFY(e->campo(2, "DS_POSICAO4_EQP"));
        QVERIFY(!e->campo(8, "DS_POSICAO2_EQP"));
        e->setLinhaAtual(linhaCom(e, "DS_EQUIPAMENTO_EQP", "SEM PAINEL"));
        QCOMPARE(e->painelVisivel(), 0);
        fechar();
    }

    // A new row gets its defaults and both audit pairs; its type shows the panel; type 0 is
    // cancelled; an altered row with port 0 is warned about, written, and its last-update pair
    // moves.
    void incluirEAlterar()
    {
        auto *e = abrir();
        e->btnIncluir()->click();
        QVERIFY(e->inserindo());
        QVERIFY(e->btnExcluir()->isEnabled());
        QCOMPARE(e->painelVisivel(), 0);
        e->setTextoEditor("DS_EQUIPAMENTO_EQP", "SEM TIPO");
        e->btnConfirma()->click();
        // No type was chosen, so confirming gives up the new row instead of leaving it open for
        // correction; nothing stays pending and nothing is written.
        QCOMPARE(Mensagens::recorded(), (QStringList{"Cadastro Cancelado!", "Erro Atualização, tente novamente!"}));
        QVERIFY(!e->pendente());
        QCOMPARE(st->value("SELECT COUNT(*) FROM EQUIPAMENTOS WHERE DS_EQUIPAMENTO_EQP = 'SEM TIPO'"), QStringLiteral("0"));

        Mensagens::clear();
        e->btnIncluir()->click();
        e->setTextoEditor("DS_EQUIPAMENTO_EQP", "BLOCO NOVO");
        e->escolherTipo(24);
        QCOMPARE(e->painelVisivel(), 24);
        QCOMPARE(e->textoCampo(24, "TP_ACESSO1_ES_EQP"), QStringLiteral("A"));
        // The last octet, 300, is above 255. Leaving the field warns but keeps the text, so the
        // user can correct it.
        e->setTextoCampo(24, "CD_IP_EQP", "10.0.0.300");
        e->saidaEndereco(24);
        QCOMPARE(Mensagens::recorded(), QStringList{"IP inválido!"});
        QCOMPARE(e->textoCampo(24, "CD_IP_EQP"), QStringLiteral("10.0.0.300"));
        e->setTextoCampo(24, "CD_IP_EQP", "127.0.0.13");
        // An emptied port is stored as 0, as the query below shows. Unlike the alteration further
        // down, this insert gives no port warning: the IP message is still the only one recorded.
        e->setTextoCampo(24, "CD_PORTA_EQP", "");
        e->setTextoCampo(24, "DS_POSICAO1_EQP", "BLOCO B");
        // Set to E so that the next step has something to undo: leaving position 1 of panel 24
        // copies BLOCO B to positions 2 and 3 and puts this access back to A.
        e->setTextoCampo(24, "TP_ACESSO3_ES_EQP", "E");
        e->saidaPosicao1Painel24();
        e->btnConfirma()->click();
        QTRY_VERIFY(!e->editando());
        QCOMPARE(Mensagens::recorded(), QStringList{"IP inválido!"});
        // One string checks typed values, copied values and defaults together. CONCAT_WS skips
        // NULLs, so a column left null shortens the string and fails the comparison. The closing 5
        // and 5 are the users of the two audit pairs, creation and last update.
        QCOMPARE(st->value("SELECT CONCAT_WS('|', ID_CODIGO_EQT_EQP, CD_IP_EQP, CD_PORTA_EQP, DS_POSICAO2_EQP, DS_POSICAO3_EQP, "
                           "TP_ACESSO3_ES_EQP, IC_HABILITADO_EQP, IC_GRAVA_EVENTO_EQP, IC_ACIONA_RELE4_EQP, "
                           "IC_PANICO2_EQP, NR_INTER_ENTR_LEIT_MSM_TAG_EQP, NR_INTER_ENTR_LEIT_TAG_DIF_EQP, "
                           "CD_USU_CAD_EQP, CD_USU_ULT_ATU_EQP) FROM EQUIPAMENTOS WHERE DS_EQUIPAMENTO_EQP = 'BLOCO NOVO'"),
                 QStringLiteral("24|127.0.0.13|0|BLOCO B|BLOCO B|A|False|S|S|N|6|3|5|5"));
        // The type's description is a lookup column, so it must be filled for the new row too,
        // without reopening the screen.
        QCOMPARE(e->valor(linhaCom(e, "DS_EQUIPAMENTO_EQP", "BLOCO NOVO"), "AUXDS_TIPO_EQUIPAMENTO_EQT"),
                 st->value("SELECT DS_TIPO_EQUIPAMENTO_EQT FROM EQUIPAMENTO_TIPOS WHERE ID_CODIGO_EQT = 24"));

        // Sets an old user and date directly in the table, so that the alteration has something to
        // move: user 1 must become 5 and the year must pass 2020.
        QVERIFY(sql("UPDATE EQUIPAMENTOS SET CD_USU_ULT_ATU_EQP = 1, TS_ULT_ATU_EQP = '2020-01-01 00:00:00' WHERE "
                    "ID_CODIGO_EQP = 2"));
        e->btnCancelar()->click();
        e->setLinhaAtual(linhaCom(e, "DS_EQUIPAMENTO_EQP", "RTX GARAGEM"));
        Mensagens::clear();
        e->btnAlterar()->click();
        e->setTextoCampo(2, "IC_HORARIO_LIVRE_EQP", "N");
        e->btnConfirma()->click();
        QTRY_VERIFY(!e->editando());
        // The warning does not stop the write: the query below finds the changed field in the
        // table.
        QCOMPARE(Mensagens::recorded(), QStringList{"Aviso: A Porta de comunicação esta zerada, caso o equipamento não "
                                                    "utilize ignore a mensagem."});
        QCOMPARE(st->value("SELECT CONCAT_WS('|', IC_HORARIO_LIVRE_EQP, CD_USU_ULT_ATU_EQP, YEAR(TS_ULT_ATU_EQP) > 2020) "
                           "FROM EQUIPAMENTOS WHERE ID_CODIGO_EQP = 2"),
                 QStringLiteral("N|5|1"));
        fechar();
    }

    // The access names of the file, less those any active equipment uses (case counts); no
    // file leaves the list as it was.
    void nomesDePosicao()
    {
        auto *e = abrir();
        e->setLinhaAtual(linhaCom(e, "DS_EQUIPAMENTO_EQP", "RTX GARAGEM"));
        auto *cb = qobject_cast<QComboBox *>(e->campo(2, "DS_POSICAO2_EQP"));
        QVERIFY(cb);
        // A file left by an earlier run would hide the case tested here, a reload with no file.
        QFile::remove(TCadEquipamentos::arquivoAcessos());
        cb->addItem("ANTIGO");
        e->carregarComboboxAcesso(cb);
        QCOMPARE(itens(cb), QStringList{"ANTIGO"});
        QDir().mkpath(QFileInfo(TCadEquipamentos::arquivoAcessos()).path());
        QFile f(TCadEquipamentos::arquivoAcessos());
        QVERIFY(f.open(QIODevice::WriteOnly));
        // GARAGEM and HALL are taken by active rows 2 and 1. The lower-case hall counts as another
        // name, SAIDA belongs only to the inactive row 5, and PISCINA is free, so three names
        // remain. ANTIGO goes as well, since a reload that finds the file replaces the list.
        f.write("GARAGEM\nHALL\nhall\nSAIDA\nPISCINA\n");
        f.close();
        // Sent straight to the combo box, the event triggers the reload without the window having
        // real focus. sendEvent returns only after it is handled, so the list can be compared at
        // once.
        QFocusEvent foco(QEvent::FocusIn);
        QCoreApplication::sendEvent(cb, &foco);
        QCOMPARE(itens(cb), (QStringList{"hall", "SAIDA", "PISCINA"}));
        // A typed name that is not in the file is kept.
        cb->setEditText("QUADRA");
        e->carregarComboboxAcesso(cb);
        QCOMPARE(cb->currentText(), QStringLiteral("QUADRA"));
        fechar();
    }

    // An equipment on an active route cannot go; once its link or route is inactive it can.
    void excluirComRota()
    {
        QVERIFY(sql("INSERT INTO ROTAS (ID_CODIGO_ROT, DS_ROTA_ROT, CD_STATUS_ROT, TP_ROTA_ROT) VALUES (101, 'R1', 'ATIVO', 'A'), "
                    "(102, 'R2', 'INATIVO', 'A')"));
        // Of the three links of equipment 3, only the first is active and leads to an active
        // route; the second leads to inactive route 102 and the third is itself inactive. The
        // guard therefore counts 1.
        QVERIFY(sql("INSERT INTO EQUIPAMENTO_ROTAS (ID_CODIGO_EQP_EQR, ID_CODIGO_ROT_EQR, CD_STATUS_EQR) VALUES "
                    "(3, 101, 'ATIVO'), (3, 102, 'ATIVO'), (3, 101, 'INATIVO')"));
        auto *e = abrir();
        e->setLinhaAtual(linhaCom(e, "DS_EQUIPAMENTO_EQP", "SEM PAINEL"));
        e->btnExcluir()->click();
        QCOMPARE(Mensagens::recorded(),
                 QStringList{"Exclusão não permitida existem 1 Rotas cadastradas com este Equipamento!"});
        // Route 101 stays active; with no active link left, that alone no longer blocks the
        // delete.
        QVERIFY(sql("UPDATE EQUIPAMENTO_ROTAS SET CD_STATUS_EQR = 'INATIVO' WHERE ID_CODIGO_EQP_EQR = 3"));
        Mensagens::clear();
        // The answer must be queued before the click, because the confirmation is asked while the
        // click is handled.
        Mensagens::setAnswers({true});
        e->btnExcluir()->click();
        QCOMPARE(Mensagens::recorded(), QStringList{"Você tem certeza que deseja excluir o registro?"});
        QCOMPARE(st->value("SELECT COUNT(*) FROM EQUIPAMENTOS WHERE ID_CODIGO_EQP = 3"), QStringLiteral("0"));
        // linhaCom gives -1 when no row matches, so the row has left the screen as well as the
        // table.
        QCOMPARE(linhaCom(e, "DS_EQUIPAMENTO_EQP", "SEM PAINEL"), -1);
        fechar();
    }

    // A receivers table that cannot be read closes this screen only.
    void receptoresFalham()
    {
        // Renaming makes the read fail but keeps the rows, so the table can be put back below for
        // the second opening.
        QVERIFY(sql("RENAME TABLE RECEPTORES TO RECEPTORES_FORA"));
        st->form()->abrirJanela(9);
        QCOMPARE(Mensagens::recorded(), QStringList{"Erro ao abrir a Tabela Receptores!"});
        QTRY_VERIFY(!st->form()->janelaAberta(9));
        QVERIFY(sql("RENAME TABLE RECEPTORES_FORA TO RECEPTORES"));
        // The main window must survive the failure, and with the table back the same screen must
        // open normally again.
        QVERIFY(st->form()->isVisible());
        auto *e = abrir();
        QVERIFY(e && e->receptoresAbertos());
        fechar();
    }
};

// The screen is made of widgets, so this test needs a full QApplication.
QTEST_MAIN(TstEquipmentCadastro)
#include "tst_equipment_cadastro.moc"
