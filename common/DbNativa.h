#pragma once
#include <QSqlDatabase>
#include <QVariant>

namespace velmor::Db {

// The form in which a value is bound on the connection: over MariaDB's native driver (Qt's
// MySQL driver) a QString is sent as text in the session's character set (as UTF-8 bytes it
// would go as a binary value, and a null one would arrive as '' instead of NULL); over QODBC as
// bindable(value). Db::text() keeps a text as a QString until this decides its form.
QVariant bindable(const QVariant &value, const QSqlDatabase &db);

// The connection goes through MariaDB's native driver rather than ODBC.
bool nativa(const QSqlDatabase &db);

} // namespace velmor::Db
