#include "StationConfig.h"
#include "Db.h"
#include "IniText.h"
#include "Mensagem.h"
#include "Paths.h"

#include <QSqlError>

namespace velmor {

static const QString kSection = QStringLiteral("VelmorConfig");

QString velmorConfigPath(ConfigLocation where)
{
    const QString name = QStringLiteral("VelmorConfig.ini");
    if (where == ConfigLocation::InstallFolder)
        return installPath(name);
    return programDir() + QLatin1Char('/') + name;
}

VelmorConfig readVelmorConfigFile(const QString &path, const QString &estacaoDefault)
{
    auto rd = [&](const char *key, const QString &def = QString()) {
        return IniText::read(path, kSection, QString::fromLatin1(key), def);
    };
    VelmorConfig c;
    c.Estacao = rd("Estacao", estacaoDefault);
    c.Banco = rd("Banco");
    c.Usuario_DB = rd("Usuario_DB");
    c.Instancia_DB = rd("Instancia_DB");
    c.Provider_DB = rd("Provider_DB");
    c.HabMensagens = rd("HabMensagens");
    c.ExibeOnLine = rd("ExibeOnLine");
    c.LeitorMesa = rd("LeitorMesa");
    c.MonPrincipal = rd("MonPrincipal");
    c.ClientName = rd("ClientName");
    c.PortaWPP = rd("PortaWPP");
    c.DrvWebCam = rd("DrvWebCam");
    return c;
}

VelmorConfig readVelmorConfig(ConfigLocation where, const QString &estacaoDefault)
{
    return readVelmorConfigFile(velmorConfigPath(where), estacaoDefault);
}

bool writeVelmorConfigKey(const QString &path, const QString &key, const QString &value)
{
    return IniText::write(path, kSection, key, value);
}

QString mainConnectionString(const VelmorConfig &cfg)
{
    return QStringLiteral("Provider=MSDASQL.1;Persist Security Info=False;User ID=") + cfg.Usuario_DB
        + QStringLiteral(";Data Source=") + cfg.Instancia_DB;
}

void configureOdbc(QSqlDatabase &db, const QString &dataSource, const QString &user)
{
    // QODBC puts "DSN=" in front itself; the data source holds the server and the password.
    db.setDatabaseName(dataSource.isEmpty() ? dataSource : dataSource + QStringLiteral(";CONN_TIMEOUT=10"));
    db.setUserName(user);
    db.setPassword(QString());
    // A server that accepts the connection but never answers must not hang the program.
    db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=10"));
}

QSqlDatabase odbcConnection(const QString &connectionName)
{
    if (QSqlDatabase::contains(connectionName))
        return QSqlDatabase::database(connectionName, false);
    return QSqlDatabase::addDatabase(QStringLiteral("QODBC"), connectionName);
}

bool openConnection(QSqlDatabase &db)
{
    // An empty data source name would make the driver manager pick a default one.
    if (db.databaseName().trimmed().isEmpty())
        return false;
    if (!db.open())
        return false;
    Db::prepareSession(db);
    return true;
}

bool DBConnect(QSqlDatabase &auxADOConnect, QString *connectionString)
{
    const VelmorConfig cfg = readVelmorConfig(ConfigLocation::BesideProgram);
    const QString text = QStringLiteral("Provider=") + cfg.Provider_DB
        + QStringLiteral(";Persist Security Info=False;User ID=") + cfg.Usuario_DB
        + QStringLiteral(";Data Source=") + cfg.Instancia_DB;
    if (cfg.Banco != QLatin1String("MYSQL")) {
        ShowMessage(QStringLiteral("Banco desconhecido, verificar configurações!"));
        return false;
    }
    if (auxADOConnect.isOpen())
        auxADOConnect.close();
    configureOdbc(auxADOConnect, cfg.Instancia_DB, cfg.Usuario_DB);
    if (connectionString)
        *connectionString = text;
    return true;
}

QString mensagemFalhaConexao(FalhaConexao spelling, const QString &connectionString)
{
    QString word;
    switch (spelling) {
    case FalhaConexao::Connect: word = QStringLiteral("connect"); break;
    case FalhaConexao::Conect: word = QStringLiteral("conect"); break;
    case FalhaConexao::ConnectInicial: word = QStringLiteral("Connect"); break;
    }
    return QStringLiteral("Não foi possível se conectar ao Banco de Dados ") + word
        + QStringLiteral(" String = ") + connectionString + QStringLiteral("!");
}

bool conectarBancoPrincipal(QSqlDatabase &db, const VelmorConfig &cfg, FalhaConexao spelling, bool warnIfOpen)
{
    if (db.isOpen()) {
        if (warnIfOpen)
            ShowMessage(QStringLiteral("Conexão DB Pré Ativada!"));
        db.close();
    }
    configureOdbc(db, cfg.Instancia_DB, cfg.Usuario_DB);
    if (openConnection(db))
        return true;
    ShowMessage(mensagemFalhaConexao(spelling, mainConnectionString(cfg)));
    return false;
}

} // namespace velmor
