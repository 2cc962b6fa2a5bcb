#include "RegistroTabela.h"

#include "Db.h"

#include <QSqlField>
#include <QSqlRecord>

namespace velmor {

RegistroTabela::RegistroTabela(const QString &tabela, const QString &chave) : m_tabela(tabela), m_chave(chave) {}

QString RegistroTabela::texto(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QString();
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    return v.toString();
}

bool RegistroTabela::ler(const QString &sql, const QVariantList &valores, QList<QVariantMap> *linhas)
{
    m_ultimoSql = sql;
    SqlQuery q(m_db);
    if (!q.exec(sql, valores)) {
        m_ultimoErro = q.lastError();
        return false;
    }
    linhas->clear();
    const QList<QSqlRecord> &rs = q.rows();
    linhas->reserve(rs.size());
    // The names are made once: every row's map shares them.
    QStringList campos;
    if (!rs.isEmpty())
        for (int i = 0; i < rs.first().count(); ++i)
            campos << rs.first().fieldName(i).toUpper();
    for (const QSqlRecord &r : rs)
        linhas->append(mapa(campos, [&r](int i) { return r.value(i); }));
    return true;
}

QVariantMap RegistroTabela::mapa(const QStringList &campos, const std::function<QVariant(int)> &valor)
{
    QVariantMap m;
    for (int i = 0; i < campos.size(); ++i) {
        const QVariant v = valor(i);
        m.insert(campos.at(i),
                 v.typeId() == QMetaType::QByteArray && !v.isNull() ? QVariant(QString::fromUtf8(v.toByteArray())) : v);
    }
    return m;
}

qlonglong RegistroTabela::inserir(const QVariantMap &valores)
{
    QStringList colunas, marcas;
    QVariantList binds;
    for (auto it = valores.cbegin(); it != valores.cend(); ++it) {
        if (it.key() == m_chave)
            continue;
        colunas << it.key();
        marcas << QStringLiteral("?");
        binds << it.value();
    }
    m_ultimoSql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(m_tabela, colunas.join(QStringLiteral(", ")),
                                                                          marcas.join(QStringLiteral(", ")));
    SqlQuery q(m_db);
    if (!q.exec(m_ultimoSql, binds)) {
        m_ultimoErro = q.lastError();
        return -1;
    }
    return q.lastInsertId();
}

int RegistroTabela::atualizar(const QVariant &id, const QVariantMap &valores)
{
    QStringList sets;
    QVariantList binds;
    for (auto it = valores.cbegin(); it != valores.cend(); ++it) {
        if (it.key() == m_chave)
            continue;
        sets << it.key() + QStringLiteral(" = ?");
        binds << it.value();
    }
    binds << id;
    m_ultimoSql = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?").arg(m_tabela, sets.join(QStringLiteral(", ")), m_chave);
    SqlQuery q(m_db);
    if (!q.exec(m_ultimoSql, binds)) {
        m_ultimoErro = q.lastError();
        return -1;
    }
    return q.numRowsAffected();
}

} // namespace velmor
