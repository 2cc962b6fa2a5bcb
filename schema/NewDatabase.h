#pragma once

#include <QSqlDatabase>
#include <QString>

namespace velmor::schema {

// The login of the first operator when the set-up is given none.
inline const QString LoginOperadorInicial = QStringLiteral("admin");

// Creates the system database's contents on an empty database: every table, then the schema
// upgrade (which adds the newer columns, indexes, menu programs, pairs and critiques and
// stamps the version), then the seeded rows and the first operator group and operator, whose
// password is the one given here (stored as a hash; the operator changes it at the first
// login). VISITANTE numbers from 50001 and GRUPO_HORARIOS from 2 (row 1 is "Livre").
// False with the reason in error when any step fails.
bool createNewDatabase(const QSqlDatabase &db, const QString &firstOperatorPassword, QString *error);
bool createNewDatabase(const QSqlDatabase &db, const QString &firstOperatorLogin,
                       const QString &firstOperatorPassword, QString *error);

} // namespace velmor::schema
