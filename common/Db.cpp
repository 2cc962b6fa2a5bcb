#include "Db.h"
#include "DbNativa.h"
#include "GravaLog.h"

#include <QCoreApplication>
#include <QHash>
#include <QMutex>
#include <QPointer>
#include <QSqlError>
#include <QThread>
#include <QTimer>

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
    // Kept as text until it is bound: the binding connection's driver decides its form.
    return QVariant(value);
}

bool nativa(const QSqlDatabase &db)
{
    const QString driver = db.driverName();
    return driver == QLatin1String("QMYSQL") || driver == QLatin1String("QMARIADB");
}

QVariant bindable(const QVariant &value, const QSqlDatabase &db)
{
    if (value.typeId() == QMetaType::QString && nativa(db))
        return value;
    return bindable(value);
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
// State of each connection, by connection name (a connection is used by one thread at a
// time, but connections of several threads share the table).
struct Estado {
    int depth = 0;           // open units of work
    bool caida = false;      // lost and not yet reopened
    bool desfeita = false;   // the open unit of work was ended by the server (a deadlock victim)
    int geracao = 0;
    quint64 falhas = 0;
    int esperaMs = 0;        // next back-off of the timer
    bool agendado = false;
};
QMutex g_depthLock;
QHash<QString, Estado> g_estado;
IntervalosReconexao g_intervalos;

int depthOf(const QString &name)
{
    QMutexLocker l(&g_depthLock);
    return g_estado.value(name).depth;
}

void setDepth(const QString &name, int depth)
{
    QMutexLocker l(&g_depthLock);
    g_estado[name].depth = qMax(depth, 0);
}

template <typename F>
auto comEstado(const QString &name, F f)
{
    QMutexLocker l(&g_depthLock);
    return f(g_estado[name]);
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
    const bool ok = executar(db, [&](QSqlError &erro) {
        QSqlQuery q(db);
        // Begun and ended by statements, so the session's autocommit is never toggled (two
        // round trips less per unit of work).
        if (depth == 0) {
            if (q.exec(QStringLiteral("START TRANSACTION")))
                return true;
            erro = q.lastError();
            return false;
        }
        if (q.exec(QStringLiteral("SAVEPOINT ") + savepoint(depth)))
            return true;
        erro = q.lastError();
        return false;
    });
    if (ok) {
        comEstado(name, [depth](Estado &e) {
            e.depth = depth + 1;
            if (depth == 0)
                e.desfeita = false;
            return 0;
        });
    }
    return ok;
}

bool commit(const QSqlDatabase &db)
{
    const QString name = db.connectionName();
    const int depth = depthOf(name);
    if (depth <= 0)
        return false;
    if (depth == 1) {
        // A unit the server ended is never committed: what ran after its end would be
        // committed without the rest. It stays open for the caller's rollback().
        const bool ok = executar(db, [&](QSqlError &erro) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("COMMIT")))
                return true;
            erro = q.lastError();
            return false;
        });
        if (ok)
            setDepth(name, 0);
        return ok;
    }
    const bool ok = executar(db, [&](QSqlError &erro) {
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("RELEASE SAVEPOINT ") + savepoint(depth - 1)))
            return true;
        erro = q.lastError();
        return false;
    });
    // A savepoint that is gone means the server already ended the transaction (a deadlock
    // victim); the outer unit's commit then fails.
    setDepth(name, depth - 1);
    return ok;
}

bool rollback(const QSqlDatabase &db)
{
    const QString name = db.connectionName();
    const int depth = depthOf(name);
    if (depth <= 1) {
        setDepth(name, 0);
        // The session and its transaction went with a lost connection: the unit ends by
        // opening the connection again.
        comEstado(name, [](Estado &e) { return e.desfeita = false; });
        if (caida(db))
            return reabrir(db);
        QSqlQuery q(db);
        return q.exec(QStringLiteral("ROLLBACK"));
    }
    setDepth(name, depth - 1);
    if (caida(db))
        return false;
    return executar(db, [&](QSqlError &erro) {
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + savepoint(depth - 1)))
            return true;
        erro = q.lastError();
        return false;
    });
}

// ---- The connection keeper ----

Vigia *Vigia::instance()
{
    static Vigia *v = [] {
        auto *o = new Vigia;
        if (QCoreApplication::instance())
            o->moveToThread(QCoreApplication::instance()->thread());
        return o;
    }();
    return v;
}

QString textoConexaoIndisponivel()
{
    return QStringLiteral("Conexão com o banco de dados indisponível");
}

bool conexaoPerdida(const QSqlError &erro)
{
    // MariaDB client and server codes of a session that is gone or cannot be had: server
    // gone away, lost during a query, cannot connect (socket, TCP), killed, shutting down,
    // ended for inactivity, and the connector's read and write errors on a cut socket.
    static const QStringList codigos{QStringLiteral("2006"), QStringLiteral("2013"), QStringLiteral("2002"),
                                     QStringLiteral("2003"), QStringLiteral("2055"), QStringLiteral("1927"),
                                     QStringLiteral("1053"), QStringLiteral("4031"), QStringLiteral("1077"),
                                     QStringLiteral("5013"), QStringLiteral("5014")};
    if (codigos.contains(erro.nativeErrorCode().trimmed()))
        return true;
    const QString t = erro.databaseText();
    return t.contains(QLatin1String("Server has gone away")) || t.contains(QLatin1String("Lost connection"))
           || t.contains(QLatin1String("Can't connect"));
}

void setIntervalosReconexao(const IntervalosReconexao &intervalos)
{
    QMutexLocker l(&g_depthLock);
    g_intervalos = intervalos;
}

namespace {

void logKeeper(const QString &local, const QString &mensagem)
{
    if (!auxGAL)
        return;
    const QString programa = QCoreApplication::applicationName().isEmpty() ? QStringLiteral("Db")
                                                                           : QCoreApplication::applicationName();
    Grava_Log(programa, QStringLiteral("S"), local, QStringLiteral("G"), QStringLiteral("S"), QStringLiteral("N"),
              QStringLiteral("N"), mensagem, QStringLiteral("N"), AppLog::habMensagens());
}

// One per thread that owns a connection: the keeper's timers run in that thread.
QObject *contextoDaThread()
{
    static QMutex lock;
    static QHash<QThread *, QPointer<QObject>> contextos;
    QThread *t = QThread::currentThread();
    QMutexLocker l(&lock);
    QPointer<QObject> &c = contextos[t];
    if (!c) {
        c = new QObject;
        QObject::connect(t, &QThread::finished, c, &QObject::deleteLater, Qt::DirectConnection);
        QObject::connect(c, &QObject::destroyed, [t] {
            QMutexLocker l2(&lock);
            contextos.remove(t);
        });
    }
    return c;
}

QMutex g_aberturas;

// Closes and opens the connection again, with its session settings.
bool reabrirAgora(const QString &name)
{
    QSqlDatabase db = QSqlDatabase::database(name, false);
    if (!db.isValid())
        return false;
    db.close();
    if (!abrirUmaVez(db))
        return false;
    prepareSession(db);
    comEstado(name, [](Estado &e) {
        e.caida = false;
        e.depth = 0;
        ++e.geracao;
        e.esperaMs = 0;
        return 0;
    });
    logKeeper(QStringLiteral("DbCn02"), QStringLiteral("Conexão com o banco de dados restabelecida (%1)").arg(name));
    emit Vigia::instance()->restabelecida(name);
    return true;
}

void agendarReabertura(const QString &name)
{
    const int espera = comEstado(name, [](Estado &e) {
        if (e.agendado)
            return -1;
        e.agendado = true;
        e.esperaMs = e.esperaMs <= 0 ? g_intervalos.primeiroMs : qMin(e.esperaMs * 2, g_intervalos.maximoMs);
        return e.esperaMs;
    });
    if (espera < 0)
        return;
    QTimer::singleShot(espera, contextoDaThread(), [name] {
        const bool tentar = comEstado(name, [](Estado &e) {
            e.agendado = false;
            // A unit of work that was open when the connection went is ended by its owner first.
            return e.caida && e.depth == 0;
        });
        if (!QSqlDatabase::contains(name)) {
            // The connection was removed: a later one of the same name starts afresh.
            QMutexLocker l(&g_depthLock);
            g_estado.remove(name);
            return;
        }
        const bool caida = comEstado(name, [](Estado &e) { return e.caida; });
        if (!caida)
            return;
        if (!tentar || !reabrirAgora(name))
            agendarReabertura(name);
    });
}

void marcarPerdida(const QString &name, const QSqlError &erro)
{
    const bool nova = comEstado(name, [](Estado &e) {
        const bool jaCaida = e.caida;
        e.caida = true;
        return !jaCaida;
    });
    if (nova) {
        logKeeper(QStringLiteral("DbCn01"), QStringLiteral("Conexão com o banco de dados perdida (%1): %2")
                                                .arg(name, erro.databaseText().left(200)));
        emit Vigia::instance()->perdida(name, erro.databaseText());
    }
}

void contarFalha(const QString &name)
{
    comEstado(name, [](Estado &e) { return ++e.falhas; });
}

} // namespace

bool executar(const QSqlDatabase &db, const std::function<bool(QSqlError &erro)> &tentativa)
{
    const QString name = db.connectionName();
    if (caida(db)) {
        contarFalha(name);
        agendarReabertura(name);
        return false;
    }
    // Inside a unit of work the server ended, nothing more runs: a statement would run on its
    // own, outside the unit, and stay whatever the unit's owner then decides.
    if (comEstado(name, [](Estado &e) { return e.depth > 0 && e.desfeita; }))
        return false;
    QSqlError erro;
    if (tentativa(erro))
        return true;
    if (!conexaoPerdida(erro)) {
        // A deadlock victim's transaction is rolled back whole by the server.
        if (erro.nativeErrorCode().trimmed() == QLatin1String("1213"))
            comEstado(name, [](Estado &e) { return e.desfeita = e.depth > 0; });
        return false;
    }
    marcarPerdida(name, erro);
    if (depthOf(name) == 0 && reabrirAgora(name)) {
        QSqlError outra;
        if (tentativa(outra))
            return true;
        if (!conexaoPerdida(outra))
            return false;
        marcarPerdida(name, outra);
    }
    contarFalha(name);
    agendarReabertura(name);
    return false;
}

bool desfeita(const QSqlDatabase &db)
{
    return comEstado(db.connectionName(), [](Estado &e) { return e.depth > 0 && e.desfeita; });
}

bool caida(const QSqlDatabase &db)
{
    return comEstado(db.connectionName(), [](Estado &e) { return e.caida; });
}

int geracao(const QSqlDatabase &db)
{
    return comEstado(db.connectionName(), [](Estado &e) { return e.geracao; });
}

quint64 falhasDeConexao(const QSqlDatabase &db)
{
    return comEstado(db.connectionName(), [](Estado &e) { return e.falhas; });
}

bool reabrir(const QSqlDatabase &db)
{
    if (!caida(db) || depthOf(db.connectionName()) > 0)
        return !caida(db);
    return reabrirAgora(db.connectionName());
}

bool abrirUmaVez(QSqlDatabase &db)
{
    QMutexLocker l(&g_aberturas);
    return db.open();
}

bool abrir(const QSqlDatabase &db)
{
    QSqlDatabase c = db;
    if (abrirUmaVez(c)) {
        prepareSession(c);
        return true;
    }
    // Down from the start: its statements fail at once as an outage, and the keeper opens it
    // on the connection's thread as soon as the server answers.
    marcarPerdida(db.connectionName(), c.lastError());
    agendarReabertura(db.connectionName());
    return false;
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
    m_erro.clear();
    m_buffered = false;
    m_pos = -1;
    const bool ok = Db::executar(m_db, [&](QSqlError &erro) {
        // Prepared on every run: after a reopened connection the query gets a new statement.
        bool feito;
        if (values.isEmpty()) {
            feito = m_query.exec(sql);
        } else {
            feito = m_query.prepare(sql);
            if (feito) {
                for (const QVariant &v : values)
                    m_query.addBindValue(Db::bindable(v, m_db));
                feito = m_query.exec();
            }
        }
        if (!feito)
            erro = m_query.lastError();
        return feito;
    });
    if (!ok)
        m_erro = Db::caida(m_db)      ? Db::textoConexaoIndisponivel()
                 : Db::desfeita(m_db) ? QStringLiteral("Transação desfeita pelo servidor")
                                      : m_query.lastError().text();
    return ok;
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
    return m_erro;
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
