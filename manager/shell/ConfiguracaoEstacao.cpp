/*
 * Reads and writes a station's settings file and, separately, grants a client host access to the
 * database. chaves() lists the settings and drives gravar, while ler returns a map under the same
 * key names, so a map from ler can be edited and handed back whole. liberarCliente checks the
 * host, opens a short-lived ODBC connection with the privileged account, finds the current
 * database and runs one GRANT on it. Its outcome comes back in ResultadoGrant.
 */
#include "ConfiguracaoEstacao.h"

#include "Db.h"
#include "InstallSettings.h"
#include "StationConfig.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace velmor::ConfiguracaoEstacao {

// Each key here must also appear in ler's map with the same spelling, or a read followed by gravar
// would write that setting as empty.
const QList<Chave> &chaves()
{
    static const QList<Chave> c = {
        {QStringLiteral("Estação :"), QStringLiteral("Estacao"),
         {"1", "2", "3", "4", "5", "6", "7", "8", "9"}},
        {QStringLiteral("Usuário :"), QStringLiteral("Usuario_DB"), {}},
        {QStringLiteral("Banco :"), QStringLiteral("Banco"), {QStringLiteral("MYSQL")}},
        {QStringLiteral("Instância :"), QStringLiteral("Instancia_DB"), {}},
        {QStringLiteral("Provider :"), QStringLiteral("Provider_DB"), {QStringLiteral("MSDASQL.1")}},
        {QStringLiteral("Hab Mens :"), QStringLiteral("HabMensagens"), {QStringLiteral("S"), QStringLiteral("N")}},
        {QStringLiteral("Porta WPP :"), QStringLiteral("PortaWPP"), {}},
        {QStringLiteral("Libera Client :"), QStringLiteral("ClientName"), {}},
        {QStringLiteral("Leitor de Mesa :"), QStringLiteral("LeitorMesa"), {QStringLiteral("S"), QStringLiteral("N")}},
        {QStringLiteral("Exibe Mon. On Line  :"), QStringLiteral("ExibeOnLine"), {QStringLiteral("S"), QStringLiteral("N")}},
    };
    return c;
}

QMap<QString, QString> ler(const QString &arquivo)
{
    const VelmorConfig cfg = readVelmorConfigFile(arquivo);
    return {
        {QStringLiteral("Estacao"), cfg.Estacao},
        {QStringLiteral("Usuario_DB"), cfg.Usuario_DB},
        {QStringLiteral("Banco"), cfg.Banco},
        {QStringLiteral("Instancia_DB"), cfg.Instancia_DB},
        {QStringLiteral("Provider_DB"), cfg.Provider_DB},
        {QStringLiteral("HabMensagens"), cfg.HabMensagens},
        {QStringLiteral("PortaWPP"), cfg.PortaWPP},
        {QStringLiteral("ClientName"), cfg.ClientName},
        {QStringLiteral("LeitorMesa"), cfg.LeitorMesa},
        {QStringLiteral("ExibeOnLine"), cfg.ExibeOnLine},
    };
}

bool gravar(const QString &arquivo, const QMap<QString, QString> &valores)
{
    bool ok = true;
    // The write stands before "&& ok" so that one failure does not skip the keys after it. A key
    // absent from valores is written as an empty string, so callers should pass the full map.
    for (const Chave &c : chaves())
        ok = writeVelmorConfigKey(arquivo, c.chave, valores.value(c.chave)) && ok;
    return ok;
}

bool hostValido(const QString &host)
{
    // Accepts 1 to 254 characters, one leading plus up to 253 more. A dot, colon or hyphen cannot
    // come first: "pc-01" passes, "-pc" does not. The % and _ wildcards of MySQL hosts are
    // allowed.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9%_]([A-Za-z0-9%_.:-]{0,253})$"));
    return !host.isEmpty() && re.match(host).hasMatch();
}

static QString literal(QString s)
{
    // Backslashes are doubled first; the other way round, those added before quotes would be
    // doubled too. The text a'b becomes 'a\'b'.
    s.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

ResultadoGrant liberarCliente(const QString &dataSource, const QString &host)
{
    ResultadoGrant r;
    if (!hostValido(host)) {
        r.erro = QStringLiteral("host inválido");
        return r;
    }
    // A fresh name per call, since addDatabase replaces an existing connection of the same name.
    const QString nome = QStringLiteral("grant_") + QUuid::createUuid().toString(QUuid::Id128);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), nome);
        configureOdbc(db, dataSource, installSetting(Instalacao::UsuarioPrivilegiado));
        db.setPassword(installSetting(Instalacao::SenhaPrivilegiado));
        if (!openConnection(db)) {
            r.erro = db.lastError().text();
        } else {
            QSqlQuery q(db);
            QString banco;
            if (q.exec(QStringLiteral("SELECT DATABASE()")) && q.next())
                banco = q.value(0).toString();
            // DATABASE() is NULL when the connection has no default database, and that arrives
            // here as empty text.
            if (banco.isEmpty()) {
                r.erro = QStringLiteral("sem banco de dados");
            } else {
                // GRANT takes no bound values: the host was checked above and both texts are
                // written as escaped literals; the statement is never logged.
                QString nomeBanco = banco;
                nomeBanco.replace(QLatin1Char('`'), QStringLiteral("``"));
                // All values go into one arg() call, which fills the markers in a single pass.
                // With chained calls, a host containing "%3" would be taken for a marker.
                const QString sql = QStringLiteral("GRANT ALL PRIVILEGES ON `%1`.* TO 'velmor'@%2 IDENTIFIED BY %3")
                                        .arg(nomeBanco, literal(host), literal(installSetting(Instalacao::SenhaUsuarioBanco)));
                r.ok = q.exec(sql);
                // Only the error code is returned, as the driver's text can quote the statement,
                // which holds a password.
                if (!r.ok)
                    r.erro = QStringLiteral("erro ") + q.lastError().nativeErrorCode();
            }
            db.close();
        }
    }
    // Must stay outside the block above: Qt requires db and its queries to be destroyed before the
    // connection is removed.
    QSqlDatabase::removeDatabase(nome);
    return r;
}

} // namespace velmor::ConfiguracaoEstacao
