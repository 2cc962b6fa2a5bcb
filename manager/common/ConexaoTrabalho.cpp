#include "ConexaoTrabalho.h"

#include "Db.h"

#include <QSqlError>
#include <QUuid>

namespace velmor {

ConexaoTrabalho::ConexaoTrabalho(const QString &origem, const QString &prefixo)
    : m_nome(prefixo + QLatin1Char('_') + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    QSqlDatabase db = QSqlDatabase::cloneDatabase(origem, m_nome);
    m_ok = Db::abrirUmaVez(db);
    if (m_ok)
        Db::prepareSession(db);
    else
        m_erro = db.lastError().text();
}

ConexaoTrabalho::~ConexaoTrabalho()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_nome, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_nome);
}

QSqlDatabase ConexaoTrabalho::db() const
{
    return QSqlDatabase::database(m_nome, false);
}

} // namespace velmor
