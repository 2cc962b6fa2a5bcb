// The SQL console: queries and statements told apart by running them, lines joined with a
// blank, scripts, grant lines without a password, the table analysis and the right to open it.
#include "ShellFixture.h"
#include "ConsoleSql.h"
#include "ErroNaoTratado.h"
#include "InstallSettings.h"
#include "TdbSQL_Velmor.h"

#include <QComboBox>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QStandardItemModel>

using namespace velmor;
using namespace velmor::test;

class TstShellConsole : public QObject {
    Q_OBJECT
    std::unique_ptr<ShellStation> st;

    TdbSQL_Velmor *console() { return qobject_cast<TdbSQL_Velmor *>(st->form()->janela(6)); }

private slots:
    void initTestCase()
    {
        Mensagens::startRecording();
        st = std::make_unique<ShellStation>(QStringLiteral("shell_console"));
        QVERIFY2(st->ok(), qPrintable(st->error()));
        // The console reaches the database as the station does: an installation whose
        // privileged account does not exist on the server still opens it.
        setInstallSetting(Instalacao::UsuarioPrivilegiado, "conta_que_nao_existe");
        setInstallSetting(Instalacao::SenhaPrivilegiado, "nenhuma");
        setInstallSetting(Instalacao::SenhaUsuarioBanco, "NaoMostrar#77");
        QVERIFY(st->database().exec("UPDATE PARAMETROS SET CD_GATEWAY_PAR = '10.9.8'"));
        QVERIFY(st->database().exec("INSERT INTO QUERYS (NM_QUERY_QRY, DS_QUERY_QRY) VALUES ('Cores', 'SELECT * FROM CORES')"));
        QVERIFY(st->start());
        VelmorMain::auxUsuario = 1;
        VelmorMain::auxGrupoUsu = 1;
    }

    void semDireitoNaoAbre()
    {
        // The first group has every right but the console's.
        Mensagens::clear();
        st->form()->abrirJanela(6);
        QTRY_VERIFY(!st->form()->janelaAberta(6));
        QCOMPARE(Mensagens::recorded(), QStringList{"Não foi possível se conectar ao Banco, verifique as configurações!"});
        QVERIFY(st->database().exec("UPDATE GRUPO_USUARIO_PROG SET IC_PERMISSAO_GUP = 'True' WHERE ID_CODIGO_PRO_GUP = "
                                    "(SELECT ID_CODIGO_PRO FROM PROGRAMA WHERE CD_BOTAO_MENU_PRO = 'btnDB_SQL')"));
        st->form()->abrirJanela(6);
        QVERIFY(console());
        QVERIFY(console()->conectado());
        QCOMPARE(console()->painel(0), QStringLiteral("Selecione um DB"));
        QCOMPARE(console()->mascaraIp()->text(), QStringLiteral("10.9.8."));
        QCOMPARE(console()->queries()->count(), 1);
        QCOMPARE(console()->console()->banco(), st->database().databaseName());
        console()->editor()->setPlainText("SELECT 1");
        console()->ExecutaSQL();
        QCOMPARE(console()->painel(0), QStringLiteral("SQL executado."));
        QCOMPARE(console()->painel(1), QStringLiteral("Registros: 1"));
    }

    void consultaEComando_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("consulta");
        QTest::addColumn<QString>("painel1");
        QTest::newRow("consulta com UPDATE num literal")
            << "SELECT 'UPDATE' AS palavra, 2 AS n" << true << "Registros: 1";
        QTest::newRow("consulta em duas linhas") << "SELECT DS_COR_COR\nFROM CORES WHERE ID_CODIGO_COR = 7" << true
                                                 << "Registros: 1";
        QTest::newRow("insert") << "INSERT INTO QUERYS (NM_QUERY_QRY) VALUES ('x')" << false << "Registros: 1";
        QTest::newRow("update") << "UPDATE QUERYS SET NM_QUERY_QRY = 'y' WHERE NM_QUERY_QRY = 'x'" << false
                                << "Registros: 1";
    }
    void consultaEComando()
    {
        QFETCH(QString, sql);
        QFETCH(bool, consulta);
        QFETCH(QString, painel1);
        TdbSQL_Velmor *c = console();
        c->tabelasCombo()->setCurrentIndex(0);
        c->editor()->setPlainText(sql);
        Mensagens::clear();
        c->ExecutaSQL();
        QVERIFY2(Mensagens::recorded().isEmpty(), qPrintable(Mensagens::recorded().join('|')));
        QCOMPARE(c->painel(0), QStringLiteral("SQL executado."));
        QCOMPARE(c->painel(1), painel1);
        QCOMPARE(c->modelo()->rowCount() > 0, consulta);
        QVERIFY(c->historico()->toPlainText().endsWith(sql));
    }

    void erroEContagemDaTabela()
    {
        TdbSQL_Velmor *c = console();
        c->editor()->setPlainText("SELEC nada");
        Mensagens::clear();
        c->ExecutaSQL();
        QCOMPARE(Mensagens::recorded().size(), 1);
        QCOMPARE(c->painel(1), QStringLiteral("Registro INDEFINIDO"));
        QCOMPARE(c->painel(2), QStringLiteral("Campos = INDEFINIDOS"));
        QVERIFY(c->paginaErro()->toPlainText().startsWith(QString(36, '-')));

        // A chosen table: the rows are counted again with the editor's further lines.
        c->escolherTabela("CORES");
        const QString total = st->value("SELECT COUNT(*) FROM CORES");
        QCOMPARE(c->painel(0), QStringLiteral("Tabela = CORES"));
        QCOMPARE(c->editor()->toPlainText(), QStringLiteral("Select * From CORES"));
        c->editor()->setPlainText("Select * From CORES\nWHERE ID_CODIGO_COR <= 3\nORDER BY 1");
        c->ExecutaSQL();
        QCOMPARE(c->painel(1), QStringLiteral("Registros: 3"));
        QCOMPARE(ConsoleSql::sqlContagem("CORES", "Select *\nWHERE a = 1\norder by 2\ngroup by 3"),
                 QStringLiteral("Select COUNT(*) From CORES WHERE a = 1"));
        QVERIFY(total.toInt() >= 3);
    }

    void script()
    {
        TdbSQL_Velmor *c = console();
        c->script()->clear();
        Mensagens::clear();
        c->ExecutaScript();
        QCOMPARE(Mensagens::recorded(), QStringList{"Não existe Script para execução!"});
        c->script()->setPlainText("INSERT INTO QUERYS (NM_QUERY_QRY) VALUES ('s1');\r\nINSERT INTO QUERYS (NM_QUERY_QRY) "
                                  "VALUES ('s2');\nINSERT INTO TABELA_NENHUMA VALUES (1);\n"
                                  "INSERT INTO QUERYS (NM_QUERY_QRY) VALUES ('s3')");
        Mensagens::clear();
        c->ExecutaScript();
        // A failing statement is reported and the script goes on; no ";" at the end: not run.
        QCOMPARE(Mensagens::recorded().size(), 2);
        QCOMPARE(Mensagens::recorded().last(), QStringLiteral("Lote Finalizado"));
        QCOMPARE(st->value("SELECT COUNT(*) FROM QUERYS WHERE NM_QUERY_QRY IN ('s1', 's2')"), QStringLiteral("2"));
        QCOMPARE(st->value("SELECT COUNT(*) FROM QUERYS WHERE NM_QUERY_QRY = 's3'"), QStringLiteral("0"));
    }

    void grantSemSenha()
    {
        TdbSQL_Velmor *c = console();
        c->GerarGrantIP();
        const QStringList linhas = c->grantLinhas()->toPlainText().split('\n');
        QCOMPARE(linhas.size(), 254);
        QCOMPARE(linhas.first(), QStringLiteral("GRANT ALL PRIVILEGES ON `%1`.* TO 'velmor'@'10.9.8.2' IDENTIFIED BY 'SENHA';")
                                     .arg(st->database().databaseName()));
        QVERIFY(linhas.last().contains("'10.9.8.255'"));
        QVERIFY(!c->grantLinhas()->toPlainText().contains("NaoMostrar#77"));
    }

    void edicaoNaGrade()
    {
        TdbSQL_Velmor *c = console();
        c->escolherTabela("CORES");
        QVERIFY(c->gridEditavel());
        const int colId = c->modelo()->horizontalHeaderItem(0)->text().compare("ID_CODIGO_COR", Qt::CaseInsensitive) == 0 ? 0 : -1;
        QCOMPARE(colId, 0);
        int colDs = -1;
        for (int i = 0; i < c->modelo()->columnCount(); ++i)
            if (c->modelo()->horizontalHeaderItem(i)->text().compare("DS_COR_COR", Qt::CaseInsensitive) == 0)
                colDs = i;
        QVERIFY(colDs > 0);
        int linha = -1;
        for (int r = 0; r < c->modelo()->rowCount(); ++r)
            if (c->modelo()->item(r, 0)->text() == "2")
                linha = r;
        QVERIFY(linha >= 0);

        // A cell written back to its row.
        Mensagens::clear();
        c->modelo()->item(linha, colDs)->setText("VERDE AGUA");
        QVERIFY2(Mensagens::recorded().isEmpty(), qPrintable(Mensagens::recorded().join('|')));
        QCOMPARE(st->value("SELECT DS_COR_COR FROM CORES WHERE ID_CODIGO_COR = 2"), QStringLiteral("VERDE AGUA"));
        // The key changed too: later changes follow the row.
        c->modelo()->item(linha, 0)->setText("902");
        c->modelo()->item(linha, colDs)->setText("VERDE");
        QCOMPARE(st->value("SELECT DS_COR_COR FROM CORES WHERE ID_CODIGO_COR = 902"), QStringLiteral("VERDE"));

        // A refused save: message, status and the change discarded.
        c->modelo()->item(linha, 0)->setText("1");
        QCOMPARE(Mensagens::recorded().size(), 1);
        QVERIFY(Mensagens::recorded().first().startsWith("Atenção, não pode ser atualizado... "));
        QCOMPARE(c->painel(0), Mensagens::recorded().first());
        QCOMPARE(c->modelo()->item(linha, 0)->text(), QStringLiteral("902"));
        QCOMPARE(st->value("SELECT COUNT(*) FROM CORES WHERE ID_CODIGO_COR = 902"), QStringLiteral("1"));

        // Ctrl+Del deletes the row, after the question.
        Mensagens::clear();
        c->grid()->setCurrentIndex(c->modelo()->index(linha, colDs));
        QTest::keyClick(c->grid(), Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(Mensagens::recorded(), QStringList{"Você tem certeza que deseja excluir o registro?"});
        QCOMPARE(st->value("SELECT COUNT(*) FROM CORES WHERE ID_CODIGO_COR = 902"), QStringLiteral("0"));
        // A row already gone elsewhere.
        int outra = -1;
        for (int r = 0; r < c->modelo()->rowCount(); ++r)
            if (c->modelo()->item(r, 0)->text() == "3")
                outra = r;
        QVERIFY(st->database().exec("DELETE FROM CORES WHERE ID_CODIGO_COR = 3"));
        const int linhas = c->modelo()->rowCount();
        Mensagens::clear();
        c->grid()->setCurrentIndex(c->modelo()->index(outra, colDs));
        QTest::keyClick(c->grid(), Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(Mensagens::recorded().last(), QStringLiteral("Erro. Exclusão Canceleda."));
        QCOMPARE(c->painel(0), QStringLiteral("Erro. Exclusão Canceleda"));
        QCOMPARE(c->modelo()->rowCount(), linhas);

        // Rows of a join or of computed columns are not written back: editing is refused.
        c->tabelasCombo()->setCurrentIndex(0);
        c->editor()->setPlainText("SELECT COUNT(*) AS n FROM CORES");
        c->ExecutaSQL();
        QVERIFY(!c->gridEditavel());
        Mensagens::clear();
        c->grid()->edit(c->modelo()->index(0, 0));
        QCOMPARE(Mensagens::recorded(), QStringList{"Erro. Edição Canceleda..."});
        QCOMPARE(c->painel(0), QStringLiteral("Erro. Edição Canceleda."));
    }

    void dicaDaTabelaPisca()
    {
        TdbSQL_Velmor *c = console();
        QVERIFY(c->tmListas()->isActive());
        QCOMPARE(c->tmListas()->interval(), 1000);
        c->tabelasCombo()->setCurrentIndex(0);
        c->tmListasTimer();
        QCOMPARE(c->tabelasCombo()->currentText(), QStringLiteral("TableNames"));
        // An emptied list blinks the hint until a table is chosen.
        c->tabelasCombo()->setEditText(QString());
        c->tmListasTimer();
        QCOMPARE(c->tabelasCombo()->currentText(), QStringLiteral("Hey, Selecione uma Tabela"));
        c->tmListasTimer();
        QCOMPARE(c->tabelasCombo()->currentText(), QString());
        QTRY_COMPARE(c->tabelasCombo()->currentText(), QStringLiteral("Hey, Selecione uma Tabela"));
        c->escolherTabela("CORES");
        c->tmListasTimer();
        QCOMPARE(c->tabelasCombo()->currentText(), QStringLiteral("CORES"));
        // An empty field list shows its hint, which never reaches the editor.
        auto *campos = c->findChild<QListWidget *>(QStringLiteral("lstCampos"));
        QVERIFY(campos);
        campos->clear();
        c->tmListasTimer();
        QCOMPARE(campos->count(), 1);
        QCOMPARE(campos->item(0)->text(), QStringLiteral("Field Names"));
        const QString antes = c->editor()->toPlainText();
        emit campos->itemActivated(campos->item(0));
        QCOMPARE(c->editor()->toPlainText(), antes);
        // Without a database the table list only asks for one.
        c->tabelasCombo()->setEditText(QStringLiteral("Selecione primeiro um DB."));
        c->escolherTabela("CORES");
        QCOMPARE(c->tabelasCombo()->currentText(), QStringLiteral("Hey! Selecione um DB!!!"));
        QCOMPARE(c->editor()->toPlainText(), antes);
    }

    void estiloDoConsole()
    {
        TdbSQL_Velmor *c = console();
        QMdiSubWindow *sub = st->form()->subJanela(6);
        auto *estilo = c->findChild<QPushButton *>("btnEstilo");
        QVERIFY(estilo);
        estilo->click();
        QVERIFY(c->livre());
        QVERIFY(sub->isHidden());
        QVERIFY(!c->isMaximized());
        QCOMPARE(st->form()->janela(6), c);
        estilo->click();
        QVERIFY(!c->livre());
        QCOMPARE(sub->widget(), c);
        QVERIFY(sub->isVisible());
        QVERIFY(!sub->isMaximized());
    }

    void analiseDasTabelas()
    {
        TdbSQL_Velmor *c = console();
        Mensagens::clear();
        Mensagens::setAnswers(QList<bool>(70, false));
        c->AnalisarTabelas();
        QCOMPARE(Mensagens::recorded().last(), QStringLiteral("Analise realizada!"));
        QVERIFY(c->resultadoAnalise()->count() >= 61);
        QCOMPARE(c->resultadoAnalise()->item(0)->text(), QStringLiteral("AREAS_CONDOMINIO - OK"));
        // A table that cannot be checked is damaged: without the repair, the analysis goes on.
        QVERIFY(st->database().exec("DROP TABLE WORK_TABLE"));
        Mensagens::clear();
        Mensagens::setAnswers({false});
        c->AnalisarTabelas();
        QVERIFY(Mensagens::recorded().contains("Erro na tabela WORK_TABLE corrigir agora?"));
        QCOMPARE(Mensagens::recorded().last(), QStringLiteral("Analise realizada!"));
        // With the repair asked for, a table the engine cannot repair stops the analysis.
        Mensagens::clear();
        Mensagens::setAnswers({true});
        c->AnalisarTabelas();
        QVERIFY2(Mensagens::recorded().contains("Erro ao reparar a tabela WORK_TABLE, contacte o administrador do sistema!"),
                 qPrintable(Mensagens::recorded().join("|")));
        QCOMPARE(Mensagens::recorded().last(), QStringLiteral("Analise realizada!"));
        // The console goes on after a repair.
        c->editor()->setPlainText("SELECT 1 AS n");
        c->ExecutaSQL();
        QCOMPARE(c->painel(0), QStringLiteral("SQL executado."));
    }

    void queriesGuardadas()
    {
        TdbSQL_Velmor *c = console();
        c->queries()->setCurrentRow(0);
        QCOMPARE(c->nomeQuery()->text(), QStringLiteral("Cores"));
        QCOMPARE(c->textoQuery()->toPlainText(), QStringLiteral("SELECT * FROM CORES"));
        c->novaQuery();
        c->nomeQuery()->setText("Pessoas ativas");
        c->textoQuery()->setPlainText("SELECT * FROM PESSOA\nWHERE CD_STATUS_PES = 'ATIVO'");
        QVERIFY(c->gravarQuery());
        QCOMPARE(st->value("SELECT DS_QUERY_QRY FROM QUERYS WHERE NM_QUERY_QRY = 'Pessoas ativas'"),
                 QStringLiteral("SELECT * FROM PESSOA\nWHERE CD_STATUS_PES = 'ATIVO'"));
        c->nomeQuery()->setText("Pessoas");
        QVERIFY(c->gravarQuery());
        QCOMPARE(st->value("SELECT COUNT(*) FROM QUERYS WHERE NM_QUERY_QRY LIKE 'Pessoas%'"), QStringLiteral("1"));
        QVERIFY(c->excluirQuery());
        QCOMPARE(st->value("SELECT COUNT(*) FROM QUERYS WHERE NM_QUERY_QRY LIKE 'Pessoas%'"), QStringLiteral("0"));
    }

    void errosNaoTratadosNaPaginaErro()
    {
        // An exception that escapes an event handler.
        class Falha : public QObject {
        public:
            bool event(QEvent *e) override
            {
                if (e->type() == QEvent::User)
                    throw std::runtime_error("falhou no evento");
                return QObject::event(e);
            }
        } falha;
        TdbSQL_Velmor *c = console();
        c->paginas()->setCurrentIndex(0);
        Mensagens::clear();
        QCoreApplication::postEvent(&falha, new QEvent(QEvent::User));
        QCoreApplication::sendPostedEvents(&falha, QEvent::User);
        QVERIFY(Mensagens::recorded().isEmpty());
        QCOMPARE(c->paginas()->currentWidget(), static_cast<QWidget *>(c->paginaErro()));
        const QString linha(36, '-');
        QCOMPARE(c->paginaErro()->toPlainText(),
                 linha + "\nstd::runtime_error\n" + linha + "\nfalhou no evento\n" + linha);

        // Once the console is closed the standard handling returns.
        c->close();
        QTRY_VERIFY(!st->form()->janelaAberta(6));
        QCoreApplication::postEvent(&falha, new QEvent(QEvent::User));
        QCoreApplication::sendPostedEvents(&falha, QEvent::User);
        QCOMPARE(Mensagens::recorded(), QStringList{"falhou no evento"});
    }

    void cleanupTestCase() { st.reset(); }
};

// The program's own application, which hands on the errors no window handles.
int main(int argc, char *argv[])
{
    velmor::VelmorApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TstShellConsole tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_shell_console.moc"
