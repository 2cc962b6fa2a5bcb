// The main window: opening by tag, the close protocol, the version check, the keep-alive,
// the theme, the hand-off timers and Receive_Parametro.
#include "ShellFixture.h"
#include "JanelaProvisoria.h"
#include "JanelaRegistro.h"
#include "TAtuaSistema.h"
#include "TFormSenha.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

using namespace velmor;
using namespace velmor::test;

// Carries one logged-in main window through all the slots, driving it by menu buttons, window tags
// and direct calls of its timer methods, so that no slot has to wait for a periodic tick. The
// station, the recorded messages and the VelmorMain globals are shared, and the slots depend on
// their order: the close test starts from the windows the first slot left open. What takes effect
// only later, such as a closing window, is awaited with QTRY_VERIFY or deixarRodar.
class TstShellMain : public QObject {
    Q_OBJECT
    std::unique_ptr<ShellStation> st;

    // Needs the login window open on tag 2 and the password already set by initTestCase.
    void logar()
    {
        auto *f = qobject_cast<TFormSenha *>(st->form()->janela(2));
        QVERIFY(f);
        f->edtUsuario()->setText("ADMIN");
        f->edtSenha()->setText("operador#9");
        f->btnConfirma()->click();
        QCOMPARE(VelmorMain::auxUsuario, 1);
        deixarRodar();
    }

private slots:
    void initTestCase()
    {
        Mensagens::startRecording();
        st = std::make_unique<ShellStation>(QStringLiteral("shell_main"));
        QVERIFY2(st->ok(), qPrintable(st->error()));
        // The first operator has already chosen a password.
        QVERIFY(st->database().exec("UPDATE USUARIO SET IC_PRIM_ACESSO_USU = 'N'"));
        QVERIFY(st->start());
        // LoginVelmor works on the form's own connection, so start() has to come first; logar then
        // uses the password written here.
        LoginVelmor l(st->form()->dbConexao());
        QVERIFY(l.trocarSenha("ADMIN", "operador#9"));
        logar();
    }

    void botaoAbreUmaJanelaSo()
    {
        TVelmorForm *form = st->form();
        QPushButton *b = form->botaoMenu("btnRotas");
        QCOMPARE(b->text(), QStringLiteral("Rotas"));
        b->click();
        // The arrow in the caption marks a window that is open; it goes away when the window is
        // destroyed.
        QCOMPARE(b->text(), QStringLiteral("->Rotas"));
        QWidget *primeira = form->janela(10);
        // No screen has been registered for tag 10, so a placeholder opens, and its description
        // names the class it stands for.
        auto *p = qobject_cast<JanelaProvisoria *>(primeira);
        QVERIFY(p);
        QVERIFY(p->descricao().contains("TCadRotas"));
        // Another window hides it; its button brings the same window back.
        form->botaoMenu("btnHorarios")->click();
        // Hidden but not destroyed: tag 10 still has its window, which is why the next click can
        // return the same pointer.
        QVERIFY(form->subJanela(10)->isHidden());
        b->click();
        QCOMPARE(form->janela(10), primeira);
        QVERIFY(!form->subJanela(10)->isHidden());
        QCOMPARE(b->text(), QStringLiteral("->Rotas"));
    }

    void fechamentoPeloProtocolo()
    {
        TVelmorForm *form = st->form();
        // Both windows were left open by the slot before this one.
        QVERIFY(form->janelaAberta(10));
        QVERIFY(form->janelaAberta(13));
        // Both close within the interval: both are destroyed.
        form->subJanela(10)->close();
        // Closed back to back, so the second request arrives while the first is still pending and
        // must not replace it.
        form->subJanela(13)->close();
        QVERIFY(form->janelaAberta(10));   // never inside its own handler
        // close() only asks; the window is destroyed later from the event loop, so the check
        // repeats until that has happened.
        QTRY_VERIFY(!form->janelaAberta(10));
        QTRY_VERIFY(!form->janelaAberta(13));
        QCOMPARE(form->botaoMenu("btnRotas")->text(), QStringLiteral("Rotas"));
        QCOMPARE(form->botaoMenu("btnHorarios")->text(), QStringLiteral("Horários"));
        // Back to 0 once no close is waiting.
        QCOMPARE(VelmorMain::auxCloseProg, 0);
        // Pressed again after the close: a fresh window.
        form->botaoMenu("btnRotas")->click();
        QVERIFY(form->janelaAberta(10));
        // FechaJanelas destroys the window at once, with no round through the event loop, unlike
        // close().
        form->FechaJanelas(10);
        QVERIFY(!form->janelaAberta(10));
    }

    void painelOnLineNuncaDestruido()
    {
        TVelmorForm *form = st->form();
        QVERIFY(form->janelaAberta(46));
        QWidget *painel = form->janela(46);
        // The call that destroys tag 10 only hides tag 46; the unchanged pointer below proves that
        // it is the same panel.
        form->FechaJanelas(46);
        QCOMPARE(form->janela(46), painel);
        QVERIFY(form->subJanela(46)->isHidden());
        form->Abre_Equipamento_On_Line();
        QVERIFY(!form->subJanela(46)->isHidden());
        // Its own close only moves it aside, as often as it is used.
        for (int i = 0; i < 2; ++i) {
            form->subJanela(46)->close();
            QTRY_VERIFY(form->subJanela(46)->isHidden());
            QCOMPARE(form->janela(46), painel);
            form->Abre_Equipamento_On_Line();
        }
    }

    void receiveParametro()
    {
        TVelmorForm *form = st->form();
        // Dropped while the visitor window is closed.
        form->setReceive_Parametro("{\"json\":\"0038\"}");
        // A parameter does not open the window by itself.
        QVERIFY(!form->janelaAberta(19));
        form->abrirJanela(19);
        auto *v = qobject_cast<JanelaProvisoria *>(form->janela(19));
        form->setReceive_Parametro(QString());
        QVERIFY(v->ultimoParametro().isEmpty());
        form->setReceive_Parametro("A");
        // The same value twice in a row is accepted, and the window keeps it.
        form->setReceive_Parametro("A");
        QCOMPARE(v->ultimoParametro(), QStringLiteral("A"));
        form->FechaJanelas(19);
    }

    void timersDeAberturaAdiada()
    {
        TVelmorForm *form = st->form();
        form->auxPessoa_Unidade = "7";
        // Both timers are armed together, and each must open its own window: 12 for the unit, 15
        // for the device.
        form->armar_tmUnidade();
        form->armar_tmCadDispositivo();
        // A timer fires only from the event loop, which has not run since the arming, so nothing
        // can be open yet.
        QVERIFY(!form->janelaAberta(12));
        QTRY_VERIFY(form->janelaAberta(12));
        QTRY_VERIFY(form->janelaAberta(15));
        // Closes the working windows without logging the operator off.
        form->LogOff_Janelas();
        deixarRodar();
        QVERIFY(!form->janelaAberta(12));
        QVERIFY(!form->janelaAberta(15));
    }

    void temaFechaJanelas()
    {
        TVelmorForm *form = st->form();
        form->abrirJanela(31);
        QVERIFY(form->janelaAberta(31));
        // A combo box signals a change only when the choice differs, so another theme has to be
        // current before this line.
        form->cbThemes()->setCurrentText("Windows");
        deixarRodar();
        QCOMPARE(VelmorMain::auxColorTheme, QStringLiteral("W"));
        QVERIFY(!form->janelaAberta(31));
        QVERIFY(form->janelaAberta(46));
        // Each theme name maps to one letter in auxColorTheme: "Windows" to W, "Onyx Blue" to P,
        // "Windows10 Blue" to B.
        form->cbThemes()->setCurrentText("Onyx Blue");
        QCOMPARE(VelmorMain::auxColorTheme, QStringLiteral("P"));
        form->cbThemes()->setCurrentText("Windows10 Blue");
        QCOMPARE(VelmorMain::auxColorTheme, QStringLiteral("B"));
    }

    void verificacaoDeVersao()
    {
        TVelmorForm *form = st->form();
        // Any stamp other than the program's own, '1.24.1', counts as a mismatch.
        QVERIFY(st->database().exec("UPDATE PARAMETROS SET CD_ULT_VERSAO_ATUA_PAR = '1.23.0'"));
        // Station 2 never asks.
        Mensagens::clear();
        form->tmAtivaBancoTimer();
        QVERIFY(Mensagens::recorded().isEmpty());
        QVERIFY(!form->janelaAberta(4));
        // Station 1 asks at every tick while the stamp differs, and opens the upgrade.
        VelmorMain::auxEstacao = "1";
        form->tmAtivaBancoTimer();
        QCOMPARE(Mensagens::recorded(),
                 QStringList{"Versão incompatível, o sistema deve ser atualizado, confirme a atualização que será "
                             "solicitada a seguir."});
        QVERIFY(form->janelaAberta(4));
        QCOMPARE(form->botaoMenu("btnAtuaSistema")->text(), QStringLiteral("->Atualizar BD"));
        Mensagens::clear();
        // The upgrade window is already open by now, and the message still comes again.
        form->tmAtivaBancoTimer();
        QCOMPARE(Mensagens::recorded().size(), 1);
        // A matching stamp asks nothing.
        QVERIFY(st->database().exec("UPDATE PARAMETROS SET CD_ULT_VERSAO_ATUA_PAR = '1.24.1'"));
        Mensagens::clear();
        form->tmAtivaBancoTimer();
        QVERIFY(Mensagens::recorded().isEmpty());
        form->FechaJanelas(4);
        // auxEstacao is a global that outlives the slot, so the later slots would otherwise run as
        // station 1.
        VelmorMain::auxEstacao = "2";
    }

    void temaDesconhecido()
    {
        QVERIFY(st->database().exec("UPDATE PARAMETROS SET CD_THEMES_PAR = 'Carbon'"));
        // The form works from parameters it has read before; without this call it would not see
        // the new theme name.
        st->form()->Parametros();
        const QString antes = st->form()->cbThemes()->currentText();
        Mensagens::clear();
        // "Carbon" is not in the list, so the timer reports it and leaves the selection as it was.
        st->form()->tmAjustaCorTimer();
        QCOMPARE(Mensagens::recorded(), QStringList{"Item não encontrado no ComboBox"});
        QCOMPARE(st->form()->cbThemes()->currentText(), antes);
    }

    void keepAliveFalhaEncerra()
    {
        bool encerrou = false;
        // Takes the place of ending the program, so that the slot can see the request and the run
        // goes on.
        st->form()->setEncerrarPrograma([&encerrou] { encerrou = true; });
        st->form()->tmAtivaBancoTimer();
        QVERIFY(!encerrou);
        // Copies of a QSqlDatabase share one connection, so closing this copy closes the form's
        // connection as well.
        QSqlDatabase db = st->form()->dbConexao();
        db.close();
        Mensagens::clear();
        st->form()->tmAtivaBancoTimer();
        QVERIFY(encerrou);
        QVERIFY(Mensagens::recorded().isEmpty());   // silently
        // The slots that follow use the same connection, so it has to be open again.
        QVERIFY(openConnection(db));
    }

    void janelaRegistradaSubstituiProvisoria()
    {
        // A later screen registers its window for its tag; the menu then opens it.
        struct Chaves : JanelaVelmor {
            explicit Chaves(QWidget *p) : JanelaVelmor(53, p) { setWindowTitle("Controle de Chaves"); }
        };
        // Must come before the button is pressed, since the window is built at that moment. A
        // local class cannot have Q_OBJECT, so the checks below go by the title and by the cast to
        // the placeholder failing.
        registrarJanela(53, [](QWidget *p) -> JanelaVelmor * { return new Chaves(p); });
        st->form()->botaoMenu("btnCtrlChaves")->click();
        QVERIFY(st->form()->janela(53));
        QVERIFY(!qobject_cast<JanelaProvisoria *>(st->form()->janela(53)));
        QCOMPARE(st->form()->janela(53)->windowTitle(), QStringLiteral("Controle de Chaves"));
        st->form()->subJanela(53)->close();
        QTRY_VERIFY(!st->form()->janelaAberta(53));
    }

    void atualizacaoDoBanco()
    {
        QVERIFY(st->database().exec("UPDATE PARAMETROS SET CD_ULT_VERSAO_ATUA_PAR = '1.22.0'"));
        st->form()->botaoMenu("btnAtuaSistema")->click();
        auto *a = qobject_cast<TAtuaSistema *>(st->form()->janela(4));
        QVERIFY(a);
        QVERIFY(a->conectado());
        // Declined: nothing runs.
        Mensagens::clear();
        // The answer is queued before the click because the question is asked inside it. A false
        // leaves the question as the only message and the stamp unchanged.
        Mensagens::setAnswers({false});
        a->btnAtualizar()->click();
        QCOMPARE(Mensagens::recorded(), QStringList{"Confirma a execução desta operação?"});
        QCOMPARE(st->value("SELECT CD_ULT_VERSAO_ATUA_PAR FROM PARAMETROS"), QStringLiteral("1.22.0"));
        Mensagens::clear();
        Mensagens::setAnswers({true});
        a->btnAtualizar()->click();
        // The upgrade may record other messages too, so the list is searched and not compared
        // whole.
        QVERIFY2(Mensagens::recorded().contains("Atualização realizada!"), qPrintable(Mensagens::recorded().join('|')));
        QCOMPARE(st->value("SELECT CD_ULT_VERSAO_ATUA_PAR FROM PARAMETROS"), QStringLiteral("1.24.1"));
        // The window closes by itself after a successful upgrade, again through the event loop.
        QTRY_VERIFY(!st->form()->janelaAberta(4));
        // Read through the program's own parameters as well as by SQL: the new stamp is known
        // without a restart.
        QCOMPARE(parametro("CD_ULT_VERSAO_ATUA_PAR"), QStringLiteral("1.24.1"));
    }

    void cleanupTestCase() { st.reset(); }
};

// Provides main(), with the application object that the widgets need before any of them is
// created.
QTEST_MAIN(TstShellMain)
#include "tst_shell_main.moc"
