// The real ParkingReset against the private database: counters, directions and the reset
// row; a failing statement logged with its code while the others still run; no database.
#include "NewDatabase.h"
#include "ResetPark.h"
#include "TestDb.h"
#include "TestSupport.h"

#include <QDir>
#include <QProcess>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

using namespace velmor;
using namespace velmor::test;
using velmor::parking::ResetPark;

namespace {

// The occupied counts 2, 0 and 5 add up to the 7 that semBanco() expects to find untouched.
// Operator 7 and the year 2020 differ from what a reset writes, operator 0 and the current time,
// so a row that was passed over shows. The active credentials cover 'E', 'S' and NULL; the
// inactive ones cover 'E' and 'S'.
const char *const kFixture[] = {
    "DELETE FROM UNIDADES",
    "DELETE FROM DISPOSITIVOS",
    "DELETE FROM LOG_RESET_VAGA",
    "INSERT INTO UNIDADES (ID_CODIGO_UNI, CD_UNIDADE1_UNI, CD_STATUS_UNI, QT_VAGAS_OCUPADA_UNI, CD_USU_ULT_ATU_UNI, "
    "TS_ULT_ATU_UNI) VALUES (1,'101','ATIVO',2,7,'2020-01-01 00:00:00'), (2,'102','ATIVO',0,7,'2020-01-01 00:00:00'), "
    "(3,'103','INATIVO',5,7,'2020-01-01 00:00:00')",
    "INSERT INTO DISPOSITIVOS (ID_CODIGO_DSP, ID_CODIGO_PES_DSP, ID_CODIGO_DPT_DSP, CD_DISPOSITIVO_DSP, CD_STATUS_DSP, "
    "IC_ULT_SENTIDO_VAGA_DSP) VALUES (10,1,3,'C10','ATIVO','E'), (11,1,3,'C11','ATIVO','S'), "
    "(12,1,3,'C12','ATIVO',NULL), (13,1,3,'C13','INATIVO','E'), (14,1,3,'C14','INATIVO','S')",
};

} // namespace

// One database, program folder and home serve the whole run. initTestCase() builds them once, and
// init() puts the rows, logs and pop-up record back before each test and each data row, so no case
// depends on an earlier one.
class TstParkingReset : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void reset_data();
    void reset();
    void semBanco();

private:
    int rodar(const QString &dataSource, QString *erro = nullptr);
    QString scalar(const QString &sql);
    QString logAplicacao() const;

    std::unique_ptr<TestDatabase> m_db;
    QTemporaryDir m_dir;
    QString m_bin, m_home, m_popups;
};

void TstParkingReset::initTestCase()
{
    m_db = std::make_unique<TestDatabase>(QStringLiteral("parking"));
    QVERIFY2(m_db->ok(), qPrintable(m_db->error()));
    QString erro;
    QVERIFY2(schema::createNewDatabase(m_db->db(), QStringLiteral("senha-inicial"), &erro), qPrintable(erro));
    m_bin = m_dir.filePath("bin");
    m_home = m_dir.filePath("home");
    QVERIFY(QDir().mkpath(m_bin) && QDir().mkpath(m_home));
    // The program is run from a copy because rodar() writes VelmorConfig.ini beside it, and the
    // build folder should not receive that file.
    QVERIFY(QFile::copy(QStringLiteral(VELMOR_BIN_DIR "/ParkingReset"), m_bin + "/ParkingReset"));
    QFile(m_bin + "/ParkingReset").setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // The alert pop-up is recorded by a stand-in in the install folder.
    m_popups = m_dir.filePath("popups.txt");
    QVERIFY(!writeRecorderProgram(m_home, "MessageScreen", m_popups).isEmpty());
}

void TstParkingReset::cleanupTestCase()
{
    m_db.reset();
}

void TstParkingReset::init()
{
    QString erro;
    // The fixture names only some of the columns. Without strict mode the server fills in a
    // default for a left-out column that has none, where it would otherwise refuse the row. The
    // setting lasts only as long as this connection.
    QVERIFY(m_db->exec("SET SESSION sql_mode=''"));
    for (const char *sql : kFixture)
        QVERIFY2(m_db->exec(QString::fromUtf8(sql), &erro), qPrintable(erro));
    QDir(m_home + "/LOG").removeRecursively();
    QFile::remove(m_popups);
}

int TstParkingReset::rodar(const QString &dataSource, QString *erro)
{
    // Written anew for each run, since the data source changes between tests. The result is the
    // exit code, -1 if the file could not be written or the program did not start or end in time,
    // and -2 after a crash. `erro` is filled only when the program has ended by itself.
    QFile ini(m_bin + "/VelmorConfig.ini");
    if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return -1;
    ini.write("[VelmorConfig]\nBanco=MYSQL\nUsuario_DB=\nInstancia_DB=\"" + dataSource.toUtf8()
              + "\"\nProvider_DB=MSDASQL.1\nHabMensagens=S\n");
    ini.close();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VELMOR_HOME", m_home);
    env.remove("QT_QPA_PLATFORM");
    env.remove("DISPLAY");
    p.setProcessEnvironment(env);
    p.start(m_bin + "/ParkingReset", {});
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    if (erro)
        *erro = QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
}

QString TstParkingReset::scalar(const QString &sql)
{
    QSqlQuery q(m_db->db());
    // A failed query or an empty result gives a marker that no check expects, so it shows up as a
    // mismatch and not as an empty value.
    if (!q.exec(sql) || !q.next())
        return QStringLiteral("<erro>");
    return q.value(0).toString();
}

QString TstParkingReset::logAplicacao() const
{
    const QDir pasta(m_home + "/LOG/Aplicacao");
    const QStringList arquivos = pasta.entryList({ "Log_Aplicacao*.CSV" }, QDir::Files);
    // An empty result means that the one log file exists but holds nothing, which reset() relies
    // on for the row without failures. No file, or more than one, gives the marker instead.
    return arquivos.size() == 1 ? readTextFile(pasta.filePath(arquivos.first())) : QStringLiteral("<no log file>");
}

void TstParkingReset::reset_data()
{
    QTest::addColumn<QString>("tabela");  // the table renamed away so that its statement fails
    QTest::addColumn<QString>("local");
    QTest::addColumn<QString>("sql");

    QTest::newRow("every statement succeeds") << "" << "" << "";
    QTest::newRow("units fail") << "UNIDADES" << "jgy7*(" << ResetPark::kSqlUnidades;
    QTest::newRow("credentials fail") << "DISPOSITIVOS" << "JUAq34" << ResetPark::kSqlDispositivos;
    QTest::newRow("reset row fails") << "LOG_RESET_VAGA" << "oghtre" << ResetPark::kSqlLog;
}

void TstParkingReset::reset()
{
    QFETCH(QString, tabela);
    QFETCH(QString, local);
    QFETCH(QString, sql);

    if (!tabela.isEmpty())
        QVERIFY(m_db->exec("RENAME TABLE " + tabela + " TO " + tabela + "_FORA"));
    QString erro;
    const int status = rodar(m_db->dataSource(), &erro);
    // The name is put back before the first check: a failed check leaves the function at once, and
    // the table would stay missing for the rows after it. The queries below need it too.
    if (!tabela.isEmpty())
        QVERIFY(m_db->exec("RENAME TABLE " + tabela + "_FORA TO " + tabela));

    // One failed statement is enough for status 1, and nothing goes to standard error; semBanco()
    // expects 2 and a message there.
    QCOMPARE(status, tabela.isEmpty() ? 0 : 1);
    QCOMPARE(erro, QString());

    // Every unit, any status, at zero by operator 0 just now; unless that statement failed.
    const QString zeradas = scalar("SELECT COUNT(*) FROM UNIDADES WHERE QT_VAGAS_OCUPADA_UNI = 0 "
                                   "AND CD_USU_ULT_ATU_UNI = 0 AND TS_ULT_ATU_UNI > NOW() - INTERVAL 5 MINUTE");
    // Unit 102 had a count of 0 from the start, so the count alone would prove nothing. With its
    // operator 7 and 2020 date it does not match until the statement has run, hence 0 after a
    // failure and not 1.
    QCOMPARE(zeradas, tabela == "UNIDADES" ? QString("0") : QString("3"));
    // Active credentials "A", inactive ones as they were.
    const QString sentidos = scalar("SELECT GROUP_CONCAT(CONCAT(ID_CODIGO_DSP, '=', IFNULL(IC_ULT_SENTIDO_VAGA_DSP, '-')) "
                                    "ORDER BY ID_CODIGO_DSP) FROM DISPOSITIVOS");
    // IFNULL keeps credential 12 in the list: CONCAT with a NULL is NULL, and GROUP_CONCAT leaves
    // NULLs out.
    QCOMPARE(sentidos, tabela == "DISPOSITIVOS" ? QString("10=E,11=S,12=-,13=E,14=S")
                                                : QString("10=A,11=A,12=A,13=E,14=S"));
    // One reset row by operator 0, unless that insert failed.
    QCOMPARE(scalar("SELECT COUNT(*) FROM LOG_RESET_VAGA"), tabela == "LOG_RESET_VAGA" ? QString("0") : QString("1"));
    if (tabela != "LOG_RESET_VAGA")
        QCOMPARE(scalar("SELECT COUNT(*) FROM LOG_RESET_VAGA WHERE CD_USU_CAD_LRV = 0 "
                        "AND TS_CADASTRO_LRV > NOW() - INTERVAL 5 MINUTE"),
                 QString("1"));

    const QString log = logAplicacao();
    if (tabela.isEmpty()) {
        QCOMPARE(log, QString());  // the month's log is opened, and nothing is written
        // A timeout of 0 reads the record once without waiting.
        QCOMPARE(recordedStarts(m_popups, 0, 0).size(), 0);
        return;
    }
    // One alert line, double quotes removed from the statement, and its pop-up.
    const QStringList linhas = log.split("\r\n", Qt::SkipEmptyParts);
    QCOMPARE(linhas.size(), 1);
    const QString mensagem = "Erro Sql " + QString(sql).remove('"');
    QVERIFY2(linhas.first().endsWith("\"ResetPark\" \"" + local + "\" \"" + mensagem + "\""), qPrintable(linhas.first()));
    // The program may end before the pop-up it started has written its record, so this waits up to
    // the default five seconds for one start.
    const QList<QStringList> popups = recordedStarts(m_popups, 1);
    QCOMPARE(popups.size(), 1);
    QCOMPARE(popups.first(), (QStringList{ "N", "S", "ResetPark -->> " + local + " - " + mensagem }));
}

void TstParkingReset::semBanco()
{
    QString erro;
    QCOMPARE(rodar(QStringLiteral("VelmorSemFonte"), &erro), 2);
    // The provider and data source in this text come from the ini file that rodar() writes, so a
    // change there has to be made here as well.
    const QString texto = "Não foi possível se conectar ao Banco de Dados connect String = "
                          "Provider=MSDASQL.1;Persist Security Info=False;User ID=;Data Source=VelmorSemFonte!";
    QCOMPARE(erro.trimmed(), texto);
    QVERIFY2(logAplicacao().contains("\"ResetPark\" \"RPcon1\" \"" + texto + "\""), qPrintable(logAplicacao()));
    QCOMPARE(scalar("SELECT COUNT(*) FROM LOG_RESET_VAGA"), QString("0"));
    // 2 + 0 + 5 from the fixture; a reset that had reached this database would have left 0.
    QCOMPARE(scalar("SELECT SUM(QT_VAGAS_OCUPADA_UNI) FROM UNIDADES"), QString("7"));
}

QTEST_MAIN(TstParkingReset)
#include "tst_parking_reset.moc"
