#include "PeerAllowList.h"

#include <QRegularExpression>
#include <QStringList>

namespace velmor::monitor {

PeerAllowList PeerAllowList::fromSetting(const QString &setting, const QString &serverIp,
                                         QStringList *rejected)
{
    PeerAllowList list;
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    const QStringList entries = setting.split(separators, Qt::SkipEmptyParts);
    for (const QString &entry : entries) {
        QPair<QHostAddress, int> range;
        if (entry.contains(QLatin1Char('/'))) {
            range = QHostAddress::parseSubnet(entry);
        } else {
            QHostAddress a(entry);
            if (!a.isNull())
                range = { a, a.protocol() == QAbstractSocket::IPv6Protocol ? 128 : 32 };
        }
        if (range.first.isNull() || range.second < 0) {
            if (rejected)
                *rejected << entry;
            continue;
        }
        list.m_ranges << range;
    }
    if (entries.isEmpty()) {
        QHostAddress server(serverIp.trimmed());
        if (!server.isNull() && server.protocol() == QAbstractSocket::IPv4Protocol)
            list.m_ranges << QHostAddress::parseSubnet(
                QHostAddress(server.toIPv4Address() & 0xFFFFFF00u).toString() + QStringLiteral("/24"));
    }
    return list;
}

bool PeerAllowList::isLoopback(const QHostAddress &peer)
{
    bool ok = false;
    const quint32 v4 = peer.toIPv4Address(&ok); // also unwraps ::ffff:a.b.c.d
    if (ok)
        return v4 == 0x7F000001u;
    return peer == QHostAddress(QHostAddress::LocalHostIPv6);
}

bool PeerAllowList::allows(const QHostAddress &peer) const
{
    if (isLoopback(peer))
        return true;
    bool ok = false;
    const quint32 v4 = peer.toIPv4Address(&ok);
    const QHostAddress plain = ok ? QHostAddress(v4) : peer;
    for (const auto &range : m_ranges)
        if (plain.isInSubnet(range))
            return true;
    return false;
}

QString PeerAllowList::describe() const
{
    QStringList parts{ QStringLiteral("127.0.0.1") };
    for (const auto &range : m_ranges)
        parts << range.first.toString() + QLatin1Char('/') + QString::number(range.second);
    return parts.join(QStringLiteral(", "));
}

} // namespace velmor::monitor
