// The on-line equipment panel of the management program: the real panel opened after login,
// moved aside by the live monitor, and brought up by a failure only when the station's
// ExibeOnLine says so. The bus server it watches is a socket on 127.0.0.1.
#include "ShellFixture.h"
#include "OnLinePanelWindow.h"
#include "TFormSenha.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpServer>

using namespace velmor;
using namespace velmor::test;

class TstShellOnline : public QObject {
    Q_OBJECT
    std::unique_ptr<ShellStation> st;
    quint16 porta = 0;

private slots:
    void initTestCase()
    {
        Mensagens::startRecording();
        st = std::make_unique<ShellStation>(QStringLiteral("shell_online"));
        QVERIFY2(st->ok(), qPrintable(st->error()));
        QVERIFY(st->database().exec("UPDATE USUARIO SET IC_PRIM_ACESSO_USU = 'N'"));
        LoginVelmor l(st->database().db());
        QVERIFY(l.trocarSenha("ADMIN", "operador#9"));
        QTcpServer livre;
        QVERIFY(livre.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
        porta = livre.serverPort();
        livre.close();
        QVERIFY(st->database().exec(QStringLiteral("UPDATE PARAMETROS SET CD_IP_SERVIDOR_PAR = '127.0.0.1', "
                                                   "CD_PORTA_SERVIDOR_PAR = '%1', IC_CTRL_VISITANTE_PAR = 'N'")
                                        .arg(porta)));
    }

    void painelAposLogin_data()
    {
        QTest::addColumn<QString>("exibe");
        QTest::addColumn<bool>("trazido");
        QTest::newRow("ExibeOnLine=S") << "S" << true;
        QTest::newRow("ExibeOnLine=N") << "N" << false;
        QTest::newRow("ExibeOnLine ausente") << "" << false;
    }

    void painelAposLogin()
    {
        QFETCH(QString, exibe);
        QFETCH(bool, trazido);
        st->writeConfig(QStringLiteral("2"), exibe);
        TVelmorForm *form = st->start();
        QVERIFY(form);
        QVERIFY(!form->janelaAberta(46));   // nothing before login
        auto *login = qobject_cast<TFormSenha *>(form->janela(2));
        QVERIFY(login);
        login->edtUsuario()->setText("ADMIN");
        login->edtSenha()->setText("operador#9");
        login->btnConfirma()->click();
        deixarRodar();

        auto *painel = qobject_cast<online::OnLinePanelWindow *>(form->janela(46));
        QVERIFY(painel);
        QCOMPARE(form->subJanela(46)->windowTitle(), QStringLiteral("Painel de Equipamentos On Line"));
        QCOMPARE(form->botaoMenu("btnEqptoOnLine")->text(), QStringLiteral("->Eqpto On Line"));
        QVERIFY(form->subJanela(46)->isHidden());   // the live monitor moved it aside
        QCOMPARE(painel->pararExibicao()->isChecked(), !trazido);
        const QString bus = QStringLiteral("127.0.0.1:%1").arg(porta);
        auto &estado = online::OnLineState::instance();
        QCOMPARE(estado.entrada(0).ip, bus);
        QCOMPARE(VelmorMain::auxOnLine_CD_IP_EQP.value(0), bus);

        // Nobody on the bus port: red, and the panel comes up only when the station shows it.
        painel->panel()->rodada();
        QTRY_COMPARE(estado.entrada(0).cor, online::kCorVermelha);
        QVERIFY(painel->memo()->toPlainText().contains(bus + QStringLiteral(" -  Desconectado")));
        QVERIFY(!painel->redNotice()->isHidden());
        QCOMPARE(VelmorMain::auxOnLine_CD_COLOR_EQP.value(0), QString::number(online::kCorVermelha));
        QCOMPARE(!form->subJanela(46)->isHidden(), trazido);
        if (trazido)
            QVERIFY(form->subJanela(46)->isMaximized());

        // The bus answers.
        QTcpServer servidor;
        QVERIFY(servidor.listen(QHostAddress(QStringLiteral("127.0.0.1")), porta));
        painel->panel()->rodada();
        QTRY_COMPARE(estado.entrada(0).cor, online::kCorVerde);
        QVERIFY(painel->redNotice()->isHidden());

        // Its close and the log off only move it aside: the same panel stays.
        form->subJanela(46)->close();
        QTRY_VERIFY(form->subJanela(46)->isHidden());
        form->LogOff();
        deixarRodar();
        QCOMPARE(form->janela(46), painel);
        form->Abre_Equipamento_On_Line();
        QVERIFY(!form->subJanela(46)->isHidden());
        QCOMPARE(form->janela(46), painel);
        st->stop();
    }

    void cleanupTestCase() { st.reset(); }
};

QTEST_MAIN(TstShellOnline)
#include "tst_shell_online.moc"
