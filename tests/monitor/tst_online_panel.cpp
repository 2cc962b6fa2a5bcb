// The on-line equipment panel: real probes on 127.0.0.0/8 against the entries read from
// the private database, and when the management program restarts the monitor.
#include "Json.h"
#include "MonitorFixture.h"
#include "OnLinePanel.h"
#include "OnLinePanelWindow.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QTcpServer>
#include <QtTest>

#include <memory>

using namespace velmor;
using namespace velmor::online;
using namespace velmor::test;

// Tests the on-line panel in two ways. rodadaReal builds the whole window over the test database
// and lets real probes colour the entries of a shared OnLineState, with a substitute ping making
// one address silent. reinicioDoMonitor needs no database or network: it feeds one result message
// to a bare OnLinePanel and counts calls to the kill and start functions handed in through
// PanelSettings.
class TstOnlinePanel : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void rodadaReal();
    void reinicioDoMonitor_data();
    void reinicioDoMonitor();

private:
    std::unique_ptr<TestDatabase> m_db;
    // Holds the substitute ping and deletes it when the test object goes, so it must live as long
    // as the probes that run it.
    QTemporaryDir m_dir;
    QString m_fakePing;
    quint16 m_busPort = 0;
};

void TstOnlinePanel::initTestCase()
{
    m_db = std::make_unique<TestDatabase>(QStringLiteral("online_panel"));
    m_busPort = freePort();
    QString error;
    QVERIFY2(prepararBanco(*m_db, m_busPort, freePort(), &error), qPrintable(error));
    QVERIFY(inserirEquipamento(*m_db, 1, 8, QStringLiteral("127.0.0.1"), QStringLiteral("FACE ENTRADA")));
    QVERIFY(inserirEquipamento(*m_db, 2, 14, QStringLiteral("127.0.0.9"), QStringLiteral("HIK SAIDA")));
    // A ping that stays silent for 127.0.0.9 (every address of 127.0.0.0/8 answers otherwise).
    m_fakePing = m_dir.filePath(QStringLiteral("ping"));
    QFile f(m_fakePing);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\nfor a in \"$@\"; do last=\"$a\"; done\n[ \"$last\" = 127.0.0.9 ] && exit 1\nexec /usr/bin/ping \"$@\"\n");
    f.close();
    // Without the execute permission the probe could not start the script.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void TstOnlinePanel::rodadaReal()
{
    OnLineState state;
    PanelSettings s;
    s.programa = Programa::Monitor;
    s.connectionName = m_db->connectionName();
    s.onlineState = &state;
    s.probe.pingProgram = m_fakePing;
    s.probe.connectTimeoutMs = 2000;
    OnLinePanelWindow window(s);
    // The entries are already loaded once the window is constructed. The count is 2, although
    // entries 0 to 2 exist, because entry 0 is the monitor's own bus address and not an equipment.
    QCOMPARE(state.auxMainCountEqpto(), 2);
    QCOMPARE(state.entrada(0).ip, QStringLiteral("127.0.0.1:%1").arg(m_busPort));

    // The bus port answers while something listens on it.
    QTcpServer bus;
    QVERIFY(bus.listen(QHostAddress(QStringLiteral("127.0.0.1")), m_busPort));
    window.panel()->rodada();
    // The probes finish in their own time, so all three entries must have a colour before the
    // colours are compared.
    QTRY_VERIFY(state.entrada(0).cor && state.entrada(1).cor && state.entrada(2).cor);
    QCOMPARE(state.entrada(0).cor, kCorVerde);
    QCOMPARE(state.entrada(1).cor, kCorVerde);
    QCOMPARE(state.entrada(2).cor, kCorVermelha);
    const QString memo = window.memo()->toPlainText();
    QVERIFY(memo.contains(QStringLiteral("127.0.0.1 -  Conectado")));
    QVERIFY(memo.contains(QStringLiteral("127.0.0.9 -  Desconectado")));
    // Equipment 2 is red at this point, yet the notice stays hidden: it stands for the bus entry
    // alone.
    QVERIFY(window.redNotice()->isHidden());

    // The bus goes away: entry 0 turns red and the notice shows; the monitor's own panel
    // restarts nothing.
    bus.close();
    window.panel()->rodada();
    // Entry 0 still holds the green of the first round until the new probe ends, so this waits for
    // the red value itself rather than for just some colour.
    QTRY_COMPARE(state.entrada(0).cor, kCorVermelha);
    QVERIFY(!window.redNotice()->isHidden());
    QVERIFY(window.pararExibicao()->isChecked());
}

void TstOnlinePanel::reinicioDoMonitor_data()
{
    QTest::addColumn<bool>("gerencial");
    QTest::addColumn<QString>("estacao");
    QTest::addColumn<bool>("heartbeat");
    QTest::addColumn<bool>("naoAbrir");
    QTest::addColumn<bool>("reinicia");
    // The one row that restarts. Each row below changes a single condition from it, and that alone
    // must prevent the restart.
    QTest::newRow("management, station 1") << true << "1" << false << false << true;
    QTest::newRow("monitor's own panel") << false << "1" << false << false << false;
    QTest::newRow("station 2") << true << "2" << false << false << false;
    QTest::newRow("heartbeat watcher runs") << true << "1" << true << false << false;
    QTest::newRow("operator said not to open") << true << "1" << false << true << false;
}

void TstOnlinePanel::reinicioDoMonitor()
{
    QFETCH(bool, gerencial);
    QFETCH(QString, estacao);
    QFETCH(bool, heartbeat);
    QFETCH(bool, naoAbrir);
    QFETCH(bool, reinicia);
    OnLineState state;
    // Entry 0 is the only entry, since the restart decision depends on the bus address and not on
    // any equipment.
    state.reset({ { QStringLiteral("127.0.0.1:5000"), 0, QStringLiteral("5000"), QString() } }, true);
    int kills = 0, starts = 0;
    PanelSettings s;
    s.programa = gerencial ? Programa::Gerencial : Programa::Monitor;
    s.estacao = estacao;
    s.onlineState = &state;
    s.restartWaitMs = 50;
    s.killMonitor = [&kills](QString *) { ++kills; return true; };
    s.startMonitor = [&starts] { ++starts; return true; };
    s.heartbeatRunning = [heartbeat] { return heartbeat; };
    OnLinePanel panel(s);
    panel.naoAbrirMonitor = naoAbrir;
    // The spy has to exist before the result is handled, or the signal would be missed.
    QSignalSpy notice(&panel, &OnLinePanel::servidorDesligado);
    panel.tratarResultado(Json_0047("0", "127.0.0.1:5000", "255"));
    // The notice comes once in every row, including those where nothing is restarted: telling the
    // operator and restarting are separate decisions.
    QCOMPARE(notice.size(), 1);
    QCOMPARE(notice.first().first().toBool(), true);
    // Four times the 50 ms restart wait, so a delayed start has happened by now and an unwanted
    // one would be counted.
    QTest::qWait(200);
    QCOMPARE(kills, reinicia ? 1 : 0);
    QCOMPARE(starts, reinicia ? 1 : 0);
    // The panel's timer has to be running again whichever way the decision went, or probing would
    // stop after the first failure.
    QVERIFY(panel.timer().isActive());
}

QTEST_MAIN(TstOnlinePanel)
#include "tst_online_panel.moc"
