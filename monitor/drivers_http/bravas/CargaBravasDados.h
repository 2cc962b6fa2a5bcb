#pragma once
#include "BravasClient.h"

#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

#include <functional>

namespace velmor {
class SqlQuery;
}

namespace velmor::bravas {

// What the Bravas loader reads from the database to build its bodies: a person's tags,
// remote controls, schedule groups, vehicles, readers and photo, and the time windows of the
// schedule groups. Every list query takes only "ATIVO" credentials of an "ATIVO" type. A
// failed query is logged (program "Carga_BRAVAS") and gives an empty list.
class CargaBravasDados {
public:
    explicit CargaBravasDados(const QSqlDatabase &db) : m_db(db) {}

    // A tag or card code as the controllers take it: 10 decimal digits (zeros on the left,
    // or the last 10 when longer). Type 3: the Wiegand text read as its hexadecimal form;
    // type 6: the hexadecimal code; anything else as stored.
    static QString codigoTag(int tipo, const QString &codigo);

    QStringList Adicionar_Cartoes(const QString &pessoa);
    QStringList Adicionar_Remotes(const QString &pessoa);
    QStringList Pegar_Horarios(const QString &pessoa);
    QList<BravasCorpo::Veiculo> Adicionar_Tags_Remotes(const QString &pessoa);
    QStringList Monta_Rota_Pessoa(const QString &pessoa);
    bool Verifica_Facial_Ativa(const QString &pessoa);
    // The add user body; pastaFotos is the photo folder as stored (PARAMETROS).
    QByteArray Adicionar_Pessoa(const QString &pessoa, const QString &nome, const QString &pastaFotos);

    // The time windows of the add group pass, ordered by schedule so that each one's rows
    // come together; false when the query failed.
    bool lerJanelas(QList<QSqlRecord> *linhas, QString *sql = nullptr);
    // The add group body of the time window that begins at row *i; *i is left on the first row
    // of the next one (or past the end).
    static QByteArray Criar_Plano_Horario(const QList<QSqlRecord> &linhas, int *i);

    std::function<void(const QString &local, const QString &texto, bool alerta, bool arquivo)> log;

private:
    bool consultar(SqlQuery &q, const QString &sql, const QVariantList &valores, const QString &local);

    QSqlDatabase m_db;
};

} // namespace velmor::bravas
