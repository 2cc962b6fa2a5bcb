// The distribution query and the full reload requests, without a monitor on the bus.
#include "Distribuicao.h"
#include "ModeloLotes.h"
#include "OnLinePanel.h"
#include "OnLinePanelWindow.h"
#include "ShellFixture.h"
#include "TCadDispositivos.h"
#include "TelaTeste.h"

#include <QTableWidget>
#include <QTemporaryDir>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

using namespace velmor;
using namespace velmor::test;

class TstEquipmentDistribuicao : public QObject {
    Q_OBJECT
    std::unique_ptr<ShellStation> st;

    bool sql(const QString &s) { return executarSql(*st, s); }
    int indice(TAtual_F_Equipamentos *a, qlonglong id)
    {
        for (int i = 0; i < a->quantidade(); ++i)
            if (a->idEquipamento(i) == id)
                return i;
        return -1;
    }

private slots:
    void initTestCase()
    {
        TAtual_F_Equipamentos::temposPadrao().primeiraVigia = 20;
        TAtual_F_Equipamentos::temposPadrao().vigia = 20;
        const QString erro = iniciarEstacaoTelas(st, QStringLiteral("equipment_distribuicao"));
        QVERIFY2(erro.isEmpty(), qPrintable(erro));
        QVERIFY(sql("INSERT INTO PESSOA (ID_CODIGO_PES, NM_PESSOA_PES, CD_STATUS_PES, CD_TIPO_PES) VALUES "
                    "(1, 'ANA', 'ATIVO', 'C'), (2, 'BRUNO', 'ATIVO', 'C'), (3, 'CARLA', 'INATIVO', 'C')"));
        QVERIFY(sql("INSERT INTO DISPOSITIVOS (ID_CODIGO_DSP, ID_CODIGO_PES_DSP, ID_CODIGO_DPT_DSP, ID_CODIGO_VEI_DSP, "
                    "CD_DISPOSITIVO_DSP, CD_STATUS_DSP, IC_ATUAL_DIST_DSP) VALUES (1, 1, 1, 0, '111', 'ATIVO', 'S'), "
                    "(2, 2, 1, 0, '222', 'ATIVO', 'S'), (3, 3, 1, 0, '333', 'ATIVO', 'S'), (4, 1, 1, 0, '444', 'INATIVO', 'S')"));
        // Terminals of families 3 and 4, a Guarita module (family 1) and a disabled terminal.
        QVERIFY(sql("INSERT INTO EQUIPAMENTOS (ID_CODIGO_EQP, ID_CODIGO_EQT_EQP, DS_EQUIPAMENTO_EQP, IC_HABILITADO_EQP, "
                    "CD_STATUS_EQP, CD_IP_EQP, CD_PORTA_EQP) VALUES (1, 8, 'FACE 1', 'True', 'ATIVO', '127.0.0.21', 80), "
                    "(2, 14, 'HIK 2', 'True', 'ATIVO', '127.0.0.22', 80), (3, 1, 'GUARITA', 'True', 'ATIVO', '127.0.0.23', 9000), "
                    "(4, 8, 'FACE DESLIGADA', 'False', 'ATIVO', '127.0.0.24', 80), "
                    "(5, 8, 'FACE VELHA', 'True', 'INATIVO', '127.0.0.25', 80)"));
        QVERIFY(sql("INSERT INTO DISTRIBUICAO_DISP_EQUIP (ID_CODIGO_DDE, ID_CODIGO_DSP_DDE, ID_CODIGO_EQP_DDE, CD_STATUS_DDE, "
                    "IC_INCLUSAO_DDE, IC_EXCLUSAO_DDE, IC_EM_ROTA_DDE) VALUES (1, 1, 1, 'ATIVO', 'S', 'N', 'S'), "
                    "(2, 1, 2, 'INATIVO', 'C', 'C', 'S'), (3, 2, 1, 'ATIVO', 'S', 'N', 'S'), (4, 3, 1, 'ATIVO', 'S', 'N', 'S'), "
                    "(5, 4, 1, 'ATIVO', 'S', 'N', 'S'), (6, 1, 5, 'ATIVO', 'S', 'N', 'S')"));
    }
    void init() { Mensagens::clear(); }

    // Opening lists every status; rows of inactive people, credentials or equipment never
    // show; the consult filters by person and status.
    void consulta()
    {
        auto *c = abrirTela<TConsulta_F_Distribuicao>(*st, 24);
        QVERIFY(c);
        QStringList ids;
        for (int i = 0; i < c->linhas(); ++i)
            ids << c->valor(i, "ID_CODIGO_DDE");
        ids.sort();
        QCOMPARE(ids, (QStringList{"1", "2", "3"}));
        QCOMPARE(c->lbQtde()->text(), QStringLiteral("3"));
        QCOMPARE(c->cbStatus()->currentText(), QStringLiteral("ATIVO"));
        c->btnConsultar()->click();
        c->escolherPessoa(1, "ANA");
        c->btnExecutar()->click();
        QCOMPARE(c->linhas(), 1);
        QCOMPARE(c->valor(0, "ID_CODIGO_DDE"), QStringLiteral("1"));
        c->btnLimpar()->click();
        QCOMPARE(c->cbStatus()->currentText(), QString());
        c->edtIdPessoa()->setText("1");
        c->btnExecutar()->click();
        QCOMPARE(c->linhas(), 2);
        c->btnAlterar()->click();
        QVERIFY(!c->btnIncluir()->isEnabled());
        c->btnConfirma()->click();
        QCOMPARE(Mensagens::recorded(), QStringList{"Não existe Registros em modo Edição"});
        c->btnCancelar()->click();
        QCOMPARE(c->linhas(), 3);
        QVERIFY(c->btnIncluir()->isEnabled());
        // Read in pages of one row, then of two: every row once, in key order, whatever the
        // page boundaries, the count following the rows.
        auto *modelo = qobject_cast<ModeloLotes *>(c->grade()->model());
        QVERIFY(modelo);
        modelo->setPaginas(1, 2);
        c->btnCancelar()->click();
        QTRY_VERIFY(modelo->completo());
        QCOMPARE(c->linhas(), 3);
        QCOMPARE(c->lbQtde()->text(), QStringLiteral("3"));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(c->valor(i, "ID_CODIGO_DDE"), QString::number(i + 1));
        // A later page that cannot be read leaves the rows read and says so.
        Mensagens::clear();
        modelo->setPaginas(1, 1);
        bool fora = false;
        const auto k = connect(modelo, &ModeloLotes::lidas, this, [&] {
            if (!fora)
                fora = sql("RENAME TABLE DISTRIBUICAO_DISP_EQUIP TO DISTRIBUICAO_FORA");
        });
        c->btnCancelar()->click();
        disconnect(k);
        QVERIFY(fora);
        QTRY_VERIFY(modelo->completo());
        QVERIFY(sql("RENAME TABLE DISTRIBUICAO_FORA TO DISTRIBUICAO_DISP_EQUIP"));
        QCOMPARE(c->linhas(), 1);
        QCOMPARE(Mensagens::recorded().size(), 1);
        QVERIFY(Mensagens::recorded().first().startsWith(QStringLiteral("Erro Sql \r")));
        fecharTela(*st, 24);
    }

    // Terminal families only, or only type 6 once one is registered; mode I twice leaves one
    // open "S" request; mode E closes them with "E" and, like nothing ticked, is refused or
    // asked for; off line the monitor is asked about and "0028" cannot go.
    void recargas()
    {
        auto *a = abrirTela<TAtual_F_Equipamentos>(*st, 22);
        QVERIFY(a);
        QCOMPARE(a->quantidade(), 2);
        QCOMPARE(a->caixa(0)->objectName(), QStringLiteral("lbTerm01"));
        QCOMPARE(a->caixa(1)->toolTip(), QStringLiteral("127.0.0.22:80"));
        QVERIFY(!a->caixa(0)->isEnabled() || !a->caixa(0)->parentWidget()->isEnabled());
        a->btnIncluir()->click();
        QCOMPARE(a->lbOperacao()->text(), QStringLiteral("INCLUSÃO"));
        Mensagens::setAnswers({true});
        a->btnConfirma()->click();
        QCOMPARE(Mensagens::recorded(),
                 (QStringList{"O programa Monitor não esta ativo no Monitor, continua a solicitação de Carga?",
                              "Não existe nenhum equipamento selecionado para Atualização!"}));
        for (int vez = 0; vez < 2; ++vez) {
            Mensagens::clear();
            Mensagens::setAnswers({true});
            a->btnIncluir()->click();
            a->caixa(indice(a, 1))->setChecked(true);
            a->btnConfirma()->click();
            QCOMPARE(Mensagens::recorded(),
                     (QStringList{"O programa Monitor não esta ativo no Monitor, continua a solicitação de Carga?",
                                  "Aviso: Sem conexão com Controlador Monitor!"}));
        }
        QCOMPARE(st->value("SELECT GROUP_CONCAT(CONCAT(CD_STATUS_ATG, '/', TP_ATUALIZACAO_ATG) ORDER BY ID_CODIGO_ATG) FROM "
                           "ATUALIZACAO_GERAL WHERE ID_CODIGO_EQP_ATG = 1"),
                 QStringLiteral("INATIVO/C,ATIVO/S"));
        QCOMPARE(a->estado(indice(a, 1)), QStringLiteral("S"));
        QCOMPARE(a->estado(indice(a, 2)), QString());
        QVERIFY(!a->caixa(indice(a, 1))->isChecked());
        QCOMPARE(a->lbOperacao()->text(), QStringLiteral("OPERAÇÃO"));

        // The loader marks its progress; the lamp follows on refresh.
        QVERIFY(sql("UPDATE ATUALIZACAO_GERAL SET TP_ATUALIZACAO_ATG = 'C' WHERE CD_STATUS_ATG = 'ATIVO'"));
        a->atualizarLampadas();
        QCOMPARE(a->estado(indice(a, 1)), QStringLiteral("C"));

        Mensagens::clear();
        Mensagens::setAnswers({true, true});
        a->btnExcluir()->click();
        QCOMPARE(a->modo(), QStringLiteral("E"));
        a->caixa(indice(a, 1))->setChecked(true);
        a->caixa(indice(a, 2))->setChecked(true);
        a->btnConfirma()->click();
        QCOMPARE(Mensagens::recorded(),
                 (QStringList{"O programa Monitor não esta ativo no Monitor, continua a solicitação de Carga?",
                              "Você tem certeza que deseja executar as exclusões?",
                              "Aviso: Sem conexão com Controlador Monitor!"}));
        QCOMPARE(st->value("SELECT COUNT(*) FROM ATUALIZACAO_GERAL WHERE CD_STATUS_ATG = 'ATIVO'"), QStringLiteral("0"));
        QCOMPARE(st->value("SELECT GROUP_CONCAT(TP_ATUALIZACAO_ATG ORDER BY ID_CODIGO_ATG) FROM ATUALIZACAO_GERAL"),
                 QStringLiteral("C,E"));
        QCOMPARE(a->estado(indice(a, 1)), QString());

        // A silent equipment cannot be ticked; one missing from the panel keeps its box.
        VelmorMain::auxOnLine_CD_IP_EQP = {"127.0.0.1", "127.0.0.21"};
        VelmorMain::auxOnLine_CD_COLOR_EQP = {"32768", "255"};
        VelmorMain::auxMainCountEqpto = 1;
        a->btnIncluir()->click();
        QTRY_VERIFY(!a->caixa(indice(a, 1))->isEnabled());
        QVERIFY(a->caixa(indice(a, 2))->isEnabled());
        a->btnCancelar()->click();
        fecharTela(*st, 22);
        VelmorMain::auxMainCountEqpto = 0;

        QVERIFY(sql("INSERT INTO EQUIPAMENTOS (ID_CODIGO_EQP, ID_CODIGO_EQT_EQP, DS_EQUIPAMENTO_EQP, IC_HABILITADO_EQP, "
                    "CD_STATUS_EQP, CD_IP_EQP, CD_PORTA_EQP) VALUES (6, 6, 'BRAVAS', 'True', 'ATIVO', '127.0.0.26', 80)"));
        a = abrirTela<TAtual_F_Equipamentos>(*st, 22);
        QCOMPARE(a->quantidade(), 1);
        QCOMPARE(a->idEquipamento(0), 6);
        fecharTela(*st, 22);
    }

    // The on-line panel pings the equipment through the system ping (a stand-in on PATH that
    // answers for the addresses listed in a file): the silent terminal is left out of the
    // pending list the wait reads, named by the on-line check, and cannot be ticked for a reload.
    void painelOnLine()
    {
        QTemporaryDir bin;
        const QString respondem = bin.filePath(QStringLiteral("respondem"));
        auto responder = [&respondem](const QByteArray &enderecos) {
            QFile f(respondem);
            return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(enderecos) == enderecos.size();
        };
        {
            QFile ping(bin.filePath(QStringLiteral("ping")));
            QVERIFY(ping.open(QIODevice::WriteOnly));
            ping.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do ip=\"$a\"; done\ngrep -qxF \"$ip\" '%1'\n")
                           .arg(respondem)
                           .toUtf8());
            ping.close();
            QVERIFY(ping.setPermissions(ping.permissions() | QFileDevice::ExeOwner));
        }
        QVERIFY(responder("127.0.0.21\n127.0.0.23\n"));
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", bin.path().toUtf8() + ':' + path);
        auto cor = [](const char *ip) {
            return VelmorMain::auxOnLine_CD_COLOR_EQP.value(VelmorMain::auxOnLine_CD_IP_EQP.indexOf(QLatin1String(ip)));
        };
        const QString verde = QString::number(online::kCorVerde);
        QVERIFY(sql("UPDATE EQUIPAMENTOS SET CD_STATUS_EQP = 'INATIVO' WHERE ID_CODIGO_EQP = 6"));
        QVERIFY(sql("INSERT INTO DISTRIBUICAO_DISP_EQUIP (ID_CODIGO_DDE, ID_CODIGO_DSP_DDE, ID_CODIGO_EQP_DDE, CD_STATUS_DDE, "
                    "IC_INCLUSAO_DDE, IC_EXCLUSAO_DDE, IC_EM_ROTA_DDE) VALUES (7, 1, 2, 'ATIVO', 'S', 'N', 'S')"));
        st->form()->abrirJanela(46);
        auto *painel = qobject_cast<online::OnLinePanelWindow *>(st->form()->janela(46));
        QVERIFY(painel);
        painel->panel()->rodada();
        QTRY_COMPARE(cor("127.0.0.22"), QString::number(online::kCorVermelha));
        QTRY_COMPARE(cor("127.0.0.21"), verde);
        QTRY_COMPARE(cor("127.0.0.23"), verde);

        st->form()->auxPessoa_Dispositivo = QStringLiteral("1");
        auto *d = abrirTela<TCadDispositivos>(*st, 15);
        QVERIFY(d);
        QCOMPARE(d->pessoa(), 1);
        QCOMPARE(d->pendentes()->rowCount(), 2);
        d->recarregarPendentes(true);
        QCOMPARE(d->pendentes()->rowCount(), 1);
        QCOMPARE(d->pendentes()->item(0, 2)->text(), QStringLiteral("FACE 1"));
        Mensagens::clear();
        QVERIFY(d->verificaOnLine());
        QCOMPARE(Mensagens::recorded(), QStringList{"O(s) equipamento(s) \r\rHIK 2 - 127.0.0.22\r\rnão estão conectados a "
                                                    "rede, portanto não serão atualizados!"});
        fecharTela(*st, 15);

        auto *a = abrirTela<TAtual_F_Equipamentos>(*st, 22);
        QVERIFY(a);
        a->btnIncluir()->click();
        QTRY_VERIFY(!a->caixa(indice(a, 2))->isEnabled());
        QVERIFY(a->caixa(indice(a, 1))->isEnabled());

        // Answering again, the terminal can be ticked once more.
        QVERIFY(responder("127.0.0.21\n127.0.0.22\n127.0.0.23\n"));
        painel->panel()->rodada();
        QTRY_COMPARE(cor("127.0.0.22"), verde);
        QTRY_VERIFY(a->caixa(indice(a, 2))->isEnabled());
        a->btnCancelar()->click();
        fecharTela(*st, 22);
        qputenv("PATH", path);
    }
};

QTEST_MAIN(TstEquipmentDistribuicao)
#include "tst_equipment_distribuicao.moc"
