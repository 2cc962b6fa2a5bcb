/*
 * Queries a Linux system about its network and processes and opens URLs on the desktop.
 * GetGatewayIP and IsProcessRunningEXE read text in the kernel's /proc formats, while
 * ExecuteCommand and PingHost start a child process and block the caller until it ends or the time
 * runs out. OpenYouTubeLink reports failures through HandleShellExecuteError; the other queries
 * answer with an empty text, false or "ERRO" and show no message.
 */
#include "FuncoesRede.h"

#include "Mensagem.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkInterface>
#include <QProcess>
#include <QUrl>
#include <cstring>

namespace velmor {

// Takes the first IPv4 address that is not loopback, so with several network cards the result
// depends on the order in which the system lists them. Failure is the text "ERRO", so testing for
// an empty result is not enough.
QString GetLocalIP()
{
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : interfaces) {
        const auto flags = iface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        const auto entries = iface.addressEntries();
        for (const QNetworkAddressEntry &entry : entries) {
            const QHostAddress ip = entry.ip();
            if (ip.protocol() == QAbstractSocket::IPv4Protocol && !ip.isLoopback())
                return ip.toString();
        }
    }
    return QStringLiteral("ERRO");
}

QString GetGatewayIP(const QString &routeFile)
{
    QFile file(routeFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    constexpr uint kRtfUp = 0x1;
    constexpr uint kRtfGateway = 0x2;
    // Columns: Iface Destination Gateway Flags RefCnt Use Metric Mask ...
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> f = line.simplified().split(' ');
        // simplified() has turned the tabs into single blanks; eight columns are needed because
        // f[7], the mask, is read below.
        if (f.size() < 8)
            continue;
        bool okDest = false, okGw = false, okFlags = false, okMask = false;
        const uint dest = f[1].toUInt(&okDest, 16);
        const uint gw = f[2].toUInt(&okGw, 16);
        const uint flags = f[3].toUInt(&okFlags, 16);
        const uint mask = f[7].toUInt(&okMask, 16);
        if (!okDest || !okGw || !okFlags || !okMask)
            continue; // the header line
        // Accepts just a default route: destination and mask zero, a gateway set and both flag
        // bits on. The first such line wins, without comparing metrics.
        if (dest != 0 || mask != 0 || gw == 0 || (flags & (kRtfUp | kRtfGateway)) != (kRtfUp | kRtfGateway))
            continue;
        // The kernel prints the address as a number in host order: its bytes in memory
        // are the address in network order.
        const quint32 value = gw;
        unsigned char b[4];
        std::memcpy(b, &value, 4);
        const QString gateway = QStringLiteral("%1.%2.%3.%4").arg(b[0]).arg(b[1]).arg(b[2]).arg(b[3]);
        // On a little-endian machine 0100000A lies in memory as 0A 00 00 01. The last part is cut
        // off, so the caller gets the prefix "10.0.0" without a final dot, not the full gateway.
        return gateway.left(gateway.lastIndexOf(u'.'));
    }
    return QString();
}

// No shell takes part, so pipes and wildcards in the arguments have no special meaning. The exit
// code is not reported: an empty result can mean a failed start or a command that printed nothing.
QString ExecuteCommand(const QString &program, const QStringList &arguments, int timeoutMs)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted())
        return QString();
    // After a timeout, whatever the process wrote until then is still returned. The second wait
    // gives it time to end before the QProcess object is destroyed.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
    }
    return QString::fromLocal8Bit(process.readAll());
}

bool PingHost(const QString &AHost, int timeoutMs)
{
    const QString host = AHost.trimmed();
    // A host starting with "-" would reach ping as an option.
    if (host.isEmpty() || host.startsWith(u'-'))
        return false;
    // Zero or a negative timeout falls back to 200 ms, which ping receives as "0.200".
    const int waitMs = timeoutMs > 0 ? timeoutMs : 200;
    // iputils ping takes the reply wait in seconds, fractions allowed with a dot.
    const QString seconds = QString::number(waitMs / 1000.0, 'f', 3);
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("ping"), {QStringLiteral("-c"), QStringLiteral("1"),
                                           QStringLiteral("-W"), seconds, host},
                  QIODevice::ReadOnly);
    if (!process.waitForStarted())
        return false;
    // Name resolution comes on top of the reply wait; past that the answer is no.
    if (!process.waitForFinished(waitMs + 3000)) {
        process.kill();
        process.waitForFinished(1000);
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

namespace {
QString executableName(const QString &procDir)
{
    QString target = QFile::symLinkTarget(procDir + QStringLiteral("/exe"));
    if (!target.isEmpty()) {
        // The kernel adds this suffix when the program file was removed or replaced while running;
        // left in place, the name would not match.
        const QString deleted = QStringLiteral(" (deleted)");
        if (target.endsWith(deleted))
            target.chop(deleted.size());
        return QFileInfo(target).fileName();
    }
    // Processes of other users hide their exe link: the first word of the command line.
    QFile cmdline(procDir + QStringLiteral("/cmdline"));
    if (cmdline.open(QIODevice::ReadOnly)) {
        const QByteArray argv0 = cmdline.readAll().split('\0').value(0);
        if (!argv0.isEmpty())
            return QFileInfo(QString::fromLocal8Bit(argv0)).fileName();
    }
    return QString();
}
} // namespace

bool IsProcessRunningEXE(const QString &ProcessName)
{
    // A path is cut to its file name, but the extension stays, so "app.exe" does not match "app".
    // The calling process is listed in /proc too and is counted.
    const QString wanted = QFileInfo(ProcessName.trimmed()).fileName();
    if (wanted.isEmpty())
        return false;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        if (pid.isEmpty() || !pid[0].isDigit())
            continue;
        // A process that ended after the listing gives an empty name and is passed over.
        const QString name = executableName(QStringLiteral("/proc/") + pid);
        if (!name.isEmpty() && name.compare(wanted, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool OpenYouTubeLink(const QString &URL)
{
    // fromUserInput adds a scheme to a bare host name. The host is not compared with anything, so
    // other valid URLs open as well.
    const QUrl url = QUrl::fromUserInput(URL.trimmed());
    if (URL.trimmed().isEmpty() || !url.isValid()) {
        HandleShellExecuteError(2);
        return false;
    }
    if (!QDesktopServices::openUrl(url)) {
        HandleShellExecuteError(31);
        return false;
    }
    return true;
}

void HandleShellExecuteError(int ErrorCode)
{
    switch (ErrorCode) {
    case 0:
        ShowMessage(QStringLiteral("O sistema não possui memória suficiente para abrir o programa."));
        break;
    case 2:
        ShowMessage(QStringLiteral("Arquivo não encontrado."));
        break;
    case 3:
        ShowMessage(QStringLiteral("Caminho não encontrado."));
        break;
    case 5:
        ShowMessage(QStringLiteral("Acesso negado."));
        break;
    case 11:
        ShowMessage(QStringLiteral("Arquivo inválido."));
        break;
    case 31:
        ShowMessage(QStringLiteral("Não há associação para este tipo de arquivo."));
        break;
    default:
        ShowMessage(QStringLiteral("Erro desconhecido: ") + QString::number(ErrorCode));
        break;
    }
}

} // namespace velmor
