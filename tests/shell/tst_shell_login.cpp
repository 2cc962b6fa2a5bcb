// Login, first access, the old password form, and the menu built from a group's rights.
#include "ShellFixture.h"
#include "SenhaOperador.h"
#include "TFormSenha.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

using namespace velmor;
using namespace velmor::test;

// Drives the login window of one ShellStation through its widgets and checks the outcome in the
// recorded messages, the VelmorMain globals, the menu and the USUARIO rows. The station and its
// database are shared, and Qt Test runs the slots in the order they are declared, so that order
// matters: the refusals need the administrator's first access still pending, and the rewrite of
// PORTEIRO's password needs it still in the old form. A slot that logs in ends with LogOff and
// deixarRodar, so that the next digitar finds the login window open again.
class TstShellLogin : public QObject {
    Q_OBJECT
    std::unique_ptr<ShellStation> st;

    // Looked up afresh at each use, because the window goes away after a login and comes back
    // after LogOff; a kept pointer would outlive it. The cast gives null when tag 2 holds no
    // TFormSenha.
    TFormSenha *login() { return qobject_cast<TFormSenha *>(st->form()->janela(2)); }

    // One complete login attempt. It needs the login window open, and leaves the result to be read
    // from Mensagens, VelmorMain and the form.
    void digitar(const QString &usuario, const QString &senha, bool trocar = false)
    {
        TFormSenha *f = login();
        QVERIFY(f);
        f->edtUsuario()->clear();
        // keyClicks adds to what is in the field, hence the clear() before it. It sends real key
        // events, so the field's own handling of typed letters takes part; "admin" ends up as
        // "ADMIN".
        QTest::keyClicks(f->edtUsuario(), usuario);
        f->edtSenha()->setText(senha);
        f->chkTrocarSenha()->setChecked(trocar);
        // Emptied right before the click, so that the recorded list holds this attempt's messages
        // alone and can be compared whole.
        Mensagens::clear();
        f->btnConfirma()->click();
    }

    // An operator of a group with its own rights; the password in the old reversible form.
    void operadorAntigo(const QString &login, const QString &senha, int grupo, const QString &secoes = "True")
    {
        // The login itself is the AES key. VIGIA with "vigia123" and "False" gives
        // AES_ENCRYPT('vigia123', 'VIGIA') and five section flags at 'False'; IC_CONFIGURACAO_USU
        // is fixed at 'True'. IC_PRIM_ACESSO_USU is 'N', so these operators log in without being
        // made to choose a password.
        QVERIFY(st->database().exec(QStringLiteral(
            "INSERT INTO USUARIO (ID_CODIGO_GRU_USU, CD_USUARIO_USU, CD_STATUS_USU, NM_USUARIO_USU, CD_SENHA_USU, "
            "IC_PRIM_ACESSO_USU, IC_AUTORIZACAO_USU, IC_INFRA_ESTR_USU, IC_CADASTRO_USU, IC_RELATORIO_USU, "
            "IC_UTILITARIO_USU, IC_CONFIGURACAO_USU, CD_USU_CAD_USU, TS_CADASTRO_USU, CD_USU_ULT_ATU_USU, TS_ULT_ATU_USU) "
            "VALUES (%1, '%2', 'ATIVO', 'OPERADOR %2', AES_ENCRYPT('%3', '%2'), 'N', '%4', '%4', '%4', '%4', '%4', "
            "'True', 1, NOW(), 1, NOW())").arg(grupo).arg(login, senha, secoes)));
    }

    void direito(int grupo, const QString &botao, const QString &permissao)
    {
        // The program is found by its button name, so a name that is not in PROGRAMA inserts no
        // row and exec still succeeds. Only IC_PERMISSAO_GUP varies; the other rights of the row
        // are 'True'.
        QVERIFY(st->database().exec(QStringLiteral(
            "INSERT INTO GRUPO_USUARIO_PROG (ID_CODIGO_PRO_GUP, ID_CODIGO_GRU_GUP, IC_PERMISSAO_GUP, IC_INCLUIR_GUP, "
            "IC_ALTERAR_GUP, IC_EXCLUIR_GUP, IC_CONSULTAR_GUP, IC_LISTAR_GUP, CD_USU_ULT_ATU_GUP, TS_ULT_ATU_GRU) "
            "SELECT ID_CODIGO_PRO, %1, '%3', 'True', 'True', 'True', 'True', 'True', 1, NOW() FROM PROGRAMA "
            "WHERE CD_BOTAO_MENU_PRO = '%2'").arg(grupo).arg(botao, permissao)));
    }

private slots:
    void initTestCase()
    {
        Mensagens::startRecording();
        st = std::make_unique<ShellStation>(QStringLiteral("shell_login"));
        QVERIFY2(st->ok(), qPrintable(st->error()));
        QVERIFY(st->database().exec("INSERT INTO GRUPO_USUARIO (ID_CODIGO_GRU, DS_GRUPO_GRU, CD_USU_ULT_ATU_GRU, TS_ULT_ATU_GRU) "
                                    "VALUES (2, 'PORTARIA', 1, NOW()), (3, 'SEM DIREITOS', 1, NOW())"));
        // Group 2 sees the hidden restore button and not the parameters; group 3 has no rows.
        direito(2, "btnRestoreBck", "True");
        direito(2, "btnParametros", "False");
        direito(2, "btnPessoa", "True");
        operadorAntigo("PORTEIRO", "velha123", 2);
        operadorAntigo("VIGIA", "vigia123", 3, "False");
        // The password 'x1' is stored correctly under this login, so the status alone is what
        // makes recusas refuse it.
        QVERIFY(st->database().exec("INSERT INTO USUARIO (ID_CODIGO_GRU_USU, CD_USUARIO_USU, CD_STATUS_USU, NM_USUARIO_USU, "
                                    "CD_SENHA_USU, IC_PRIM_ACESSO_USU, IC_AUTORIZACAO_USU, IC_INFRA_ESTR_USU, IC_CADASTRO_USU, "
                                    "IC_RELATORIO_USU, IC_UTILITARIO_USU, IC_CONFIGURACAO_USU, CD_USU_CAD_USU, TS_CADASTRO_USU, "
                                    "CD_USU_ULT_ATU_USU, TS_ULT_ATU_USU) VALUES (2, 'INATIVO1', 'INATIVO', 'X', "
                                    "AES_ENCRYPT('x1', 'INATIVO1'), 'N', 'True', 'True', 'True', 'True', 'True', 'True', 1, NOW(), 1, NOW())"));
        QVERIFY(st->start());
        QVERIFY(login());
        // Until someone logs in, the form shows the login window and no menu.
        QVERIFY(!st->form()->menuVisivel());
    }

    void recusas_data()
    {
        QTest::addColumn<QString>("usuario");
        QTest::addColumn<QString>("senha");
        QTest::addColumn<QString>("mensagem");
        // An unknown login and an inactive operator get the same text; a wrong password for an
        // active one gets the other wording.
        QTest::newRow("login inexistente") << "NINGUEM" << "abc" << "Usuário e senha Inválidos!";
        QTest::newRow("operador inativo") << "INATIVO1" << "x1" << "Usuário e senha Inválidos!";
        // Stored as "velha123": passwords are compared with case, although login names are not.
        QTest::newRow("senha errada") << "PORTEIRO" << "VELHA123" << "Senha ou Usuário Inválidos!";
        // The first access is still pending here, yet a wrong password must not lead to the change
        // form.
        QTest::newRow("primeiro acesso com senha errada") << "admin" << "errada" << "Senha ou Usuário Inválidos!";
    }
    void recusas()
    {
        QFETCH(QString, usuario);
        QFETCH(QString, senha);
        QFETCH(QString, mensagem);
        digitar(usuario, senha);
        QCOMPARE(Mensagens::recorded(), QStringList{mensagem});
        QVERIFY(!login()->trocandoSenha());
        // The window must still be there after the pending events have run, not just straight
        // after the click.
        deixarRodar();
        QVERIFY(login());
        QCOMPARE(VelmorMain::auxUsuario, 0);
    }

    void campoVazioNaoFazNada()
    {
        // An empty password is passed over without a message, unlike a wrong one.
        digitar("PORTEIRO", "");
        QVERIFY(Mensagens::recorded().isEmpty());
    }

    // Operator 1 starts with IC_PRIM_ACESSO_USU = 'S', so a correct password opens the change form
    // in the same window instead of the menu.
    void primeiroAcessoTrocaSenha()
    {
        // Typed in lower case, kept in upper case.
        digitar("admin", QString::fromLatin1(ShellStation::senhaInicial));
        QCOMPARE(login()->edtUsuario()->text(), QStringLiteral("ADMIN"));
        QVERIFY(login()->trocandoSenha());
        QVERIFY(login()->edtSenha()->text().isEmpty());
        // The name is locked while the change is under way, so the new password goes to the
        // operator who has just been checked.
        QVERIFY(login()->edtUsuario()->isReadOnly());

        // The two fields differ in the last character: the change is refused and the flag stays
        // 'S', so the first access is still due.
        login()->edtSenha()->setText("nova#1");
        login()->edtNovaSenha()->setText("nova#2");
        Mensagens::clear();
        login()->btnConfirmaNova()->click();
        QCOMPARE(Mensagens::recorded(), QStringList{"Senhas não conferem!"});
        QCOMPARE(st->value("SELECT IC_PRIM_ACESSO_USU FROM USUARIO WHERE ID_CODIGO_USU = 1"), QStringLiteral("S"));

        login()->edtSenha()->setText("nova#1");
        login()->edtNovaSenha()->setText("nova#1");
        login()->btnConfirmaNova()->click();
        QVERIFY(!login()->trocandoSenha());
        QCOMPARE(st->value("SELECT IC_PRIM_ACESSO_USU FROM USUARIO WHERE ID_CODIGO_USU = 1"), QStringLiteral("N"));
        // The row now holds a hash, which cannot be compared as text; conferirSenhaOperador checks
        // the password against it.
        const QString guardada = st->value("SELECT CD_SENHA_USU FROM USUARIO WHERE ID_CODIGO_USU = 1");
        QVERIFY(ehHashSenha(guardada));
        QVERIFY(conferirSenhaOperador("nova#1", guardada));

        // The old password no longer opens; the new one logs in.
        digitar("ADMIN", QString::fromLatin1(ShellStation::senhaInicial));
        QCOMPARE(Mensagens::recorded(), QStringList{"Senha ou Usuário Inválidos!"});
        digitar("ADMIN", "nova#1");
        QVERIFY2(Mensagens::recorded().isEmpty(), qPrintable(Mensagens::recorded().join('|')));
        QCOMPARE(VelmorMain::auxUsuario, 1);
        QCOMPARE(VelmorMain::auxGrupoUsu, 1);
        QVERIFY(st->form()->menuVisivel());
        QCOMPARE(st->form()->lbNomeUsuario()->text(), QStringLiteral("ADMINISTRADOR"));
        deixarRodar();
        QVERIFY(!st->form()->janelaAberta(2));
        // Every right but the console's; the shortcuts are shown at every login.
        QVERIFY(st->form()->botaoVisivel("btnParametros"));
        QVERIFY(st->form()->botaoVisivel("btnRestoreBck"));
        QVERIFY(!st->form()->botaoVisivel("btnDB_SQL"));
        QVERIFY(st->form()->botaoVisivel("btnAtalhoVelmor"));
        QVERIFY(st->form()->botaoVisivel("btnAtalhoMonitor"));
        // The on-line panel and the live monitor open after the login.
        QVERIFY(st->form()->janelaAberta(46));
        QVERIFY(st->form()->janelaAberta(16));
        // Logging off brings back the login window, hides the menu and closes the live monitor.
        st->form()->LogOff();
        deixarRodar();
        QVERIFY(login());
        QVERIFY(!st->form()->menuVisivel());
        QVERIFY(st->form()->janelaAberta(46));   // the panel is never destroyed
        QVERIFY(!st->form()->janelaAberta(16));
    }

    void senhaAntigaReescritaComoHash()
    {
        // The refused and empty attempts made earlier for PORTEIRO have left the row in its old
        // form; only a successful login rewrites it.
        QVERIFY(!ehHashSenha(st->value("SELECT CD_SENHA_USU FROM USUARIO WHERE CD_USUARIO_USU = 'PORTEIRO'")));
        digitar("porteiro", "velha123");
        QVERIFY(Mensagens::recorded().isEmpty());
        QCOMPARE(VelmorMain::auxGrupoUsu, 2);
        const QString guardada = st->value("SELECT CD_SENHA_USU FROM USUARIO WHERE CD_USUARIO_USU = 'PORTEIRO'");
        // The operator notices nothing: the password typed is the same, and only its stored form
        // has changed from AES to a hash.
        QVERIFY(ehHashSenha(guardada));
        QVERIFY(conferirSenhaOperador("velha123", guardada));
        // The rights of group 2: its rows at the bottom of their sections, in order.
        QVERIFY(st->form()->botaoVisivel("btnRestoreBck"));
        QVERIFY(!st->form()->botaoVisivel("btnParametros"));
        QCOMPARE(st->form()->botoesVisiveis("CADASTRO").last(), QStringLiteral("btnPessoa"));
        st->form()->LogOff();
        deixarRodar();

        // The same password again, now against the hash.
        digitar("PORTEIRO", "velha123");
        QCOMPARE(VelmorMain::auxGrupoUsu, 2);
        st->form()->LogOff();
        deixarRodar();
    }

    void direitosNaoPassamAoProximoOperador()
    {
        // The same form serves both logins, so what PORTEIRO's rows switched on has to be undone
        // for VIGIA. btnRestoreBck is the telling case: visible for group 2, hidden for group 3.
        digitar("PORTEIRO", "velha123");
        QVERIFY(st->form()->botaoVisivel("btnRestoreBck"));
        st->form()->LogOff();
        deixarRodar();
        // Group 3 has no rows: the programs of the catalogue stay closed to it, the buttons
        // outside the catalogue are as the window gives them.
        digitar("VIGIA", "vigia123");
        QCOMPARE(VelmorMain::auxGrupoUsu, 3);
        QVERIFY(!st->form()->botaoVisivel("btnRestoreBck"));
        // For group 2 this button was closed by a row with 'False'; here it is closed because
        // there is no row at all.
        QVERIFY(!st->form()->botaoVisivel("btnParametros"));
        QVERIFY(!st->form()->botaoVisivel("btnPessoa"));
        QVERIFY(st->form()->botaoVisivel("btnAtalhoVelmor"));
        // Its section flags are "False" but for the settings.
        QVERIFY(!st->form()->secaoVisivel("CADASTRO"));
        QVERIFY(!st->form()->secaoVisivel("AUTORIZA"));
        QVERIFY(st->form()->secaoVisivel("CONFIGURACAO"));
        st->form()->LogOff();
        deixarRodar();
    }

    void trocarSenhaAPedido()
    {
        // The ticked box leads a correct password into the change form, although VIGIA has no
        // first access pending.
        digitar("VIGIA", "vigia123", true);
        QVERIFY(login()->trocandoSenha());
        login()->edtSenha()->setText("vigia456");
        login()->edtNovaSenha()->setText("vigia456");
        login()->btnConfirmaNova()->click();
        // Left ticked, the box would send the next "Confirma" into the change form again.
        QVERIFY(!login()->chkTrocarSenha()->isChecked());
        // The new password stays in the field: "Confirma" logs in with it.
        QCOMPARE(login()->edtSenha()->text(), QStringLiteral("vigia456"));
        // Clicked directly, because digitar would fill the fields anew and hide whether the new
        // password was kept.
        login()->btnConfirma()->click();
        QCOMPARE(VelmorMain::auxGrupoUsu, 3);
        st->form()->LogOff();
        deixarRodar();
    }

    // Destroys the station while the test run is still going; the destructor of the test object
    // comes only after the run has ended.
    void cleanupTestCase() { st.reset(); }
};

// A Q_OBJECT class defined in a .cpp needs its moc output included after it, or the link fails for
// want of the meta-object.
QTEST_MAIN(TstShellLogin)
#include "tst_shell_login.moc"
