#include "CriadorBanco.h"
#include "OpcoesCliente.h"

#include "Db.h"
#include "InstallSettings.h"
#include "Mensagem.h"
#include "NewDatabase.h"
#include "Paths.h"
#include "StationConfig.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlError>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTextStream>
#include <cstdio>

namespace velmor::dbcreator {

namespace {

const QString kFalhaConexao = QStringLiteral(
    "Não foi possível abrir a conexão com o banco! \nSerá necessário Criar Banco e Criar Conexão com o Banco");

// A text literal for the client's SQL: backslash and quote escaped (the session keeps
// backslash escapes on).
QString literal(const QString &s)
{
    QString out = s;
    out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    out.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

QString identificador(const QString &s)
{
    QString out = s;
    out.replace(QLatin1Char('`'), QStringLiteral("``"));
    return QLatin1Char('`') + out + QLatin1Char('`');
}

// The server stores this form of a password: the clear text never reaches the server,
// its log or its process list.
QString hashSenhaNativa(const QString &senha)
{
    const QByteArray once = QCryptographicHash::hash(senha.toUtf8(), QCryptographicHash::Sha1);
    return QLatin1Char('*') + QString::fromLatin1(QCryptographicHash::hash(once, QCryptographicHash::Sha1).toHex().toUpper());
}

QString senhaAleatoria()
{
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    QString out;
    for (int i = 0; i < 24; ++i)
        out += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof(alphabet) - 1))]);
    return out;
}

// A value of a desktop entry's Exec key, quoted as the desktop entry format asks.
QString execQuoted(const QString &path)
{
    QString out;
    for (QChar c : path) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    return QLatin1Char('"') + out + QLatin1Char('"');
}

// Writes a file whole, readable by its owner only, replacing the old one in one step.
bool gravarPrivado(const QString &path, const QByteArray &content)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    QTemporaryFile tmp(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
    if (!tmp.open())
        return false;
    if (tmp.write(content) != content.size() || !tmp.flush())
        return false;
    if (!tmp.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    tmp.close();
    if (std::rename(QFile::encodeName(tmp.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        return false;
    tmp.setAutoRemove(false);
    return true;
}

// Does the data-source file hold a section of that name?
bool secaoNoArquivo(const QString &path, const QString &secao)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QString t = in.readLine().trimmed();
        if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))
            && t.mid(1, t.size() - 2).trimmed().compare(secao, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

CriadorBanco::CriadorBanco(OpcoesCriador opcoes, QObject *parent)
    : QObject(parent), m_op(std::move(opcoes))
{
    m_conexao = QStringLiteral("dbcreator_%1").arg(quintptr(this), 0, 16);
}

CriadorBanco::~CriadorBanco()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_conexao, false);
        if (db.isValid())
            db.close();
    }
    if (QSqlDatabase::contains(m_conexao))
        QSqlDatabase::removeDatabase(m_conexao);
}

bool CriadorBanco::senhaConfiguracaoDefinida()
{
    return !installSetting(Instalacao::SenhaConfiguracao).isEmpty();
}

bool CriadorBanco::definirSenhaConfiguracao(const QString &senha)
{
    if (senha.trimmed().isEmpty())
        return false;
    return setInstallSetting(Instalacao::SenhaConfiguracao, senha.toUpper());
}

bool CriadorBanco::senhaConfigOk(const QString &mensagem)
{
    // No configuration password set means no database action: an empty text never matches.
    const QString configurada = installSetting(Instalacao::SenhaConfiguracao);
    if (!configurada.isEmpty() && m_senhaConfig == configurada)
        return true;
    ShowMessage(mensagem);
    return false;
}

QString CriadorBanco::senhaPrivilegiada() const
{
    return m_senhaBanco.isEmpty() ? installSetting(Instalacao::SenhaPrivilegiado) : m_senhaBanco;
}

QString CriadorBanco::usuarioPrivilegiado() const
{
    return installSetting(Instalacao::UsuarioPrivilegiado, QStringLiteral("root"));
}

QString CriadorBanco::hostCliente() const
{
    return m_servidor.trimmed().isEmpty() ? QStringLiteral("localhost") : m_servidor.trimmed();
}

QString CriadorBanco::odbcIniPath() const
{
    if (!m_op.odbcIni.isEmpty())
        return m_op.odbcIni;
    const QString env = qEnvironmentVariable("ODBCINI");
    if (!env.isEmpty())
        return env;
    return QDir::homePath() + QStringLiteral("/.odbc.ini");
}

QString CriadorBanco::clientePath() const
{
    if (!m_op.cliente.isEmpty())
        return m_op.cliente;
    return programaClienteBanco();
}

QString CriadorBanco::driverPath() const
{
    if (!m_op.driver.isEmpty())
        return m_op.driver;
    const QStringList candidates = {
        QStringLiteral("/usr/lib/x86_64-linux-gnu/odbc/libmaodbc.so"),
        QStringLiteral("/usr/lib/aarch64-linux-gnu/odbc/libmaodbc.so"),
        QStringLiteral("/usr/lib/odbc/libmaodbc.so"),
        QStringLiteral("/usr/lib64/libmaodbc.so"),
    };
    for (const QString &c : candidates) {
        if (QFileInfo::exists(c))
            return c;
    }
    // The name under which Debian registers the driver in odbcinst.ini.
    return QStringLiteral("MariaDB Unicode");
}

QString CriadorBanco::pastaAtalhos() const
{
    if (!m_op.pastaAtalhos.isEmpty())
        return m_op.pastaAtalhos;
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

QSqlDatabase CriadorBanco::conexao() const
{
    return QSqlDatabase::database(m_conexao, false);
}

bool CriadorBanco::dataSourceExiste() const
{
    const QString sys = qEnvironmentVariable("ODBCSYSINI", QStringLiteral("/etc"));
    return secaoNoArquivo(odbcIniPath(), m_op.dsn) || secaoNoArquivo(sys + QStringLiteral("/odbc.ini"), m_op.dsn);
}

bool CriadorBanco::hostValido(const QString &host)
{
    static const QRegularExpression nome(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9.-]{0,252})$"));
    static const QRegularExpression ipv6(QStringLiteral("^[0-9A-Fa-f:.]{2,45}$"));
    return nome.match(host).hasMatch() || (host.contains(QLatin1Char(':')) && ipv6.match(host).hasMatch());
}

QString CriadorBanco::senhaUsuarioBanco()
{
    // The programs' database password lives in the installation settings; an installation
    // without one gets a random one, kept there for the data source and the user alike.
    QString senha = installSetting(Instalacao::SenhaUsuarioBanco);
    if (senha.isEmpty()) {
        senha = senhaAleatoria();
        if (!setInstallSetting(Instalacao::SenhaUsuarioBanco, senha))
            return QString();
    }
    return senha;
}

bool CriadorBanco::validar()
{
    if (!senhaConfigOk(QStringLiteral("Senha de Configuração Inválida")))
        return false;
    // Verificar_Database: the privileged account through the data source.
    {
        QSqlDatabase db = QSqlDatabase::contains(m_conexao) ? QSqlDatabase::database(m_conexao, false)
                                                             : QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_conexao);
        db.close();
        configureOdbc(db, m_op.dsn, usuarioPrivilegiado());
        // The password goes in braces so that no character of it can end the attribute.
        QString senha = senhaPrivilegiada();
        senha.replace(QLatin1Char('}'), QStringLiteral("}}"));
        db.setDatabaseName(db.databaseName() + QStringLiteral(";PWD={") + senha + QLatin1Char('}'));
        // The driver manager remembers for some seconds that a data source was missing: it is
        // asked only when the data source is there, so that one created right after is found.
        const bool ok = dataSourceExiste() && openConnection(db);
        // The password is not kept in the connection's settings once it is open.
        db.setDatabaseName(m_op.dsn);
        if (ok) {
            m_criarUsuarioHab = true;
            m_criarTabelaHab = true;
            ShowMessage(QStringLiteral("Conectado"));
            return true;
        }
    }
    m_criarBancoHab = true;
    ShowMessage(kFalhaConexao);
    return false;
}

bool CriadorBanco::executarCliente(const QString &sql,
                                   std::function<void(bool, const QString &, const QString &)> done)
{
    // The privileged account reaches the client through an option file that only this user
    // can read and that is removed when the client ends: never on its command line.
    auto *opcoes = arquivoOpcoesCliente({usuarioPrivilegiado(), senhaPrivilegiada(), hostCliente(), m_op.porta}, this);
    if (!opcoes)
        return false;

    auto *proc = new QProcess(this);
    proc->setProgram(clientePath());
    proc->setArguments({QStringLiteral("--defaults-extra-file=") + opcoes->fileName(), QStringLiteral("--batch"),
                        QStringLiteral("--skip-column-names"), QStringLiteral("--connect-timeout=10")});
    connect(proc, &QProcess::finished, this, [proc, opcoes, done](int code, QProcess::ExitStatus status) {
        const QString saida = QString::fromUtf8(proc->readAllStandardOutput());
        const QString erro = QString::fromUtf8(proc->readAllStandardError());
        opcoes->remove();
        opcoes->deleteLater();
        proc->deleteLater();
        done(status == QProcess::NormalExit && code == 0, saida, erro);
    });
    connect(proc, &QProcess::errorOccurred, this, [proc, opcoes, done](QProcess::ProcessError e) {
        if (e != QProcess::FailedToStart)
            return;
        opcoes->remove();
        opcoes->deleteLater();
        proc->deleteLater();
        done(false, QString(), proc->errorString());
    });
    proc->start();
    proc->write(sql.toUtf8() + '\n');
    proc->closeWriteChannel();
    return true;
}

bool CriadorBanco::criarBanco()
{
    if (!senhaConfigOk(QStringLiteral("Senha de Configuração Inválida")))
        return false;
    const QString cliente = clientePath();
    if (QStandardPaths::findExecutable(cliente).isEmpty() && !QFileInfo(cliente).isExecutable()) {
        ShowMessage(QStringLiteral("Programa ") + cliente + QStringLiteral(" não localizado!"));
        return false;
    }
    if (senhaPrivilegiada().isEmpty()) {
        ShowMessage(QStringLiteral("Informar a Senha do Banco"));
        return false;
    }
    if (!AskYesNo(QStringLiteral("Confirma a criação do Banco VELMOR?")))
        return false;
    const QString sql = QStringLiteral("CREATE DATABASE IF NOT EXISTS ") + identificador(m_op.banco)
        + QStringLiteral(" CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci;");
    const bool started = executarCliente(sql, [this](bool ok, const QString &, const QString &erro) {
        emit bancoCriado(ok, erro.trimmed());
    });
    ShowMessage(QStringLiteral("Comando executado."));
    return started;
}

bool CriadorBanco::criarUsuario()
{
    if (!senhaConfigOk(QStringLiteral("Senha de Configuração Inválida!")))
        return false;
    // A grant names one host: an empty or malformed host would open the account to any.
    if (!hostValido(m_op.hostUsuario)) {
        ShowMessage(QStringLiteral("Host inválido para o usuário ") + m_op.usuario + QLatin1Char('!'));
        return false;
    }
    const QString senha = senhaUsuarioBanco();
    if (senha.isEmpty()) {
        ShowMessage(QStringLiteral("Não foi possível criar o usuário ") + m_op.usuario + QLatin1Char('.'));
        return false;
    }
    const QString conta = literal(m_op.usuario) + QLatin1Char('@') + literal(m_op.hostUsuario);
    m_passos = {
        {QStringLiteral("CREATE USER ") + conta + QStringLiteral(" IDENTIFIED BY PASSWORD ") + literal(hashSenhaNativa(senha))
             + QLatin1Char(';'),
         QStringLiteral("Não foi possível criar o usuário ") + m_op.usuario + QLatin1Char('.')},
        // The programs' user gets the system database, not the whole server.
        {QStringLiteral("GRANT ALL PRIVILEGES ON ") + identificador(m_op.banco) + QStringLiteral(".* TO ") + conta
             + QLatin1Char(';'),
         QStringLiteral("Não foi possível atribuir privilégios para o usuário ") + m_op.usuario + QLatin1Char('.')},
        {QStringLiteral("FLUSH PRIVILEGES;"), QStringLiteral("Não foi possível atribuir FLUSH PRIVILEGES.")},
    };
    const QString existe = QStringLiteral("SELECT EXISTS(SELECT 1 FROM mysql.user WHERE user = ")
        + literal(m_op.usuario) + QStringLiteral(") AS usuario_existe;");
    const bool started = executarCliente(existe, [this](bool ok, const QString &saida, const QString &) {
        if (!ok) {
            m_passos.clear();
            ShowMessage(QStringLiteral("Não foi possível verificar se o usuário existe."));
            emit usuarioTerminado(false);
            return;
        }
        if (saida.trimmed() == QLatin1String("1")) {
            m_passos.clear();
            ShowMessage(QStringLiteral("Usuário ") + m_op.usuario + QStringLiteral(" já existe!"));
            emit usuarioTerminado(false);
            return;
        }
        proximoPasso();
    });
    if (!started)
        ShowMessage(QStringLiteral("Não foi possível verificar se o usuário existe."));
    return started;
}

void CriadorBanco::proximoPasso()
{
    if (m_passos.isEmpty()) {
        ShowMessage(QStringLiteral("Usuário criado com sucesso"));
        emit usuarioTerminado(true);
        return;
    }
    const Passo passo = m_passos.takeFirst();
    const bool started = executarCliente(passo.sql, [this, passo](bool ok, const QString &, const QString &) {
        if (!ok) {
            m_passos.clear();
            ShowMessage(passo.falha);
            emit usuarioTerminado(false);
            return;
        }
        proximoPasso();
    });
    if (!started) {
        m_passos.clear();
        ShowMessage(passo.falha);
        emit usuarioTerminado(false);
    }
}

bool CriadorBanco::criarConexaoDsn()
{
    if (!senhaConfigOk(QStringLiteral("Senha Inválida!")))
        return false;
    if (!AskYesNo(QStringLiteral("Confirma a criação da conexão com servidor ") + m_servidor + QLatin1Char('?')))
        return false;
    if (!AskYesNo(QStringLiteral("Efetuar criação DSN?")))
        return false;
    const QString path = odbcIniPath();
    const QString falha = QStringLiteral("Não foi possível criar o arquivo ") + path
        + QStringLiteral("!\nCertifique-se que este arquivo não esta sendo usado por algum outro aplicativo.");
    const QString senha = senhaUsuarioBanco();
    if (senha.isEmpty()) {
        ShowMessage(falha);
        return false;
    }

    // The file keeps every other data source; the section of ours is written anew.
    QStringList linhas;
    {
        QFile f(path);
        if (f.exists()) {
            if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
                ShowMessage(falha);
                return false;
            }
            QTextStream in(&f);
            bool nossa = false;
            while (!in.atEnd()) {
                const QString line = in.readLine();
                const QString t = line.trimmed();
                if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']')))
                    nossa = t.mid(1, t.size() - 2).trimmed().compare(m_op.dsn, Qt::CaseInsensitive) == 0;
                if (!nossa)
                    linhas << line;
            }
        }
    }
    while (!linhas.isEmpty() && linhas.last().trimmed().isEmpty())
        linhas.removeLast();
    if (!linhas.isEmpty())
        linhas << QString();
    linhas << QLatin1Char('[') + m_op.dsn + QLatin1Char(']')
           << QStringLiteral("Driver=") + driverPath()
           << QStringLiteral("Description=Controle de acesso")
           << QStringLiteral("SERVER=") + m_servidor.trimmed()
           << QStringLiteral("USER=") + m_op.usuario
           << QStringLiteral("PASSWORD=") + senha
           << QStringLiteral("DATABASE=") + m_op.banco.toLower()
           << QStringLiteral("PORT=") + QString::number(m_op.porta)
           << QStringLiteral("CHARSET=utf8mb4");
    if (!gravarPrivado(path, (linhas.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8())) {
        ShowMessage(falha);
        return false;
    }
    return true;
}

bool CriadorBanco::criarTabelas()
{
    if (!senhaConfigOk(QStringLiteral("Senha Inválida!")))
        return false;
    if (!AskYesNo(QStringLiteral("Confirma a criação das Tabelas?")))
        return false;
    QSqlDatabase db = conexao();
    if (!db.isOpen()) {
        ShowMessage(kFalhaConexao);
        return false;
    }
    const QString senha = m_pedirSenhaOperador ? m_pedirSenhaOperador() : QString();
    if (senha.isEmpty())
        return false;
    QString erro;
    if (!schema::createNewDatabase(db, senha, &erro)) {
        ShowMessage(QStringLiteral("Não foi possível criar as tabelas.\n") + erro);
        return false;
    }
    ShowMessage(QStringLiteral("Tabelas criadas com sucesso!"));
    return true;
}

bool CriadorBanco::agendarBackup()
{
    if (!senhaConfigOk(QStringLiteral("Senha Inválida!")))
        return false;
    if (!AskYesNo(QStringLiteral("Confirma a criação dos Agendamentos?")))
        return false;
    const QString script =
        m_op.scriptAgendamento.isEmpty() ? installPath(QStringLiteral("Banco_Padrao/AGENDAR.sh")) : m_op.scriptAgendamento;
    if (!QFileInfo(script).isExecutable()) {
        ShowMessage(QStringLiteral("Programa ") + script + QStringLiteral(" não localizado!"));
        return false;
    }
    return QProcess::startDetached(script, {}, QFileInfo(script).absolutePath());
}

bool CriadorBanco::verificarInstalacao()
{
    if (!senhaConfigOk(QStringLiteral("Senha Inválida!")))
        return false;
    // What every program does at start: the data source as its own user.
    const QString nome = m_conexao + QStringLiteral("_verifica");
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), nome);
        configureOdbc(db, m_op.dsn, QString());
        ok = dataSourceExiste() && openConnection(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(nome);
    ShowMessage(ok ? QStringLiteral("Conectado") : kFalhaConexao);
    return ok;
}

bool CriadorBanco::criarAtalho(const QString &programa, const QString &pastaTrabalho, const QString &arquivo,
                               const QString &nome, const QString &sucesso)
{
    const QString path = QDir(pastaAtalhos()).filePath(arquivo);
    QByteArray entry = "[Desktop Entry]\nType=Application\n";
    entry += "Name=" + nome.toUtf8() + '\n';
    entry += "Exec=" + execQuoted(programPath(programa)).toUtf8() + '\n';
    entry += "Path=" + pastaTrabalho.toUtf8() + '\n';
    entry += "Terminal=false\n";
    bool ok = QDir().mkpath(pastaAtalhos());
    if (ok) {
        QFile f(path);
        ok = f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(entry) == entry.size();
        f.close();
        // Desktops start only entries their owner marked as programs.
        ok = ok && f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                    | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                    | QFileDevice::ExeOther);
    }
    if (!ok) {
        ShowMessage(QStringLiteral("Não foi possível criar o atalho ") + path + QLatin1Char('!'));
        return false;
    }
    ShowMessage(sucesso);
    return true;
}

bool CriadorBanco::criarAtalhoVelmor()
{
    return criarAtalho(QStringLiteral("Velmor"), installPath(QStringLiteral("Suporte/")), QStringLiteral("VELMOR.desktop"),
                       QStringLiteral("VELMOR"), QStringLiteral("Atalho Velmor criado com Sucesso!"));
}

bool CriadorBanco::criarAtalhoControlador()
{
    return criarAtalho(QStringLiteral("Velmor_Monitor"), installPath(QStringLiteral("Suporte/Atalho/")),
                       QStringLiteral("Monitor Velmor.desktop"), QStringLiteral("Monitor Velmor"),
                       QStringLiteral("Atalho Monitor Velmor criado com Sucesso!"));
}

} // namespace velmor::dbcreator
