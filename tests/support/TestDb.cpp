#include "TestDb.h"
#include "ConexaoPropria.h"
#include "Db.h"
#include "StationConfig.h"

#include <QSemaphore>
#include <QTest>

#include <QSqlError>
#include <QSqlQuery>

namespace velmor::test {

QStringList sqlMoradiaComum()
{
    return {
        QStringLiteral("INSERT INTO UNIDADES (ID_CODIGO_UNI, CD_UNIDADE1_UNI, CD_UNIDADE2_UNI, CD_UNIDADE3_UNI, "
                       "CD_STATUS_UNI, QT_VAGAS_UNI, QT_VAGAS_OCUPADA_UNI) VALUES (901, '101', 'A', '', 'ATIVO', 1, 0)"),
        QStringLiteral("INSERT INTO ROTAS (ID_CODIGO_ROT, DS_ROTA_ROT, CD_STATUS_ROT) VALUES (901, 'ROTA GERAL', 'ATIVO')"),
        QStringLiteral("INSERT INTO GRUPO_HORARIOS (ID_CODIGO_GRH, DS_GRUPO_HORARIO_GRH, CD_STATUS_GRH) VALUES "
                       "(901, 'MORADORES', 'ATIVO')"),
        QStringLiteral("INSERT INTO HORARIOS (ID_CODIGO_HOR, DS_HORARIO_HOR, HR_INICIO_HOR, HR_FIM_HOR, IC_SEG_HOR, "
                       "IC_TER_HOR, IC_QUA_HOR, IC_QUI_HOR, IC_SEX_HOR, IC_SAB_HOR, IC_DOM_HOR, CD_STATUS_HOR) VALUES "
                       "(901, 'DIA TODO', '1899-12-30 00:00:00', '1899-12-30 23:59:59', 'True', 'True', 'True', 'True', "
                       "'True', 'True', 'True', 'ATIVO')"),
    };
}

QString testDsn()
{
    const QString dsn = qEnvironmentVariable("VELMOR_TEST_DSN");
    return dsn.isEmpty() ? QStringLiteral("VelmorTest") : dsn;
}

TestDatabase::TestDatabase(const QString &name)
    : m_connection(QStringLiteral("test_") + name), m_database(QStringLiteral("velmor_t_") + name)
{
    {
        QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_connection + QStringLiteral("_admin"));
        configureOdbc(admin, testDsn(), QString());
        if (!admin.open()) {
            m_error = admin.lastError().text();
        } else {
            QSqlQuery q(admin);
            if (!q.exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(m_database))
                || !q.exec(QStringLiteral("CREATE DATABASE `%1` CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci")
                               .arg(m_database)))
                m_error = q.lastError().text();
            admin.close();
        }
    }
    QSqlDatabase::removeDatabase(m_connection + QStringLiteral("_admin"));
    if (!m_error.isEmpty())
        return;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_connection);
    configureOdbc(db, dataSource(), QString());
    m_ok = openConnection(db);
    if (!m_ok)
        m_error = db.lastError().text();
}

TestDatabase::~TestDatabase()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (db.isOpen()) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(m_database));
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(m_connection);
}

QSqlDatabase TestDatabase::db() const
{
    return QSqlDatabase::database(m_connection, false);
}

QString TestDatabase::dataSource() const
{
    return testDsn() + QStringLiteral(";DATABASE=") + m_database;
}

bool TestDatabase::exec(const QString &sql, QString *error) const
{
    QSqlQuery q(db());
    if (q.exec(sql))
        return true;
    if (error)
        *error = q.lastError().text();
    return false;
}

std::unique_ptr<TravaTabela> TravaTabela::travar(const TestDatabase &db, const QString &tabela, int limiteMs)
{
    std::unique_ptr<TravaTabela> t(new TravaTabela);
    t->m_solta = std::make_shared<QSemaphore>();
    t->m_sessao = std::make_unique<ConexaoPropria>(db.connectionName());
    auto travada = std::make_shared<int>(-1);
    t->m_sessao->executar<bool>(
        [tabela](const QSqlDatabase &c) { return SqlQuery(c).exec(QStringLiteral("LOCK TABLES %1 WRITE").arg(tabela)); },
        [travada](const bool &ok) { *travada = ok ? 1 : 0; });
    t->m_sessao->executar([solta = t->m_solta, limiteMs](const QSqlDatabase &c) {
        solta->tryAcquire(1, limiteMs);
        SqlQuery(c).exec(QStringLiteral("UNLOCK TABLES"));
    });
    if (!QTest::qWaitFor([travada] { return *travada >= 0; }, 5000) || *travada != 1)
        return nullptr;
    return t;
}

TravaTabela::~TravaTabela()
{
    soltar();
}

void TravaTabela::soltar()
{
    if (m_solta && !m_solto)
        m_solta->release();
    m_solto = true;
}

int TravaTabela::esperando(const TestDatabase &db)
{
    SqlQuery q(db.db());
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE DB = DATABASE() "
                               "AND STATE LIKE 'Waiting for table%'"))
        || !q.next())
        return -1;
    return q.value(0).toInt();
}

qint64 perguntasDaSessao(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SHOW SESSION STATUS LIKE 'Questions'")) || !q.next())
        return -1;
    return q.value(1).toLongLong();
}

} // namespace velmor::test
