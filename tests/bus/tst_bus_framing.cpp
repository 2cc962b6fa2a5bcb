/*
 * Checks how the bus splits a byte stream into messages, through real loopback sockets and by
 * feeding the framing directly. Raw bytes or a real client's messages reach a small server, whose
 * frame reader turns them into the list the tests compare; with relaying on, they also go back to
 * the clients. Junk, cut and oversized input is checked through the log, so each test begins with
 * a new home and log. Server, senders and client share one thread: nothing is accepted or read
 * until a test runs the event loop through a QTRY_ macro or qWait.
 */
#include "BusClient.h"
#include "BusFraming.h"
#include "GravaLog.h"
#include "Json.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using namespace velmor;

namespace {

// A bus server as the monitor runs it, reduced to the relay: every message read from a
// client, through the shared framing, goes to every client with CR LF.
class RelayServer : public QObject {
public:
    // The words go to the reader of each connection as the bare, non-JSON messages it may accept.
    // With the default empty list a word such as SERVER_XX is dropped as junk.
    explicit RelayServer(const QStringList &palavras = {}) : m_palavras(palavras)
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // Drains the queue, so one signal is enough when several connections are waiting.
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                m_clients << s;
                // "Monitor" is the name the log tests look for. The socket is also passed as the
                // reader's parent, so the two go away together.
                auto *reader = new BusFrameReader(s, QStringLiteral("Monitor"), m_palavras, s);
                QObject::connect(reader, &BusFrameReader::message, this, [this](const QByteArray &m) {
                    received << m;
                    if (relay)
                        for (QTcpSocket *c : std::as_const(m_clients))
                            c->write(BusFraming::frame(m));
                });
                // The socket leaves the list before it is deleted, so a later relay cannot write
                // to a dead pointer. Deletion is deferred because this runs inside the socket's
                // own signal.
                QObject::connect(s, &QTcpSocket::disconnected, this, [this, s] {
                    m_clients.removeAll(s);
                    s->deleteLater();
                });
            }
        });
    }
    // Signals are cut before abort(), which would otherwise run the disconnected handler and
    // change m_clients while this loop walks over it.
    ~RelayServer()
    {
        for (QTcpSocket *c : std::as_const(m_clients)) {
            c->disconnect();
            c->abort();
            delete c;
        }
        m_clients.clear();
    }
    // Port 0 lets the system choose a free port, which port() then reports. A fixed port is needed
    // only to come back at an address a client already uses.
    bool listen(quint16 port = 0) { return m_server.listen(QHostAddress::LocalHost, port); }
    quint16 port() const { return m_server.serverPort(); }
    void dropClients()
    {
        for (QTcpSocket *c : std::as_const(m_clients))
            c->abort();
    }
    void close() { m_server.close(); }
    int clients() const { return int(m_clients.size()); }

    QList<QByteArray> received;
    // When false the server only records. When true the sender gets its own message back too,
    // which is how a single BusClient can test both directions.
    bool relay = false;

private:
    QTcpServer m_server;
    QList<QTcpSocket *> m_clients;
    QStringList m_palavras;
};

// A sender that writes raw bytes, one write at a time, and lets each reach the server.
class RawSender {
public:
    // A successful connect only means that the system completed it; the server object may not have
    // accepted it yet. Tests check ok before they write.
    explicit RawSender(quint16 port)
    {
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        ok = m_socket.waitForConnected(3000);
    }
    void write(const QByteArray &bytes)
    {
        // TCP keeps no write boundaries. Without low delay and the pause below, several writes
        // could arrive as one read, and the tests of split messages would pass without testing a
        // split.
        m_socket.write(bytes);
        m_socket.waitForBytesWritten(3000);
        // Give the server's event loop the read before the next write.
        QTest::qWait(30);
    }
    void abort() { m_socket.abort(); }
    bool ok = false;

private:
    QTcpSocket m_socket;
};

// A log file not yet created counts as empty text, so a test can poll for a line before anything
// was logged.
QString logText()
{
    return QFile::exists(AppLog::filePath()) ? test::readTextFile(AppLog::filePath()) : QString();
}

} // namespace

class TstBusFraming : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TempHome> m_home;

private slots:
    // Qt Test runs this before each test function and each data row. The tests that count log
    // lines rely on starting without lines from an earlier test.
    void init()
    {
        m_home = std::make_unique<test::TempHome>();
        AppLog::resetForTests();
        QVERIFY(AppLog::start());
    }
    void cleanup() { m_home.reset(); }

    void twoMessagesInOneWrite()
    {
        RelayServer server;
        QVERIFY(server.listen());
        RawSender sender(server.port());
        QVERIFY(sender.ok);
        const QByteArray a = Json_0031("A", "3", "clRed").toUtf8();
        const QByteArray b = Json_0004("1").toUtf8();
        // Both frames go in one write, so the reader has to find the boundary itself, keep the
        // order and strip each CR LF.
        sender.write(BusFraming::frame(a) + BusFraming::frame(b));
        QTRY_COMPARE(server.received.size(), 2);
        QCOMPARE(server.received[0], a);
        QCOMPARE(server.received[1], b);
    }

    void joinedObjectsAndOldSendersWithoutLineEnd()
    {
        RelayServer server;
        QVERIFY(server.listen());
        RawSender sender(server.port());
        QVERIFY(sender.ok);
        const QByteArray a = Json_0031("A", "3", "clRed").toUtf8();
        // The value holds a closing brace, an opening brace and a quote. Only braces outside
        // strings may end a message, or this one would be cut in the middle of its text.
        const QByteArray b = Json_0025("2", "x}{\"y").toUtf8();
        sender.write(a + b);
        QTRY_COMPARE(server.received.size(), 2);
        QCOMPARE(server.received[0], a);
        QCOMPARE(server.received[1], b);
    }

    void oneMessageOverThreeWrites()
    {
        RelayServer server;
        QVERIFY(server.listen());
        RawSender sender(server.port());
        QVERIFY(sender.ok);
        const QByteArray m = BusFraming::frame(Json_0018("A", "12", "P", "7", "5", "3", "1", "DD", "off", "x"));
        // Integer division: a frame of 200 bytes gives parts of 66, 66 and 68, the last write
        // taking the remainder.
        const qsizetype third = m.size() / 3;
        sender.write(m.left(third));
        sender.write(m.mid(third, third));
        // An immediate comparison is enough, since write() has already let the server read both
        // parts.
        QCOMPARE(server.received.size(), 0);
        sender.write(m.mid(2 * third));
        QTRY_COMPARE(server.received.size(), 1);
        QCOMPARE(server.received[0] + "\r\n", m);
    }

    void largeMessageArrivesWhole()
    {
        RelayServer server;
        server.relay = true;
        QVERIFY(server.listen());
        BusClient client("tst", nullptr, 50);
        client.setEndereco("127.0.0.1", server.port());
        QStringList got;
        connect(&client, &BusClient::messageReceived, this, [&](const QString &m) { got << m; });
        client.start(true);
        QTRY_VERIFY(client.isConnected());
        QString nome = QString("Condomínio São João \"bloco\" ").repeated(150); // ~4.4 KB
        // Argument 7 carries the long name, the field read back below as nm_pessoa_pes; the others
        // only need some value.
        QStringList a;
        for (int i = 0; i < 31; ++i)
            a << (i == 7 ? nome : QString::number(i));
        const QString m = Json_0002(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11], a[12],
                                    a[13], a[14], a[15], a[16], a[17], a[18], a[19], a[20], a[21], a[22], a[23],
                                    a[24], a[25], a[26], a[27], a[28], a[29], a[30]);
        // Guards the test itself: the message must stay larger than 4096 bytes for the check to
        // mean anything.
        QVERIFY(m.toUtf8().size() > 4096);
        QVERIFY(client.send(m));
        // Sent right behind the long message, to show that its end is found and that the next one
        // is neither swallowed nor joined to it.
        QVERIFY(client.send(Json_0004("1")));
        QTRY_COMPARE(got.size(), 2);
        QCOMPARE(got[0], m);
        QCOMPARE(Pega_Execucao("tst", got[0], "nm_pessoa_pes"), nome);
        QCOMPARE(got[1], Json_0004("1"));
    }

    void nonJsonLineIsLoggedAndDropped_data()
    {
        QTest::addColumn<QByteArray>("junk");
        QTest::newRow("plain text") << QByteArray("ola mundo\r\n");
        QTest::newRow("unknown word") << QByteArray("SERVER_XX\r\n");
        QTest::newRow("object cut by a line end") << QByteArray("{\"json\":\"00\r\n");
        QTest::newRow("braces that do not parse") << QByteArray("{\"json\":0004,}\r\n");
        // Without a line end, this text and the good message arrive as one line, "lixo{...}". The
        // text has to be dropped and the object after it still delivered.
        QTest::newRow("text before an object") << QByteArray("lixo");
    }

    void nonJsonLineIsLoggedAndDropped()
    {
        QFETCH(QByteArray, junk);
        RelayServer server;
        QVERIFY(server.listen());
        RawSender sender(server.port());
        QVERIFY(sender.ok);
        const QByteArray good = Json_0004("1").toUtf8();
        sender.write(junk);
        sender.write(BusFraming::frame(good));
        QTRY_COMPARE(server.received.size(), 1);
        QCOMPARE(server.received[0], good);
        const QString log = logText();
        // The prefix BgFr0 leaves the last digit open, so the rows need not all be logged under
        // the same code.
        QVERIFY2(log.contains("\"Monitor\" \"BgFr0") && log.contains("Json Erro "), qPrintable(log));
        // The log is searched for the junk without line end or quotes: {"json":"00 is looked up as
        // {json:00.
        QString shown = QString::fromUtf8(junk).trimmed();
        shown.remove('"');
        QVERIFY2(log.contains(shown), qPrintable(log));
    }

    // A peer that never ends its message: past the size limit its bytes are dropped up to the
    // next line end, logged once and short; the message after that line end still arrives.
    void overLongMessageIsDroppedToItsLineEnd_data()
    {
        QTest::addColumn<QByteArray>("inicio");
        // One row starts inside an open string of an object, the other never opens a brace; the
        // size limit must hold for both.
        QTest::newRow("open object") << QByteArray("{\"json\":\"0001\",\"serial\":\"");
        QTest::newRow("text without braces") << QByteArray("AAAA");
    }

    void overLongMessageIsDroppedToItsLineEnd()
    {
        QFETCH(QByteArray, inicio);
        BusFraming f(QStringLiteral("Monitor"));
        const QByteArray bloco(64 * 1024, 'x');
        QList<QByteArray> out = f.feed(inicio);
        // Feeds 80 blocks of 64 KB, 5 MB in all, with no line end among them.
        for (qsizetype enviado = 0; enviado < 5 * 1024 * 1024; enviado += bloco.size())
            out += f.feed(bloco);
        QVERIFY(out.isEmpty());
        // Nothing of the line may stay buffered once it is over the limit, or a peer that never
        // ends its line would make memory grow without bound.
        QVERIFY(!f.hasPartial());
        QVERIFY(f.descartadosPorTamanho() > BusFraming::kTamanhoMaximo);
        // The rest of the long line, its end, then a good message.
        const QByteArray good = Json_0004("1").toUtf8();
        // The quote and brace would close the open object, but they still belong to the dropped
        // line. Only what follows the CR LF counts as a new message.
        out += f.feed(bloco + "\"}\r\n" + good + "\r\n");
        QCOMPARE(out, QList<QByteArray>{good});
        const QStringList linhas = logText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(linhas.filter("BgFr05").size(), 1);
        QVERIFY2(linhas.filter("BgFr05").first().size() < 600, qPrintable(linhas.filter("BgFr05").first()));
        // The size logged is the limit, not the full length of the line, whose end is still
        // unknown when the limit is passed.
        QVERIFY(linhas.filter("BgFr05").first().contains(QString("(%1 bytes)").arg(BusFraming::kTamanhoMaximo)));
        // Nothing else of the long line was logged.
        QCOMPARE(linhas.size(), 1);
    }

    // Junk is logged shortened, and a flood of it writes a few lines a second, not one per line.
    void junkIsLoggedShortAndSparingly()
    {
        // Each junk line is 5 + 3 + 10000 = 10008 bytes without its CR LF, the size expected in
        // the log. The padded number keeps all 200 lines equally long.
        BusFraming f(QStringLiteral("Monitor"));
        QByteArray junk;
        for (int i = 0; i < 200; ++i)
            junk += "lixo " + QByteArray::number(i).rightJustified(3, '0') + QByteArray(10000, 'z') + "\r\n";
        // A slow build may take more than a second over the flood: each second it spans may
        // log its few lines.
        QElapsedTimer relogio;
        relogio.start();
        QVERIFY(f.feed(junk).isEmpty());
        // A flood can touch two more clock seconds than its whole elapsed ones: 1.5 s starting at
        // 0.9 ends at 2.4 and touches seconds 0, 1 and 2, hence 1 + 2.
        const qint64 segundos = relogio.elapsed() / 1000 + 2;
        const QStringList linhas = logText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY2(!linhas.isEmpty() && linhas.size() <= segundos * BusFraming::kLogsPorSegundo,
                 qPrintable(QString::number(linhas.size())));
        for (const QString &l : linhas)
            QVERIFY2(l.size() < 600 && l.contains("(10008 bytes)"), qPrintable(l));
        // A line of a later second says how many were left out.
        QTRY_VERIFY2_WITH_TIMEOUT((f.feed("mais lixo\r\n"),
                                   logText().contains(QStringLiteral("linhas anteriores não registradas"))),
                                  qPrintable(logText()), 5000);
    }

    void clientDisconnectsInTheMiddleOfAMessage()
    {
        RelayServer server;
        QVERIFY(server.listen());
        RawSender other(server.port());
        QVERIFY(other.ok);
        {
            RawSender sender(server.port());
            QVERIFY(sender.ok);
            // Both connections must be accepted first; otherwise the wait for one client below
            // could succeed before the sender was ever counted.
            QTRY_COMPARE(server.clients(), 2);
            sender.write("{\"json\":\"0001\",\"controlador\":\"GUAR");
            sender.abort();
        }
        QTRY_COMPARE(server.clients(), 1);
        // The unfinished message is logged when its connection ends, with its text, and is not
        // delivered.
        QTRY_VERIFY(logText().contains("\"BgFr04\""));
        QVERIFY(logText().contains("GUAR"));
        // The partial message is gone; the other connection's messages are untouched.
        other.write(BusFraming::frame(Json_0004("1")));
        QTRY_COMPARE(server.received.size(), 1);
        QCOMPARE(server.received[0], Json_0004("1").toUtf8());
    }

    void controlWords()
    {
        RelayServer server({"SERVER_ON", "SERVER_ZK", "ENCERRAR"});
        QVERIFY(server.listen());
        RawSender sender(server.port());
        QVERIFY(sender.ok);
        sender.write("SERVER_ZK\r\n");
        QTRY_COMPARE(server.received.size(), 1);
        // With no line end to wait for, the word has to be recognised as soon as its last letter
        // is there.
        sender.write("ENCERRAR"); // an older sender: no line end
        QTRY_COMPARE(server.received.size(), 2);
        QCOMPARE(server.received, (QList<QByteArray>{"SERVER_ZK", "ENCERRAR"}));
    }

    // The framing alone, fed byte by byte: every cut gives the same messages.
    void everySplitGivesTheSameMessages()
    {
        const QByteArray a = Json_0025("1", "a\\\"}{b").toUtf8();
        const QByteArray b = Json_0010("1", "[\"{x\",\"}\"]").toUtf8();
        // Mixes both kinds of boundary: a line end after the first message, none between the
        // second and third.
        const QByteArray stream = a + "\r\n" + b + a + "\r\n";
        // Tries each position once, with two non-empty pieces. This includes cuts inside an escape
        // and between CR and LF, where the lone LF must not produce a message or remain as a
        // partial one.
        for (int cut = 1; cut < stream.size(); ++cut) {
            BusFraming f;
            QList<QByteArray> out = f.feed(stream.left(cut));
            out += f.feed(stream.mid(cut));
            QCOMPARE(out, (QList<QByteArray>{a, b, a}));
            QVERIFY(!f.hasPartial());
        }
    }

    void clientReconnectsAndReadsTheNewServer()
    {
        RelayServer server;
        server.relay = true;
        QVERIFY(server.listen());
        const quint16 port = server.port();

        BusClient client("tst", nullptr, 100);
        int ticks = 0, connects = 0, disconnects = 0;
        QString provided;
        // The address comes from this callback instead of setEndereco. It keeps giving the port
        // saved above, so the server has to return on that same port.
        client.setAddressProvider([&](QString &host, quint16 &p) {
            host = "127.0.0.1";
            p = port;
            provided = host;
            return true;
        });
        connect(&client, &BusClient::tick, this, [&] { ++ticks; });
        connect(&client, &BusClient::connected, this, [&] { ++connects; });
        connect(&client, &BusClient::disconnected, this, [&] { ++disconnects; });
        QStringList got;
        connect(&client, &BusClient::messageReceived, this, [&](const QString &m) { got << m; });

        QVERIFY(!client.send(Json_0004("1"))); // not connected: refused
        client.start();
        QTRY_VERIFY(client.isConnected());
        QCOMPARE(connects, 1);
        QVERIFY(ticks >= 1);
        // Each message leaves at once (no wait for the previous one's acknowledgement) and a
        // dead peer is found by keep-alive probes.
        QCOMPARE(client.socket()->socketOption(QAbstractSocket::LowDelayOption).toInt(), 1);
        QCOMPARE(client.socket()->socketOption(QAbstractSocket::KeepAliveOption).toInt(), 1);
        QCOMPARE(provided, QString("127.0.0.1"));

        // The server drops everyone and stops listening; the client keeps trying.
        server.dropClients();
        // No events run between the drop and this close, so the client cannot slip back in before
        // the port stops listening.
        server.close();
        QTRY_COMPARE(disconnects, 1);
        // Two more ticks after the loss show that the client goes on working while no server
        // answers.
        const int ticksDown = ticks;
        QTRY_VERIFY(ticks >= ticksDown + 2);
        QVERIFY(!client.isConnected());

        // Back on the same port: the client reconnects on its own and the bus works again.
        QVERIFY(server.listen(port));
        QTRY_VERIFY(client.isConnected());
        QCOMPARE(connects, 2);
        // Checked again because the option has to hold on the new connection too, not just on the
        // first.
        QCOMPARE(client.socket()->socketOption(QAbstractSocket::LowDelayOption).toInt(), 1);
        QVERIFY(client.send(Json_0045("A", "OK")));
        QTRY_COMPARE(got.size(), 1);
        QCOMPARE(got[0], Json_0045("A", "OK"));

        client.stop();
        QVERIFY(!client.isConnected());
        const int ticksStopped = ticks;
        // Events run during this wait, so a tick still pending after stop() would be counted and
        // fail the comparison.
        QTest::qWait(300);
        QCOMPARE(ticks, ticksStopped);
    }
};

// The sockets need an event loop but no display, so a core application is enough.
QTEST_GUILESS_MAIN(TstBusFraming)
#include "tst_bus_framing.moc"
