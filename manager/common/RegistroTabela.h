#pragma once
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>

namespace velmor {

// The rows of one table as a registration screen reads and writes them: every value bound,
// every read counted by the program, a new row's key taken from LAST_INSERT_ID() on the same
// connection. The statement of the last call is kept (without its values) for the "Erro Sql"
// messages.
class RegistroTabela {
public:
    RegistroTabela(const QString &tabela, const QString &chave);

    void setConexao(const QSqlDatabase &db) { m_db = db; }
    QSqlDatabase conexao() const { return m_db; }
    QString tabela() const { return m_tabela; }
    QString chave() const { return m_chave; }

    // The rows of a statement, each a map of column name to value (text decoded from UTF-8,
    // NULL kept as a null QVariant). False when the statement fails.
    bool ler(const QString &sql, const QVariantList &valores, QList<QVariantMap> *linhas);

    // Inserts the row; the new key, or -1 when the statement fails.
    qlonglong inserir(const QVariantMap &valores);
    // Updates the row with that key; the rows changed (0 when none matched), -1 on failure.
    int atualizar(const QVariant &id, const QVariantMap &valores);

    QString ultimoSql() const { return m_ultimoSql; }
    QString ultimoErro() const { return m_ultimoErro; }

    // A value as the screens show it: NULL is "", text read as bytes is UTF-8.
    static QString texto(const QVariant &v);
    // A row as ler() gives it, from its fields (upper case) and the value of each by position.
    static QVariantMap mapa(const QStringList &campos, const std::function<QVariant(int)> &valor);

private:
    QSqlDatabase m_db;
    QString m_tabela;
    QString m_chave;
    QString m_ultimoSql;
    QString m_ultimoErro;
};

} // namespace velmor
