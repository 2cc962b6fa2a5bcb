// velmor-schema: set-up of the system database from the command line, without questions.
//
//   velmor-schema create
//
// Reads VelmorConfig.ini beside the program, connects through its data source and, when the
// database holds no PARAMETROS table, creates every table, runs the schema upgrade and seeds
// the catalogues and the first operator. The first operator's login and password come from
// VELMOR_FIRST_OPERATOR (default "admin") and VELMOR_FIRST_PASSWORD; without a password one is
// generated and written once to a file readable by the owner only, whose path is printed.
// The installation's e-mail key is generated when the installation settings lack it.
// Exit status 0 on success (also when the database exists already), non-zero otherwise.

#include "AtuSistema.h"
#include "InstallSettings.h"
#include "Mensagem.h"
#include "NewDatabase.h"
#include "Paths.h"
#include "StationConfig.h"
#include "Db.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QRandomGenerator>
#include <QTextStream>

using namespace velmor;

namespace {

constexpr int kExitFalha = 1;
constexpr int kExitUso = 3;

void say(const QString &text)
{
    QTextStream(stdout) << text << Qt::endl;
}

void sayError(const QString &text)
{
    QTextStream(stderr) << text << Qt::endl;
}

QString aleatorio(const QString &alfabeto, int tamanho)
{
    QString r;
    for (int i = 0; i < tamanho; ++i)
        r += alfabeto.at(int(QRandomGenerator::system()->bounded(quint32(alfabeto.size()))));
    return r;
}

// The e-mail key encrypts the SMTP and device passwords in PARAMETROS: it must exist before
// the upgrade stores the device passwords.
bool garantirChaveEmail()
{
    if (!installSetting(Instalacao::ChaveEmail).isEmpty())
        return true;
    return setInstallSetting(Instalacao::ChaveEmail, aleatorio(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), 6));
}

// Writes the generated password to a file that only the owner can read; the file is made
// anew with those permissions from the start.
bool gravarSenhaGerada(const QString &caminho, const QString &login, const QString &senha)
{
    QDir().mkpath(QFileInfo(caminho).absolutePath());
    QFile::remove(caminho);
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    const QByteArray texto = QStringLiteral("login=%1\nsenha=%2\n").arg(login, senha).toUtf8();
    return f.write(texto) == texto.size() && f.flush();
}

// 0: no PARAMETROS table; 1: a complete database (stamped parameters row and an operator);
// 2: a database left half-made; -1: the question failed.
int estadoBanco(const QSqlDatabase &db)
{
    SqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() "
                               "AND UPPER(TABLE_NAME) = 'PARAMETROS'"))
        || !q.next())
        return -1;
    if (q.value(0).toInt() == 0)
        return 0;
    SqlQuery p(db);
    if (!p.exec(QStringLiteral("SELECT COUNT(*) FROM PARAMETROS WHERE CD_ULT_VERSAO_ATUA_PAR IS NOT NULL")) || !p.next()
        || p.value(0).toInt() == 0)
        return 2;
    SqlQuery u(db);
    if (!u.exec(QStringLiteral("SELECT COUNT(*) FROM USUARIO")) || !u.next() || u.value(0).toInt() == 0)
        return 2;
    return 1;
}

int criar()
{
    QSqlDatabase db = odbcConnection();
    QString conexao;
    if (!DBConnect(db, &conexao))
        return kExitStartupFailure;
    if (!openConnection(db)) {
        sayError(mensagemFalhaConexao(FalhaConexao::Connect, conexao));
        return kExitStartupFailure;
    }

    switch (estadoBanco(db)) {
    case 1:
        say(QStringLiteral("O banco de dados já existe; nada a fazer."));
        return 0;
    case 2:
        sayError(QStringLiteral("O banco de dados está incompleto (uma criação anterior falhou). "
                                "Apague o banco e execute novamente."));
        return kExitFalha;
    case -1:
        sayError(QStringLiteral("Não foi possível consultar o banco de dados."));
        return kExitFalha;
    default:
        break;
    }

    if (!garantirChaveEmail()) {
        sayError(QStringLiteral("Não foi possível gravar a chave de e-mail em ") + installSettingsPath());
        return kExitFalha;
    }

    QString login = qEnvironmentVariable("VELMOR_FIRST_OPERATOR").trimmed();
    if (login.isEmpty())
        login = schema::LoginOperadorInicial;
    QString senha = qEnvironmentVariable("VELMOR_FIRST_PASSWORD");
    QString arquivoSenha;
    if (senha.isEmpty()) {
        senha = aleatorio(QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz23456789"), 16);
        arquivoSenha = installPath(QStringLiteral("Suporte/SenhaOperadorInicial.txt"));
        if (!gravarSenhaGerada(arquivoSenha, login, senha)) {
            sayError(QStringLiteral("Não foi possível gravar a senha do operador inicial em ") + arquivoSenha);
            return kExitFalha;
        }
    }

    QString erro;
    if (!schema::createNewDatabase(db, login, senha, &erro)) {
        sayError(QStringLiteral("Falha na criação do banco de dados:\n") + erro);
        return kExitFalha;
    }
    for (const char *pasta : {"Imagens/Fotos_P", "Imagens/Fotos_V", "Imagens/Fotos_E", "Imagens/Fotos_C",
                              "Imagens/Fotos_A", "Imagens/Temp", "Temp"})
        QDir().mkpath(installPath(QString::fromLatin1(pasta)));

    say(QStringLiteral("Banco de dados criado (versão %1). Operador inicial: %2").arg(schema::VersaoSistema, login));
    if (!arquivoSenha.isEmpty())
        say(QStringLiteral("Senha do operador inicial gravada em ") + arquivoSenha);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Mensagens::setMode(MessageMode::Unattended);
    const QStringList args = app.arguments().mid(1);
    if (args.value(0) != QLatin1String("create")) {
        sayError(QStringLiteral("uso: velmor-schema create"));
        return kExitUso;
    }
    return criar();
}
