#pragma once
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <memory>

class QSemaphore;

namespace velmor {
class ConexaoPropria;
}

namespace velmor::test {

// The private test server's data source (set by the test environment).
QString testDsn();

// A scratch database velmor_t_<name> on the private test server, made empty for the test
// and dropped afterwards, reached through the test data source.
// The unit 901, route 901, schedule group 901 and all-day schedule 901 that the road
// scenarios' residents share.
QStringList sqlMoradiaComum();

class TestDatabase {
public:
    explicit TestDatabase(const QString &name);
    ~TestDatabase();
    bool ok() const { return m_ok; }
    QString error() const { return m_error; }
    QSqlDatabase db() const;
    QString connectionName() const { return m_connection; }
    QString databaseName() const { return m_database; }
    // A data source text that selects this database (for a further connection).
    QString dataSource() const;
    // Runs a statement (or several, one per call); fails the caller's QVERIFY with its error.
    bool exec(const QString &sql, QString *error = nullptr) const;
private:
    QString m_connection;
    QString m_database;
    bool m_ok = false;
    QString m_error;
};

// Another session takes a table for itself (LOCK TABLES ... WRITE), so that other sessions'
// statements on it wait: a statement that a program runs on the wrong thread shows as that
// thread standing still. The table is let go by soltar(), or after limiteMs at the latest, so
// such a fault fails the test instead of hanging it.
class TravaTabela {
public:
    // Null when the table could not be taken.
    static std::unique_ptr<TravaTabela> travar(const TestDatabase &db, const QString &tabela, int limiteMs = 10000);
    ~TravaTabela();
    void soltar();
    // Sessions of the test's database waiting for a table another session holds.
    static int esperando(const TestDatabase &db);

private:
    TravaTabela() = default;
    std::unique_ptr<ConexaoPropria> m_sessao;
    std::shared_ptr<QSemaphore> m_solta;
    bool m_solto = false;
};

// Statements the server has taken from one connection so far: its session's "Questions",
// which counts the statement that reads it too.
qint64 perguntasDaSessao(const QSqlDatabase &db);

} // namespace velmor::test
