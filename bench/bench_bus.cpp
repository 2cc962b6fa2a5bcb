// Message bus of the device monitor: messages per second through the server, and the time
// from one client's send to the last client's receipt.
//
// In-process figure: the server (with its dispatcher, as in the monitor) runs on its own
// thread; the clients share the main thread; 1, 5, 10 and 20 clients, one of them sending,
// then 20 clients all sending.
//
// With --program, the same figures for 20 clients through the real Velmor_Monitor program
// (its windows, log list and dispatcher included), started offscreen against the private
// test server, as the gate benchmarks start it:
//   VELMOR_STATE=<build>/testdb VELMOR_DSN=VelmorTest scripts/db.sh start
//   ODBCSYSINI=<build>/testdb/odbc ODBCINI=<build>/testdb/odbc/odbc.ini VELMOR_TEST_DSN=VelmorTest
//   QT_QPA_PLATFORM=offscreen <build>/bin/bench_bus --program [messages] [rounds]
// Everything stays on 127.0.0.1.
#include "BancadaMonitor.h"
#include "BusServer.h"
#include "MonitorDispatcher.h"
#include "MonitorFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace velmor::monitor;
using namespace velmor::test;

namespace {

const QByteArray kMensagem =
    R"({"json":"0002","client":"A","cd_critica":"OK","ds_critica":"ACESSO LIBERADO","nm_pessoa_pes":"JOSE DA SILVA"})"
    "\r\n";

struct Client {
    std::unique_ptr<QTcpSocket> socket;
    QByteArray buffer;
    qint64 received = 0;
    int toSend = 0;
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

// Runs the event loop until no client has received anything for quietMs.
void waitQuiet(const std::vector<Client> &clients, int quietMs)
{
    auto total = [&] {
        qint64 s = 0;
        for (const Client &c : clients)
            s += c.received;
        return s;
    };
    qint64 last = -1;
    QElapsedTimer still;
    while (true) {
        const qint64 now = total();
        if (now != last) {
            last = now;
            still.start();
        } else if (still.elapsed() >= quietMs) {
            return;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
}

struct Figures {
    int clients = 0, senders = 0, messages = 0;
    double perSecond = 0, median = 0, p99 = 0;
    bool complete = false;
};

// n clients on the bus at port; senders of them share `messages`, each writing as fast as the
// server takes its bytes (at most 64 kB waiting in its socket); then `rounds` single messages,
// each timed until the last client has it.
Figures measure(quint16 port, int n, int senders, int messages, int rounds, const std::function<bool()> &allConnected)
{
    Figures f;
    f.clients = n;
    f.senders = senders;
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
    if (allConnected)
        waitUntil(allConnected, 5000);
    // Every client is on the server's list once a message reaches them all.
    waitUntil([&] {
        clients[0].socket->write(kMensagem);
        return waitUntil([&] { return std::all_of(clients.begin(), clients.end(), [](const Client &c) { return c.received > 0; }); },
                         200);
    }, 10000);
    waitQuiet(clients, 200);
    std::vector<qint64> before;
    for (const Client &c : clients)
        before.push_back(c.received);

    const int perSender = messages / senders;
    f.messages = perSender * senders;
    for (int i = 0; i < senders; ++i)
        clients[i].toSend = perSender;
    constexpr int kChunkMessages = 256;
    QElapsedTimer t;
    t.start();
    auto pump = [&] {
        for (int i = 0; i < senders; ++i) {
            Client &c = clients[i];
            while (c.toSend > 0 && c.socket->bytesToWrite() < 64 * 1024) {
                const int k = std::min(c.toSend, kChunkMessages);
                c.socket->write(kMensagem.repeated(k));
                c.toSend -= k;
            }
        }
    };
    auto done = [&] {
        for (int i = 0; i < n; ++i)
            if (clients[i].received - before[i] < f.messages)
                return false;
        return true;
    };
    QElapsedTimer limit;
    limit.start();
    while (!done() && limit.elapsed() < 120000) {
        pump();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    f.complete = done();
    f.perSecond = f.messages / (t.nsecsElapsed() / 1e9);
    waitQuiet(clients, 200);

    // Latency: one message at a time, until the last client has it.
    std::vector<double> lat;
    for (int r = 0; r < rounds; ++r) {
        for (int i = 0; i < n; ++i)
            before[i] = clients[i].received;
        QElapsedTimer l;
        l.start();
        clients[r % n].socket->write(kMensagem);
        waitUntil([&] {
            for (int i = 0; i < n; ++i)
                if (clients[i].received <= before[i])
                    return false;
            return true;
        }, 5000);
        lat.push_back(l.nsecsElapsed() / 1e3);
    }
    std::sort(lat.begin(), lat.end());
    f.median = lat[lat.size() / 2];
    f.p99 = lat[std::min(lat.size() - 1, lat.size() * 99 / 100)];
    for (Client &c : clients)
        c.socket->abort();
    return f;
}

void printHeader(const char *title)
{
    std::printf("%s\n", title);
    std::printf("clients  senders  messages  msg/s through server  deliveries/s  send->last receipt (us) median  p99\n");
}

void print(const Figures &f)
{
    std::printf("%7d  %7d  %8d  %20.0f  %12.0f  %30.0f  %4.0f%s\n", f.clients, f.senders, f.messages, f.perSecond,
                f.perSecond * f.clients, f.median, f.p99, f.complete ? "" : "  (incomplete)");
    std::fflush(stdout);
}

void inProcess(int messages, int rounds)
{
    QThread serverThread;
    QObject context;
    context.moveToThread(&serverThread);
    serverThread.start();
    BusServer *server = nullptr;
    MonitorDispatcher *dispatcher = nullptr;
    QMetaObject::invokeMethod(
        &context,
        [&] {
            server = new BusServer;
            dispatcher = new MonitorDispatcher(server, {});
            QObject::connect(server, &BusServer::messageReceived, dispatcher,
                             [dispatcher](const QByteArray &m, bool loopback) { dispatcher->enqueue(m, loopback); });
            server->listen(0, QHostAddress(QStringLiteral("127.0.0.1")));
        },
        Qt::BlockingQueuedConnection);
    const quint16 port = server->port();

    printHeader("In-process bus server (own thread) with its dispatcher");
    auto run = [&](int n, int senders) {
        print(measure(port, n, senders, messages, rounds, [&] { return server->clientCount() == n; }));
        waitUntil([&] { return server->clientCount() == 0; }, 5000);
    };
    for (int n : { 1, 5, 10, 20 })
        run(n, 1);
    run(20, 20);
    QMetaObject::invokeMethod(
        &context, [&] {
            delete dispatcher;
            delete server;
        },
        Qt::BlockingQueuedConnection);
    serverThread.quit();
    serverThread.wait();
}

int realProgram(int messages, int rounds)
{
    BancadaMonitor bancada(QStringLiteral("bench_bus"));
    if (!bancada.iniciar())
        return 1;
    const quint16 bus = bancada.bus;
    // Its windows open after the bus does.
    waitUntil([] { return false; }, 1500);
    printHeader("Real Velmor_Monitor program (windows, log list, dispatcher), offscreen");
    print(measure(bus, 20, 1, messages, rounds, {}));
    print(measure(bus, 20, 20, messages, rounds, {}));
    bancada.monitor.stop();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool program = args.removeAll(QStringLiteral("--program")) > 0;
    const int messages = args.size() > 0 ? args[0].toInt() : 20000;
    const int rounds = args.size() > 1 ? args[1].toInt() : 300;

    inProcess(messages, rounds);
    return program ? realProgram(messages, rounds) : 0;
}
