// The bus filter of the driver windows: exact codes, glued objects judged by the first one,
// texts that are no JSON; and a taken message reaching the window's queue as task 999 over a
// real bus connection.
#include "BusClient.h"
#include "FiltroBarramento.h"
#include "RequestQueue.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using namespace velmor;
using namespace velmor::drivers;

// Checks the bus filter at two levels. The filtro_data() table feeds filtro(), which calls
// aceitaMensagem directly with one filter and one message per row. filtroNaFila() then joins a
// BusClient and a RequestQueue through ligarFiltro, with a local QTcpServer playing the bus, and
// looks at the tasks that come out.
class TstDriversCommon : public QObject {
    Q_OBJECT
private slots:
    void filtro_data();
    void filtro();
    void filtroNaFila();
};

void TstDriversCommon::filtro_data()
{
    QTest::addColumn<QString>("filtro");
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<bool>("aceito");
    const QString hik = QStringLiteral("0002|0004|0028|0040|0043");
    QTest::newRow("decision") << hik << "{\"json\":\"0002\",\"client\":\"A\"}" << true;
    QTest::newRow("load") << hik << "{\"json\":\"0004\"}" << true;
    QTest::newRow("distribution progress is not a distribution") << hik << "{\"json\":\"0003A\"}" << false;
    QTest::newRow("other code") << hik << "{\"json\":\"0030\"}" << false;
    // 0002 is in the filter but comes second; 0030 comes first and is not, so the whole text is
    // refused.
    QTest::newRow("glued objects: the first decides") << hik << "{\"json\":\"0030\"}{\"json\":\"0002\"}" << false;
    QTest::newRow("no JSON") << hik << "0002" << false;
    // The bar at the end leaves an empty last code, which must not stop 0028 from matching.
    QTest::newRow("antenna filter with trailing bar") << "0004|0028|" << "{\"json\":\"0028\"}" << true;
    QTest::newRow("empty filter takes nothing") << "" << "{\"json\":\"0002\"}" << false;
}

void TstDriversCommon::filtro()
{
    QFETCH(QString, filtro);
    QFETCH(QString, mensagem);
    QFETCH(bool, aceito);
    QCOMPARE(aceitaMensagem(filtro, mensagem), aceito);
}

void TstDriversCommon::filtroNaFila()
{
    QTcpServer servidor;
    // Port 0 lets the system pick a free port, read back below with serverPort().
    QVERIFY(servidor.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    BusClient bus(QStringLiteral("teste"), nullptr, 100);
    bus.setEndereco(QStringLiteral("127.0.0.1"), servidor.serverPort());
    RequestQueue fila(QStringLiteral("teste"));
    QList<THttpDados> tarefas;
    fila.setHandler([&](const THttpDadosPtr &t) { tarefas << *t; });
    fila.Abrir_Thread_Principal();
    QStringList log;
    ligarFiltro(&bus, &fila, QStringLiteral("0002|0004"), QString(), [&](const QString &m) { log << m; });
    bus.start(true);
    QTRY_VERIFY(servidor.hasPendingConnections());
    QTcpSocket *s = servidor.nextPendingConnection();
    // Two lines in one write. 0003A is not in the filter and is dropped; the second line passes on
    // its first object, 0004, and its two glued objects become two tasks.
    s->write("{\"json\":\"0003A\"}\r\n{\"json\":\"0004\",\"client\":\"3\"}{\"json\":\"0002\"}\r\n");
    QTRY_COMPARE(tarefas.size(), 2);
    QCOMPARE(tarefas.at(0).fIdx, 999);
    QCOMPARE(tarefas.at(0).fParametro, QStringLiteral("{\"json\":\"0004\",\"client\":\"3\"}"));
    QCOMPARE(tarefas.at(0).fUrl, QStringLiteral("NULL"));
    QCOMPARE(tarefas.at(0).fTimeoutSeg, 3u);
    QCOMPARE(tarefas.at(0).fPosicao, 1);
    QCOMPARE(tarefas.at(1).fParametro, QStringLiteral("{\"json\":\"0002\"}"));
    QCOMPARE(log.size(), 2);
    fila.Fechar();
}

// The sockets need an event loop but no window, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TstDriversCommon)
#include "tst_drivers_common.moc"
