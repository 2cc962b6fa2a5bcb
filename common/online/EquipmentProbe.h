#pragma once
#include <QObject>
#include <QString>

#include <functional>

namespace velmor::online {

// One asynchronous check of an address, for the on-line panel:
//  - "host:port": a TCP connection to it (closed at once);
//  - "host": one ICMP echo of 56 bytes through the system ping, 5 s time-out.
// The answer comes back on the caller's thread through `done`; nothing waits.
struct ProbeSettings {
    int pingTimeoutSec = 5;
    int pingBytes = 56;
    int connectTimeoutMs = 5000;
    QString pingProgram = QStringLiteral("ping");
};

void probeAddress(const QString &address, QObject *context, std::function<void(bool answered)> done,
                  const ProbeSettings &settings = ProbeSettings());

} // namespace velmor::online
