#pragma once
#include <QSqlDatabase>
#include <QString>

namespace velmor {

// VelmorConfig.ini, section VelmorConfig: the station's number, database user and data
// source, and its switches. Every value is text; a missing key reads as its default.
struct VelmorConfig {
    QString Estacao;
    QString Banco;
    QString Usuario_DB;
    QString Instancia_DB;
    QString Provider_DB;
    QString HabMensagens;
    QString ExibeOnLine;
    QString LeitorMesa;
    QString MonPrincipal;
    QString ClientName;
    QString PortaWPP;
    QString DrvWebCam;
};

// Beside the running program, or in the installation folder (the two loaders that read it there).
enum class ConfigLocation { BesideProgram, InstallFolder };

QString velmorConfigPath(ConfigLocation where = ConfigLocation::BesideProgram);
// estacaoDefault: "1" in the device monitor, empty elsewhere.
VelmorConfig readVelmorConfig(ConfigLocation where = ConfigLocation::BesideProgram,
                              const QString &estacaoDefault = QString());
VelmorConfig readVelmorConfigFile(const QString &path, const QString &estacaoDefault = QString());
bool writeVelmorConfigKey(const QString &path, const QString &key, const QString &value);

// A switch that is missing or empty counts as "N".
inline bool switchOn(const QString &value) { return value == QLatin1String("S"); }

// The connection string of a program's main connection. It holds no password, so it may
// be shown to the operator; the password lives in the data source.
QString mainConnectionString(const VelmorConfig &cfg);

// Points a QODBC connection at the data source, as the given user (not yet opened).
void configureOdbc(QSqlDatabase &db, const QString &dataSource, const QString &user);
// Adds (or reuses) a QODBC connection of the given name.
QSqlDatabase odbcConnection(const QString &connectionName = QString::fromLatin1(QSqlDatabase::defaultConnection));
// Opens a configured connection and prepares its session; false when it cannot be opened.
bool openConnection(QSqlDatabase &db);

// A connection through MariaDB's native protocol (Qt's MySQL driver, statements prepared on the
// server) to the data source a QODBC connection names, so that an installation still configures
// one data source: server, port, database, user and password (and socket) of the data source as
// the ODBC driver manager finds it (the user's odbc.ini, then the system's), with the values the
// connection's own text and user give taking precedence. Added under `nome`, not opened; an
// invalid connection when the driver is missing or the data source is not found.
QSqlDatabase conexaoNativa(const QString &nome, const QSqlDatabase &odbc);

// Reads VelmorConfig.ini beside the program and sets the connection up without opening it.
// Banco other than exactly "MYSQL": shows "Banco desconhecido, verificar configurações!"
// and returns false, leaving the connection untouched. connectionString receives the text
// built from Provider_DB.
bool DBConnect(QSqlDatabase &auxADOConnect, QString *connectionString = nullptr);

// The three spellings of the start-up failure, each program with its own.
enum class FalhaConexao {
    Connect,         // management program, Bravas loader window, the loaders
    Conect,          // device monitor main window, RTSP photo station
    ConnectInicial,  // daily cleanup ("Connect")
};
QString mensagemFalhaConexao(FalhaConexao spelling, const QString &connectionString);

// Start-up connection of a program's main window: closes the connection if open (showing
// "Conexão DB Pré Ativada!" first when warnIfOpen), configures it from cfg and opens it.
// On failure shows the program's failure message and returns false: the caller ends with
// a non-zero status.
bool conectarBancoPrincipal(QSqlDatabase &db, const VelmorConfig &cfg, FalhaConexao spelling,
                            bool warnIfOpen = false);

// Program exit status after a start-up failure.
constexpr int kExitStartupFailure = 2;

} // namespace velmor
