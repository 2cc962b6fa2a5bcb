#pragma once
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace velmor {

// The passwords kept in the PARAMETROS row: the SMTP password and the device passwords.
// Each is stored by the database's AES_ENCRYPT under the installation e-mail key and read
// back with AES_DECRYPT; the key and the value are always bound, never written into SQL.
namespace SenhaPar {
inline const QString Email = QStringLiteral("DS_PASS_EMAIL_PAR");
inline const QString WebEquip = QStringLiteral("CD_SENHA_WEB_EQUIP_PAR");
inline const QString LocalEquip = QStringLiteral("CD_SENHA_LOCAL_EQUIP_PAR");
} // namespace SenhaPar

// The only columns these routines touch.
const QStringList &colunasSenhaParametro();
bool colunaSenhaParametro(const QString &column);

// The decrypted value of the first PARAMETROS row ("" for NULL or a value stored under
// another key). ok receives false when the column is not one of the list or the read failed.
QString lerSenhaParametro(const QSqlDatabase &db, const QString &column, bool *ok = nullptr);

// Writes value encrypted into every PARAMETROS row (there is one). False when the column is
// not one of the list or the statement failed.
bool gravarSenhaParametro(const QSqlDatabase &db, const QString &column, const QString &value);

} // namespace velmor
