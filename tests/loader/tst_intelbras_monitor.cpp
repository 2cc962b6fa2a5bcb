// From the bus to the terminal: a "0004" reaches the real monitor, whose full-load scheduler
// starts the real IntelbrasLoader (its start message in two parts), which loads the waiting
// person into the simulated terminal.
#include "InstallSettings.h"
#include "IntelbrasSnapshotSim.h"
#include "LoaderCenario.h"
#include "MonitorFixture.h"
#include "Paths.h"

#include <QFile>
#include <QtTest>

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
        QVERIFY(c.sql(QStringLiteral("UPDATE PARAMETROS SET CD_PORTA_SERVIDOR_PAR = %1, CD_PORTA_REGRAS_PAR = %2, "
                                     "CD_IP_SERVIDOR_PAR = '127.0.0.1', IC_IP_FIXO_PAR = 'S', IC_CTRL_VISITANTE_PAR = 'N', "
                                     "CD_PORTA_HTTP_INTELBRAS_PAR = %3")
                          .arg(barramento)
                          .arg(freePort())
                          .arg(freePort())));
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
        QVERIFY(m.ok());
        const QString destino = m.home() + QStringLiteral("/IntelbrasLoader");
        QFile::remove(destino);
        QVERIFY(QFile::copy(QStringLiteral(VELMOR_BIN_DIR "/IntelbrasLoader"), destino));
        QVERIFY(QFile::copy(velmorHome() + QStringLiteral("/VelmorConfig.ini"), m.home() + QStringLiteral("/VelmorConfig.ini")));
        m.setInstallSetting(Instalacao::ChaveEmail, installSetting(Instalacao::ChaveEmail));
        QVERIFY(m.start(c.banco().dataSource(), barramento));
        QTest::qWait(1500);   // the scheduler pings its rows once open

        BusPeer bus;
        QVERIFY(bus.connectTo(barramento));
        QTest::qWait(200);
        bus.sendRaw(R"({"json":"0004","client":"1"})" "\r\n");

        QTRY_VERIFY_WITH_TIMEOUT(itb.users.contains(QStringLiteral("50")), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(itb.users.value(QStringLiteral("50")).cardNo, QStringLiteral("5050"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(c.valor(QStringLiteral("SELECT COUNT(*) FROM DISTRIBUICAO_DISP_EQUIP WHERE CD_STATUS_DDE = 'ATIVO'")),
                                  QStringLiteral("0"), 10000);
        m.stop();
    }
};

QTEST_GUILESS_MAIN(TstIntelbrasMonitor)
#include "tst_intelbras_monitor.moc"
