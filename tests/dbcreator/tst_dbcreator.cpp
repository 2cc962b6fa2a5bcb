/*
 * Runs the set-up of a database installation against a real test server and checks what it leaves
 * behind: messages, signals, files, grants and tables. The class-wide preparation points the
 * installation folder, ODBCINI and TMPDIR at temporary places. Creating the database or the user
 * only starts the database client and reports its end by a signal, so those tests set up a spy
 * first and then wait. Recorded messages are shared state, restarted before each test and between
 * steps. The full set-up test depends on its own order: database, data source, user, tables.
 */
#include "CriadorBanco.h"
#include "FormCriadorBanco.h"
#include "Db.h"
#include "InstallSettings.h"
#include "Mensagem.h"
#include "Paths.h"
#include "StationConfig.h"
#include "TestSupport.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlError>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace velmor;
using velmor::dbcreator::CriadorBanco;
using velmor::dbcreator::FormCriadorBanco;
using velmor::dbcreator::OpcoesCriador;

namespace {

const QString kConfig = QStringLiteral("CONFIGTESTE");
const QString kPrivUser = QStringLiteral("velmor_priv_t");
// Characters that would break a connection string, an option file or a shell line.
const QString kPrivPass = QStringLiteral("Pr;v}\"x\\9 '");
// dropScratch drops this database and the user below without asking, so both must stay names that
// nothing else on the test server uses.
const QString kBanco = QStringLiteral("velmor_t_dbc");
const QString kUsuario = QStringLiteral("velmor_t_dbcu");
const QString kFalhaConexao = QStringLiteral(
    "Não foi possível abrir a conexão com o banco! \nSerá necessário Criar Banco e Criar Conexão com o Banco");

QString sqlLiteral(QString s)
{
    // Backslashes go first: the other way round, the one put before a quote would be doubled and
    // the quote would end the literal. The tail of kPrivPass, x\9 ', becomes x\\9 \' inside the
    // quotes.
    s.replace("\\", "\\\\");
    s.replace("'", "\\'");
    return "'" + s + "'";
}

// Statements as the test server's root, over its socket as this OS user.
QString rootSql(const QString &sql, bool *ok = nullptr)
{
    QProcess p;
    // Only the child process gets the test server's state folder as VELMOR_STATE; the test's own
    // environment stays as it is.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VELMOR_STATE", qEnvironmentVariable("VELMOR_TEST_STATE"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VELMOR_SOURCE_DIR "/scripts/db.sh"), {"sql", "--batch", "--skip-column-names", "-e", sql});
    p.waitForFinished(30000);
    // Callers that pass no pointer, such as dropScratch, go on after a failure; a non-zero exit
    // then shows only as a warning.
    if (ok)
        *ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (p.exitCode() != 0)
        qWarning() << sql << p.readAllStandardError();
    // Trimming takes off the closing newline, so a single value can be compared directly, as with
    // the SCHEMA_NAME query.
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Reads the port from the server's state folder on each call. A missing file or a text that is no
// number gives 0, which initTestCase refuses before a test can use it.
int testPort()
{
    QFile f(qEnvironmentVariable("VELMOR_TEST_STATE") + "/mariadb/port");
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toInt() : 0;
}

} // namespace

// One object serves all tests, so the scratch folder, the installation settings and the objects on
// the server carry over from one test to the next. A test that changes a setting has to put it
// back.
class TstDbCreator : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TempHome> m_home;
    // Holds the data-source copy, the temporary folder, the shortcuts and the recorder programs
    // with their record files; it is deleted together with the test object.
    QTemporaryDir m_dir;
    // The values of ODBCINI and TMPDIR from before initTestCase, which cleanupTestCase puts back.
    QByteArray m_prevOdbcIni;
    QByteArray m_prevTmp;

    QString odbcIni() const { return m_dir.filePath("odbc.ini"); }
    QString tmpDir() const { return m_dir.filePath("tmp"); }

    // Gives the options of a working installation on the test server. Each test takes a fresh copy
    // and changes just the fields it is about, so one test's changes do not reach another.
    OpcoesCriador opcoes() const
    {
        OpcoesCriador o;
        o.banco = kBanco;
        o.usuario = kUsuario;
        o.hostUsuario = "127.0.0.1";
        o.dsn = kBanco;
        o.porta = testPort();
        o.odbcIni = odbcIni();
        o.pastaAtalhos = m_dir.filePath("Desktop");
        return o;
    }

    // Lists the files, hidden ones too, in the folder that TMPDIR names during the tests. An empty
    // list after the client ended shows that no option file with the privileged password stayed
    // there.
    QStringList leftovers() const { return QDir(tmpDir()).entryList(QDir::Files | QDir::Hidden); }

    // IF EXISTS lets this run at any point, whatever an aborted run left. Database and account are
    // separate objects on the server: dropping the database alone would keep the user, and
    // criarUsuario would then answer that it already exists.
    static void dropScratch()
    {
        rootSql("DROP DATABASE IF EXISTS `" + kBanco + "`; DROP USER IF EXISTS '" + kUsuario + "'@'127.0.0.1'");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(testPort() > 0);
        // The home must exist before the first setInstallSetting, because the settings file lies
        // below the installation folder.
        m_home = std::make_unique<test::TempHome>();
        QVERIFY(setInstallSetting(Instalacao::SenhaConfiguracao, kConfig));
        QVERIFY(setInstallSetting(Instalacao::UsuarioPrivilegiado, kPrivUser));
        QVERIFY(setInstallSetting(Instalacao::SenhaPrivilegiado, kPrivPass));
        QVERIFY(setInstallSetting(Instalacao::ChaveEmail, "CHAVE-TESTE"));

        // A privileged account with a password, as an installation has one.
        bool ok = false;
        const QString account = "'" + kPrivUser + "'@'127.0.0.1'";
        // CREATE USER IF NOT EXISTS leaves an account from an earlier run as it is, old password
        // included, so ALTER USER sets the password in both cases. GRANT OPTION is needed because
        // an account can pass on rights only with it, and criarUsuario grants them to the scratch
        // user.
        rootSql("CREATE USER IF NOT EXISTS " + account + " IDENTIFIED BY " + sqlLiteral(kPrivPass) + "; ALTER USER "
                    + account + " IDENTIFIED BY " + sqlLiteral(kPrivPass) + "; GRANT ALL PRIVILEGES ON *.* TO "
                    + account + " WITH GRANT OPTION",
                &ok);
        QVERIFY(ok);
        dropScratch();

        // A data-source file of our own, holding the shared test data source as well.
        QVERIFY(QFile::copy(qEnvironmentVariable("ODBCINI"), odbcIni()));
        // The copy above takes its source path from ODBCINI, so the variable may be redirected
        // only after it. From here on data sources are looked up in the copy and the shared file
        // stays as it was.
        m_prevOdbcIni = qgetenv("ODBCINI");
        qputenv("ODBCINI", odbcIni().toUtf8());
        // The folder is made before TMPDIR names it, since no temporary file can be created in a
        // folder that does not exist.
        QVERIFY(QDir().mkpath(tmpDir()));
        m_prevTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", tmpDir().toUtf8());
    }
    void cleanupTestCase()
    {
        dropScratch();
        rootSql("DROP USER IF EXISTS '" + kPrivUser + "'@'127.0.0.1'");
        qputenv("ODBCINI", m_prevOdbcIni);
        qputenv("TMPDIR", m_prevTmp);
        m_home.reset();
    }
    // Runs before each test function and each data row, so the first look at the recorded messages
    // shows only what that run caused.
    void init() { Mensagens::startRecording(); }

    // Every database button refuses to act without the configuration password, also on an
    // installation that has none set; "LocalHost" and the shortcuts need none.
    void configurationPasswordGuards_data()
    {
        QTest::addColumn<QString>("acao");
        QTest::addColumn<QString>("mensagem");
        // The texts are compared in full, so the punctuation counts: validar and criarBanco end
        // without an exclamation mark, the other operations with one.
        QTest::newRow("validar") << "validar" << "Senha de Configuração Inválida";
        QTest::newRow("criarBanco") << "criarBanco" << "Senha de Configuração Inválida";
        QTest::newRow("criarUsuario") << "criarUsuario" << "Senha de Configuração Inválida!";
        QTest::newRow("dsn") << "dsn" << "Senha Inválida!";
        QTest::newRow("tabelas") << "tabelas" << "Senha Inválida!";
        QTest::newRow("agendar") << "agendar" << "Senha Inválida!";
        QTest::newRow("verificar") << "verificar" << "Senha Inválida!";
    }
    void configurationPasswordGuards()
    {
        QFETCH(QString, acao);
        QFETCH(QString, mensagem);
        const QByteArray iniBefore = test::readTextFile(odbcIni()).toUtf8();
        // Each row has its own program and record file. With a shared name, a file left by one row
        // would upset the check of the next.
        const QString recordFile = m_dir.filePath("client-" + acao + ".txt");
        OpcoesCriador o = opcoes();
        o.cliente = test::writeRecorderProgram(m_dir.path(), "client-" + acao, recordFile);

        // First a wrong password against a set one, then an empty one against none. In the second
        // round the typed and the configured text are equal, so a plain comparison would let the
        // operation through.
        for (const QString &configurada : {kConfig, QString()}) {
            QVERIFY(setInstallSetting(Instalacao::SenhaConfiguracao, configurada));
            Mensagens::startRecording();
            CriadorBanco c(o);
            c.setSenhaConfig(configurada.isEmpty() ? QString() : QString("ERRADA"));
            c.setServidor("127.0.0.1");
            c.setPedirSenhaOperador([] { return QString("x"); });
            // Starts as true, so an action name that matches no branch fails the check below
            // instead of passing unnoticed.
            bool r = true;
            if (acao == "validar") r = c.validar();
            else if (acao == "criarBanco") r = c.criarBanco();
            else if (acao == "criarUsuario") r = c.criarUsuario();
            else if (acao == "dsn") r = c.criarConexaoDsn();
            else if (acao == "tabelas") r = c.criarTabelas();
            else if (acao == "agendar") r = c.agendarBackup();
            else if (acao == "verificar") r = c.verificarInstalacao();
            QVERIFY(!r);
            QCOMPARE(Mensagens::recorded(), QStringList({mensagem}));
            QVERIFY(!c.criarBancoHabilitado() && !c.criarUsuarioHabilitado() && !c.criarTabelaHabilitado());
        }
        // The loop ended with the setting empty; the later tests share this installation and
        // expect kConfig again.
        QVERIFY(setInstallSetting(Instalacao::SenhaConfiguracao, kConfig));
        QCOMPARE(test::readTextFile(odbcIni()).toUtf8(), iniBefore);
        // The recorder notes each start in this file, so its absence shows that the refusal came
        // before the client was started.
        QVERIFY(!QFile::exists(recordFile));

        Mensagens::startRecording();
        CriadorBanco c(o);
        // This object has no configuration password. The list below holds the shortcut's message
        // alone, so localHost shows none of its own.
        c.localHost();
        QCOMPARE(c.servidor(), QString("127.0.0.1"));
        QVERIFY(c.criarAtalhoVelmor());
        QCOMPARE(Mensagens::recorded(), QStringList({"Atalho Velmor criado com Sucesso!"}));
    }

    // The client is started with an argument list that holds no password; the privileged
    // account reaches it in an option file that is gone once the client ended.
    void clientGetsNoPasswordOnItsCommandLine()
    {
        const QString recordFile = m_dir.filePath("client-args.txt");
        OpcoesCriador o = opcoes();
        // The recorder runs in place of the database client and notes its arguments, so nothing is
        // created on the server.
        o.cliente = test::writeRecorderProgram(m_dir.path(), "client-args", recordFile);
        CriadorBanco c(o);
        c.setSenhaConfig(kConfig);
        c.setServidor("127.0.0.1");
        // The spy is connected before the start, so the signal cannot slip by between the call and
        // the wait.
        QSignalSpy done(&c, &CriadorBanco::bancoCriado);
        QVERIFY(c.criarBanco());
        // Both messages are there before the client's end is waited for: the second one reports
        // the start, not the result.
        QCOMPARE(Mensagens::recorded(), QStringList({"Confirma a criação do Banco VELMOR?", "Comando executado."}));
        QVERIFY(done.wait(10000));
        const auto starts = test::recordedStarts(recordFile, 1);
        QCOMPARE(starts.size(), 1);
        // The client accepts this option only as its first argument, hence the check of the
        // position.
        QVERIFY(starts.first().first().startsWith("--defaults-extra-file="));
        for (const QString &arg : starts.first()) {
            // Only the first characters of the password are searched. They come before its quote
            // and backslash, so an escaped form of it would be found as well.
            QVERIFY2(!arg.contains("Pr;v"), qPrintable(arg));
            // The SQL text must stay out of the arguments too, since an argument list can be read
            // from outside the process.
            QVERIFY(!arg.contains("CREATE"));
        }
        // Looked at only after bancoCriado, because the option file is still needed while the
        // client starts.
        QVERIFY2(leftovers().isEmpty(), qPrintable(leftovers().join(',')));
    }

    // A grant names one valid host: an empty, wildcard or quoted host is refused before the
    // client is started.
    void invalidHostIsRefused_data()
    {
        QTest::addColumn<QString>("host");
        QTest::newRow("empty") << QString();
        QTest::newRow("wildcard") << QString("%");
        // Put between quotes in an account name, this text would close the quote early and the
        // rest would be read as SQL.
        QTest::newRow("quote") << QString("localhost' OR '1");
        QTest::newRow("space") << QString("local host");
    }
    void invalidHostIsRefused()
    {
        QFETCH(QString, host);
        const QString recordFile = m_dir.filePath("client-host.txt");
        OpcoesCriador o = opcoes();
        // The configuration password is right and the other options are valid, so the refusal can
        // come only from the host.
        o.hostUsuario = host;
        o.cliente = test::writeRecorderProgram(m_dir.path(), "client-host", recordFile);
        CriadorBanco c(o);
        c.setSenhaConfig(kConfig);
        QVERIFY(!c.criarUsuario());
        QCOMPARE(Mensagens::recorded(), QStringList({"Host inválido para o usuário " + kUsuario + "!"}));
        QVERIFY(!QFile::exists(recordFile));
        // The counterpart of the refusals: a plain name, an IPv4 address and an IPv6 address must
        // still pass.
        QVERIFY(CriadorBanco::hostValido("localhost") && CriadorBanco::hostValido("10.0.0.5")
                && CriadorBanco::hostValido("::1"));
    }

    // The whole set-up on the test server: database, data source, user, the check, the
    // privileged connection and the tables; a program then connects through the data source.
    void createsDatabaseUserDataSourceAndTables()
    {
        dropScratch();
        {
            // Before anything exists "Validar" fails and offers only the database.
            CriadorBanco c(opcoes());
            c.setSenhaConfig(kConfig);
            QVERIFY(!c.validar());
            QCOMPARE(Mensagens::recorded(), QStringList({kFalhaConexao}));
            QVERIFY(c.criarBancoHabilitado() && !c.criarUsuarioHabilitado() && !c.criarTabelaHabilitado());
        }

        CriadorBanco c(opcoes());
        c.setSenhaConfig(kConfig);
        c.setServidor("127.0.0.1");

        Mensagens::startRecording();
        QSignalSpy banco(&c, &CriadorBanco::bancoCriado);
        QVERIFY(c.criarBanco());
        // criarBanco has only started the client, so the database may be looked for once this
        // signal has come.
        QVERIFY(banco.wait(30000));
        // The signal carries a success flag and a text; the text is printed when the flag is
        // false.
        QVERIFY2(banco.first().at(0).toBool(), qPrintable(banco.first().at(1).toString()));
        // Asked through root and not through the object under test, so the answer does not depend
        // on that object's own connection.
        QCOMPARE(rootSql("SELECT SCHEMA_NAME FROM information_schema.SCHEMATA WHERE SCHEMA_NAME = '" + kBanco + "'"),
                 kBanco);
        QVERIFY(leftovers().isEmpty());

        // Twice: one data source, the last server address, readable by its owner only.
        c.setServidor("127.0.0.9");
        QVERIFY(c.criarConexaoDsn());
        c.setServidor("127.0.0.1");
        Mensagens::startRecording();
        QVERIFY(c.criarConexaoDsn());
        QCOMPARE(Mensagens::recorded(),
                 QStringList({"Confirma a criação da conexão com servidor 127.0.0.1?", "Efetuar criação DSN?"}));
        const QString ini = test::readTextFile(odbcIni());
        QCOMPARE(ini.count("[" + kBanco + "]"), 1);
        QVERIFY(ini.contains("SERVER=127.0.0.1\n"));
        QVERIFY(!ini.contains("127.0.0.9"));
        // The shared test data source came in with the copy and must survive both rewrites.
        QVERIFY(ini.contains("[" + qEnvironmentVariable("VELMOR_TEST_DSN") + "]"));
        // The keys are compared as one block, so their order and spelling count. The password is
        // read from the settings because no test sets it, and the port is left open because it is
        // known only at run time.
        QVERIFY(ini.contains("Description=Controle de acesso\nSERVER=127.0.0.1\nUSER=" + kUsuario + "\nPASSWORD="
                             + installSetting(Instalacao::SenhaUsuarioBanco) + "\nDATABASE=" + kBanco + "\nPORT="));
        const auto perms = QFile::permissions(odbcIni());
        QVERIFY(perms.testFlag(QFileDevice::ReadOwner) && perms.testFlag(QFileDevice::WriteOwner));
        // The entry holds the user's password in plain text, so group and others get no right at
        // all.
        QVERIFY(!(perms & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                           | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther)));
        // Looks for hidden files named after the data-source file: rewriting it must leave no
        // temporary neighbour behind.
        QCOMPARE(QDir(m_dir.path()).entryList({".odbc.ini*"}, QDir::Files | QDir::Hidden), QStringList());

        Mensagens::startRecording();
        QSignalSpy usuario(&c, &CriadorBanco::usuarioTerminado);
        QVERIFY(c.criarUsuario());
        QVERIFY(usuario.wait(30000));
        QCOMPARE(Mensagens::recorded(), QStringList({"Usuário criado com sucesso"}));
        QVERIFY(usuario.first().at(0).toBool());
        const QString grants = rootSql("SHOW GRANTS FOR '" + kUsuario + "'@'127.0.0.1'");
        // The right has to name the scratch database; the next check rules out that it was given
        // for the whole server.
        QVERIFY2(grants.contains("ALL PRIVILEGES ON `" + kBanco + "`.*"), qPrintable(grants));
        QVERIFY2(!grants.contains("ALL PRIVILEGES ON *.*"), qPrintable(grants));
        QVERIFY(leftovers().isEmpty());

        Mensagens::startRecording();
        // Without this the first entry would still be the success of the earlier run, and the
        // check below would read that one.
        usuario.clear();
        // True again: the return value tells that the operation was started, the signal whether a
        // user was created.
        QVERIFY(c.criarUsuario());
        QVERIFY(usuario.wait(30000));
        QCOMPARE(Mensagens::recorded(), QStringList({"Usuário " + kUsuario + " já existe!"}));
        QVERIFY(!usuario.first().at(0).toBool());

        // The programs' road: the data source as its own user.
        Mensagens::startRecording();
        QVERIFY(c.verificarInstalacao());
        QCOMPARE(Mensagens::recorded(), QStringList({"Conectado"}));
        {
            // The connection and its query live in an inner block because removeDatabase must come
            // after the last copy is gone; otherwise Qt warns that the connection is still in use.
            QSqlDatabase db = QSqlDatabase::addDatabase("QODBC", "dbc_programa");
            configureOdbc(db, kBanco, QString());
            QVERIFY2(openConnection(db), qPrintable(db.lastError().text()));
            SqlQuery q(db);
            QVERIFY(q.exec("SELECT DATABASE(), CURRENT_USER()") && q.next());
            QCOMPARE(q.text(0), kBanco);
            // CURRENT_USER() gives the account the server matched, as name@host, so this shows
            // that the login was not the privileged one.
            QVERIFY(q.text(1).startsWith(kUsuario + "@"));
        }
        QSqlDatabase::removeDatabase("dbc_programa");

        {
            // A wrong typed root password: only the database button is offered.
            CriadorBanco errado(opcoes());
            errado.setSenhaConfig(kConfig);
            // Typed into a separate object, so that c keeps its own state for the steps that
            // follow.
            errado.setSenhaBanco("nao-e-esta");
            Mensagens::startRecording();
            QVERIFY(!errado.validar());
            QVERIFY(errado.criarBancoHabilitado() && !errado.criarUsuarioHabilitado());
        }

        Mensagens::startRecording();
        // The call that failed before the set-up now succeeds and enables the user and table
        // buttons as well.
        QVERIFY(c.validar());
        QCOMPARE(Mensagens::recorded(), QStringList({"Conectado"}));
        QVERIFY(c.criarUsuarioHabilitado() && c.criarTabelaHabilitado());

        Mensagens::startRecording();
        // The callback supplies the operator's password, so the test runs without input.
        c.setPedirSenhaOperador([] { return QString("Primeira#1"); });
        QVERIFY(c.criarTabelas());
        QCOMPARE(Mensagens::recorded(),
                 QStringList({"Confirma a criação das Tabelas?", "Tabelas criadas com sucesso!"}));
        // No signal is waited for: unlike the client operations, criarTabelas has done its work
        // when it returns.
        SqlQuery q(c.conexao());
        QVERIFY(q.exec("SELECT CD_ULT_VERSAO_ATUA_PAR FROM PARAMETROS") && q.next());
        QCOMPARE(q.text(0), QString("1.24.1"));
        QVERIFY(q.exec("SELECT IC_PRIM_ACESSO_USU FROM USUARIO") && q.countRows() == 1 && q.next());
        QCOMPARE(q.text(0), QString("S"));
    }

    // The window: its texts, the three buttons that "Validar" enables, the capitals of the
    // configuration password, "LocalHost", and the buttons wired to their operations.
    void window()
    {
        OpcoesCriador o = opcoes();
        // No data source has this name, so validar fails here whether or not the full set-up ran
        // before.
        o.dsn = "velmor_t_ausente";
        FormCriadorBanco form(o);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.windowTitle(), QString("BANCO VELMOR"));
        QCOMPARE(form.size(), QSize(305, 513));
        QCOMPARE(form.btnCriarBanco->text(), QString("Criar Banco \"Velmor\""));
        QCOMPARE(form.btnCriarUsuario->text(), QString("Criar Usuario Velmor"));
        QCOMPARE(form.btnCriarDsn->text(), QString("Criar Conexão Banco - DSN"));
        QCOMPARE(form.btnValidar->toolTip(), QString("Testar Conexão de Banco"));
        QVERIFY(!form.btnCriarBanco->isEnabled() && !form.btnCriarUsuario->isEnabled()
                && !form.btnCriarTabela->isEnabled());
        QCOMPARE(form.EdtSenha->echoMode(), QLineEdit::Password);

        // Typed key by key in small letters, so that the field's own conversion is put to work.
        QTest::keyClicks(form.EdtSenha, "errada");
        QCOMPARE(form.EdtSenha->text(), QString("ERRADA"));
        form.btnValidar->click();
        QCOMPARE(Mensagens::recorded(), QStringList({"Senha de Configuração Inválida"}));
        QVERIFY(!form.btnCriarBanco->isEnabled());

        form.btnLocalHost->click();
        QCOMPARE(form.edtIP->text(), QString("127.0.0.1"));

        // With the right password but no data source yet, only the database button opens.
        Mensagens::startRecording();
        // kConfig is in capitals already, so the conversion cannot change it.
        form.EdtSenha->setText(kConfig);
        form.btnValidar->click();
        QCOMPARE(Mensagens::recorded(), QStringList({kFalhaConexao}));
        QVERIFY(form.btnCriarBanco->isEnabled() && !form.btnCriarUsuario->isEnabled());

        Mensagens::startRecording();
        form.btnAtalhoControlador->click();
        QCOMPARE(Mensagens::recorded(), QStringList({"Atalho Monitor Velmor criado com Sucesso!"}));
    }

    // Desktop entries start the programs in their working folders; a failure is reported.
    void shortcuts()
    {
        CriadorBanco c(opcoes());
        QVERIFY(c.criarAtalhoVelmor());
        QVERIFY(c.criarAtalhoControlador());
        QCOMPARE(Mensagens::recorded(), QStringList({"Atalho Velmor criado com Sucesso!",
                                                     "Atalho Monitor Velmor criado com Sucesso!"}));
        const QString velmor = test::readTextFile(m_dir.filePath("Desktop/VELMOR.desktop"));
        // The quotes keep a path with spaces whole, and the newline in the expected text makes
        // sure that nothing follows the program.
        QVERIFY2(velmor.contains("Exec=\"" + programPath("Velmor") + "\"\n"), qPrintable(velmor));
        QVERIFY(velmor.contains("Path=" + installPath("Suporte/") + "\n"));
        const QString monitor = test::readTextFile(m_dir.filePath("Desktop/Monitor Velmor.desktop"));
        QVERIFY(monitor.contains("Exec=\"" + programPath("Velmor_Monitor") + "\"\n"));
        QVERIFY(monitor.contains("Path=" + installPath("Suporte/Atalho/") + "\n"));

        Mensagens::startRecording();
        OpcoesCriador o = opcoes();
        o.pastaAtalhos = odbcIni(); // a file, not a folder
        // Nothing can be created below a regular file, not even by root, whereas a write-protected
        // folder would not stop root.
        CriadorBanco falha(o);
        QVERIFY(!falha.criarAtalhoVelmor());
        QCOMPARE(Mensagens::recorded(), QStringList({"Não foi possível criar o atalho " + odbcIni() + "/VELMOR.desktop!"}));
    }
};

// The window test needs a QApplication, which this macro creates; the GUI-less variant would not
// do.
QTEST_MAIN(TstDbCreator)
#include "tst_dbcreator.moc"
