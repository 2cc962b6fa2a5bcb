#pragma once
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVariantList>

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
    bool m_buffered = false;
    qsizetype m_pos = -1;
};

} // namespace velmor
