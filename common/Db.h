#pragma once
#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>

namespace velmor {

// What every caller of the database needs, over QODBC and MariaDB:
//  - text bound as UTF-8 (QODBC 6.4 would store a QString with a trailing NUL);
//  - rows counted by the program (the driver reports no size);
//  - new ids from LAST_INSERT_ID() on the same connection;
//  - a failed statement reported with its text, never with its bound values.
namespace Db {

// The form in which a value is bound: a QString becomes its UTF-8 bytes, a null
// QString becomes NULL; other values pass unchanged.
QVariant bindable(const QVariant &value);
QVariant text(const QString &value);

// Session settings every connection needs: an sql_mode without ANSI_QUOTES and
// without NO_BACKSLASH_ESCAPES, strict otherwise.
bool prepareSession(const QSqlDatabase &db);

qlonglong lastInsertId(const QSqlDatabase &db);

// Units of work that may nest on one connection. The outermost begin() opens the
// transaction and its commit() makes it durable; an inner one takes a savepoint, so that its
// rollback() undoes only its own writes and its commit() leaves them to the outer unit. This
// lets a caller gather several units under one commit (one flush to disk) while every unit
// keeps its own all-or-nothing behaviour. A failed commit() leaves the unit open for the
// caller's rollback().
bool begin(const QSqlDatabase &db);
bool commit(const QSqlDatabase &db);
bool rollback(const QSqlDatabase &db);
// 0 outside any unit of work.
int transactionDepth(const QSqlDatabase &db);

// ---- The connection keeper ------------------------------------------------------------
// Every statement of the programs runs through executar() (SqlQuery, the shared data module,
// the units of work above), so a connection that the server dropped (a restart, a killed
// session, a network cut) is noticed on the statement that fails:
//  - outside a unit of work the connection is reopened at once and the statement run once
//    more; when the server does not answer, the connection is marked down;
//  - inside a unit of work the unit is lost with the session: the connection is marked down
//    and nothing more of the unit runs; the unit's outermost rollback reopens it;
//  - while a connection is down its statements fail at once (nothing waits on a server that
//    is away) and a timer of the connection's thread reopens it, with a back-off from
//    primeiroMs doubling up to maximoMs.
// A reopened connection gets the session settings again and a new generation: statements
// prepared on an older generation must be prepared again (geracao()).

// A failed statement's error that means the connection to the server is gone.
bool conexaoPerdida(const QSqlError &erro);

struct IntervalosReconexao {
    int primeiroMs = 250;
    int maximoMs = 2000;
};
void setIntervalosReconexao(const IntervalosReconexao &intervalos);

// Runs one statement: tentativa runs it on the connection and fills the error when it fails.
bool executar(const QSqlDatabase &db, const std::function<bool(QSqlError &erro)> &tentativa);

// The connection is down (lost and not yet reopened).
bool caida(const QSqlDatabase &db);
// The open unit of work was ended by the server (its deadlock victim): its statements fail at
// once and its commit() fails, until its rollback().
bool desfeita(const QSqlDatabase &db);
// Changes at every reopening of the connection.
int geracao(const QSqlDatabase &db);
// Statements of the connection that failed because it was lost or down, so far.
quint64 falhasDeConexao(const QSqlDatabase &db);
// Reopens a connection that is down now, if the server answers (outside any unit of work).
bool reabrir(const QSqlDatabase &db);
// Opens the connection (no session settings), one open at a time in the whole program: the
// ODBC driver manager loads its drivers through a search path it keeps in one unguarded
// global, so two threads opening connections at once corrupt it. Every open goes here.
bool abrirUmaVez(QSqlDatabase &db);
// Opens a new connection with its session settings; one that does not open is kept down,
// reopened by the keeper on a timer of the calling thread (which must be its own).
bool abrir(const QSqlDatabase &db);

// The text of the error a statement gets while its connection is down.
QString textoConexaoIndisponivel();

// Signals of the keeper, from the thread of the connection concerned.
class Vigia : public QObject {
    Q_OBJECT
public:
    static Vigia *instance();
signals:
    void perdida(const QString &conexao, const QString &erro);
    void restabelecida(const QString &conexao);
};

} // namespace Db

class SqlQuery {
public:
    explicit SqlQuery(const QSqlDatabase &db = QSqlDatabase::database());

    // Runs a statement; with values, it is prepared and the values bound in order.
    bool exec(const QString &sql, const QVariantList &values = {});

    // Every row of the last result, read once; next() and value() then walk that copy.
    const QList<QSqlRecord> &rows();
    int countRows() { return int(rows().size()); }

    bool next();
    QVariant value(int column) const;
    QVariant value(const QString &column) const;
    // A value as text: NULL reads as "".
    QString text(int column) const;
    QString text(const QString &column) const;

    int numRowsAffected() const { return m_query.numRowsAffected(); }
    qlonglong lastInsertId() const { return Db::lastInsertId(m_db); }

    QString sql() const { return m_sql; }
    // The error of the last statement ("" after a success).
    QString lastError() const;
    QSqlQuery &raw() { return m_query; }

    // Logs the failed statement as "Erro Sql " + statement, with the caller's program
    // name and call-site code; bound values (which may hold secrets) are left out.
    void logFailure(const QString &program, const QString &site, const QString &alerta = QStringLiteral("N"),
                    const QString &exibe = QStringLiteral("N")) const;

private:
    QSqlDatabase m_db;
    QSqlQuery m_query;
    QString m_sql;
    QList<QSqlRecord> m_rows;
    QString m_erro;
    bool m_buffered = false;
    qsizetype m_pos = -1;
};

} // namespace velmor
