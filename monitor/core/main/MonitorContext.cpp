#include "MonitorContext.h"

#include "Db.h"
#include "MonitorLog.h"
#include "Validacao.h"

#include <QAtomicPointer>
#include <QCoreApplication>

#include <cstdlib>

namespace velmor::monitor {

namespace {
QAtomicPointer<MonitorContext> g_context;
}

MonitorContext::MonitorContext(QObject *parent)
    : QObject(parent), m_connection(QString::fromLatin1(QSqlDatabase::defaultConnection))
{
    g_context.storeRelease(this);
    m_relogio.start();
}

MonitorContext::~MonitorContext()
{
    m_dm.reset();
    g_context.testAndSetOrdered(this, nullptr);
}

MonitorContext *MonitorContext::instance()
{
    return g_context.loadAcquire();
}

QSqlDatabase MonitorContext::db() const
{
    return QSqlDatabase::database(m_connection, false);
}

bool MonitorContext::Parametros()
{
    SqlQuery q(db());
    const QString sql = QStringLiteral("SELECT * FROM PARAMETROS");
    const bool lido = q.exec(sql);
    if (!lido && Db::caida(db()) && !m_parametros.isEmpty()) {
        // The server is away: the row read last holds until the connection is back, so a
        // short outage does not end the program (the keep-alive is the last resort).
        return true;
    }
    if (!lido || q.countRows() < 1) {
        qWarning("PARAMETROS: %s", qPrintable(q.lastError()));
        logMonitor(QStringLiteral("Monitor"), QStringLiteral("jDE565"),
                   QStringLiteral("Erro Sql") + QLatin1Char('\r') + sql, true, true);
        fatal(1);
        return false;
    }
    m_parametros = q.rows().first();
    m_linhaLidaEm = m_relogio.elapsed();
    return true;
}

QString MonitorContext::parametro(const QString &coluna) const
{
    const int i = m_parametros.indexOf(coluna);
    if (i < 0)
        return QString();
    const QVariant v = m_parametros.value(i);
    if (v.isNull())
        return QString();
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

QString MonitorContext::parametroAtual(const QString &coluna)
{
    // Only a column the row is known to have (its name goes into the statement).
    if (m_parametros.indexOf(coluna) < 0) {
        if (!Parametros())
            return QString();
        return parametro(coluna);
    }
    const qint64 agora = m_relogio.elapsed();
    const qint64 lidaEm = qMax(m_linhaLidaEm, m_colunaLidaEm.value(coluna, -1));
    if (lidaEm >= 0 && agora - lidaEm < m_validadeParametroMs)
        return parametro(coluna);
    if (!m_dm || m_dmConexao != m_connection) {
        m_dm = std::make_unique<TdmValidacoes>(db(), TdmValidacoes::Avisos::Log);
        m_dmConexao = m_connection;
    }
    const TdmValidacoes::Resultado r = m_dm->executar(QStringLiteral("SELECT ") + coluna
                                                      + QStringLiteral(" FROM PARAMETROS"));
    if (!r.ok && Db::caida(db()))
        return parametro(coluna); // the value read last holds while the server is away
    if (!r.ok || r.count() < 1) {
        qWarning("PARAMETROS: %s", qPrintable(r.erro));
        logMonitor(QStringLiteral("Monitor"), QStringLiteral("jDE565"),
                   QStringLiteral("Erro Sql") + QLatin1Char('\r') + r.sql, true, true);
        fatal(1);
        return QString();
    }
    m_parametros.setValue(coluna, r.valor(0, 0));
    m_colunaLidaEm.insert(coluna, agora);
    return parametro(coluna);
}

void MonitorContext::fatal(int exitCode)
{
    if (m_fatal) {
        m_fatal(exitCode);
        return;
    }
    std::exit(exitCode);
}

void MonitorContext::HandleCustomMessage(qulonglong handle, const QString &text)
{
    if (m_customMessage)
        m_customMessage(handle, text);
}

} // namespace velmor::monitor
