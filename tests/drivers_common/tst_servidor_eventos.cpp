// The device event server the HTTP drivers share: routes by path and exact content type,
// the sender check against the family's equipment rows, held answers that die with their
// connection, and the body cap counted as the bytes arrive; the sender looked up on a
// connection of its own, off the server's thread.
#include "ConexaoPropria.h"
#include "MonitorFixture.h"
#include "ServidorEventos.h"
#include "TestDb.h"

#include <QLocale>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QtTest>

using namespace velmor;
using namespace velmor::drivers;
using namespace velmor::test;

namespace {
// One raw HTTP exchange from a given 127.0.0.N address.
struct Cliente {
    QTcpSocket socket;
    QByteArray recebido;
    bool conectar(const QString &origem, quint16 porta)
    {
        socket.bind(QHostAddress(origem), 0);
        socket.connectToHost(QHostAddress::LocalHost, porta);
        QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [this] { recebido += socket.readAll(); });
        return socket.waitForConnected(5000);
    }
    void enviar(const QByteArray &caminho, const QByteArray &contentType, const QByteArray &corpo,
                qint64 declarado = -1)
    {
        QByteArray r = "POST " + caminho + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        if (!contentType.isEmpty())
            r += "Content-Type: " + contentType + "\r\n";
        r += "Content-Length: " + QByteArray::number(declarado < 0 ? corpo.size() : declarado) + "\r\n\r\n" + corpo;
        socket.write(r);
    }
    // The status of the first answer, 0 when none came.
    int status(int timeoutMs = 5000)
    {
        QDeadlineTimer prazo(timeoutMs);
        while (!recebido.contains("\r\n\r\n") && !prazo.hasExpired())
            QTest::qWait(5);
        if (!recebido.startsWith("HTTP/1.1 "))
            return 0;
        return recebido.mid(9, 3).toInt();
    }
    QByteArray corpo() const { return recebido.mid(recebido.indexOf("\r\n\r\n") + 4); }
};

// The status of one push from that address (-1: no connection).
int statusDoPush(quint16 porta, const char *origem, const QByteArray &corpo)
{
    Cliente c;
    if (!c.conectar(QString::fromLatin1(origem), porta))
        return -1;
    c.enviar("/api/notification/x", "application/json", corpo);
    return c.status();
}
} // namespace

class TstServidorEventos : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void rotas_data();
    void rotas();
    void remetentes();
    void verificadorDoDriver();
    void respostaRetida();
    void limiteDoCorpo();
    void conexaoPropria();

private:
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ServidorEventos> m_srv;
    QList<PedidoEvento> m_pedidos;
    RespostaEvento m_resposta = RespostaEvento::ok();
};

void TstServidorEventos::initTestCase()
{
    m_db = std::make_unique<TestDatabase>(QStringLiteral("servidor_eventos"));
    QString erro;
    QVERIFY2(prepararBanco(*m_db, 1, 2, &erro), qPrintable(erro));
    // Family 3 (types 8 to 12): enabled at .2, disabled at .4; family 4 (type 14) at .5.
    QVERIFY(inserirEquipamento(*m_db, 1, 8, QStringLiteral("127.0.0.2"), QStringLiteral("FACIAL")));
    QVERIFY(inserirEquipamento(*m_db, 2, 12, QStringLiteral("127.0.0.4"), QStringLiteral("CATRACA"), {}, false));
    QVERIFY(inserirEquipamento(*m_db, 3, 14, QStringLiteral("127.0.0.5"), QStringLiteral("HIK")));
    QVERIFY(inserirEquipamento(*m_db, 4, 11, QStringLiteral("127.0.0.6"), QStringLiteral("BOX")));
    m_srv = std::make_unique<ServidorEventos>(3, m_db->db());
    m_srv->adicionarRota({QStringLiteral("push"), QStringLiteral("/api/notification/"), 18, "application/json"});
    m_srv->adicionarRota({QStringLiteral("card"), QStringLiteral("/new_card.fcgi"), 25,
                          "application/x-www-form-urlencoded"});
    m_srv->setTratador([this](const PedidoEvento &p) {
        m_pedidos.append(p);
        return m_resposta;
    });
    QVERIFY(m_srv->abrir(QHostAddress::Any, 0));
    QVERIFY(m_srv->ativo());
    // Opening again where it listens changes nothing; a port in use is refused.
    const quint16 porta = m_srv->porta();
    QVERIFY(m_srv->abrir(QHostAddress::Any, porta));
    QCOMPARE(m_srv->porta(), porta);
    ServidorEventos outro(3, m_db->db());
    QVERIFY(!outro.abrir(QHostAddress::Any, porta));
    QVERIFY(!outro.ativo());
}

void TstServidorEventos::rotas_data()
{
    QTest::addColumn<QByteArray>("caminho");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<qint64>("declarado");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("rota");
    QTest::newRow("push") << QByteArray("/api/notification/dao") << QByteArray("application/json") << qint64(-1) << 200
                          << "push";
    QTest::newRow("push path in capitals") << QByteArray("/API/Notification/x") << QByteArray("application/json")
                                           << qint64(-1) << 200 << "push";
    QTest::newRow("charset is another content type")
        << QByteArray("/api/notification/x") << QByteArray("application/json; charset=utf-8") << qint64(-1) << 404 << "";
    QTest::newRow("path without the slash") << QByteArray("/api/notification") << QByteArray("application/json")
                                            << qint64(-1) << 404 << "";
    QTest::newRow("an empty body is taken") << QByteArray("/api/notification/x") << QByteArray("application/json")
                                            << qint64(0) << 200 << "push";
    QTest::newRow("form route") << QByteArray("/new_card.fcgi") << QByteArray("application/x-www-form-urlencoded")
                                << qint64(-1) << 200 << "card";
    QTest::newRow("form route takes no JSON") << QByteArray("/new_card.fcgi") << QByteArray("application/json")
                                              << qint64(-1) << 404 << "";
    QTest::newRow("other path") << QByteArray("/device_is_alive.fcgi") << QByteArray("application/json")
                                << qint64(-1) << 404 << "";
}

void TstServidorEventos::rotas()
{
    QFETCH(QByteArray, caminho);
    QFETCH(QByteArray, contentType);
    QFETCH(qint64, declarado);
    QFETCH(int, status);
    QFETCH(QString, rota);
    m_pedidos.clear();
    m_resposta = RespostaEvento::ok();
    Cliente c;
    QVERIFY(c.conectar(QStringLiteral("127.0.0.2"), m_srv->porta()));
    c.enviar(caminho, contentType, declarado == 0 ? QByteArray() : QByteArray("{\"a\":1}"), declarado);
    QCOMPARE(c.status(), status);
    // Every answer, refusals included, tells the date the way HTTP writes it.
    const QByteArray cabecalho = c.recebido.left(c.recebido.indexOf("\r\n\r\n"));
    const qsizetype d = cabecalho.indexOf("\r\nDate: ");
    QVERIFY2(d > 0, cabecalho.constData());
    const QByteArray data = cabecalho.mid(d + 8, 29);
    QDateTime quando = QLocale::c().toDateTime(QString::fromLatin1(data.mid(5, 20)), QStringLiteral("dd MMM yyyy HH:mm:ss"));
    quando.setTimeSpec(Qt::UTC);
    QVERIFY2(data.endsWith(" GMT") && qAbs(quando.secsTo(QDateTime::currentDateTimeUtc())) < 60, data.constData());
    QCOMPARE(m_pedidos.size(), rota.isEmpty() ? 0 : 1);
    if (!rota.isEmpty()) {
        QCOMPARE(m_pedidos[0].rota, rota);
        QCOMPARE(m_pedidos[0].remetente, QStringLiteral("127.0.0.2"));
        QCOMPARE(m_pedidos[0].corpo, declarado == 0 ? QByteArray() : QByteArray("{\"a\":1}"));
    }
}

void TstServidorEventos::remetentes()
{
    m_resposta = RespostaEvento::ok();
    QSignalSpy registro(m_srv.get(), &ServidorEventos::registro);
    struct Caso {
        const char *origem;
        int status;
    };
    // Not a row, a disabled row, a row of another family; then the family's own address.
    for (const Caso &k : {Caso{"127.0.0.3", 403}, Caso{"127.0.0.3", 403}, Caso{"127.0.0.4", 403},
                          Caso{"127.0.0.5", 403}, Caso{"127.0.0.2", 200}}) {
        m_pedidos.clear();
        Cliente c;
        QVERIFY(c.conectar(QString::fromLatin1(k.origem), m_srv->porta()));
        c.enviar("/api/notification/x", "application/json", "{}");
        QCOMPARE(c.status(), k.status);
        QCOMPARE(m_pedidos.size(), k.status == 200 ? 1 : 0);
    }
    // Once per address: .3 twice, .4 and .5 once each.
    QCOMPARE(registro.size(), 3);
}

void TstServidorEventos::verificadorDoDriver()
{
    m_resposta = RespostaEvento::ok();
    // The driver checks the row its body names: {"device_id":N} must be the sender's row.
    m_srv->setVerificador([](const PedidoEvento &p, bool daFamilia) {
        return daFamilia && p.corpo.contains(p.remetente == QLatin1String("127.0.0.2") ? "\"d1\"" : "\"d4\"");
    });
    auto status = [&](const char *origem, const QByteArray &corpo) { return statusDoPush(m_srv->porta(), origem, corpo); };
    QCOMPARE(status("127.0.0.2", "{\"device_id\":\"d1\"}"), 200);
    QCOMPARE(status("127.0.0.2", "{\"device_id\":\"d4\"}"), 403);
    QCOMPARE(status("127.0.0.6", "{\"device_id\":\"d4\"}"), 200);
    m_srv->setVerificador({});
}

void TstServidorEventos::respostaRetida()
{
    m_pedidos.clear();
    m_resposta = RespostaEvento::reter();
    QSignalSpy perdidos(m_srv.get(), &ServidorEventos::retidoPerdido);
    // A terminal that leaves before the answer: the held request goes with it.
    {
        Cliente c;
        QVERIFY(c.conectar(QStringLiteral("127.0.0.2"), m_srv->porta()));
        c.enviar("/new_card.fcgi", "application/x-www-form-urlencoded", "a=1");
        QTRY_COMPARE(m_pedidos.size(), 1);
        QVERIFY(m_srv->retido(m_pedidos[0].id));
        QCOMPARE(c.status(200), 0);
    }
    QTRY_COMPARE(perdidos.size(), 1);
    QCOMPARE(perdidos[0][0].toULongLong(), m_pedidos[0].id);
    QVERIFY(!m_srv->responder(m_pedidos[0].id, 200, "{}"));
    // One that stays gets the answer written later, once.
    Cliente c;
    QVERIFY(c.conectar(QStringLiteral("127.0.0.2"), m_srv->porta()));
    c.enviar("/new_card.fcgi", "application/x-www-form-urlencoded", "a=2");
    QTRY_COMPARE(m_pedidos.size(), 2);
    QCOMPARE(c.status(100), 0);
    QVERIFY(m_srv->responder(m_pedidos[1].id, 200, "{\"result\":1}", "application/json"));
    QCOMPARE(c.status(), 200);
    QCOMPARE(c.corpo(), QByteArray("{\"result\":1}"));
    QVERIFY(!m_srv->responder(m_pedidos[1].id, 200, "{}"));
    QCOMPARE(m_srv->retidos(), 0);
    // No answer at all: the request is not kept.
    m_resposta = RespostaEvento::nenhuma();
    c.recebido.clear();
    c.enviar("/new_card.fcgi", "application/x-www-form-urlencoded", "a=3");
    QTRY_COMPARE(m_pedidos.size(), 3);
    QCOMPARE(m_srv->retidos(), 0);
}

void TstServidorEventos::limiteDoCorpo()
{
    m_pedidos.clear();
    m_resposta = RespostaEvento::ok();
    m_srv->setLimiteCorpo(1000);
    // Declared small, sent large: cut off while it arrives, not handed to the driver.
    Cliente c;
    QVERIFY(c.conectar(QStringLiteral("127.0.0.2"), m_srv->porta()));
    c.enviar("/api/notification/x", "application/json", QByteArray(200 * 1024, 'x'));
    // The peer may reset a connection closed while it still sends, so the 413 may not reach it.
    const int cortado = c.status(3000);
    QVERIFY2(cortado == 413 || cortado == 0, qPrintable(QString::number(cortado)));
    QTRY_COMPARE(c.socket.state(), QAbstractSocket::UnconnectedState);
    // Declared as it is and over the cap.
    Cliente d;
    QVERIFY(d.conectar(QStringLiteral("127.0.0.2"), m_srv->porta()));
    d.enviar("/api/notification/x", "application/json", QByteArray(2000, 'y'));
    QCOMPARE(d.status(), 413);
    QCOMPARE(m_pedidos.size(), 0);
    // Under the cap, on a new connection, all is well.
    Cliente e;
    QVERIFY(e.conectar(QStringLiteral("127.0.0.2"), m_srv->porta()));
    e.enviar("/api/notification/x", "application/json", QByteArray(900, 'z'));
    QCOMPARE(e.status(), 200);
    m_srv->setLimiteCorpo(ServidorEventos::kLimitePadrao);
}

void TstServidorEventos::conexaoPropria()
{
    ConexaoPropria banco(m_db->db().connectionName());
    ServidorEventos srv(3, m_db->db());
    srv.setConexao(&banco);
    srv.adicionarRota({QStringLiteral("push"), QStringLiteral("/api/notification/"), 18, "application/json"});
    QList<PedidoEvento> pedidos;
    srv.setTratador([&pedidos](const PedidoEvento &p) {
        pedidos.append(p);
        return RespostaEvento::ok("{}", "application/json");
    });
    // The driver's own check runs on the lookup's thread, with its connection.
    QList<Qt::HANDLE> threads;
    srv.setVerificadorBanco([&threads](const QSqlDatabase &db, const PedidoEvento &p, bool daFamilia) {
        threads << QThread::currentThreadId();
        return daFamilia && db.isOpen() && !p.corpo.contains("d4");
    });
    QVERIFY(srv.abrir(QHostAddress::LocalHost, 0));
    auto status = [&](const char *origem, const QByteArray &corpo) { return statusDoPush(srv.porta(), origem, corpo); };
    QCOMPARE(status("127.0.0.2", "{\"device_id\":\"d1\"}"), 200);
    QCOMPARE(status("127.0.0.2", "{\"device_id\":\"d4\"}"), 403);
    QCOMPARE(status("127.0.0.3", "{}"), 403);
    QCOMPARE(pedidos.size(), 1);
    QCOMPARE(threads.size(), 3);
    for (Qt::HANDLE t : threads)
        QVERIFY(t != QThread::currentThreadId());

    // A terminal that leaves while its sender is looked up, and a server closed meanwhile:
    // nothing reaches the driver, nothing is written. The lookups are held back until both
    // requests wait for them.
    QSemaphore seguir;
    banco.executar([&seguir](const QSqlDatabase &) { seguir.acquire(); });
    QSignalSpy encerradas(&srv, &ServidorEventos::conexaoEncerrada);
    {
        Cliente c;
        QVERIFY(c.conectar(QStringLiteral("127.0.0.2"), srv.porta()));
        c.enviar("/api/notification/x", "application/json", "{}");
        QTRY_COMPARE(srv.emVerificacao(), 1);
    }
    QTRY_COMPARE(encerradas.size(), 1);
    Cliente d;
    QVERIFY(d.conectar(QStringLiteral("127.0.0.2"), srv.porta()));
    d.enviar("/api/notification/x", "application/json", "{}");
    QTRY_COMPARE(srv.emVerificacao(), 2);
    srv.fechar();
    seguir.release();
    bool respondido = false;
    banco.executar<int>([](const QSqlDatabase &) { return 0; }, [&respondido](const int &) { respondido = true; });
    QTRY_VERIFY(respondido);
    QCOMPARE(srv.emVerificacao(), 0);
    QCOMPARE(pedidos.size(), 1);
    QCOMPARE(d.status(200), 0);
}

QTEST_GUILESS_MAIN(TstServidorEventos)
#include "tst_servidor_eventos.moc"
