// The bus server on its own, over real sockets on 127.0.0.1: the in-process broadcast that
// the rules engine and other windows use from their own threads, and a burst relayed through
// the monitor's dispatcher.
#include "BusServer.h"
#include "MonitorDispatcher.h"
#include "MonitorFixture.h"

#include <QThread>
#include <QtTest>

using namespace velmor::monitor;
using namespace velmor::test;

class TstBusServer : public QObject {
    Q_OBJECT
private slots:
    void broadcastFromOtherThreads();
    void closeDropsClients();
    void burstThroughDispatcher();
    void heldUntilWindowsJoin();
};

void TstBusServer::heldUntilWindowsJoin()
{
    // What is broadcast while the bus is held reaches a client that connects before the
    // release, even one the server has not yet taken from its queue, ahead of what follows.
    BusServer server;
    QVERIFY(server.listen(0, QHostAddress(QStringLiteral("127.0.0.1"))));
    server.hold();
    server.broadcast(QStringLiteral("um"));
    QThread *t = QThread::create([] { BusServer::instance()->broadcast(QStringLiteral("dois")); });
    t->start();
    QVERIFY(t->wait(10000));
    delete t;
    QCoreApplication::processEvents();   // the other thread's message is kept, in order
    BusPeer a;
    QVERIFY(a.connectTo(server.port()));
    server.release();
    QCOMPARE(server.clientCount(), 1);
    server.broadcast(QStringLiteral("tres"));
    QCOMPARE(a.waitLines(3), (QList<QByteArray>{"um", "dois", "tres"}));
}

void TstBusServer::broadcastFromOtherThreads()
{
    BusServer server;
    QVERIFY(server.listen(0, QHostAddress(QStringLiteral("127.0.0.1"))));
    QCOMPARE(BusServer::instance(), &server);
    BusPeer a, b;
    QVERIFY(a.connectTo(server.port()) && b.connectTo(server.port()));
    QTRY_COMPARE(server.clientCount(), 2);

    constexpr int kPerThread = 500;
    QList<QThread *> threads;
    for (int t = 0; t < 2; ++t) {
        threads << QThread::create([t] {
            for (int i = 0; i < kPerThread; ++i)
                BusServer::instance()->broadcast(QStringLiteral(R"({"json":"0002","client":"A","t":"%1","i":"%2"})").arg(t).arg(i));
        });
        threads.last()->start();
    }
    for (QThread *t : threads) {
        QVERIFY(t->wait(10000));
        delete t;
    }
    for (BusPeer *p : { &a, &b }) {
        const auto lines = p->waitLines(2 * kPerThread, 10000);
        QCOMPARE(lines.size(), 2 * kPerThread);
        QVERIFY(p->onlyWholeLines());
        // Each thread's messages arrive whole and in the order it sent them.
        int next[2] = { 0, 0 };
        for (const QByteArray &l : lines) {
            const int t = l.mid(l.indexOf("\"t\":\"") + 5, 1).toInt();
            const QByteArray rest = l.mid(l.indexOf("\"i\":\"") + 5);
            QCOMPARE(rest.left(rest.indexOf('"')).toInt(), next[t]++);
        }
    }
}

void TstBusServer::closeDropsClients()
{
    BusServer server;
    QVERIFY(server.listen(0, QHostAddress(QStringLiteral("127.0.0.1"))));
    BusPeer a;
    QVERIFY(a.connectTo(server.port()));
    QTRY_COMPARE(server.clientCount(), 1);
    server.close();
    QVERIFY(!server.isListening());
    QVERIFY(!a.staysConnected(1000));
}

void TstBusServer::burstThroughDispatcher()
{
    // A burst written at once is relayed whole and in order to every client; only a message
    // whose code is "0044" is answered as "0045", not one that merely carries those digits.
    BusServer server;
    MonitorDispatcher dispatcher(&server, {});
    connect(&server, &BusServer::messageReceived, &dispatcher,
            [&dispatcher](const QByteArray &m, bool loopback) { dispatcher.enqueue(m, loopback); });
    QVERIFY(server.listen(0, QHostAddress(QStringLiteral("127.0.0.1"))));
    BusPeer sender, other;
    QVERIFY(sender.connectTo(server.port()) && other.connectTo(server.port()));
    QTRY_COMPARE(server.clientCount(), 2);

    const QByteArray resposta = R"({"json":"0045","client":"A","retornohbeat":"OK"})";
    QList<QByteArray> enviadas, esperadas;
    for (int i = 0; i < 3000; ++i) {
        QByteArray m;
        if (i % 1000 == 500) {
            m = R"({"json":"0044","client":"2"})";
            esperadas << resposta;
        } else {
            m = QStringLiteral(R"({"json":"0002","client":"A","id_codigo_eqp":"%1","ds":"0044 0032"})").arg(i).toUtf8();
            esperadas << m;
        }
        enviadas << m;
    }
    sender.sendRaw(enviadas.join("\r\n") + "\r\n");
    for (BusPeer *p : { &sender, &other }) {
        QCOMPARE(p->waitLines(int(esperadas.size()), 20000), esperadas);
        QVERIFY(p->onlyWholeLines());
    }
}

QTEST_MAIN(TstBusServer)
#include "tst_bus_server.moc"
