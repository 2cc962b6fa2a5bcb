// Decisions of the monitor that need neither database nor display.
#include "MonitorDados.h"
#include "PeerAllowList.h"
#include "WindowRegistry.h"
#include "ZkPortTable.h"

#include <QtTest>

using namespace velmor::monitor;

// Checks four pieces of the monitor's decision logic by calling them directly with literal values:
// who may connect to the bus, which windows a set of equipment families opens, which local address
// is chosen, and which window gets the ZKTeco ports. The first three are table driven: each _data
// method fills rows that the method of the same name fetches and compares. portasZk instead walks
// one table object through a sequence of calls, where each result depends on the calls before it.
// The tests share no fixture, so they can run in any order.
class TstMonitorLogica : public QObject {
    Q_OBJECT
private slots:
    void peers_data();
    void peers();
    void janelas_data();
    void janelas();
    void enderecoLocal_data();
    void enderecoLocal();
    void portasZk();
};

void TstMonitorLogica::peers_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("serverIp");
    QTest::addColumn<QString>("peer");
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<bool>("loopback");
    QTest::newRow("loopback always") << "10.1.1.1" << "192.168.0.5" << "127.0.0.1" << true << true;
    QTest::newRow("loopback v6") << "" << "192.168.0.5" << "::1" << true << true;
    QTest::newRow("mapped loopback") << "" << "192.168.0.5" << "::ffff:127.0.0.1" << true << true;
    QTest::newRow("default /24 of server") << "" << "192.168.0.5" << "192.168.0.77" << true << false;
    QTest::newRow("default /24 excludes") << "" << "192.168.0.5" << "192.168.1.77" << false << false;
    QTest::newRow("listed address") << "10.0.0.7; 172.16.0.0/16" << "192.168.0.5" << "10.0.0.7" << true << false;
    QTest::newRow("listed range") << "10.0.0.7, 172.16.0.0/16" << "192.168.0.5" << "172.16.9.9" << true << false;
    QTest::newRow("setting replaces default") << "10.0.0.7" << "192.168.0.5" << "192.168.0.77" << false << false;
    QTest::newRow("other loopback address needs listing") << "127.0.0.2" << "127.0.0.1" << "127.0.0.3" << false << false;
    QTest::newRow("listed loopback-range address") << "127.0.0.2" << "127.0.0.1" << "127.0.0.2" << true << false;
    // An unreadable entry must not spoil the ones after it, and a plain space separates entries
    // just as the comma and semicolon do above. The empty server address does no harm, since the
    // setting supplies the range.
    QTest::newRow("garbage entries ignored") << "nonsense 10.0.0.0/8" << "" << "10.9.9.9" << true << false;
}

void TstMonitorLogica::peers()
{
    QFETCH(QString, setting);
    QFETCH(QString, serverIp);
    QFETCH(QString, peer);
    QFETCH(bool, allowed);
    QFETCH(bool, loopback);
    const PeerAllowList list = PeerAllowList::fromSetting(setting, serverIp);
    QCOMPARE(list.allows(QHostAddress(peer)), allowed);
    QCOMPARE(PeerAllowList::isLoopback(QHostAddress(peer)), loopback);
}

void TstMonitorLogica::janelas_data()
{
    QTest::addColumn<QList<int>>("familias");
    QTest::addColumn<bool>("visitante");
    QTest::addColumn<QList<int>>("abrir");
    QTest::addColumn<bool>("bravas");
    QTest::newRow("none") << QList<int>{} << false << QList<int>{ Tag::Regras, Tag::Cargas } << false;
    QTest::newRow("visitor control") << QList<int>{} << true
                                     << QList<int>{ Tag::Regras, Tag::Cargas, Tag::Visitante } << false;
    // The families arrive unsorted, yet the expected list has a fixed order. QCOMPARE on lists is
    // order-sensitive, so a plan that followed the input order would fail.
    QTest::newRow("order of families") << QList<int>{ 12, 10, 5, 7, 4, 3, 1 } << false
                                       << QList<int>{ Tag::Regras, Tag::Cargas, Tag::Guarita, Tag::ControlID,
                                                      Tag::Hikvision, Tag::Intelbras, Tag::AlphadigLPR,
                                                      Tag::FacialNice, Tag::AntenaNice }
                                       << false;
    // Families 1 and 3 open Guarita and Control ID in the row above, but Bravas mode leaves both
    // out and keeps ZKTeco and the visitor window.
    QTest::newRow("bravas keeps to its windows") << QList<int>{ 1, 2, 9, 3 } << true
                                                 << QList<int>{ Tag::Regras, Tag::Cargas, Tag::Bravas, Tag::ZKTeco,
                                                                Tag::Visitante }
                                                 << true;
    QTest::newRow("families without driver") << QList<int>{ 6, 8, 99 } << false
                                             << QList<int>{ Tag::Regras, Tag::Cargas } << false;
}

void TstMonitorLogica::janelas()
{
    QFETCH(QList<int>, familias);
    QFETCH(bool, visitante);
    QFETCH(QList<int>, abrir);
    QFETCH(bool, bravas);
    const PlanoJanelas plano = planejarJanelas(familias, visitante);
    QCOMPARE(plano.abrir, abrir);
    QCOMPARE(plano.temBravas, bravas);
    // The Guarita button is hidden only by Bravas mode. In the "none" row its window does not
    // open, yet the button must stay off the hidden list.
    QCOMPARE(plano.esconderBotoes.contains(Tag::Guarita), bravas);
    QCOMPARE(plano.esconderBotoes.contains(Tag::Visitante), !visitante);
}

void TstMonitorLogica::enderecoLocal_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QStringList>("entradas");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("second address") << "192.168.0" << QStringList{ "host", "10.0.0.5", "192.168.0.20" } << "192.168.0.20";
    QTest::newRow("no partial group match") << "192.168.1" << QStringList{ "host", "192.168.10.5", "10.192.168.15" } << "";
    QTest::newRow("no gateway") << "" << QStringList{ "host", "192.168.0.20" } << "";
}

void TstMonitorLogica::enderecoLocal()
{
    QFETCH(QString, prefix);
    QFETCH(QStringList, entradas);
    QFETCH(QString, esperado);
    QCOMPARE(escolherEnderecoLocal(prefix, entradas), esperado);
}

void TstMonitorLogica::portasZk()
{
    ZkPortTable zk;
    zk.load({ "7005", "7006" });
    // Another driver window that asks first gets nothing and takes nothing.
    QVERIFY(zk.assign(2001, false).isEmpty());
    QCOMPARE(zk.assign(1001, true), (QStringList{ "7005", "7006" }));
    // Asking again with the same handle returns the same ports, so a window may repeat its request
    // without losing them.
    QCOMPARE(zk.assign(1001, true), (QStringList{ "7005", "7006" }));
    // The ports now belong to handle 1001, so a second ZKTeco handle gets none until load() runs
    // again.
    QVERIFY(zk.assign(1002, true).isEmpty());
    // The ZKTeco window opened anew frees the ports.
    zk.load({ "7005" });
    QCOMPARE(zk.assign(1002, true), QStringList{ "7005" });
}

QTEST_GUILESS_MAIN(TstMonitorLogica)
#include "tst_monitor_logica.moc"
