#include "Db.h"
#include "GravaLog.h"

#include <QHash>
#include <QMutex>
#include <QSqlError>

namespace velmor {

namespace Db {

QVariant bindable(const QVariant &value)
{
    if (value.typeId() == QMetaType::QString) {
        if (value.isNull())
            return QVariant(QMetaType::fromType<QByteArray>());
        const QByteArray bytes = value.toString().toUtf8();
        // An empty but non-null QByteArray binds as '' (a default one would bind as NULL).
        return bytes.isNull() ? QVariant(QByteArray("", 0)) : QVariant(bytes);
    }
    return value;
}

QVariant text(const QString &value)
{
    return bindable(QVariant(value));
}

bool prepareSession(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    return q.exec(QStringLiteral(
        "SET SESSION sql_mode='STRICT_TRANS_TABLES,ERROR_FOR_DIVISION_BY_ZERO,NO_ENGINE_SUBSTITUTION'"));
}

qlonglong lastInsertId(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT LAST_INSERT_ID()")) || !q.next())
        return 0;
    return q.value(0).toLongLong();
}

namespace {
// Depth of the open units of work, per connection name (a connection is used by one thread
// at a time, but connections of several threads share the table).
QMutex g_depthLock;
QHash<QString, int> g_depth;

int depthOf(const QString &name)
{
    QMutexLocker l(&g_depthLock);
    return g_depth.value(name);
}

void setDepth(const QString &name, int depth)
{
    QMutexLocker l(&g_depthLock);
    if (depth <= 0)
        g_depth.remove(name);
    else
        g_depth.insert(name, depth);
}

QString savepoint(int level)
{
    return QStringLiteral("velmor_sp%1").arg(level);
}
} // namespace

bool begin(const QSqlDatabase &db)
{
    const QString name = db.connectionName();
    const int depth = depthOf(name);
    bool ok;
    if (depth == 0) {
        QSqlDatabase c = db;
        ok = c.transaction();
    } else {
        QSqlQuery q(db);
        ok = q.exec(QStringLiteral("SAVEPOINT ") + savepoint(depth));
    }
    if (ok)
        setDepth(name, depth + 1);
    return ok;
}

bool commit(const QSqlDatabase &db)
{
    const QString name = db.connectionName();
    const int depth = depthOf(name);
    if (depth <= 0)
        return false;
    if (depth == 1) {
        QSqlDatabase c = db;
        if (!c.commit())
            return false;
        setDepth(name, 0);
        return true;
    }
    QSqlQuery q(db);
    const bool ok = q.exec(QStringLiteral("RELEASE SAVEPOINT ") + savepoint(depth - 1));
    // A savepoint that is gone means the server already ended the transaction (a deadlock
    // victim); the outer unit finds that out when it commits.
    setDepth(name, depth - 1);
    return ok;
}

bool rollback(const QSqlDatabase &db)
{
    const QString name = db.connectionName();
    const int depth = depthOf(name);
    if (depth <= 1) {
        setDepth(name, 0);
        QSqlDatabase c = db;
        return c.rollback();
    }
    QSqlQuery q(db);
    const bool ok = q.exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + savepoint(depth - 1));
    setDepth(name, depth - 1);
    return ok;
}

int transactionDepth(const QSqlDatabase &db)
{
    return depthOf(db.connectionName());
}

} // namespace Db

SqlQuery::SqlQuery(const QSqlDatabase &db)
    : m_db(db), m_query(db)
{
}

bool SqlQuery::exec(const QString &sql, const QVariantList &values)
{
    m_sql = sql;
    m_rows.clear();
    m_buffered = false;
    m_pos = -1;
    if (values.isEmpty())
        return m_query.exec(sql);
    if (!m_query.prepare(sql))
        return false;
    for (const QVariant &v : values)
        m_query.addBindValue(Db::bindable(v));
    return m_query.exec();
}

const QList<QSqlRecord> &SqlQuery::rows()
{
    if (!m_buffered) {
        m_buffered = true;
        if (m_query.isActive() && m_query.isSelect()) {
            while (m_query.next())
                m_rows.append(m_query.record());
        }
        m_pos = -1;
    }
    return m_rows;
}

bool SqlQuery::next()
{
    if (!m_buffered)
        return m_query.next();
    if (m_pos + 1 >= m_rows.size()) {
        m_pos = m_rows.size();
        return false;
    }
    ++m_pos;
    return true;
}

QVariant SqlQuery::value(int column) const
{
    if (!m_buffered)
        return m_query.value(column);
    if (m_pos < 0 || m_pos >= m_rows.size())
        return {};
    return m_rows.at(m_pos).value(column);
}

QVariant SqlQuery::value(const QString &column) const
{
    if (!m_buffered)
        return m_query.value(column);
    if (m_pos < 0 || m_pos >= m_rows.size())
        return {};
    return m_rows.at(m_pos).value(column);
}

static QString asText(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QString();
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

QString SqlQuery::text(int column) const { return asText(value(column)); }
QString SqlQuery::text(const QString &column) const { return asText(value(column)); }

QString SqlQuery::lastError() const
{
    return m_query.lastError().text();
}

void SqlQuery::logFailure(const QString &program, const QString &site, const QString &alerta,
                          const QString &exibe) const
{
    if (!auxGAL)
        return;
    Grava_Log(program, alerta, site, QStringLiteral("G"), QStringLiteral("S"), exibe, QStringLiteral("N"),
              QStringLiteral("Erro Sql ") + m_sql, QStringLiteral("N"), AppLog::habMensagens());
}

} // namespace velmor
