#pragma once
#include "InstallSettings.h"
#include "LoaderCenario.h"
#include "MonitorFixture.h"
#include "Paths.h"

#include <QFile>
#include <QtTest>

// The monitor's side of the end-to-end load tests: a parameters row that puts the bus and the
// rules server of a monitor on this host on free ports, and the real monitor started with the
// real loaders in its installation, their configuration and the key of the device passwords.
namespace velmor::test {

// extra: further "COLUMN = value" assignments of the row.
inline bool parametrosMonitor(LoaderCenario &c, quint16 barramento, const QString &extra = QString())
{
    return c.sql(QStringLiteral("UPDATE PARAMETROS SET CD_PORTA_SERVIDOR_PAR = %1, CD_PORTA_REGRAS_PAR = %2, "
                                "CD_IP_SERVIDOR_PAR = '127.0.0.1', IC_IP_FIXO_PAR = 'S', IC_CTRL_VISITANTE_PAR = 'N'")
                     .arg(barramento)
                     .arg(freePort())
                 + (extra.isEmpty() ? QString() : QStringLiteral(", ") + extra));
}

// Starts the monitor and, once its scheduler has its rows, sends it a "0004" through bus.
inline bool iniciarMonitorCom0004(LoaderCenario &c, MonitorProcess &m, BusPeer &bus, quint16 barramento,
                                  const QStringList &cargas)
{
    if (!m.ok())
        return false;
    for (const QString &nome : cargas) {
        const QString destino = m.home() + QLatin1Char('/') + nome;
        QFile::remove(destino);
        if (!QFile::copy(QStringLiteral(VELMOR_BIN_DIR "/") + nome, destino))
            return false;
    }
    QFile::remove(m.home() + QStringLiteral("/VelmorConfig.ini"));
    if (!QFile::copy(velmorHome() + QStringLiteral("/VelmorConfig.ini"), m.home() + QStringLiteral("/VelmorConfig.ini")))
        return false;
    m.setInstallSetting(Instalacao::ChaveEmail, installSetting(Instalacao::ChaveEmail));
    if (!m.start(c.banco().dataSource(), barramento))
        return false;
    QTest::qWait(1500);   // the scheduler pings its rows once open
    if (!bus.connectTo(barramento))
        return false;
    QTest::qWait(200);
    bus.sendRaw(R"({"json":"0004","client":"1"})" "\r\n");
    return true;
}

} // namespace velmor::test
