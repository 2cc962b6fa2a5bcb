#pragma once
#include <QObject>
#include <QProcess>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QTemporaryFile;

namespace velmor::dbcreator {

// Names and places the creator works with. The defaults are those of an installation; tests
// point them at a scratch database, user and data-source file.
struct OpcoesCriador {
    QString banco = QStringLiteral("VELMOR");          // the system database
    QString usuario = QStringLiteral("velmor");        // the programs' database user
    QString hostUsuario = QStringLiteral("localhost"); // where that user connects from
    QString dsn = QStringLiteral("velmor");            // the data source every program opens
    int porta = 3306;
    QString odbcIni;       // empty: the file named by ODBCINI, else ~/.odbc.ini
    QString cliente;       // empty: the mariadb (or mysql) client on the PATH
    QString driver;        // empty: the MariaDB ODBC driver library of the system
    QString pastaAtalhos;  // empty: the desktop folder
    QString scriptAgendamento; // empty: Banco_Padrao/AGENDAR.sh in the installation folder
};

// The database creator ("BANCO VELMOR") without its window: each button is one operation,
// every message goes through ShowMessage / AskYesNo. The privileged account (user and
// password) and the configuration password are installation settings; a privileged password
// typed in the window takes the place of the stored one.
class CriadorBanco : public QObject {
    Q_OBJECT
public:
    explicit CriadorBanco(OpcoesCriador opcoes = {}, QObject *parent = nullptr);
    ~CriadorBanco() override;

    // The window's fields.
    void setSenhaConfig(const QString &text) { m_senhaConfig = text; }
    void setSenhaBanco(const QString &text) { m_senhaBanco = text; }
    void setServidor(const QString &text) { m_servidor = text; }
    QString servidor() const { return m_servidor; }

    // Which of the three guarded buttons are enabled ("Validar" decides).
    bool criarBancoHabilitado() const { return m_criarBancoHab; }
    bool criarUsuarioHabilitado() const { return m_criarUsuarioHab; }
    bool criarTabelaHabilitado() const { return m_criarTabelaHab; }

    // The installer's configuration password: a site without one defines it first.
    static bool senhaConfiguracaoDefinida();
    static bool definirSenhaConfiguracao(const QString &senha);

    // "Validar": configuration check, then the privileged connection through the data source.
    bool validar();
    // "LocalHost".
    void localHost() { m_servidor = QStringLiteral("127.0.0.1"); }
    // Criar Banco "Velmor": starts the client and returns at once (true when it started);
    // bancoCriado follows when it ends.
    bool criarBanco();
    // "Criar Usuario Velmor": runs its statements one after another through the client;
    // usuarioTerminado follows (true when the user was created). False when nothing started.
    bool criarUsuario();
    // "Criar Conexão Banco - DSN": writes the data source into the unixODBC user file.
    bool criarConexaoDsn();
    // "Criar Tabelas": creates the system database's tables, upgrade and seeds. The first
    // operator's password is asked through pedirSenhaOperador (empty: nothing is done).
    bool criarTabelas();
    void setPedirSenhaOperador(std::function<QString()> pedir) { m_pedirSenhaOperador = std::move(pedir); }
    // "Agendar Back-up": starts the installation's scheduling script.
    bool agendarBackup();
    // "Verificação de Instalação": opens the data source as the programs do.
    bool verificarInstalacao();
    // "Criar Atalho Ordal" / "Criar Atalho Controlador": desktop entries.
    bool criarAtalhoVelmor();
    bool criarAtalhoControlador();

    // Where things land, for the window and the tests.
    QString odbcIniPath() const;
    QString clientePath() const;
    QString driverPath() const;
    QString pastaAtalhos() const;
    QSqlDatabase conexao() const;
    // The data source is defined in the user's or the system's data-source file.
    bool dataSourceExiste() const;

    // A host a grant may name: a host name, an IPv4 or IPv6 address; no wildcard, no quote.
    static bool hostValido(const QString &host);

signals:
    void bancoCriado(bool ok, const QString &erro);
    void usuarioTerminado(bool ok);

private:
    struct Passo {
        QString sql;
        QString falha;
    };
    bool senhaConfigOk(const QString &mensagem);
    QString senhaPrivilegiada() const;
    QString usuarioPrivilegiado() const;
    QString hostCliente() const;
    // Starts the client with the privileged account in a private option file; done receives
    // the exit status and the client's output. False when it could not start.
    bool executarCliente(const QString &sql, std::function<void(bool ok, const QString &saida,
                                                                 const QString &erro)> done);
    void proximoPasso();
    bool criarAtalho(const QString &programa, const QString &pastaTrabalho, const QString &arquivo,
                     const QString &nome, const QString &sucesso);
    QString senhaUsuarioBanco();

    OpcoesCriador m_op;
    QString m_conexao;
    QString m_senhaConfig;
    QString m_senhaBanco;
    QString m_servidor;
    bool m_criarBancoHab = false;
    bool m_criarUsuarioHab = false;
    bool m_criarTabelaHab = false;
    std::function<QString()> m_pedirSenhaOperador;
    QList<Passo> m_passos;
};

} // namespace velmor::dbcreator
