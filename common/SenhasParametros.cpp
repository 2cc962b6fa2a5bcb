#include "SenhasParametros.h"
#include "Db.h"
#include "InstallSettings.h"

#include <QRandomGenerator>

namespace velmor {

const QStringList &colunasSenhaParametro()
{
    static const QStringList columns = {SenhaPar::Email, SenhaPar::WebEquip, SenhaPar::LocalEquip};
    return columns;
}

bool colunaSenhaParametro(const QString &column)
{
    return colunasSenhaParametro().contains(column);
}

QString lerSenhaParametro(const QSqlDatabase &db, const QString &column, bool *ok)
{
    if (ok)
        *ok = false;
    if (!colunaSenhaParametro(column))
        return QString();
    SqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT CAST(AES_DECRYPT(%1, ?) AS CHAR) FROM PARAMETROS").arg(column),
                {installSetting(Instalacao::ChaveEmail)}))
        return QString();
    if (ok)
        *ok = true;
    // The row is expected to be single: anything else reads as no password.
    if (q.countRows() != 1 || !q.next())
        return QString();
    // The cast result may come back as bytes: it is UTF-8 text.
    const QVariant v = q.value(0);
    if (v.isNull())
        return QString();
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

// The key under which the passwords are written. An installation without one gets a random
// key in its settings file at the first write: an empty key would leave the passwords readable
// by anyone who reads the database. Other stations take the key with the settings file.
static QString chaveParaGravar()
{
    QString key = installSetting(Instalacao::ChaveEmail);
    if (!key.isEmpty())
        return key;
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int i = 0; i < 32; ++i)
        key += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof(alphabet) - 1))]);
    if (!setInstallSetting(Instalacao::ChaveEmail, key))
        return QString();
    return key;
}

bool gravarSenhaParametro(const QSqlDatabase &db, const QString &column, const QString &value)
{
    if (!colunaSenhaParametro(column))
        return false;
    const QString key = chaveParaGravar();
    if (key.isEmpty())
        return false;
    SqlQuery q(db);
    return q.exec(QStringLiteral("UPDATE PARAMETROS SET %1 = AES_ENCRYPT(?, ?)").arg(column), {value, key});
}

} // namespace velmor
