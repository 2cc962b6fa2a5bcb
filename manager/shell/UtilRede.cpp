/*
 * Changes the PC's network settings through nmcli, pings addresses, writes desktop shortcuts and
 * starts remote support tools. The two ativar methods ask for confirmation, build a command list
 * and hand it to executar, which queues it; proximo then runs one process at a time and the end is
 * reported through concluido. The queue, the current process and the success text are members
 * shared by the whole run, so only one run can be active. Processes finish through signals, so an
 * event loop must be running.
 */
#include "UtilRede.h"

#include "FuncoesRede.h"
#include "InstallSettings.h"
#include "Mensagem.h"
#include "Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>

namespace velmor {

namespace {
// QHostAddress also accepts IPv4 texts with fewer than four parts, so the three dots are counted
// as well.
bool enderecoIPv4(const QString &text)
{
    QHostAddress a;
    return a.setAddress(text) && a.protocol() == QAbstractSocket::IPv4Protocol
        && text.count(QLatin1Char('.')) == 3;
}
} // namespace

UtilRede::UtilRede(QObject *parent) : QObject(parent) {}

QString UtilRede::interfaceRede()
{
    return installSetting(QStringLiteral("InterfaceRede"), QStringLiteral("Ethernet"));
}

QString UtilRede::GetLocalIP()
{
    // The velmor:: prefix selects the free function; without it this method would call itself. Its
    // "ERRO" result becomes an empty string here.
    const QString ip = velmor::GetLocalIP();
    return ip == QLatin1String("ERRO") ? QString() : ip;
}

QList<UtilRede::Comando> UtilRede::comandosIpFixo(const QString &iface, const QString &ip, const QString &gateway)
{
    const QString nmcli = QStringLiteral("nmcli");
    // The order matters: the plain ipv4.dns replaces the stored server list and +ipv4.dns appends
    // to it, so swapping them would lose the appended server. The "up" comes last because modify
    // only changes the stored profile, and activating it puts the new values to use.
    return {
        {nmcli, {"connection", "modify", iface, "ipv4.method", "manual", "ipv4.addresses", ip + "/24",
                 "ipv4.gateway", gateway}},
        {nmcli, {"connection", "modify", iface, "ipv4.dns", "8.8.8.8"}},
        {nmcli, {"connection", "modify", iface, "+ipv4.dns", "8.8.4.4"}},
        {nmcli, {"connection", "up", iface}},
    };
}

QList<UtilRede::Comando> UtilRede::comandosDhcp(const QString &iface)
{
    const QString nmcli = QStringLiteral("nmcli");
    // Empty values clear what comandosIpFixo stored. With the method set to auto alone, the old
    // fixed address and DNS servers would stay in the profile beside those from DHCP.
    return {
        {nmcli, {"connection", "modify", iface, "ipv4.method", "auto", "ipv4.addresses", "", "ipv4.gateway", ""}},
        {nmcli, {"connection", "modify", iface, "ipv4.dns", ""}},
        {nmcli, {"connection", "up", iface}},
    };
}

// A busy object or a "No" returns without emitting concluido; the later exits do emit it.
void UtilRede::ativarIpFixo(const QString &ip, const QString &gatewayPrefixo)
{
    if (ocupado())
        return;
    if (!AskYesNo(QStringLiteral("Confirma a configuração do PC para o IP FIXO ") + ip + QStringLiteral("?")))
        return;
    // The prefix is the first three parts without a final dot. A prefix ending in a dot would give
    // two dots in a row and fail the check below.
    const QString gateway = gatewayPrefixo + QStringLiteral(".1");
    // Both values come from the database: they reach nmcli only as checked addresses.
    if (!enderecoIPv4(ip) || !enderecoIPv4(gateway)) {
        ShowMessage(QStringLiteral("IP Inválido!"));
        emit concluido(false, QStringLiteral("IP Inválido!"));
        return;
    }
    // Captured by value, since the ping may call this after ativarIpFixo has returned and its
    // parameters are gone.
    auto seguir = [this, ip, gateway] {
        executar(comandosIpFixo(interfaceRede(), ip, gateway), QStringLiteral("IP fixo configurado com sucesso!"));
    };
    // When the PC already holds this address it would answer its own ping and be mistaken for
    // another machine, so the ping is skipped.
    if (GetLocalIP() == ip) {
        seguir();
        return;
    }
    PingIP(ip, [this, ip, seguir](bool respondeu) {
        if (respondeu) {
            const QString m = QStringLiteral("IP ") + ip + QStringLiteral(" já está em uso na rede!");
            ShowMessage(m);
            emit concluido(false, m);
            return;
        }
        seguir();
    });
}

void UtilRede::ativarDhcp()
{
    if (ocupado())
        return;
    if (!AskYesNo(QStringLiteral("Confirma a configuração do PC para DHCP?")))
        return;
    // The empty success text makes proximo skip the message box; concluido is still emitted.
    executar(comandosDhcp(interfaceRede()), QString());
}

// Calls done at most once. For a malformed address that happens before this method returns,
// otherwise later from the event loop or on a failed start. False covers no reply, a bad address,
// a timeout and a ping program that can't start.
void UtilRede::PingIP(const QString &address, std::function<void(bool)> done)
{
    if (!enderecoIPv4(address)) {
        done(false);
        return;
    }
    auto *p = new QProcess(this);
    auto *limite = new QTimer(p);
    limite->setSingleShot(true);
    // Each connected lambda holds its own copy of terminar, so the flag is shared through a
    // pointer. The first outcome wins and later signals are ignored.
    auto fim = std::make_shared<bool>(false);
    auto terminar = [p, done, fim](bool ok) {
        if (*fim)
            return;
        *fim = true;
        done(ok);
        p->deleteLater();
    };
    connect(p, &QProcess::finished, this, [p, terminar](int code, QProcess::ExitStatus st) {
        Q_UNUSED(p);
        terminar(st == QProcess::NormalExit && code == 0);
    });
    // QProcess emits no finished signal when the program fails to start, so that case is reported
    // here.
    connect(p, &QProcess::errorOccurred, this, [terminar](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            terminar(false);
    });
    connect(limite, &QTimer::timeout, this, [p, terminar] {
        // Reporting first sets the flag, so the finished signal caused by kill() is ignored. The
        // process is still valid for kill() because deleteLater waits for the event loop.
        terminar(false);
        p->kill();
    });
    limite->start(m_tempoPing);
    // One request with a half-second wait for the reply; the timer limits the whole process,
    // including a ping that hangs.
    p->start(QStringLiteral("ping"), {QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-W"),
                                      QStringLiteral("0.5"), address});
}

void UtilRede::executar(QList<Comando> comandos, const QString &mensagemSucesso)
{
    // Replaces the queue outright, which is why the callers check ocupado() first.
    m_fila = std::move(comandos);
    m_mensagemSucesso = mensagemSucesso;
    proximo();
}

void UtilRede::proximo()
{
    // An empty queue here means every command succeeded, because the failure paths clear it
    // without calling proximo again.
    if (m_fila.isEmpty()) {
        const QString m = m_mensagemSucesso;
        if (!m.isEmpty())
            ShowMessage(m);
        terminar(true, m);
        return;
    }
    const Comando c = m_fila.takeFirst();
    auto *p = new QProcess(this);
    m_processo = p;
    // Merged so that readAll in the failure message also includes what nmcli writes to its error
    // output.
    p->setProcessChannelMode(QProcess::MergedChannels);
    connect(p, &QProcess::finished, this, [this, p](int code, QProcess::ExitStatus st) {
        p->deleteLater();
        m_processo = nullptr;
        // The first failure drops the remaining commands. Changes already made by earlier ones are
        // not rolled back.
        if (st != QProcess::NormalExit || code != 0) {
            m_fila.clear();
            const QString saida = QString::fromLocal8Bit(p->readAll()).trimmed();
            QString m = QStringLiteral("Erro ao executar o comando.");
            if (!saida.isEmpty())
                m += QLatin1Char('\n') + saida;
            ShowMessage(m);
            terminar(false, m);
            return;
        }
        proximo();
    });
    connect(p, &QProcess::errorOccurred, this, [this, p](QProcess::ProcessError e) {
        // A crash also arrives through finished and is reported there; handling it here too would
        // report it twice.
        if (e != QProcess::FailedToStart)
            return;
        p->deleteLater();
        m_processo = nullptr;
        m_fila.clear();
        const QString m = QStringLiteral("Erro ao executar o comando.");
        ShowMessage(m);
        terminar(false, m);
    });
    p->start(c.programa, c.argumentos);
}

void UtilRede::terminar(bool ok, const QString &mensagem)
{
    emit concluido(ok, mensagem);
}

QString UtilRede::pastaDesktop() const
{
    if (!m_desktop.isEmpty())
        return m_desktop;
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

bool UtilRede::Atalho(const QString &alvo, const QString &pastaInicio, const QString &nomeLink, QString *erro)
{
    const QString pasta = pastaDesktop();
    if (!QDir().mkpath(pasta)) {
        if (erro)
            *erro = QStringLiteral("Não foi possível criar a pasta ") + pasta;
        return false;
    }
    // The working folder is the folder part of the start folder, as the shell link kept it.
    QString trabalho = pastaInicio;
    // A text ending in "Suporte/Atalho" is cut to "Suporte/", while one ending in
    // "Suporte/Atalho/" stays whole, so the final slash decides which folder is used.
    if (!trabalho.endsWith(QLatin1Char('/')))
        trabalho = QFileInfo(trabalho).path() + QLatin1Char('/');
    // Backslashes are doubled before quotes are escaped; in the other order the backslashes added
    // for the quotes would be doubled too.
    auto aspas = [](QString s) {
        s.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
        return QLatin1Char('"') + s + QLatin1Char('"');
    };
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failure
    // leaves an existing shortcut intact.
    QSaveFile f(pasta + QLatin1Char('/') + nomeLink + QStringLiteral(".desktop"));
    if (!f.open(QIODevice::WriteOnly)) {
        if (erro)
            *erro = f.errorString();
        return false;
    }
    const QString texto = QStringLiteral("[Desktop Entry]\nType=Application\nName=") + nomeLink
        + QStringLiteral("\nExec=") + aspas(alvo) + QStringLiteral("\nPath=") + trabalho
        + QStringLiteral("\nTerminal=false\n");
    f.write(texto.toUtf8());
    // A failed write above also makes commit return false, so this one check covers both.
    if (!f.commit()) {
        if (erro)
            *erro = f.errorString();
        return false;
    }
    // Many desktops launch a .desktop file only when it is executable. The final name exists only
    // after the commit.
    QFile::setPermissions(f.fileName(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                            | QFile::ReadOther);
    return true;
}

void UtilRede::atalhoVelmor()
{
    QString erro;
    if (Atalho(installPath(QStringLiteral("Velmor")), installPath(QStringLiteral("Suporte/Atalho")),
               QStringLiteral("VELMOR"), &erro))
        ShowMessage(QStringLiteral("Atalho Velmor criado com Sucesso!"));
    else
        ShowMessage(erro);
}

void UtilRede::atalhoMonitor()
{
    QString erro;
    if (Atalho(installPath(QStringLiteral("Velmor_Monitor")), installPath(QStringLiteral("Suporte/Atalho/")),
               QStringLiteral("Monitor Velmor"), &erro))
        ShowMessage(QStringLiteral("Atalho Monitor Velmor criado com Sucesso!"));
    else
        ShowMessage(erro);
}

void UtilRede::suporteRemoto(const QString &nome, const QString &arquivo, const QStringList &executaveis)
{
    // The tool in the installation folder first, then on PATH.
    QString programa;
    const QString local = installPath(arquivo);
    if (QFileInfo(local).isExecutable())
        programa = local;
    // The loop is skipped when the local copy was found and stops at the first name that PATH
    // resolves.
    for (int i = 0; programa.isEmpty() && i < executaveis.size(); ++i)
        programa = QStandardPaths::findExecutable(executaveis.at(i));
    // Started detached, the tool keeps running after this program closes. The same message covers
    // a tool not found and one that fails to start.
    if (programa.isEmpty() || !QProcess::startDetached(programa, {})) {
        ShowMessage(QStringLiteral("O ") + nome + QStringLiteral(" não foi localizado no diretório ") + local
                    + QStringLiteral("!"));
    }
}

void UtilRede::anydesk()
{
    suporteRemoto(QStringLiteral("Anydesk"), QStringLiteral("AnyDesk"), {QStringLiteral("anydesk"), QStringLiteral("AnyDesk")});
}

void UtilRede::teamviewer()
{
    suporteRemoto(QStringLiteral("TeamViewer"), QStringLiteral("TeamViewer"),
                  {QStringLiteral("teamviewer"), QStringLiteral("TeamViewer")});
}

} // namespace velmor
