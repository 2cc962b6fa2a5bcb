// From the bus to the terminal: a "0004" reaches the real monitor, whose full-load scheduler
// starts the real ControlIdLoader, which loads the waiting person into the simulated terminal.
#include "MonitorCarga.h"

using namespace velmor;
using namespace velmor::test;

class TstControlIdMonitor : public QObject {
    Q_OBJECT
private slots:
    void pessoaPeloBarramento()
    {
        LoaderCenario c(QStringLiteral("ctimon"));
        QVERIFY2(c.ok(), qPrintable(c.erro()));
        QVERIFY(c.limpar());
        const quint16 barramento = freePort();
        QVERIFY(parametrosMonitor(c, barramento));

        sim::ControlIdSim t;
        t.setCredentials(QStringLiteral("webadm"), QStringLiteral("web\"senha"));
        QVERIFY(t.listen(QHostAddress(QStringLiteral("127.0.0.11")), 0));
        QVERIFY(c.equipamento(5, 8, QStringLiteral("127.0.0.11"), t.http().port()));
        QVERIFY(c.pessoa(50, QStringLiteral("Pelo Barramento")));
        QVERIFY(c.credencial(500, 50, 3, QStringLiteral("00100050")));
        QVERIFY(c.distribuicao(1, 500, 5, QStringLiteral("N"), QStringLiteral("S")));

        // The monitor's installation holds the real loader.
        MonitorProcess m;
        BusPeer bus;
        QVERIFY(iniciarMonitorCom0004(c, m, bus, barramento, {QStringLiteral("ControlIdLoader")}));

        QTRY_VERIFY_WITH_TIMEOUT(t.user(50).is_object(), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(c.valor(QStringLiteral("SELECT CD_STATUS_DDE FROM DISTRIBUICAO_DISP_EQUIP")),
                                  QStringLiteral("INATIVO"), 10000);
        QCOMPARE(t.countOf(QStringLiteral("cards")), 1);
        m.stop();
    }
};

QTEST_GUILESS_MAIN(TstControlIdMonitor)
#include "tst_controlid_monitor.moc"
