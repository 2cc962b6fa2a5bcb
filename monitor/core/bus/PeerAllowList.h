#pragma once
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QString>

namespace velmor::monitor {

// Who may connect to the bus: this host's loopback address (127.0.0.1, ::1) always, plus the addresses and ranges of the
// installation setting EstacoesPermitidas ("192.168.0.0/24, 10.0.0.7"; separated by
// commas, semicolons or blanks). When the setting is empty the default is the /24 of the
// server's own address (PARAMETROS.CD_IP_SERVIDOR_PAR).
class PeerAllowList {
public:
    PeerAllowList() = default;
    // Unreadable entries are skipped and returned in *rejected.
    static PeerAllowList fromSetting(const QString &setting, const QString &serverIp,
                                     QStringList *rejected = nullptr);

    bool allows(const QHostAddress &peer) const;
    // 127.0.0.1 or ::1. The other addresses of 127.0.0.0/8 are treated as any other
    // address: allowed only when listed, never trusted with the control words.
    static bool isLoopback(const QHostAddress &peer);
    QString describe() const;

private:
    QList<QPair<QHostAddress, int>> m_ranges;
};

} // namespace velmor::monitor
