// From the bus to the terminals: a "0004" reaches the real monitor, whose full-load scheduler
// starts the real HikvisionLoader and NiceFaceLoader, which load the waiting people into the
// simulated terminals.
#include "HikvisionSim.h"
#include "MonitorCarga.h"
#include "NiceFaceSim.h"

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
        QVERIFY(parametrosMonitor(c, barramento,
                                  QStringLiteral("CD_PORTA_HTTP_HIKVISION_PAR = %1, CD_PORTA_HTTP_FACE_NICE_PAR = %2")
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
        BusPeer bus;
        QVERIFY(iniciarMonitorCom0004(c, m, bus, barramento, {QStringLiteral("HikvisionLoader"), QStringLiteral("NiceFaceLoader")}));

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
