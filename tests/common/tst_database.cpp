#include "ConexaoPropria.h"
#include "Db.h"
#include "DbNativa.h"
#include "InstallSettings.h"
#include "Mensagem.h"
#include "Paths.h"
#include "StationConfig.h"
#include "TestDb.h"
#include "TestSupport.h"
#include "Validacao.h"

#include <QFile>
#include <QSqlError>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <thread>

using namespace velmor;

namespace {
// A connection of its own that the server drops (KILL from the test's connection, as a
// restart or an administrator would): its id, and a way to end it.
struct Sessao {
    QString nome;
    QSqlDatabase db;
    explicit Sessao(const QString &origem, const QString &n) : nome(n)
    {
        db = QSqlDatabase::cloneDatabase(origem, n);
        db.open();
    }
    ~Sessao()
    {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(nome);
    }
    QString id() const
    {
        QSqlQuery q(db);
        return q.exec("SELECT CONNECTION_ID()") && q.next() ? q.value(0).toString() : QString();
    }
};

// A TCP relay to the test server on a thread of its own (a connection's statements block
// the test's thread): closing it is the server going away, opening it again its return.
class Rele : public QObject {
public:
    explicit Rele(quint16 destino) : m_destino(destino)
    {
        moveToThread(&m_thread);
        m_thread.start();
    }
    ~Rele() override
    {
        QMetaObject::invokeMethod(this, [this] { fecharAqui(); delete m_server; m_server = nullptr; },
                                  Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    quint16 abrir(quint16 porta = 0)
    {
        quint16 r = 0;
        QMetaObject::invokeMethod(this, [&] {
            if (!m_server) {
                m_server = new QTcpServer;
                QObject::connect(m_server, &QTcpServer::newConnection, m_server, [this] { aceitar(); });
            }
            m_server->listen(QHostAddress::LocalHost, porta);
            r = m_server->serverPort();
        }, Qt::BlockingQueuedConnection);
        return r;
    }
    void fechar() { QMetaObject::invokeMethod(this, [this] { fecharAqui(); }, Qt::BlockingQueuedConnection); }

private:
    void aceitar()
    {
        while (QTcpSocket *a = m_server->nextPendingConnection()) {
            auto *b = new QTcpSocket;
            b->connectToHost(QHostAddress::LocalHost, m_destino);
            m_pares << qMakePair(a, b);
            QObject::connect(a, &QTcpSocket::readyRead, b, [a, b] { b->write(a->readAll()); });
            QObject::connect(b, &QTcpSocket::readyRead, a, [a, b] { a->write(b->readAll()); });
            QObject::connect(a, &QTcpSocket::disconnected, b, &QTcpSocket::disconnectFromHost);
            QObject::connect(b, &QTcpSocket::disconnected, a, &QTcpSocket::disconnectFromHost);
        }
    }
    void fecharAqui()
    {
        if (m_server)
            m_server->close();
        for (auto &[a, b] : m_pares) {
            a->abort();
            b->abort();
            a->deleteLater();
            b->deleteLater();
        }
        m_pares.clear();
    }
    QThread m_thread;
    QTcpServer *m_server = nullptr;
    QList<QPair<QTcpSocket *, QTcpSocket *>> m_pares;
    quint16 m_destino;
};

} // namespace

class TstDatabase : public QObject {
    Q_OBJECT
    test::TestDatabase *m_db = nullptr;

    static void writeIni(const QString &path, const QByteArray &text)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

    bool derrubar(const QString &id) { return m_db->exec("KILL CONNECTION " + id); }


private slots:
    void initTestCase()
    {
        m_db = new test::TestDatabase("database");
        QVERIFY2(m_db->ok(), qPrintable(m_db->error()));
        QVERIFY(m_db->exec("CREATE TABLE T_EVT (ID_CODIGO_EVT INT AUTO_INCREMENT PRIMARY KEY, "
                           "NM_EVT VARCHAR(300), TS_EVT DATETIME, SEGREDO_EVT VARBINARY(512))"));
    }
    void cleanupTestCase() { delete m_db; }
    void init() { Mensagens::startRecording(); }

    // Text, date-time and AES values reach the server intact through the data source.
    void roundTrip_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("accents") << QString("Não Identificado");
        QTest::newRow("cedilla and quotes") << QString("Conexão ç \"x\" 'y' \\z");
        QTest::newRow("empty") << QString("");
        QTest::newRow("long") << QString(280, QChar(0x00E9));
    }
    void roundTrip()
    {
        QFETCH(QString, name);
        test::TempHome home;
        QVERIFY(setInstallSetting("ChaveDadosPessoais", "chave-de-teste-ção"));
        const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther
            | QFileDevice::WriteOther;
        QVERIFY(!(QFile::permissions(installSettingsPath()) & others));
        const QString key = installSetting("ChaveDadosPessoais");
        const QDateTime at(QDate(2026, 2, 28), QTime(23, 59, 58));

        SqlQuery ins(m_db->db());
        QVERIFY2(ins.exec("INSERT INTO T_EVT (NM_EVT, TS_EVT, SEGREDO_EVT) VALUES (?, ?, AES_ENCRYPT(?, ?))",
                          {name, at, QString("segredo ção"), key}),
                 qPrintable(ins.lastError()));
        const qlonglong id = ins.lastInsertId();
        QVERIFY(id > 0);

        SqlQuery sel(m_db->db());
        QVERIFY(sel.exec("SELECT NM_EVT, TS_EVT, CAST(AES_DECRYPT(SEGREDO_EVT, ?) AS CHAR CHARACTER SET utf8mb4), "
                         "CHAR_LENGTH(NM_EVT) FROM T_EVT WHERE ID_CODIGO_EVT = ?",
                         {key, id}));
        QCOMPARE(sel.countRows(), 1);
        QVERIFY(sel.next());
        QCOMPARE(sel.text(0), name);
        QCOMPARE(sel.value(1).toDateTime(), at);
        QCOMPARE(sel.text(2), QString("segredo ção"));
        QCOMPARE(sel.value(3).toLongLong(), qlonglong(name.size()));   // no stray NUL on the server
    }

    void countsRowsAndReadsNullAsEmpty()
    {
        SqlQuery q(m_db->db());
        QVERIFY(q.exec("INSERT INTO T_EVT (NM_EVT) VALUES (NULL), (NULL)"));
        QVERIFY(q.exec("SELECT NM_EVT FROM T_EVT WHERE NM_EVT IS NULL"));
        QCOMPARE(q.countRows(), 2);
        int seen = 0;
        while (q.next()) {
            QCOMPARE(q.text(0), QString());
            ++seen;
        }
        QCOMPARE(seen, 2);
        QVERIFY(!q.exec("SELECT * FROM NAO_EXISTE"));
        QVERIFY(!q.lastError().isEmpty());
    }

    // Nested units of work: an inner rollback undoes only its own writes, the outer commit
    // makes the rest durable; outside any unit nothing is pending.
    void nestedUnitsOfWork()
    {
        const QSqlDatabase db = m_db->db();
        SqlQuery q(db);
        QVERIFY(q.exec("DELETE FROM T_EVT"));
        auto nomes = [&] {
            SqlQuery r(db);
            r.exec("SELECT GROUP_CONCAT(NM_EVT ORDER BY NM_EVT) FROM T_EVT");
            r.next();
            return r.text(0);
        };
        QCOMPARE(Db::transactionDepth(db), 0);
        QVERIFY(Db::begin(db));
        QVERIFY(q.exec("INSERT INTO T_EVT (NM_EVT) VALUES ('a')"));
        QVERIFY(Db::begin(db));
        QCOMPARE(Db::transactionDepth(db), 2);
        QVERIFY(q.exec("INSERT INTO T_EVT (NM_EVT) VALUES ('b')"));
        QVERIFY(Db::rollback(db));
        QVERIFY(Db::begin(db));
        QVERIFY(q.exec("INSERT INTO T_EVT (NM_EVT) VALUES ('c')"));
        QVERIFY(Db::commit(db));
        QCOMPARE(Db::transactionDepth(db), 1);
        QVERIFY(Db::commit(db));
        QCOMPARE(Db::transactionDepth(db), 0);
        QCOMPARE(nomes(), QStringLiteral("a,c"));
        // An outer rollback takes the committed inner unit with it.
        QVERIFY(Db::begin(db));
        QVERIFY(Db::begin(db));
        QVERIFY(q.exec("INSERT INTO T_EVT (NM_EVT) VALUES ('d')"));
        QVERIFY(Db::commit(db));
        QVERIFY(Db::rollback(db));
        QCOMPARE(Db::transactionDepth(db), 0);
        QCOMPARE(nomes(), QStringLiteral("a,c"));
        QVERIFY(!Db::commit(db));
    }

    // A unit of work runs with the session's autocommit untouched; when the server ends it
    // under us (its deadlock victim), nothing more of it runs and it cannot be committed, so
    // no statement after the deadlock is left behind on its own; its rollback starts afresh.
    void deadlockVictimEndsTheUnit()
    {
        const QSqlDatabase db = m_db->db();
        SqlQuery q(db);
        QVERIFY(q.exec("DELETE FROM T_EVT"));
        QVERIFY(q.exec("INSERT INTO T_EVT (ID_CODIGO_EVT, NM_EVT) VALUES (1, 'x'), (2, 'y')"));
        QVERIFY(Db::begin(db));
        QVERIFY(q.exec("SELECT @@autocommit, @@in_transaction") && q.next());
        QCOMPARE(q.text(0) + q.text(1), QStringLiteral("11"));
        QVERIFY(q.exec("UPDATE T_EVT SET TS_EVT = NOW() WHERE ID_CODIGO_EVT = 1"));
        // Another session, heavier, so the server takes ours as the victim: it holds 'y' and
        // then waits for 'x'.
        std::atomic<int> fase{0};
        const QString origem = db.connectionName();
        std::thread outro([&fase, origem] {
            {
                QSqlDatabase c = QSqlDatabase::cloneDatabase(origem, QStringLiteral("deadlock_outro"));
                QVERIFY(c.open());
                QSqlQuery o(c);
                o.exec("START TRANSACTION");
                o.exec("INSERT INTO T_EVT (NM_EVT) SELECT CONCAT('p', seq) FROM seq_1_to_300");
                o.exec("UPDATE T_EVT SET TS_EVT = NOW() WHERE ID_CODIGO_EVT = 2");
                fase = 1;
                o.exec("UPDATE T_EVT SET TS_EVT = NOW() WHERE ID_CODIGO_EVT = 1");
                o.exec("ROLLBACK");
            }
            QSqlDatabase::removeDatabase(QStringLiteral("deadlock_outro"));
        });
        const auto fim = qScopeGuard([&outro] { outro.join(); });
        while (fase == 0)
            QThread::msleep(1);
        QThread::msleep(100);
        const bool vitima = !q.exec("UPDATE T_EVT SET TS_EVT = NOW() WHERE ID_CODIGO_EVT = 2");
        QVERIFY(vitima);
        QVERIFY(Db::desfeita(db));
        QVERIFY(!q.exec("INSERT INTO T_EVT (NM_EVT) VALUES ('z')"));
        QVERIFY(!Db::commit(db));
        QCOMPARE(Db::transactionDepth(db), 1);
        QVERIFY(Db::rollback(db));
        QVERIFY(!Db::desfeita(db));
        QVERIFY(Db::begin(db));
        QVERIFY(q.exec("INSERT INTO T_EVT (NM_EVT) VALUES ('w')"));
        QVERIFY(Db::commit(db));
        QVERIFY(q.exec("SELECT GROUP_CONCAT(NM_EVT ORDER BY NM_EVT) FROM T_EVT"));
        QVERIFY(q.next());
        QCOMPARE(q.text(0), QStringLiteral("w,x,y"));
    }

    // Outside a unit of work the failing statement reopens the connection and runs again:
    // the caller never sees the loss, and statements prepared on the old session (the data
    // module's) are prepared again.
    void lostConnectionIsReopenedForTheStatement()
    {
        Sessao s(m_db->connectionName(), "keeper_reopen");
        QVERIFY(s.db.isOpen());
        TdmValidacoes dm(s.db, TdmValidacoes::Avisos::Log);
        QVERIFY(dm.Validacao_TimeStamp_Servidor().isValid());
        QSignalSpy perdida(Db::Vigia::instance(), &Db::Vigia::perdida);
        QSignalSpy volta(Db::Vigia::instance(), &Db::Vigia::restabelecida);
        const int geracao = Db::geracao(s.db);
        const QString antes = s.id();
        QVERIFY(derrubar(antes));

        SqlQuery q(s.db);
        QVERIFY2(q.exec("SELECT CONNECTION_ID(), @@SESSION.sql_mode"), qPrintable(q.lastError()));
        QVERIFY(q.next());
        QVERIFY(q.text(0) != antes);
        QVERIFY(q.text(1).contains("STRICT_TRANS_TABLES"));
        QCOMPARE(perdida.count(), 1);
        QCOMPARE(volta.count(), 1);
        QCOMPARE(Db::geracao(s.db), geracao + 1);
        QCOMPARE(Db::falhasDeConexao(s.db), quint64(0));
        QVERIFY(!Db::caida(s.db));

        // The module's prepared statement belongs to the killed session: prepared anew.
        QVERIFY(derrubar(s.id()));
        QVERIFY(dm.Validacao_TimeStamp_Servidor().isValid());
        QCOMPARE(Db::falhasDeConexao(s.db), quint64(0));
    }

    // The server away: the failing statement finds no server to reopen, so the connection is
    // down and its statements fail at once; the keeper's timer reopens it when the server is
    // back, with no statement needed.
    void serverAwayTimerReopens()
    {
        QFile portFile(qEnvironmentVariable("VELMOR_TEST_STATE") + "/mariadb/port");
        QVERIFY(portFile.open(QIODevice::ReadOnly));
        Rele rele(quint16(portFile.readAll().trimmed().toUInt()));
        const quint16 porta = rele.abrir();
        QVERIFY(porta != 0);
        Db::setIntervalosReconexao({50, 200});
        {
            QSqlDatabase c = QSqlDatabase::addDatabase("QODBC", "keeper_away");
            // With SERVER= in it the driver is not told the data source: name it.
            c.setDatabaseName("DSN=" + m_db->dataSource() + ";SERVER=127.0.0.1;PORT=" + QString::number(porta));
            QVERIFY2(c.open(), qPrintable(c.lastError().text()));
            SqlQuery q(c);
            QVERIFY(q.exec("SELECT 1"));
            rele.fechar();
            QSignalSpy volta(Db::Vigia::instance(), &Db::Vigia::restabelecida);
            QVERIFY(!q.exec("SELECT 1"));
            QVERIFY2(Db::caida(c), qPrintable(q.lastError()));
            QVERIFY(!q.exec("SELECT 2"));
            QCOMPARE(q.lastError(), Db::textoConexaoIndisponivel());
            QCOMPARE(Db::falhasDeConexao(c), quint64(2));
            QCOMPARE(volta.count(), 0);
            QCOMPARE(rele.abrir(porta), porta);
            QVERIFY(volta.wait(5000));
            QCOMPARE(volta.first().first().toString(), QString("keeper_away"));
            QVERIFY(!Db::caida(c));
            QVERIFY(q.exec("SELECT 3"));
            c.close();
        }
        QSqlDatabase::removeDatabase("keeper_away");
        Db::setIntervalosReconexao({});
    }

    // Inside a unit of work the session takes the unit with it: the failing statement is not
    // run again (it would commit half a unit), nothing more of the unit runs, and the unit's
    // rollback gives a working connection back.
    void lossInsideAUnitOfWorkEndsTheUnit()
    {
        Sessao s(m_db->connectionName(), "keeper_unit");
        QVERIFY(m_db->exec("DELETE FROM T_EVT"));
        SqlQuery q(s.db);
        QVERIFY(Db::begin(s.db));
        QVERIFY(q.exec("INSERT INTO T_EVT (NM_EVT) VALUES ('antes')"));
        QVERIFY(Db::begin(s.db));
        QVERIFY(derrubar(s.id()));
        QVERIFY(!q.exec("INSERT INTO T_EVT (NM_EVT) VALUES ('durante')"));
        QVERIFY(Db::caida(s.db));
        QVERIFY(!q.exec("INSERT INTO T_EVT (NM_EVT) VALUES ('depois')"));
        QCOMPARE(q.lastError(), Db::textoConexaoIndisponivel());
        QCOMPARE(Db::falhasDeConexao(s.db), quint64(2));
        QVERIFY(!Db::rollback(s.db));   // the inner unit
        QVERIFY(Db::caida(s.db));
        QVERIFY(Db::rollback(s.db));    // the outer one reopens
        QVERIFY(!Db::caida(s.db));
        QCOMPARE(Db::transactionDepth(s.db), 0);
        QVERIFY(q.exec("INSERT INTO T_EVT (NM_EVT) VALUES ('novo')"));
        SqlQuery r(m_db->db());
        QVERIFY(r.exec("SELECT GROUP_CONCAT(NM_EVT) FROM T_EVT") && r.next());
        QCOMPARE(r.text(0), QString("novo"));
    }

    void startupConnection_data()
    {
        QTest::addColumn<QString>("dataSource");
        QTest::addColumn<bool>("opens");
        QTest::newRow("private data source") << test::testDsn() << true;
        QTest::newRow("unknown data source") << QString("NaoExiste") << false;
        QTest::newRow("empty data source") << QString() << false;
    }
    void startupConnection()
    {
        QFETCH(QString, dataSource);
        QFETCH(bool, opens);
        VelmorConfig cfg;
        cfg.Usuario_DB = "velmor";
        cfg.Instancia_DB = dataSource;
        QSqlDatabase db = odbcConnection("startup");
        QCOMPARE(conectarBancoPrincipal(db, cfg, FalhaConexao::Connect), opens);
        const QString text = "Provider=MSDASQL.1;Persist Security Info=False;User ID=velmor;Data Source=" + dataSource;
        QCOMPARE(mainConnectionString(cfg), text);
        if (opens) {
            QVERIFY(Mensagens::recorded().isEmpty());
            SqlQuery q(db);
            QVERIFY(q.exec("SELECT @@SESSION.sql_mode") && q.next());
            QVERIFY(!q.text(0).contains("ANSI_QUOTES"));
            QVERIFY(!q.text(0).contains("NO_BACKSLASH_ESCAPES"));
            // Opening again warns first when the program asks for it.
            QVERIFY(conectarBancoPrincipal(db, cfg, FalhaConexao::Connect, true));
            QCOMPARE(Mensagens::recorded(), QStringList{"Conexão DB Pré Ativada!"});
        } else {
            QCOMPARE(Mensagens::recorded(),
                     QStringList{"Não foi possível se conectar ao Banco de Dados connect String = " + text + "!"});
        }
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("startup");
    }

    void failureSpellings()
    {
        QCOMPARE(mensagemFalhaConexao(FalhaConexao::Conect, "X"),
                 QString("Não foi possível se conectar ao Banco de Dados conect String = X!"));
        QCOMPARE(mensagemFalhaConexao(FalhaConexao::ConnectInicial, "X"),
                 QString("Não foi possível se conectar ao Banco de Dados Connect String = X!"));
    }

    void configFileDefaultsAndDBConnect()
    {
        test::TempHome home;
        setProgramDirOverride(home.path());
        const QString ini = velmorConfigPath();
        QCOMPARE(ini, home.file("VelmorConfig.ini"));

        // Missing file: every key empty, the monitor's station "1".
        QCOMPARE(readVelmorConfig().Estacao, QString());
        QCOMPARE(readVelmorConfig(ConfigLocation::BesideProgram, "1").Estacao, QString("1"));

        writeIni(ini, "[VelmorConfig]\r\nEstacao=3\r\nBanco=mysql\r\nUsuario_DB=velmor\r\nInstancia_DB="
                      + test::testDsn().toUtf8() + "\r\nProvider_DB=MSDASQL.1\r\nClientName=a,b\r\n");
        VelmorConfig cfg = readVelmorConfig();
        QCOMPARE(cfg.Estacao, QString("3"));
        QCOMPARE(cfg.ClientName, QString("a,b"));
        QCOMPARE(cfg.HabMensagens, QString());
        QVERIFY(!switchOn(cfg.HabMensagens));

        // The comparison of Banco is exact.
        QSqlDatabase db = odbcConnection("dbconnect");
        QVERIFY(!DBConnect(db));
        QCOMPARE(Mensagens::recorded(), QStringList{"Banco desconhecido, verificar configurações!"});

        QVERIFY(writeVelmorConfigKey(ini, "Banco", "MYSQL"));
        QString text;
        QVERIFY(DBConnect(db, &text));
        QCOMPARE(text, "Provider=MSDASQL.1;Persist Security Info=False;User ID=velmor;Data Source=" + test::testDsn());
        QVERIFY(!db.isOpen());
        QVERIFY(openConnection(db));
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("dbconnect");
        setProgramDirOverride(QString());
    }

    void brokenConfigFile()
    {
        test::TempHome home;
        writeIni(home.file("VelmorConfig.ini"), QByteArray("\x00\xff[[[garbage\nEstacao", 20));
        const VelmorConfig cfg = readVelmorConfigFile(home.file("VelmorConfig.ini"));
        QCOMPARE(cfg.Instancia_DB, QString());
        QSqlDatabase db = odbcConnection("broken");
        QVERIFY(!conectarBancoPrincipal(db, cfg, FalhaConexao::Conect));
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("broken");
    }

    // A server that takes the connection and never speaks: the open fails by time-out.
    // Work handed to a connection of its own runs off the caller's thread, on a connection
    // other than the caller's, one at a time in the order given; the answers come back on the
    // caller's thread in that order; destroying it still runs what was handed over.
    void conexaoPropriaKeepsOrder()
    {
        QThread *const aqui = QThread::currentThread();
        SqlQuery limpa(m_db->db());
        QVERIFY(limpa.exec("DELETE FROM T_EVT"));
        QList<int> respostas;
        bool foraDaqui = true, conexaoPropria = true;
        auto *c = new ConexaoPropria(m_db->db().connectionName());
        const int n = 50;
        for (int i = 0; i < n; ++i)
            c->executar<int>(
                [i, &foraDaqui, &conexaoPropria, aqui, nome = m_db->db().connectionName()](const QSqlDatabase &db) {
                    foraDaqui = foraDaqui && QThread::currentThread() != aqui;
                    conexaoPropria = conexaoPropria && db.connectionName() != nome;
                    SqlQuery q(db);
                    return q.exec("INSERT INTO T_EVT (NM_EVT) VALUES (?)", {QString::number(i)}) ? i : -1;
                },
                [&respostas, aqui](const int &r) {
                    QVERIFY(QThread::currentThread() == aqui);
                    respostas << r;
                });
        QTRY_COMPARE(respostas.size(), n);
        for (int i = 0; i < n; ++i)
            QCOMPARE(respostas[i], i);
        QVERIFY(foraDaqui);
        QVERIFY(conexaoPropria);
        c->executar([](const QSqlDatabase &db) {
            SqlQuery q(db);
            q.exec("INSERT INTO T_EVT (NM_EVT) VALUES ('ultimo')");
        });
        delete c;
        SqlQuery q(m_db->db());
        QVERIFY(q.exec("SELECT NM_EVT FROM T_EVT ORDER BY ID_CODIGO_EVT"));
        QStringList nomes;
        while (q.next())
            nomes << q.text(0);
        QCOMPARE(nomes.size(), n + 1);
        QCOMPARE(nomes.first(), QString("0"));
        QCOMPARE(nomes.last(), QString("ultimo"));
    }

    // The native protocol reaches the data source the ODBC connection names, its database
    // included (the connection text's DATABASE over the data source's), with the data source
    // read as the driver manager reads it: keys in any case, the user's file over the system's.
    // Text is bound as text, so it compares by the column's collation and NULL stays NULL.
    void nativeProtocolSameDataSource_data()
    {
        QTest::addColumn<bool>("ownFile");
        QTest::newRow("test data source") << false;
        QTest::newRow("user file, lower-case keys") << true;
    }
    void nativeProtocolSameDataSource()
    {
        QFETCH(bool, ownFile);
        if (!QSqlDatabase::isDriverAvailable("QMYSQL"))
            QSKIP("Qt's MySQL driver is not installed");
        test::TempHome home;
        const QByteArray previous = qgetenv("ODBCINI");
        auto volta = qScopeGuard([&] { qputenv("ODBCINI", previous); });
        QSqlDatabase odbc = m_db->db();
        QString fonte = m_db->dataSource();
        if (ownFile) {
            // Same server, under another name and with the wrong database: the connection
            // text's DATABASE must win.
            QString porta, senha;
            for (const QString &l : test::readTextFile(qEnvironmentVariable("ODBCINI")).split('\n')) {
                if (l.startsWith("PORT="))
                    porta = l.mid(5).trimmed();
                if (l.startsWith("PASSWORD="))
                    senha = l.mid(9).trimmed();
            }
            const QString ini = home.file("odbc.ini");
            writeIni(ini, ("[Outra]\ndriver = MariaDB\nserver = 127.0.0.1\nport = " + porta
                           + "\ndatabase = nao_existe\nuid = velmor\npwd = " + senha + "\n").toUtf8());
            qputenv("ODBCINI", ini.toUtf8());
            fonte = "DSN=Outra;DATABASE=" + m_db->dataSource().section("DATABASE=", 1).section(';', 0, 0);
        }
        {
            QSqlDatabase origem = QSqlDatabase::cloneDatabase(odbc, "origem_nativa");
            origem.setDatabaseName(fonte);
            QSqlDatabase c = conexaoNativa("nativa", origem);
            QVERIFY(c.isValid());
            QVERIFY2(c.open(), qPrintable(c.lastError().text()));
            QVERIFY(Db::nativa(c));
            SqlQuery q(c);
            QVERIFY2(q.exec("DELETE FROM T_EVT"), qPrintable(q.lastError()));
            QVERIFY(q.exec("INSERT INTO T_EVT (NM_EVT) VALUES (?), (?)", {Db::text("José Ação"), Db::text(QString())}));
            QVERIFY(q.exec("SELECT COUNT(*) FROM T_EVT WHERE NM_EVT = ?", {Db::text("JOSÉ AÇÃO")}));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toInt(), 1);
            QVERIFY(q.exec("SELECT NM_EVT, CHAR_LENGTH(NM_EVT) FROM T_EVT WHERE NM_EVT IS NOT NULL"));
            QCOMPARE(q.countRows(), 1);
            QVERIFY(q.next());
            QCOMPARE(q.text(0), QString("José Ação"));
            QCOMPARE(q.value(1).toInt(), 9);
            QVERIFY(q.exec("SELECT COUNT(*) FROM T_EVT WHERE NM_EVT IS NULL"));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toInt(), 1);
        }
        QSqlDatabase::removeDatabase("nativa");
        QSqlDatabase::removeDatabase("origem_nativa");
    }

    void silentServerTimesOut()
    {
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        test::TempHome home;
        const QString odbcIni = home.file("odbc.ini");
        QByteArray text = test::readTextFile(qEnvironmentVariable("ODBCINI")).toUtf8();
        text += "\n[Silencio]\nDriver=MariaDB\nSERVER=127.0.0.1\nPORT=" + QByteArray::number(silent.serverPort())
            + "\nDATABASE=velmor\nUSER=velmor\n";
        writeIni(odbcIni, text);
        const QByteArray previous = qgetenv("ODBCINI");
        qputenv("ODBCINI", odbcIni.toUtf8());
        VelmorConfig cfg;
        cfg.Instancia_DB = "Silencio";
        cfg.Usuario_DB = "velmor";
        QSqlDatabase db = odbcConnection("silent");
        QElapsedTimer t;
        t.start();
        QVERIFY(!conectarBancoPrincipal(db, cfg, FalhaConexao::Conect));
        QVERIFY(t.elapsed() < 60000);
        QCOMPARE(Mensagens::recorded().size(), 1);
        qputenv("ODBCINI", previous);
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("silent");
    }
};

QTEST_GUILESS_MAIN(TstDatabase)
#include "tst_database.moc"
