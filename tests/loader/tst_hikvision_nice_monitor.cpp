// From the bus to the terminals: a "0004" reaches the real monitor, whose full-load scheduler
// starts the real HikvisionLoader and NiceFaceLoader, which load the waiting people into the
// simulated terminals.
#include "HikvisionSim.h"
#include "InstallSettings.h"
#include "LoaderCenario.h"
#include "MonitorFixture.h"
#include "NiceFaceSim.h"
#include "Paths.h"

#include <QFile>
#include <QtTest>

using namespace velmor;
using namespace velmor::test;

class TstHikvisionNiceMonitor : public QObject {
    Q_OBJECT
private slots:
    void pessoaPeloBarramento()
    {
        LoaderCenario c(QStringLiteral("hiknicemon"));
        QVERIFY2(c.ok(), qPrintable(c.erro()));
        QVERIFY(c.limpar());
        const quint16 barramento = freePort();
        QVERIFY(c.sql(QStringLiteral("UPDATE PARAMETROS SET CD_PORTA_SERVIDOR_PAR = %1, CD_PORTA_REGRAS_PAR = %2, "
                                     "CD_IP_SERVIDOR_PAR = '127.0.0.1', IC_IP_FIXO_PAR = 'S', IC_CTRL_VISITANTE_PAR = 'N', "
                                     "CD_PORTA_HTTP_HIKVISION_PAR = %3, CD_PORTA_HTTP_FACE_NICE_PAR = %4")
                          .arg(barramento)
                          .arg(freePort())
                          .arg(freePort())
                          .arg(freePort())));
        QVERIFY(c.sql(QStringLiteral("DELETE FROM EQUIPAMENTO_DISPOSITIVO_TIPOS WHERE ID_CODIGO_EQT_EDT IN (14, 25)")));
        QVERIFY(c.sql(QStringLiteral("INSERT INTO EQUIPAMENTO_DISPOSITIVO_TIPOS (ID_CODIGO_EQT_EDT, ID_CODIGO_DPT_EDT) "
                                     "VALUES (14, 9), (25, 9)")));

        sim::HikvisionSim hik;
        hik.setCredentials(QStringLiteral("webadm"), QStringLiteral("web\"senha"));
        QVERIFY2(hik.listen(QHostAddress(QStringLiteral("127.0.4.60"))), qPrintable(hik.http().errorString()));
        sim::NiceFaceSim nice;
        nice.setDigest(true, QStringLiteral("webadm"), QStringLiteral("web\"senha"));
        QVERIFY(nice.listen(QHostAddress(QStringLiteral("127.0.10.60"))));
        QVERIFY(c.equipamento(5, 14, QStringLiteral("127.0.4.60"), 80));
        QVERIFY(c.equipamento(6, 25, QStringLiteral("127.0.10.60"), nice.port()));
        QVERIFY(c.rotaAte(5));
        QVERIFY(c.rotaAte(6));
        QVERIFY(c.pessoa(50, QStringLiteral("Pelo Barramento")));
        QVERIFY(c.credencial(500, 50, 9, QStringLiteral("5050")));
        QVERIFY(c.distribuicao(1, 500, 5, QStringLiteral("N"), QStringLiteral("S")));
        QVERIFY(c.distribuicao(2, 500, 6, QStringLiteral("N"), QStringLiteral("S")));

        MonitorProcess m;
        QVERIFY(m.ok());
        for (const char *nome : {"HikvisionLoader", "NiceFaceLoader"}) {
            const QString destino = m.home() + QLatin1Char('/') + QLatin1String(nome);
            QFile::remove(destino);
            QVERIFY(QFile::copy(QStringLiteral(VELMOR_BIN_DIR "/") + QLatin1String(nome), destino));
        }
        QVERIFY(QFile::copy(velmorHome() + QStringLiteral("/VelmorConfig.ini"), m.home() + QStringLiteral("/VelmorConfig.ini")));
        m.setInstallSetting(Instalacao::ChaveEmail, installSetting(Instalacao::ChaveEmail));
        QVERIFY(m.start(c.banco().dataSource(), barramento));
        QTest::qWait(1500);   // the scheduler pings its rows once open

        BusPeer bus;
        QVERIFY(bus.connectTo(barramento));
        QTest::qWait(200);
        bus.sendRaw(R"({"json":"0004","client":"1"})" "\r\n");

        QTRY_VERIFY_WITH_TIMEOUT(hik.users.contains(QStringLiteral("50")), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(nice.people.contains(50), 30000);
        QCOMPARE(hik.cards.value(QStringLiteral("50")), QStringLiteral("5050"));
        QCOMPARE(nice.people.value(50).identifications.value(0).second, QStringLiteral("5050"));
        QTRY_COMPARE_WITH_TIMEOUT(c.valor(QStringLiteral("SELECT COUNT(*) FROM DISTRIBUICAO_DISP_EQUIP WHERE CD_STATUS_DDE = 'ATIVO'")),
                                  QStringLiteral("0"), 10000);
        m.stop();
    }
};

QTEST_GUILESS_MAIN(TstHikvisionNiceMonitor)
#include "tst_hikvision_nice_monitor.moc"
