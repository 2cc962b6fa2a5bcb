// The real Velmor_Monitor program, offscreen, against the private database, driven
// through its bus port as the other programs of the suite drive it.
#include "InstallSettings.h"
#include "Json.h"
#include "MonitorFixture.h"
#include "MonitorInstance.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QtTest>

#include <memory>

using namespace velmor;
using namespace velmor::test;

// Runs the monitor as a separate process and checks it from outside, through bus connections, its
// exit state and the record of the loader programs it starts. initTestCase prepares the database
// and starts one process that all the tests share, so what one test sends can still be at work in
// the next. Qt Test runs the slots in declaration order, and the tests count on that: fullLoads
// waits out the pass begun by perPersonLoads, and encerrar ends the process. The load tests
// compare only the starts added since they began.
class TstMonitorPrograma : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void relaysToEveryClient();
    void framing_data();
    void framing();
    void heartbeat();
    void peers();
    void secondInstance();
    void perPersonLoads();
    void fullLoads();
    // Must stay last, because it stops the process that the other tests talk to.
    void encerrar();

private:
    QList<QStringList> startsAfter(int already, int expected, int timeoutMs);
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<MonitorProcess> m_monitor;
    quint16 m_port = 0;
};

void TstMonitorPrograma::initTestCase()
{
    m_db = std::make_unique<TestDatabase>(QStringLiteral("monitor_prog"));
    m_port = freePort();
    QString error;
    QVERIFY2(prepararBanco(*m_db, m_port, freePort(), &error), qPrintable(error));
    // Equipment 7 and 8 answer the ping and so can be loaded; 9 is made silent below and must be
    // left out of both kinds of load.
    QVERIFY(inserirEquipamento(*m_db, 7, 8, QStringLiteral("127.0.0.1"), QStringLiteral("FACE PORTARIA")));
    QVERIFY(inserirEquipamento(*m_db, 8, 18, QStringLiteral("127.0.0.2"), QStringLiteral("INTELBRAS GARAGEM")));
    QVERIFY(inserirEquipamento(*m_db, 9, 8, QStringLiteral("127.0.0.9"), QStringLiteral("FACE DESLIGADA")));
    m_monitor = std::make_unique<MonitorProcess>();
    m_monitor->setSilentAddresses({ QStringLiteral("127.0.0.9") });
    m_monitor->setInstallSetting(Instalacao::EstacoesPermitidas, QStringLiteral("127.0.0.2"));
    QVERIFY2(m_monitor->start(m_db->dataSource(), m_port),
             m_monitor->process().readAllStandardError().constData());
    // The scheduler pings its rows once it has opened.
    QTest::qWait(1500);
}

void TstMonitorPrograma::cleanupTestCase()
{
    // The process goes before the database it is connected to.
    m_monitor.reset();
    m_db.reset();
}

void TstMonitorPrograma::relaysToEveryClient()
{
    BusPeer a, b, c;
    QVERIFY(a.connectTo(m_port) && b.connectTo(m_port) && c.connectTo(m_port));
    // A TCP connect can complete before the program has accepted the socket, so the pause lets it
    // register all three clients before a message is relayed.
    QTest::qWait(200);
    const QByteArray msg = R"({"json":"0003","client":"2","progsol":"ção"})";
    b.sendRaw(msg + "\r\n");
    // The sender b is in the list too: a message comes back to whoever sent it. The bytes must
    // match exactly, including the UTF-8 letters.
    for (BusPeer *p : { &a, &b, &c }) {
        const auto lines = p->waitLines(1);
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first(), msg);
        QVERIFY(p->onlyWholeLines());
    }
}

void TstMonitorPrograma::framing_data()
{
    QTest::addColumn<QList<QByteArray>>("writes");
    QTest::addColumn<QList<QByteArray>>("expected");
    // The text holds braces and an escaped quote inside a JSON string, so looking for the end of a
    // message by braces alone, or ending the string at the first quote mark, would cut it wrongly.
    const QByteArray m1 = R"({"json":"0028","client":"2","dados":"x{}\"y"})";
    const QByteArray m2 = R"({"json":"0035","client":"A","dispositivo":"123"})";
    QTest::newRow("two in one write") << QList<QByteArray>{ m1 + "\r\n" + m2 + "\r\n" } << QList<QByteArray>{ m1, m2 };
    // The end of the first object has to be enough to split the two, as no line end stands between
    // them.
    QTest::newRow("joined without line end") << QList<QByteArray>{ m1 + m2 + "\r\n" } << QList<QByteArray>{ m1, m2 };
    QTest::newRow("split over writes") << QList<QByteArray>{ m2.left(10), m2.mid(10, 7), m2.mid(17) + "\r\n" }
                                       << QList<QByteArray>{ m2 };
    // The message is 39 + 5000 + 2 = 5041 bytes, sent as 3000 and then 2041 plus the line end. It
    // must come out as one line.
    QByteArray big = R"({"json":"0003","client":"2","progsol":")" + QByteArray(5000, 'a') + "\"}";
    QTest::newRow("longer than a read") << QList<QByteArray>{ big.left(3000), big.mid(3000) + "\r\n" }
                                        << QList<QByteArray>{ big };
}

void TstMonitorPrograma::framing()
{
    QFETCH(QList<QByteArray>, writes);
    QFETCH(QList<QByteArray>, expected);
    BusPeer sender, listener;
    QVERIFY(sender.connectTo(m_port) && listener.connectTo(m_port));
    QTest::qWait(200);
    for (const QByteArray &w : writes) {
        sender.sendRaw(w);
        // The pause keeps the pieces from being merged into one read, which would leave the "split
        // over writes" row testing nothing.
        QTest::qWait(100);
    }
    // 0028 also starts a full-load pass; nothing is requested, so it loads nothing.
    const auto lines = listener.waitLines(expected.size());
    QCOMPARE(lines, expected);
    QVERIFY(listener.onlyWholeLines());
}

void TstMonitorPrograma::heartbeat()
{
    BusPeer a, b;
    QVERIFY(a.connectTo(m_port) && b.connectTo(m_port));
    QTest::qWait(200);
    a.sendRaw(R"({"json":"0044","client":"2"})" "\r\n");
    const QByteArray answer = R"({"json":"0045","client":"A","retornohbeat":"OK"})";
    QCOMPARE(a.waitLines(1), QList<QByteArray>{ answer });
    // Both clients get the answer, not just the one that asked, and it is the first line each
    // sees, so the 0044 itself is not relayed ahead of it.
    QCOMPARE(b.waitLines(1), QList<QByteArray>{ answer });
}

void TstMonitorPrograma::peers()
{
    BusPeer outsider(QStringLiteral("127.0.0.3"));
    QVERIFY(outsider.connectTo(m_port));
    // The connection itself succeeds, since the system completes it before the program can look at
    // the address; the refusal shows as a disconnect afterwards.
    QVERIFY(!outsider.staysConnected(1000));

    BusPeer station(QStringLiteral("127.0.0.2")), local;
    QVERIFY(station.connectTo(m_port) && local.connectTo(m_port));
    QVERIFY(station.staysConnected(300));
    // An allowed station may talk, but may not stop the monitor.
    station.sendRaw("ENCERRAR\r\n");
    station.sendRaw(R"({"json":"0003","client":"3","progsol":"x"})" "\r\n");
    QCOMPARE(local.waitLines(1), QList<QByteArray>{ R"({"json":"0003","client":"3","progsol":"x"})" });
    // Leaves time for a stop to take effect, so that the Running check below means something. The
    // single line at the end also shows that ENCERRAR was not relayed.
    QTest::qWait(3000);
    QCOMPARE(m_monitor->process().state(), QProcess::Running);
    QCOMPARE(local.lines().size(), 1);
}

void TstMonitorPrograma::secondInstance()
{
    QByteArray err;
    const int rc = m_monitor->startSecond(m_db->dataSource(), &err);
    QVERIFY(rc != 0);
    QVERIFY2(QString::fromUtf8(err).contains(QStringLiteral("Existe outro Monitor em execução!")), err.constData());
    QCOMPARE(m_monitor->process().state(), QProcess::Running);
    // The lock file names the running monitor, which the management program restarts.
    qputenv("XDG_RUNTIME_DIR", m_monitor->runtimeDir().toUtf8());
    // monitorPid() runs in this test process, so it needs the variable set above to look in the
    // runtime directory of the monitor started here.
    QCOMPARE(online::monitorPid(), m_monitor->process().processId());
}

// Waits for the record to reach already + expected starts or for the timeout, then drops the first
// already entries. expected only says how long to wait: more or fewer starts may come back, so
// callers check the size.
QList<QStringList> TstMonitorPrograma::startsAfter(int already, int expected, int timeoutMs)
{
    return recordedStarts(m_monitor->recordFile(), already + expected, timeoutMs).mid(already);
}

void TstMonitorPrograma::perPersonLoads()
{
    // A count of 0 and no timeout reads what is recorded at this moment, which is the baseline for
    // this test.
    const int before = int(recordedStarts(m_monitor->recordFile(), 0, 0).size());
    BusPeer a;
    QVERIFY(a.connectTo(m_port));
    QTest::qWait(200);
    a.sendRaw(R"({"json":"0004","client":"1"})" "\r\n");
    QElapsedTimer clock;
    clock.start();
    auto starts = startsAfter(before, 1, 5000);
    QCOMPARE(starts.size(), 1);
    const qint64 first = clock.elapsed();
    // Counted from the same baseline, so the list holds the first start again at index 0 and the
    // new one at index 1.
    starts = startsAfter(before, 2, 6000);
    QCOMPARE(starts.size(), 2);
    const qint64 second = clock.elapsed();
    // The equipment that does not answer is named in ip_notin.
    const QString cti = Json_0023("A", "PESSOA", "Carga_Pessoa_CTI", "", "1", "|127.0.0.9|");
    const QString itb = Json_0023("A", "PESSOA", "Carga_Pessoa_INTELBRAS", "", "3", "|127.0.0.9|");
    QCOMPARE(starts[0], (QStringList{ "ControlIdLoader", ParaLinhaComando(cti) }));
    QCOMPARE(starts[1].first(), QStringLiteral("IntelbrasLoader"));
    // The Intelbras loader gets its text cut in two: program name, the first 100 characters, then
    // the rest. Joined again they must give the whole command, while the Control ID loader above
    // takes it as one argument.
    QCOMPARE(starts[1].size(), 3);
    QCOMPARE(starts[1][1].size(), 100);
    QCOMPARE(starts[1][1] + starts[1][2], ParaLinhaComando(itb));
    // The loaders are started one after the other with a gap; 1500 ms is the least that is
    // accepted between the two sightings.
    QVERIFY2(second - first >= 1500, qPrintable(QString::number(second - first)));
}

void TstMonitorPrograma::fullLoads()
{
    QVERIFY(pedirCargaTotal(*m_db, 7));
    QVERIFY(pedirCargaTotal(*m_db, 8));
    QVERIFY(pedirCargaTotal(*m_db, 9));
    QTest::qWait(2500); // the per-person pass of the previous test has ended
    const int before = int(recordedStarts(m_monitor->recordFile(), 0, 0).size());
    BusPeer a;
    QVERIFY(a.connectTo(m_port));
    QTest::qWait(200);
    a.sendRaw(R"({"json":"0028","client":"2","dados":"Executar carga Total"})" "\r\n");
    // Asks for three starts although two are right, so the wait runs its full 6 seconds and a
    // wrong third load, for the silent equipment 9, would be caught by the size check.
    const auto starts = startsAfter(before, 3, 6000);
    QCOMPARE(starts.size(), 2);
    // The equipment number is written with two digits, 7 becoming 07, and no silent address is
    // named. Unlike the per-person pass, the Intelbras command below is a single argument.
    QCOMPARE(starts[0], (QStringList{ "ControlIdLoader",
                                      ParaLinhaComando(Json_0023("A", "TOTAL", "Carga_Pessoa_Eqpto07", "07", "1", "")) }));
    QCOMPARE(starts[1], (QStringList{ "IntelbrasLoader",
                                      ParaLinhaComando(Json_0023("A", "TOTAL", "Carga_Pessoa_Eqpto08", "08", "2", "")) }));
}

void TstMonitorPrograma::encerrar()
{
    BusPeer local;
    QVERIFY(local.connectTo(m_port));
    QTest::qWait(200);
    local.sendRaw("ENCERRAR\r\n");
    QVERIFY(m_monitor->process().waitForFinished(10000));
}

QTEST_MAIN(TstMonitorPrograma)
#include "tst_monitor_programa.moc"
