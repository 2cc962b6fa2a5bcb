// Operators, operator groups and their program rights, driven offscreen on the private
// database and checked through the real login of the management program.
#include "TelaTeste.h"
#include "ListVal.h"
#include "SenhaOperador.h"
#include "TCadGrupoPrivProgramas.h"
#include "TCadGrupoPrivilegios.h"
#include "TCadUsuarios.h"
#include "TFormSenha.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using namespace velmor;
using namespace velmor::test;

// The slots share one station and one database and run in the order of their declaration. Later
// ones use what earlier ones leave behind: group 2 comes from grupoIncluidoEAlterado, which also
// inserts groups 3 and 4, and the rights that the login tests expect are set in direitos. Moving a
// slot or running it alone can therefore make it fail.
class TstRegistryAcessos : public QObject {
    Q_OBJECT
    std::unique_ptr<ShellStation> st;

    template <class T> T *abrir(int tag) { return abrirTela<T>(*st, tag); }
    void fechar(int tag) { fecharTela(*st, tag); }
    bool sql(const QString &s) { return executarSql(*st, s); }
    QString valor(const QString &s) { return st->value(s); }
    // Operators written straight into the table: (group, login, status, name) each.
    bool operadores(const QList<QStringList> &linhas)
    {
        // No password is written and the first-access flag is 'N'. These operators serve for
        // counting, duplicate checks and searches; the login tests create theirs through the
        // screen.
        QStringList valores;
        for (const QStringList &l : linhas)
            valores << QStringLiteral("(%1, '%2', '%3', '%4', 'N', 'False', 'False', 'False', 'False', 'False', 'False', "
                                      "1, NOW(), 1, NOW())").arg(l[0], l[1], l[2], l[3]);
        return sql("INSERT INTO USUARIO (ID_CODIGO_GRU_USU, CD_USUARIO_USU, CD_STATUS_USU, NM_USUARIO_USU, "
                   "IC_PRIM_ACESSO_USU, IC_AUTORIZACAO_USU, IC_INFRA_ESTR_USU, IC_CADASTRO_USU, IC_RELATORIO_USU, "
                   "IC_UTILITARIO_USU, IC_CONFIGURACAO_USU, CD_USU_CAD_USU, TS_CADASTRO_USU, CD_USU_ULT_ATU_USU, "
                   "TS_ULT_ATU_USU) VALUES " + valores.join(", "));
    }

    // A new operator through the screen, with its one-time password.
    void novoOperador(TCadUsuarios *u, const QString &login, const QString &nome, int grupo, const QString &senha)
    {
        // The insertion may be refused, as with a duplicate login, and then the record stays in
        // edition. Callers check the recorded messages or the table afterwards.
        u->btnIncluir()->click();
        u->edtUsuario()->setText(login);
        u->setTextoEditor("NM_USUARIO_USU", nome);
        u->escolherGrupo(QString::number(grupo), "G");
        u->chkSecao(1)->setChecked(true);   // "Infra Estrutura"
        u->edtSenhaProvisoria()->setText(senha);
        u->btnConfirma()->click();
    }

    // Gives null when window 2 is not open or is of another type.
    TFormSenha *login() { return qobject_cast<TFormSenha *>(st->form()->janela(2)); }
    void entrar(const QString &usuario, const QString &senha)
    {
        // On failure QVERIFY leaves just this helper: the failure is recorded, but the calling
        // slot goes on with its next statement.
        TFormSenha *f = login();
        QVERIFY(f);
        f->edtUsuario()->setText(usuario);
        f->edtSenha()->setText(senha);
        // With the box cleared, the change of password can open only because the account demands
        // it, which is what the first-access test wants to prove.
        f->chkTrocarSenha()->setChecked(false);
        // Cleared right before the click, so that the messages a caller reads are those of this
        // login.
        Mensagens::clear();
        f->btnConfirma()->click();
    }
    void sair()
    {
        st->form()->LogOff();
        deixarRodar();
        // The login replaced the session's operator and group. Going back to operator 1 of group 1
        // lets the next screen open with the administrators' rights again.
        VelmorMain::auxUsuario = 1;
        VelmorMain::auxGrupoUsu = 1;
    }

private slots:
    void initTestCase()
    {
        Mensagens::startRecording();
        st = std::make_unique<ShellStation>(QStringLiteral("registry_acessos"));
        QVERIFY2(st->ok(), qPrintable(st->error()));
        QVERIFY(st->start());
        // The session is set directly here; the login form is used only by the slots at the end.
        VelmorMain::auxUsuario = 1;
        VelmorMain::auxGrupoUsu = 1;
    }
    // Runs before each test function and each of its data rows, so recorded messages never carry
    // over from the previous one.
    void init() { Mensagens::clear(); }

    // ---- Operator groups ----

    void grupoIncluidoEAlterado()
    {
        auto *g = abrir<TCadGrupoPrivilegios>(1);
        QVERIFY(g);
        QCOMPARE(g->linhas(), 1);   // the administrators
        // Different operators create and alter the group, 4 and then 9, so the audit column shows
        // whose number was kept.
        VelmorMain::auxUsuario = 4;
        g->btnIncluir()->click();
        g->setTextoEditor("DS_GRUPO_GRU", "PORTARIA");
        g->btnConfirma()->click();
        QVERIFY2(Mensagens::recorded().isEmpty(), qPrintable(Mensagens::recorded().join('|')));
        // The new group takes the code after the single existing one, and the audit column holds
        // the operator in session: 2 and 4 give "2/4".
        QCOMPARE(valor("SELECT CONCAT(ID_CODIGO_GRU, '/', CD_USU_ULT_ATU_GRU) FROM GRUPO_USUARIO WHERE DS_GRUPO_GRU = "
                       "'PORTARIA'"),
                 QStringLiteral("2/4"));
        // An alteration leaves the creation's audit pair.
        VelmorMain::auxUsuario = 9;
        // The screen leaves edition some time after the confirmation, so the test waits before it
        // selects a row and alters it.
        QTRY_VERIFY(!g->editando());
        g->setLinhaAtual(1);
        g->btnAlterar()->click();
        g->setTextoEditor("DS_GRUPO_GRU", "PORTARIA NORTE");
        g->btnConfirma()->click();
        QCOMPARE(valor("SELECT CONCAT(DS_GRUPO_GRU, '/', CD_USU_ULT_ATU_GRU) FROM GRUPO_USUARIO WHERE ID_CODIGO_GRU = 2"),
                 QStringLiteral("PORTARIA NORTE/4"));
        VelmorMain::auxUsuario = 1;
        // Later slots depend on these groups: 3 holds the operators of the search and of the login
        // without a rights row, and 4 is the one whose deletion is tried.
        QVERIFY(sql("INSERT INTO GRUPO_USUARIO (ID_CODIGO_GRU, DS_GRUPO_GRU, CD_USU_ULT_ATU_GRU, TS_ULT_ATU_GRU) VALUES "
                    "(3, 'SEM DIREITOS', 1, NOW()), (4, 'RONDA', 1, NOW()), (5, 'VAZIO', 1, NOW())"));
        fechar(1);
    }

    // Any operator, active or not, keeps its group.
    void grupoExcluido_data()
    {
        QTest::addColumn<QString>("operador");
        QTest::addColumn<QStringList>("mensagens");
        QTest::addColumn<bool>("fica");
        QTest::newRow("operador ativo") << "ATIVO" << QStringList{"Exclusão não permitida existem 1 Usuários cadastrados neste Grupo!"} << true;
        QTest::newRow("só operador inativo") << "INATIVO" << QStringList{"Exclusão não permitida existem 1 Usuários cadastrados neste Grupo!"} << true;
        // No answer is scripted for the question, yet the group is deleted, so an unscripted
        // question counts as accepted.
        QTest::newRow("nenhum operador") << "" << QStringList{"Você tem certeza que deseja excluir o registro?"} << false;
    }
    void grupoExcluido()
    {
        QFETCH(QString, operador);
        QFETCH(QStringList, mensagens);
        QFETCH(bool, fica);
        // Removes the operator left by the previous data row, so that the count in the message is
        // exactly 1.
        QVERIFY(sql("DELETE FROM USUARIO WHERE ID_CODIGO_GRU_USU = 4"));
        if (!operador.isEmpty())
            QVERIFY(operadores({{"4", "RONDA1", operador, "R"}}));
        auto *g = abrir<TCadGrupoPrivilegios>(1);
        // The row is found by its code, not by a fixed index. linhaCom gives -1 when it is absent,
        // and the next check stops the test before anything else could be deleted.
        g->setLinhaAtual(linhaCom(g, "ID_CODIGO_GRU", "4"));
        QCOMPARE(g->valor(g->linhaAtual(), "ID_CODIGO_GRU"), QStringLiteral("4"));
        Mensagens::clear();
        g->btnExcluir()->click();
        QCOMPARE(Mensagens::recorded(), mensagens);
        QCOMPARE(valor("SELECT COUNT(*) FROM GRUPO_USUARIO WHERE ID_CODIGO_GRU = 4"), fica ? QStringLiteral("1") : QStringLiteral("0"));
        fechar(1);
        if (!fica)
            QVERIFY(sql("INSERT INTO GRUPO_USUARIO (ID_CODIGO_GRU, DS_GRUPO_GRU, CD_USU_ULT_ATU_GRU, TS_ULT_ATU_GRU) VALUES "
                        "(4, 'RONDA', 1, NOW())"));
    }

    // ---- Operators ----

    void operadorNovo()
    {
        auto *u = abrir<TCadUsuarios>(8);
        QVERIFY(u);
        u->btnIncluir()->click();
        // A new operator starts with the reset on "S", which is why the confirmation below insists
        // on a one-time password.
        QCOMPARE(u->cbReset()->currentText(), QStringLiteral("S"));
        for (int i = 0; i < 6; ++i)
            QVERIFY(!u->chkSecao(i)->isChecked());
        u->edtUsuario()->setText("maria");
        u->setTextoEditor("NM_USUARIO_USU", "MARIA DA SILVA");
        u->escolherGrupo("2", "PORTARIA NORTE");
        u->btnConfirma()->click();
        // Nobody may take the account by being first to type its login.
        QCOMPARE(Mensagens::recorded(), QStringList{"Informe a Senha Provisória do usuário!"});
        // A refused confirmation keeps the typed record, so the missing password can be added and
        // confirmed without starting again.
        QVERIFY(u->pendente());
        u->edtSenhaProvisoria()->setText("Provisoria#1");
        u->btnConfirma()->click();
        QVERIFY2(!u->pendente(), qPrintable(Mensagens::recorded().join('|')));
        // In order: active, first access still due, group 2, no right to the registration section,
        // created by operator 1.
        QCOMPARE(valor("SELECT CONCAT(CD_STATUS_USU, '/', IC_PRIM_ACESSO_USU, '/', ID_CODIGO_GRU_USU, '/', "
                       "IC_CADASTRO_USU, '/', CD_USU_CAD_USU) FROM USUARIO WHERE CD_USUARIO_USU = 'MARIA'"),
                 QStringLiteral("ATIVO/S/2/False/1"));
        const QString guardada = valor("SELECT CD_SENHA_USU FROM USUARIO WHERE CD_USUARIO_USU = 'MARIA'");
        // The password must be stored as a hash that verifies against the typed text, and the
        // editor must not keep the text after saving.
        QVERIFY(ehHashSenha(guardada));
        QVERIFY(conferirSenhaOperador("Provisoria#1", guardada));
        QVERIFY(u->edtSenhaProvisoria()->text().isEmpty());
        fechar(8);
    }

    // "Confirma" refuses a login held by another active operator: two such accounts could
    // never log in.
    void loginRepetido_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("mensagens");
        QTest::newRow("de operador ativo") << "ATIVO" << QStringList{"Já existe esse usuário!"};
        QTest::newRow("de operador inativo") << "INATIVO" << QStringList{};
    }
    void loginRepetido()
    {
        QFETCH(QString, status);
        QFETCH(QStringList, mensagens);
        // Both data rows use the same login, so whatever the first one stored is removed before
        // the second starts.
        QVERIFY(sql("DELETE FROM USUARIO WHERE CD_USUARIO_USU = 'JOSE'"));
        QVERIFY(operadores({{"2", "JOSE", status, "JOSE ANTIGO"}}));
        auto *u = abrir<TCadUsuarios>(8);
        novoOperador(u, "jose", "JOSE NOVO", 2, "x1");
        QCOMPARE(Mensagens::recorded(), mensagens);
        // An inactive namesake does not block: the old and the new account give 2. With an active
        // one the insertion is refused and only the old account counts.
        QCOMPARE(valor("SELECT COUNT(*) FROM USUARIO WHERE CD_USUARIO_USU = 'JOSE'"),
                 mensagens.isEmpty() ? QStringLiteral("2") : QStringLiteral("1"));
        // Leaving the login field warns as well, without blocking the field.
        if (!mensagens.isEmpty()) {
            Mensagens::clear();
            u->saidaUsuario();
            QCOMPARE(Mensagens::recorded(), mensagens);
        }
        // A refused insertion is still in edition here and is dropped before the screen closes.
        u->btnCancelar()->click();
        fechar(8);
    }

    // The warning is given once: leaving the field for another one warns, "Confirma" right
    // after refuses without telling it again, and "Confirma" reached straight from the field
    // tells it once. Another window taking the focus is no leaving.
    void loginRepetidoAvisadoUmaVez()
    {
        QVERIFY(sql("DELETE FROM USUARIO WHERE CD_USUARIO_USU = 'JOSE'"));
        QVERIFY(operadores({{"2", "JOSE", "ATIVO", "JOSE ANTIGO"}}));
        auto *u = abrir<TCadUsuarios>(8);
        // A field gets keyboard focus only in the active window, and this test depends on real
        // focus changes.
        u->activateWindow();
        u->btnIncluir()->click();
        QLineEdit *login = u->edtUsuario();
        login->setFocus();
        QTRY_VERIFY(login->hasFocus());
        QTest::keyClicks(login, "jose");
        const QStringList umAviso{"Já existe esse usuário!"};

        Mensagens::clear();
        // Leaving by Tab gives the warning, and the focus comes back to the login afterwards,
        // hence the wait two lines below.
        QTest::keyClick(login, Qt::Key_Tab);
        QCOMPARE(Mensagens::recorded(), umAviso);
        QTRY_VERIFY(login->hasFocus());
        QTest::keyClick(login, Qt::Key_Tab);
        // The event is built by hand with the reason Qt uses when another window becomes active.
        // It is delivered at once and must not add a warning.
        QFocusEvent outraJanela(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QCoreApplication::sendEvent(login, &outraJanela);
        QTest::mouseClick(u->btnConfirma(), Qt::LeftButton);
        // The list was last cleared before the first Tab, so this single message stands for both
        // Tabs, the window change and the confirmation.
        QCOMPARE(Mensagens::recorded(), umAviso);
        QVERIFY(u->pendente());
        QTRY_VERIFY(login->hasFocus());

        // Typed again, then "Confirma" straight from the field; each further press tells it.
        login->clear();
        QTest::keyClicks(login, "jose");
        // The messages are cleared on each pass, so each press has to give the warning exactly
        // once: silence on the second would fail just as two warnings on the first would.
        for (int vez = 0; vez < 2; ++vez) {
            Mensagens::clear();
            // Unlike click(), a simulated mouse press also moves the focus to the button, so the
            // field is left and the record confirmed in one gesture.
            QTest::mouseClick(u->btnConfirma(), Qt::LeftButton);
            QCOMPARE(Mensagens::recorded(), umAviso);
            QTRY_VERIFY(login->hasFocus());
        }
        QCOMPARE(valor("SELECT COUNT(*) FROM USUARIO WHERE CD_USUARIO_USU = 'JOSE'"), QStringLiteral("1"));
        u->btnCancelar()->click();
        fechar(8);
    }

    void consulta_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("grupo");
        QTest::addColumn<QStringList>("logins");
        QTest::newRow("nome exato") << "ANA" << "" << QStringList{"ANA"};
        QTest::newRow("nome exato nao acha parte") << "AN" << "" << QStringList{};
        // The asterisk stands for any continuation. ANAX would match as well, but its operator
        // CAIO is inactive and stays out of the result.
        QTest::newRow("padrao com asterisco") << "AN*" << "" << QStringList{"ANA", "ANABELA"};
        // Group 3 has three operators in the seed; CAIO is left out for being inactive, which
        // leaves two.
        QTest::newRow("por grupo so ativos") << "" << "3" << QStringList{"ANABELA", "BETO"};
        QTest::newRow("nome e grupo") << "AN*" << "3" << QStringList{"ANABELA"};
        // The apostrophe has to reach the query as plain text: the search finds nothing and the
        // counter shows 0.
        QTest::newRow("aspas no nome") << "AN'A" << "" << QStringList{};
    }
    void consulta()
    {
        QFETCH(QString, nome);
        QFETCH(QString, grupo);
        QFETCH(QStringList, logins);
        // The function runs once per data row, while the operators must be inserted just once; a
        // second insertion would double the logins found.
        static bool semeado = false;
        if (!semeado) {
            QVERIFY(operadores({{"2", "ANA", "ATIVO", "ANA"}, {"3", "ANABELA", "ATIVO", "ANABELA"},
                                {"3", "BETO", "ATIVO", "BETO"}, {"3", "CAIO", "INATIVO", "ANAX"}}));
            semeado = true;
        }
        auto *u = abrir<TCadUsuarios>(8);
        u->btnConsultar()->click();
        QVERIFY(u->btnIncluir()->isEnabled());
        u->filtro("NM_USUARIO_USU")->setText(nome);
        if (!grupo.isEmpty())
            u->escolherGrupoConsulta(grupo, "G");
        u->btnExecutar()->click();
        QStringList achados;
        for (int i = 0; i < u->linhas(); ++i)
            achados << u->valor(i, "CD_USUARIO_USU");
        // The order of the grid is not under test, so the logins are sorted to match the
        // alphabetical lists of the data rows.
        achados.sort();
        QCOMPARE(achados, logins);
        QCOMPARE(u->lbQtde()->text(), QString::number(logins.size()));
        // Clearing has to empty the group's code and also the description shown beside it.
        u->btnLimpar()->click();
        QVERIFY(u->filtro("ID_CODIGO_GRU_USU")->text().isEmpty());
        QVERIFY(u->lbGrupoConsulta()->text().isEmpty());
        fechar(8);
    }

    // ---- Rights ----

    void direitos()
    {
        auto *r = abrir<TCadGrupoPrivProgramas>(7);
        QVERIFY(r);
        // No group chosen: the message, then the lookup (left without a choice here).
        QTimer::singleShot(0, this, [] { QTRY_VERIFY(TLOV::instancia()->isVisible()); TLOV::instancia()->reject(); });
        // The timer above is armed first because this call opens the lookup; the timer then fires
        // while the lookup is open and dismisses it. Without a group the reading reports false.
        QVERIFY(!r->lerDireitos());
        QCOMPARE(Mensagens::recorded(), QStringList{"Grupo de Usuário não foi selecionado!"});

        // A group created after the last update has no rows.
        r->escolherGrupo("2", "PORTARIA NORTE");
        QVERIFY(r->lerDireitos());
        QCOMPARE(r->titulo(), QStringLiteral("PORTARIA NORTE [Autorizações]"));
        QCOMPARE(r->qtde(), QStringLiteral("0000"));

        // Counted before the next update takes one program out of the menu, hence the "- 1" in the
        // comparison with the rows of group 2.
        const QString programas = valor("SELECT COUNT(*) FROM PROGRAMA WHERE NR_ORDEM_MENU_PRO <> 0");
        const QString total = "SELECT COUNT(*) FROM GRUPO_USUARIO_PROG";
        const QString doGrupo2 = "SELECT COUNT(*) FROM GRUPO_USUARIO_PROG WHERE ID_CODIGO_GRU_GUP = 2";
        QVERIFY(sql("UPDATE PROGRAMA SET NR_ORDEM_MENU_PRO = 0 WHERE CD_BOTAO_MENU_PRO = 'btnTipoEqpto'"));
        Mensagens::clear();
        // Answers yes to the question that the update asks before it changes the table.
        Mensagens::setAnswers({true});
        r->btnAtualizaPrograma()->click();
        QCOMPARE(Mensagens::recorded(), (QStringList{"Você deseja atualizar a Tabela de Programas?",
                                                     "Atualização realizada com Sucesso!"}));
        QCOMPARE(valor(doGrupo2).toInt(), programas.toInt() - 1);
        QCOMPARE(valor("SELECT COUNT(*) FROM GRUPO_USUARIO_PROG G JOIN PROGRAMA P ON P.ID_CODIGO_PRO = G.ID_CODIGO_PRO_GUP "
                       "WHERE P.CD_BOTAO_MENU_PRO = 'btnTipoEqpto' AND G.ID_CODIGO_GRU_GUP = 2"),
                 QStringLiteral("0"));
        // The query counts rows that break the rule, so 0 means that the new rows grant none of
        // the checked rights and carry operator 1.
        QCOMPARE(valor("SELECT COUNT(*) FROM GRUPO_USUARIO_PROG WHERE ID_CODIGO_GRU_GUP = 2 AND (IC_PERMISSAO_GUP <> 'False' "
                       "OR IC_INCLUIR_GUP <> 'False' OR IC_LISTAR_GUP <> 'False' OR CD_USU_ULT_ATU_GUP <> 1)"),
                 QStringLiteral("0"));
        // A second update must add nothing: rows that already exist are neither duplicated nor
        // removed.
        const QString depois = valor(total);
        Mensagens::setAnswers({true});
        r->btnAtualizaPrograma()->click();
        QCOMPARE(valor(total), depois);

        // Category "Infra Estrutura": boxes only where the program offers the operation.
        r->btnCategoria("Infra Estrutura")->click();
        QCOMPARE(r->titulo(), QStringLiteral("PORTARIA NORTE [Infra Estrutura]"));
        QVERIFY(r->linhasDireitos() > 0);
        // The rows are located by description, and -1 marks one not found, which the check after
        // the loop rejects before it is used as an index.
        int parentesco = -1, cores = -1;
        for (int i = 0; i < r->linhasDireitos(); ++i) {
            if (r->descricaoPrograma(i) == "CADASTRO DE PARENTESCO")
                parentesco = i;
            if (r->descricaoPrograma(i) == "CADASTRO DE CORES")
                cores = i;
        }
        QVERIFY(parentesco >= 0 && cores >= 0);
        QVERIFY(!r->marcavel(parentesco, 1));   // browsing: nothing can be ticked
        r->btnAlterar()->click();
        // The second argument is the column: 0 is the permission to see the program, 1 is
        // "Incluir" and 5 is the listing right, as the database checks below confirm.
        QVERIFY(r->marcavel(cores, 0));
        QVERIFY(r->marcavel(cores, 1));
        QVERIFY(!r->marcavel(cores, 5));        // colours are never listed
        // Marking a box that is not available has to be ignored, not stored.
        r->marcar(cores, 5, true);
        QVERIFY(!r->marcado(cores, 5));
        // A stored "True" shows even where the box cannot be ticked.
        QVERIFY(sql("UPDATE GRUPO_USUARIO_PROG G JOIN PROGRAMA P ON P.ID_CODIGO_PRO = G.ID_CODIGO_PRO_GUP SET "
                    "G.IC_LISTAR_GUP = 'True' WHERE P.CD_BOTAO_MENU_PRO = 'btnCores' AND G.ID_CODIGO_GRU_GUP = 2"));
        r->btnCancelar()->click();
        // Choosing the category reads the rows again; without it the grid would still show the
        // values from before the direct update.
        r->btnCategoria("Infra Estrutura")->click();
        QVERIFY(r->marcado(cores, 5));

        // Parentesco: shown, and only "Incluir"; the row is written on leaving it.
        r->btnAlterar()->click();
        r->setLinhaAtual(parentesco);
        r->marcar(parentesco, 0, true);
        r->marcar(parentesco, 1, true);
        // Moving to another row is what writes the parentesco row, so the database can be checked
        // while the alteration is still open.
        r->setLinhaAtual(cores);
        QCOMPARE(valor("SELECT CONCAT(IC_PERMISSAO_GUP, IC_INCLUIR_GUP, IC_ALTERAR_GUP, IC_CONSULTAR_GUP, IC_EXCLUIR_GUP) "
                       "FROM GRUPO_USUARIO_PROG G JOIN PROGRAMA P ON P.ID_CODIGO_PRO = G.ID_CODIGO_PRO_GUP WHERE "
                       "P.CD_BOTAO_MENU_PRO = 'btnParentesco' AND G.ID_CODIGO_GRU_GUP = 2"),
                 QStringLiteral("TrueTrueFalseFalseFalse"));
        // "Cancelar" drops a change not written yet, without reading again.
        r->marcar(cores, 0, true);
        r->btnCancelar()->click();
        QVERIFY(!r->marcado(cores, 0));
        Mensagens::clear();
        r->btnIncluir()->click();
        r->btnExcluir()->click();
        QCOMPARE(Mensagens::recorded(),
                 (QStringList{"Inclusão de registro não permitida!",
                              "Verificar com administrador do sistema Exclusão não permitida, a Exclusão deverá ser do Grupo."}));
        fechar(7);
        // Group 3 keeps no rows for the parentesco screen: the login test below relies on it.
        QVERIFY(sql("DELETE G FROM GRUPO_USUARIO_PROG G JOIN PROGRAMA P ON P.ID_CODIGO_PRO = G.ID_CODIGO_PRO_GUP WHERE "
                    "P.CD_BOTAO_MENU_PRO = 'btnParentesco' AND G.ID_CODIGO_GRU_GUP = 3"));
    }

    // A rights row whose program left the catalogue still shows, under every category, named
    // by its number; only "Perm." can be ticked on it.
    void direitoDeProgramaRemovido()
    {
        QVERIFY(sql("INSERT INTO GRUPO_USUARIO_PROG (ID_CODIGO_PRO_GUP, ID_CODIGO_GRU_GUP, IC_PERMISSAO_GUP, IC_INCLUIR_GUP, "
                    "IC_ALTERAR_GUP, IC_CONSULTAR_GUP, IC_EXCLUIR_GUP, IC_LISTAR_GUP, CD_USU_ULT_ATU_GUP, TS_ULT_ATU_GRU) "
                    "VALUES (9999, 2, 'False', 'True', 'False', 'False', 'False', 'False', 1, NOW())"));
        auto *r = abrir<TCadGrupoPrivProgramas>(7);
        r->escolherGrupo("2", "PORTARIA NORTE");
        for (const char *categoria : {"Autorizações", "Infra Estrutura"}) {
            r->escolherCategoria(QString::fromUtf8(categoria));
            QVERIFY(r->lerDireitos());
            const int n = r->linhasDireitos();
            QVERIFY2(n > 1, categoria);
            QCOMPARE(r->qtde(), QString::number(n));
            QCOMPARE(r->descricaoPrograma(n - 1), QStringLiteral("Erro Leitura Programa ID = 9999"));
            QVERIFY(r->marcado(n - 1, 1));   // its stored flag shows
            for (int i = 0; i < n - 1; ++i)
                QVERIFY(!r->descricaoPrograma(i).startsWith("Erro"));
        }
        const int orfao = r->linhasDireitos() - 1;
        r->btnAlterar()->click();
        QVERIFY(r->marcavel(orfao, 0));
        for (int c = 1; c < 6; ++c)
            QVERIFY(!r->marcavel(orfao, c));
        r->btnCancelar()->click();
        fechar(7);
        QVERIFY(sql("DELETE FROM GRUPO_USUARIO_PROG WHERE ID_CODIGO_PRO_GUP = 9999"));
    }

    // ---- Through the real login ----

    void primeiroAcessoDeOperadorNovoEResetado()
    {
        auto *u = abrir<TCadUsuarios>(8);
        novoOperador(u, "vigia", "VIGIA", 2, "Temp#123");
        QVERIFY2(Mensagens::recorded().isEmpty(), qPrintable(Mensagens::recorded().join('|')));
        QTRY_VERIFY(!u->editando());
        fechar(8);

        // The one-time password leads to the change, not into the program.
        entrar("VIGIA", "Temp#123");
        QVERIFY(login()->trocandoSenha());
        login()->edtSenha()->setText("Minha#1");
        login()->edtNovaSenha()->setText("Minha#1");
        login()->btnConfirmaNova()->click();
        QCOMPARE(valor("SELECT IC_PRIM_ACESSO_USU FROM USUARIO WHERE CD_USUARIO_USU = 'VIGIA'"), QStringLiteral("N"));
        entrar("VIGIA", "Minha#1");
        QVERIFY2(Mensagens::recorded().isEmpty(), qPrintable(Mensagens::recorded().join('|')));
        QCOMPARE(VelmorMain::auxGrupoUsu, 2);
        // Parentesco shows in the menu, with "Incluir" alone on its screen.
        QVERIFY(st->form()->botaoVisivel("btnParentesco"));
        st->form()->abrirJanela(28);
        auto *p = qobject_cast<CadastroFrame *>(st->form()->janela(28));
        QVERIFY(p);
        QVERIFY(!p->btnIncluir()->isHidden());
        QVERIFY(p->btnAlterar()->isHidden());
        QVERIFY(p->btnExcluir()->isHidden());
        QVERIFY(p->btnConsultar()->isHidden());
        fechar(28);
        sair();

        // A reset asks for a new one-time password and forces the change again.
        u = abrir<TCadUsuarios>(8);
        u->setLinhaAtual(linhaCom(u, "CD_USUARIO_USU", "VIGIA"));
        u->btnAlterar()->click();
        u->cbReset()->setCurrentText("S");
        Mensagens::clear();
        u->btnConfirma()->click();
        QCOMPARE(Mensagens::recorded(), QStringList{"Informe a Senha Provisória do usuário!"});
        u->edtSenhaProvisoria()->setText("Reset#9");
        u->btnConfirma()->click();
        QTRY_VERIFY(!u->editando());
        fechar(8);
        entrar("VIGIA", "Minha#1");
        QCOMPARE(Mensagens::recorded(), QStringList{"Senha ou Usuário Inválidos!"});
        entrar("VIGIA", "Reset#9");
        QVERIFY(login()->trocandoSenha());
        login()->edtSenha()->setText("Outra#2");
        login()->edtNovaSenha()->setText("Outra#2");
        login()->btnConfirmaNova()->click();
        entrar("VIGIA", "Outra#2");
        QCOMPARE(VelmorMain::auxGrupoUsu, 2);
        sair();
    }

    void grupoSemLinhaNaoVeBotaoNemOperacoes()
    {
        auto *u = abrir<TCadUsuarios>(8);
        novoOperador(u, "sentinela", "SENTINELA", 3, "Temp#3");
        QTRY_VERIFY(!u->editando());
        fechar(8);
        QVERIFY(sql("UPDATE USUARIO SET IC_PRIM_ACESSO_USU = 'N' WHERE CD_USUARIO_USU = 'SENTINELA'"));
        entrar("SENTINELA", "Temp#3");
        QCOMPARE(VelmorMain::auxGrupoUsu, 3);
        QVERIFY(!st->form()->botaoVisivel("btnParentesco"));
        st->form()->abrirJanela(28);
        auto *p = qobject_cast<CadastroFrame *>(st->form()->janela(28));
        QVERIFY(p);
        for (QPushButton *b : {p->btnIncluir(), p->btnAlterar(), p->btnExcluir(), p->btnConsultar()})
            QVERIFY(b->isHidden());
        fechar(28);
        sair();
    }
};

QTEST_MAIN(TstRegistryAcessos)
#include "tst_registry_acessos.moc"
