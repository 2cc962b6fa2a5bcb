// Message bus of the device monitor: messages per second through the server, and the time
// from one client's send to the last client's receipt, for 1, 5, 10 and 20 clients.
// The server (with its dispatcher, as in the monitor) runs on its own thread; the clients
// share the main thread. Everything stays on 127.0.0.1.
#include "BusServer.h"
#include "MonitorDispatcher.h"
#include "ZkPortTable.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace velmor::monitor;

namespace {

struct Client {
    std::unique_ptr<QTcpSocket> socket;
    QByteArray buffer;
    qint64 received = 0;
};

bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int messages = argc > 1 ? QByteArray(argv[1]).toInt() : 20000;
    const int rounds = argc > 2 ? QByteArray(argv[2]).toInt() : 300;

    QThread serverThread;
    QObject context;
    context.moveToThread(&serverThread);
    serverThread.start();
    BusServer *server = nullptr;
    MonitorDispatcher *dispatcher = nullptr;
    ZkPortTable zk;
    QMetaObject::invokeMethod(
        &context,
        [&] {
            server = new BusServer;
            dispatcher = new MonitorDispatcher(server, &zk, {});
            QObject::connect(server, &BusServer::messageReceived, dispatcher,
                             [dispatcher](const QByteArray &m, bool loopback) { dispatcher->enqueue(m, loopback); });
            server->listen(0, QHostAddress(QStringLiteral("127.0.0.1")));
        },
        Qt::BlockingQueuedConnection);
    const quint16 port = server->port();

    std::printf("clients  messages  msg/s through server  deliveries/s  send->last receipt (us) median  p99\n");
    for (int n : { 1, 5, 10, 20 }) {
        std::vector<Client> clients(n);
        for (Client &c : clients) {
            c.socket = std::make_unique<QTcpSocket>();
            c.socket->connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), port);
            c.socket->waitForConnected(5000);
            QTcpSocket *s = c.socket.get();
            Client *cp = &c;
            QObject::connect(s, &QTcpSocket::readyRead, s, [s, cp] {
                cp->buffer += s->readAll();
                qsizetype from = 0, end;
                while ((end = cp->buffer.indexOf("\r\n", from)) >= 0) {
                    ++cp->received;
                    from = end + 2;
                }
                cp->buffer.remove(0, from);
            });
        }
        waitUntil([&] { return server->clientCount() == n; }, 5000);

        // Throughput: one client sends, every client receives every message.
        const QByteArray msg = R"({"json":"0002","client":"A","cd_critica":"OK","ds_critica":"ACESSO LIBERADO","nm_pessoa_pes":"JOSE DA SILVA"})" "\r\n";
        QElapsedTimer t;
        t.start();
        QByteArray batch;
        for (int i = 0; i < messages; ++i) {
            batch += msg;
            if (batch.size() > 64 * 1024 || i == messages - 1) {
                clients[0].socket->write(batch);
                batch.clear();
                QCoreApplication::processEvents();
            }
        }
        const bool ok = waitUntil([&] {
            return std::all_of(clients.begin(), clients.end(), [&](const Client &c) { return c.received >= messages; });
        }, 120000);
        const double secs = t.nsecsElapsed() / 1e9;

        // Latency: one message at a time, until the last client has it.
        std::vector<double> lat;
        for (int r = 0; r < rounds; ++r) {
            std::vector<qint64> before;
            for (const Client &c : clients)
                before.push_back(c.received);
            QElapsedTimer l;
            l.start();
            clients[r % n].socket->write(msg);
            waitUntil([&] {
                for (int i = 0; i < n; ++i)
                    if (clients[i].received <= before[i])
                        return false;
                return true;
            }, 5000);
            lat.push_back(l.nsecsElapsed() / 1e3);
        }
        std::sort(lat.begin(), lat.end());
        std::printf("%7d  %8d  %20.0f  %12.0f  %30.0f  %4.0f%s\n", n, messages, messages / secs, messages * n / secs,
                    lat[lat.size() / 2], lat[std::min(lat.size() - 1, lat.size() * 99 / 100)],
                    ok ? "" : "  (incomplete)");
        for (Client &c : clients)
            c.socket->abort();
        clients.clear();
        waitUntil([&] { return server->clientCount() == 0; }, 5000);
    }
    QMetaObject::invokeMethod(
        &context, [&] {
            delete dispatcher;
            delete server;
        },
        Qt::BlockingQueuedConnection);
    serverThread.quit();
    serverThread.wait();
    return 0;
}
