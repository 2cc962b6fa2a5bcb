// From the bus to the terminal: a "0004" reaches the real monitor, whose full-load scheduler
// starts the real IntelbrasLoader (its start message in two parts), which loads the waiting
// person into the simulated terminal.
#include "IntelbrasSnapshotSim.h"
#include "MonitorCarga.h"

using namespace velmor;
using namespace velmor::test;

class TstIntelbrasMonitor : public QObject {
    Q_OBJECT
private slots:
    void pessoaPeloBarramento()
    {
        LoaderCenario c(QStringLiteral("itbmon"));
        QVERIFY2(c.ok(), qPrintable(c.erro()));
        QVERIFY(c.limpar());
        const quint16 barramento = freePort();
        QVERIFY(parametrosMonitor(c, barramento, QStringLiteral("CD_PORTA_HTTP_INTELBRAS_PAR = %1").arg(freePort())));
        QVERIFY(c.sql(QStringLiteral("DELETE FROM EQUIPAMENTO_DISPOSITIVO_TIPOS WHERE ID_CODIGO_EQT_EDT = 18")));
        QVERIFY(c.sql(QStringLiteral("INSERT INTO EQUIPAMENTO_DISPOSITIVO_TIPOS (ID_CODIGO_EQT_EDT, ID_CODIGO_DPT_EDT) "
                                     "VALUES (18, 9)")));

        sim::IntelbrasSnapshotSim itb;
        itb.setCredentials(QStringLiteral("webadm"), QStringLiteral("web\"senha"));
        QVERIFY2(itb.listen(QHostAddress(QStringLiteral("127.0.36.60")), 80), qPrintable(itb.http().errorString()));
        QVERIFY(c.equipamento(5, 18, QStringLiteral("127.0.36.60"), 80));
        QVERIFY(c.rotaAte(5));
        QVERIFY(c.pessoa(50, QStringLiteral("Pelo Barramento")));
        QVERIFY(c.credencial(500, 50, 9, QStringLiteral("5050")));
        QVERIFY(c.distribuicao(1, 500, 5, QStringLiteral("N"), QStringLiteral("S")));

        MonitorProcess m;
        BusPeer bus;
        QVERIFY(iniciarMonitorCom0004(c, m, bus, barramento, {QStringLiteral("IntelbrasLoader")}));

        QTRY_VERIFY_WITH_TIMEOUT(itb.users.contains(QStringLiteral("50")), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(itb.users.value(QStringLiteral("50")).cardNo, QStringLiteral("5050"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(c.valor(QStringLiteral("SELECT COUNT(*) FROM DISTRIBUICAO_DISP_EQUIP WHERE CD_STATUS_DDE = 'ATIVO'")),
                                  QStringLiteral("0"), 10000);
        m.stop();
    }
};

QTEST_GUILESS_MAIN(TstIntelbrasMonitor)
#include "tst_intelbras_monitor.moc"
