/*
 * Reads a station's settings from VelmorConfig.ini and turns them into database connections. The
 * data source and user from the file go through configureOdbc() into an ODBC connection, which
 * openConnection() then opens and prepares. conexaoNativa() takes such a configured connection,
 * looks its data source up in the odbc.ini files and builds an equivalent QMYSQL connection. The
 * "Provider=..." texts are only shown or handed back to callers; they do not configure anything
 * here.
 */
#include "StationConfig.h"
#include "Db.h"
#include "IniText.h"
#include "Mensagem.h"
#include "Paths.h"

#include <QDir>
#include <QFile>
#include <QHash>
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

// Only Estacao passes on a default from the caller; every other key passes an empty one.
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

// The provider is fixed here, while DBConnect() builds its text with Provider_DB from the file.
QString mainConnectionString(const VelmorConfig &cfg)
{
    return QStringLiteral("Provider=MSDASQL.1;Persist Security Info=False;User ID=") + cfg.Usuario_DB
        + QStringLiteral(";Data Source=") + cfg.Instancia_DB;
}

// Sets the connection up without opening it. A data source "loja" becomes "loja;CONN_TIMEOUT=10";
// an empty one stays empty, because with the suffix openConnection() could no longer recognise and
// refuse it.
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
    // Adding a name that is already registered would replace that connection under its users. The
    // false keeps this lookup from opening it.
    if (QSqlDatabase::contains(connectionName))
        return QSqlDatabase::database(connectionName, false);
    return QSqlDatabase::addDatabase(QStringLiteral("QODBC"), connectionName);
}

bool openConnection(QSqlDatabase &db)
{
    // An empty data source name would make the driver manager pick a default one.
    if (db.databaseName().trimmed().isEmpty())
        return false;
    if (!Db::abrirUmaVez(db))
        return false;
    // Session settings belong to an open connection, so this has to be repeated after each
    // opening.
    Db::prepareSession(db);
    return true;
}

namespace {

// The keys of one section of an odbc.ini, upper-cased; empty when the file or section is missing.
// Read as the driver manager reads it: names of sections and keys in any case, ";" and "#"
// start a comment line, spaces around "=" are dropped.
QHash<QString, QString> secaoOdbcIni(const QString &arquivo, const QString &secao)
{
    QHash<QString, QString> chaves;
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return chaves;
    // Keys above the first section header belong to no section and are ignored.
    bool dentro = false;
    while (!f.atEnd()) {
        const QString linha = QString::fromUtf8(f.readLine()).trimmed();
        if (linha.isEmpty() || linha.startsWith(QLatin1Char(';')) || linha.startsWith(QLatin1Char('#')))
            continue;
        if (linha.startsWith(QLatin1Char('[')) && linha.endsWith(QLatin1Char(']'))) {
            // Every header sets the flag again, so another section's header ends the reading of
            // keys. If the wanted section appears twice, its keys are merged and the later value
            // wins.
            dentro = linha.mid(1, linha.size() - 2).trimmed().compare(secao, Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype igual = linha.indexOf(QLatin1Char('='));
        // Only the first "=" separates, so "Option = a=b" gives OPTION the value "a=b". A line
        // that starts with "=" has no key name and is dropped.
        if (dentro && igual > 0)
            chaves.insert(linha.left(igual).trimmed().toUpper(), linha.mid(igual + 1).trimmed());
    }
    return chaves;
}

// The data source's keys: the system file first, the user's file over it, as unixODBC lets a
// user data source hide a system one of the same name.
QHash<QString, QString> fonteOdbc(const QString &dsn)
{
    // ODBCSYSINI names a folder, to which the file name is added, whereas ODBCINI names the file
    // itself.
    const QString sistema = qEnvironmentVariableIsSet("ODBCSYSINI")
        ? qEnvironmentVariable("ODBCSYSINI") + QStringLiteral("/odbc.ini")
        : QStringLiteral("/etc/odbc.ini");
    const QString usuario = qEnvironmentVariableIsSet("ODBCINI") ? qEnvironmentVariable("ODBCINI")
                                                                 : QDir::homePath() + QStringLiteral("/.odbc.ini");
    QHash<QString, QString> chaves = secaoOdbcIni(sistema, dsn);
    const QHash<QString, QString> doUsuario = secaoOdbcIni(usuario, dsn);
    // The user's section replaces the system one as a whole: a key found only in the system file
    // is not kept. A missing or empty user section leaves the system keys in force.
    if (!doUsuario.isEmpty())
        chaves = doUsuario;
    return chaves;
}

} // namespace

// Gives back an unopened connection registered under nome, or an invalid one when the QMYSQL
// driver, the data source name or its odbc.ini section is missing. The caller has to test for that
// before opening.
QSqlDatabase conexaoNativa(const QString &nome, const QSqlDatabase &odbc)
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QMYSQL")))
        return {};
    // The connection text: "<data source>;KEY=value;..." (QODBC puts "DSN=" in front), or
    // "DSN=<data source>;...".
    QString dsn;
    QHash<QString, QString> doTexto;
    const QStringList partes = odbc.databaseName().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < partes.size(); ++i) {
        const QString parte = partes.at(i).trimmed();
        const qsizetype igual = parte.indexOf(QLatin1Char('='));
        if (igual < 0) {
            // Only the first piece may be a bare name: "loja;CONN_TIMEOUT=10" gives the data
            // source loja and one key. A later piece without "=" is skipped.
            if (i == 0)
                dsn = parte;
            continue;
        }
        const QString chave = parte.left(igual).trimmed().toUpper();
        if (chave == u"DSN")
            dsn = parte.mid(igual + 1).trimmed();
        else
            doTexto.insert(chave, parte.mid(igual + 1).trimmed());
    }
    if (dsn.isEmpty())
        return {};
    QHash<QString, QString> chaves = fonteOdbc(dsn);
    if (chaves.isEmpty())
        return {};
    // Keys written in the connection text win over those of the file, so the CONN_TIMEOUT added by
    // configureOdbc() decides the time-out below.
    for (auto it = doTexto.cbegin(); it != doTexto.cend(); ++it)
        chaves.insert(it.key(), it.value());
    // The second name is an alias, tried only when the first is absent or empty.
    auto valor = [&](const char *a, const char *b = nullptr) {
        const QString v = chaves.value(QLatin1String(a));
        return v.isEmpty() && b ? chaves.value(QLatin1String(b)) : v;
    };
    // Registered only after all the checks, so a refused attempt leaves no connection behind under
    // this name.
    QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), nome);
    c.setHostName(valor("SERVER"));
    bool portaOk = false;
    const int porta = valor("PORT").toInt(&portaOk);
    // A missing or non-numeric port leaves the driver's default in place.
    if (portaOk && porta > 0)
        c.setPort(porta);
    c.setDatabaseName(valor("DATABASE", "DB"));
    // User and password set on the ODBC connection come first. configureOdbc() leaves the password
    // empty, so after it the one from the data source is used.
    c.setUserName(odbc.userName().isEmpty() ? valor("USER", "UID") : odbc.userName());
    c.setPassword(odbc.password().isEmpty() ? valor("PASSWORD", "PWD") : odbc.password());
    // The same bound on a server that accepts the connection but never answers.
    const QString espera = valor("CONN_TIMEOUT");
    // Options are joined with ";": without a CONN_TIMEOUT key the text starts as
    // MYSQL_OPT_CONNECT_TIMEOUT=10, and a socket path is appended when the data source has one.
    QString opcoes = QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=") + (espera.isEmpty() ? QStringLiteral("10") : espera);
    if (!valor("SOCKET").isEmpty())
        opcoes += QStringLiteral(";UNIX_SOCKET=") + valor("SOCKET");
    c.setConnectOptions(opcoes);
    return c;
}

// True means configured, not connected: the caller still has to open the connection.
// connectionString is written only on success.
bool DBConnect(QSqlDatabase &auxADOConnect, QString *connectionString)
{
    const VelmorConfig cfg = readVelmorConfig(ConfigLocation::BesideProgram);
    const QString text = QStringLiteral("Provider=") + cfg.Provider_DB
        + QStringLiteral(";Persist Security Info=False;User ID=") + cfg.Usuario_DB
        + QStringLiteral(";Data Source=") + cfg.Instancia_DB;
    // Tested before the connection is touched, so an unknown bank leaves an open connection as it
    // was. The comparison is case-sensitive.
    if (cfg.Banco != QLatin1String("MYSQL")) {
        ShowMessage(QStringLiteral("Banco desconhecido, verificar configurações!"));
        return false;
    }
    // Closed first because new connection values take effect only at the next opening.
    if (auxADOConnect.isOpen())
        auxADOConnect.close();
    configureOdbc(auxADOConnect, cfg.Instancia_DB, cfg.Usuario_DB);
    if (connectionString)
        *connectionString = text;
    return true;
}

// The spelling selects just one word of the message; the rest is the same for every caller.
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

// Always makes a new connection: one that is already open is closed and reopened with cfg, with a
// notice first if warnIfOpen is set. On failure the user has already been told when false comes
// back.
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
