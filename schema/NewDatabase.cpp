#include "NewDatabase.h"

#include "AtuSistema.h"
#include "Db.h"
#include "SchemaTables.h"
#include "Seeds.h"

namespace velmor::schema {

namespace {

bool falha(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

bool createNewDatabase(const QSqlDatabase &db, const QString &firstOperatorPassword, QString *error)
{
    return createNewDatabase(db, LoginOperadorInicial, firstOperatorPassword, error);
}

bool createNewDatabase(const QSqlDatabase &db, const QString &firstOperatorLogin,
                       const QString &firstOperatorPassword, QString *error)
{
    if (!db.isOpen())
        return falha(error, QStringLiteral("Banco não conectado!"));
    if (firstOperatorPassword.isEmpty() || firstOperatorLogin.trimmed().isEmpty())
        return falha(error, QStringLiteral("Operador inicial sem login ou senha"));

    QString detalhe;
    if (!createBaseTables(db, &detalhe))
        return falha(error, detalhe);
    // The row the upgrade stamps and whose newer columns it fills.
    if (!seedParametros(db, &detalhe))
        return falha(error, detalhe);

    AtualizacaoSistema atualizacao(db, 0);
    if (!atualizacao.executar() || !atualizacao.versaoGravada())
        return falha(error, QStringLiteral("Atualização do banco falhou:\n") + atualizacao.falhas().join(QLatin1Char('\n')));

    if (!seedCatalogues(db, &detalhe) || !seedFirstOperator(db, firstOperatorLogin, firstOperatorPassword, &detalhe))
        return falha(error, detalhe);

    SqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT CD_ULT_VERSAO_ATUA_PAR FROM PARAMETROS")) || !q.next()
        || q.text(0) != VersaoSistema)
        return falha(error, QStringLiteral("Versão do banco não gravada"));
    return true;
}

} // namespace velmor::schema
