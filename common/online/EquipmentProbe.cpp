#include "EquipmentProbe.h"

#include <QHostAddress>
#include <QPointer>
#include <QProcess>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace velmor::online {

namespace {

void probeTcp(const QString &host, quint16 port, QObject *context, std::function<void(bool)> done, int timeoutMs)
{
    auto *socket = new QTcpSocket(context);
    auto *timer = new QTimer(socket);
    timer->setSingleShot(true);
    auto finished = std::make_shared<bool>(false);
    QPointer<QObject> guard(context);
    auto finish = [socket, finished, done, guard](bool ok) {
        if (*finished || !guard)
            return;
        *finished = true;
        socket->abort();
        socket->deleteLater();
        done(ok);
    };
    QObject::connect(socket, &QTcpSocket::connected, socket, [finish] { finish(true); });
    QObject::connect(socket, &QTcpSocket::errorOccurred, socket, [finish] { finish(false); });
    QObject::connect(timer, &QTimer::timeout, socket, [finish] { finish(false); });
    timer->start(timeoutMs);
    socket->connectToHost(host, port);
}

void probeIcmp(const QString &host, QObject *context, std::function<void(bool)> done, const ProbeSettings &s)
{
    // A host that could be read as an option of ping is no address.
    if (host.isEmpty() || host.startsWith(QLatin1Char('-'))) {
        QTimer::singleShot(0, context, [done] { done(false); });
        return;
    }
    auto *p = new QProcess(context);
    p->setProcessChannelMode(QProcess::MergedChannels);
    // A panel that goes away while a ping runs ends the ping without hearing its answer.
    QPointer<QObject> guard(context);
    QObject::connect(p, &QProcess::finished, p, [p, done, guard](int code, QProcess::ExitStatus status) {
        if (!guard)
            return;
        p->deleteLater();
        done(status == QProcess::NormalExit && code == 0);
    });
    QObject::connect(p, &QProcess::errorOccurred, p, [p, done, guard](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart && guard) {
            p->deleteLater();
            done(false);
        }
    });
    p->start(s.pingProgram, { QStringLiteral("-n"), QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-s"),
                              QString::number(s.pingBytes), QStringLiteral("-W"), QString::number(s.pingTimeoutSec),
                              host });
}

} // namespace

void probeAddress(const QString &address, QObject *context, std::function<void(bool)> done,
                  const ProbeSettings &settings)
{
    const QString text = address.trimmed();
    const int colon = text.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        bool ok = false;
        const quint16 port = quint16(text.mid(colon + 1).toUInt(&ok));
        if (!ok || port == 0) {
            QTimer::singleShot(0, context, [done] { done(false); });
            return;
        }
        probeTcp(text.left(colon), port, context, std::move(done), settings.connectTimeoutMs);
        return;
    }
    probeIcmp(text, context, std::move(done), settings);
}

} // namespace velmor::online
