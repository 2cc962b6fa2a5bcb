// The main window in-process, offscreen, against the private database: which windows
// open for the families present, Bravas mode, the menu, closing by tag, the hand-over
// of the ZKTeco ports, and a window that joins the monitor by its own registration.
#include "BusServer.h"
#include "Json.h"
#include "MonitorContext.h"
#include <QSqlQuery>
#include "MonitorDispatcher.h"
#include "MonitorFixture.h"
#include "MonitorLog.h"
#include "RegistroDrivers.h"
#include "VelmorForm.h"
#include "WindowRegistry.h"

#include <QListWidget>
#include <QPushButton>
#include <QSqlDatabase>
#include <QtTest>

#include <memory>

using namespace velmor;
using namespace velmor::monitor;
using namespace velmor::test;

namespace {
// The ZKTeco driver window as the main window sees it: it takes window messages.
class ZkStandIn : public QWidget {
    Q_OBJECT
public:
    QStringList received;
public slots:
    void deliverWindowMessage(const QString &text) { received << text; }
};

// A make the monitor knows nothing of: its window, menu line and closing hook come from this
// file alone, as a driver folder's registration brings them.
constexpr int kTagTeste = 90;
int g_fechamentosTeste = 0;
} // namespace

VELMOR_REGISTRAR_DRIVER(RegistroDriver{
    .tag = kTagTeste,
    .fabrica = [](int) { return new QWidget; },
    .antesDeFechar = [](QWidget *) { ++g_fechamentosTeste; },
    .esperaFechamentoMs = 200,
    .janela = JanelaInfo{ 0, QStringLiteral("btnTeste"), QStringLiteral("Teste"), QStringLiteral("CTRL_F_Teste"), 0, true } })

class TstMonitorJanelas : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void janelasPorFamilia_data();
    void janelasPorFamilia();
    void bravasEmTodaPassagem();
    void fechamentoPorTag();
    void portasZkTeco();
    void driverRegistradoNaPasta();
    void bancoPerdidoEncerra();
    void flagPorEventoSemConsulta();
    void listaLog_data();
    void listaLog();
    void listaLogMensagem();
    void sobreCentrado();

private:
    std::unique_ptr<VelmorForm> abrir(VelmorForm::Options opt = {});
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<MonitorContext> m_ctx;
    int m_fatal = 0;
};

void TstMonitorJanelas::initTestCase()
{
    m_db = std::make_unique<TestDatabase>(QStringLiteral("monitor_janelas"));
    QString error;
    QVERIFY2(prepararBanco(*m_db, freePort(), freePort(), &error), qPrintable(error));
}

void TstMonitorJanelas::init()
{
    QVERIFY(m_db->exec(QStringLiteral("DELETE FROM EQUIPAMENTOS")));
    QVERIFY(m_db->exec(QStringLiteral("UPDATE PARAMETROS SET CD_PORTA_SERVIDOR_PAR = %1").arg(freePort())));
    m_ctx = std::make_unique<MonitorContext>();
    m_ctx->setConnectionName(m_db->connectionName());
    m_fatal = 0;
    m_ctx->setFatalHandler([this](int code) { m_fatal = code; });
}

void TstMonitorJanelas::cleanup()
{
    m_ctx.reset();
}

std::unique_ptr<VelmorForm> TstMonitorJanelas::abrir(VelmorForm::Options opt)
{
    auto form = std::make_unique<VelmorForm>(m_ctx.get(), opt);
    form->show();
    if (!form->iniciar())
        return nullptr;
    // SERVER_ON runs through the dispatcher.
    if (!QTest::qWaitFor([&] { return form->registry()->isOpen(Tag::Cargas); }, 5000))
        return nullptr;
    return form;
}

void TstMonitorJanelas::janelasPorFamilia_data()
{
    QTest::addColumn<QList<int>>("tipos");
    QTest::addColumn<QList<int>>("abertas");
    QTest::newRow("none") << QList<int>{} << QList<int>{ Tag::Regras, Tag::EqptoOnLine, Tag::Cargas };
    QTest::newRow("control id, intelbras, zkteco")
        << QList<int>{ 8, 18, 23 }
        << QList<int>{ Tag::Regras, Tag::EqptoOnLine, Tag::Cargas, Tag::ControlID, Tag::ZKTeco, Tag::Intelbras };
    QTest::newRow("guarita, alphadigi, nice face, antenna")
        << QList<int>{ 1, 16, 25, 27 }
        << QList<int>{ Tag::Regras, Tag::EqptoOnLine, Tag::Cargas, Tag::Guarita, Tag::FacialNice, Tag::AlphadigLPR,
                       Tag::AntenaNice };
    QTest::newRow("bravas with guarita and zkteco")
        << QList<int>{ 6, 1, 23 } << QList<int>{ Tag::Regras, Tag::EqptoOnLine, Tag::Cargas, Tag::ZKTeco, Tag::Bravas };
}

void TstMonitorJanelas::janelasPorFamilia()
{
    QFETCH(QList<int>, tipos);
    QFETCH(QList<int>, abertas);
    int id = 1;
    for (int tipo : tipos)
        QVERIFY(inserirEquipamento(*m_db, id++, tipo, QStringLiteral("127.0.0.1"), QStringLiteral("EQ"),
                                   QStringLiteral("7005")));
    // A disabled equipment brings no window.
    QVERIFY(inserirEquipamento(*m_db, 0, 14, QStringLiteral("127.0.0.1"), QStringLiteral("OFF"), QString(), false));
    auto form = abrir();
    QVERIFY(form);
    QTest::qWait(100);
    QCOMPARE(form->registry()->openTags(), abertas);
    for (const JanelaInfo &j : janelasDoMonitor()) {
        QPushButton *b = form->menuButton(j.tag);
        const bool open = abertas.contains(j.tag);
        QCOMPARE(b->text(), open ? QStringLiteral("->") + j.rotulo : j.rotulo);
        if (open)
            QVERIFY(b->isVisibleTo(form.get()));
        else if (!j.visivelInicio)
            QVERIFY(!b->isVisibleTo(form.get()));
    }
    QCOMPARE(m_ctx->auxTemBravas, abertas.contains(Tag::Bravas));
    QCOMPARE(m_fatal, 0);
}

void TstMonitorJanelas::bravasEmTodaPassagem()
{
    QVERIFY(inserirEquipamento(*m_db, 1, 6, QStringLiteral("127.0.0.1"), QStringLiteral("BRAVAS")));
    QVERIFY(inserirEquipamento(*m_db, 2, 8, QStringLiteral("127.0.0.1"), QStringLiteral("FACE")));
    auto form = abrir();
    QVERIFY(form);
    QTRY_VERIFY(form->registry()->isOpen(Tag::Bravas));
    // A second SERVER_ON from a local client keeps Bravas mode.
    form->dispatcher()->enqueue("SERVER_ON", true);
    QTest::qWait(200);
    QVERIFY(m_ctx->auxTemBravas);
    QVERIFY(!form->registry()->isOpen(Tag::ControlID));
    QVERIFY(!form->menuButton(Tag::ControlID)->isVisibleTo(form.get()));
    // The operator can still open any window from the menu: it opens once.
    form->abrirJanela(Tag::Cargas);
    QCOMPARE(form->registry()->openTags().count(Tag::Cargas), 1);
}

void TstMonitorJanelas::fechamentoPorTag()
{
    QVERIFY(inserirEquipamento(*m_db, 1, 1, QStringLiteral("127.0.0.1"), QStringLiteral("GUARITA")));
    QVERIFY(inserirEquipamento(*m_db, 2, 8, QStringLiteral("127.0.0.1"), QStringLiteral("FACE")));
    auto form = abrir();
    QVERIFY(form);
    WindowRegistry *reg = form->registry();
    QTRY_VERIFY(reg->isOpen(Tag::Guarita) && reg->isOpen(Tag::ControlID));
    // Two windows asking to close within the same 300 ms both close.
    reg->requestClose(Tag::ControlID);
    reg->requestClose(Tag::Cargas);
    reg->requestClose(Tag::EqptoOnLine); // the panel is never closed
    QTRY_VERIFY(!reg->isOpen(Tag::ControlID) && !reg->isOpen(Tag::Cargas));
    QVERIFY(reg->isOpen(Tag::EqptoOnLine));
    QCOMPARE(form->menuButton(Tag::ControlID)->text(), QStringLiteral("Control ID"));
    // Moving out of sight leaves the windows alive; the menu brings one back.
    form->Minimizar_Janelas();
    QVERIFY(reg->isOpen(Tag::Guarita));
    form->abrirJanela(Tag::Guarita);
    QVERIFY(reg->window(Tag::Guarita)->isVisible());
}

void TstMonitorJanelas::portasZkTeco()
{
    QVERIFY(inserirEquipamento(*m_db, 1, 23, QStringLiteral("127.0.0.1"), QStringLiteral("ZK1"), QStringLiteral("7005")));
    QVERIFY(inserirEquipamento(*m_db, 2, 23, QStringLiteral("127.0.0.1"), QStringLiteral("ZK2"), QStringLiteral("7006")));
    QVERIFY(inserirEquipamento(*m_db, 3, 23, QStringLiteral("127.0.0.1"), QStringLiteral("ZK3"), QStringLiteral("7005")));
    QVERIFY(inserirEquipamento(*m_db, 4, 16, QStringLiteral("127.0.0.1"), QStringLiteral("LPR")));
    auto form = std::make_unique<VelmorForm>(m_ctx.get());
    ZkStandIn *zk = nullptr;
    form->registry()->setFactory(Tag::ZKTeco, [&zk](int) { return zk = new ZkStandIn; });
    form->show();
    QVERIFY(form->iniciar());
    QTRY_VERIFY(zk && form->registry()->isOpen(Tag::AlphadigLPR));
    QCOMPARE(form->portasServidor(Tag::ZKTeco), (QStringList{ "7005", "7006" }));

    BusPeer peer;
    QVERIFY(peer.connectTo(form->busServer()->port()));
    QTRY_VERIFY(form->busServer()->clientCount() >= 1);
    QTest::qWait(300);

    // The Alphadigi window asks first: it gets no port and takes none.
    const qulonglong lpr = form->registry()->handleOf(form->registry()->window(Tag::AlphadigLPR));
    m_ctx->HandleCustomMessage(lpr, Json_0032("A", QString::number(lpr)));
    const qulonglong h = form->registry()->handleOf(zk);
    for (int ask = 0; ask < 2; ++ask)
        m_ctx->HandleCustomMessage(h, Json_0032("A", QString::number(h)));
    QTRY_COMPARE(zk->received.size(), 4);
    const QString p5 = Json_0033("A", "7005"), p6 = Json_0033("A", "7006");
    QCOMPARE(zk->received, (QStringList{ p5, p6, p5, p6 }));
    // Every "0032" is relayed on the bus after its hand-over.
    QCOMPARE(peer.waitLines(3).size(), 3);

    // SERVER_ZK from a local client: one "0030" per port.
    peer.clear();
    peer.sendRaw("SERVER_ZK\r\n");
    QCOMPARE(peer.waitLines(2), (QList<QByteArray>{ Json_0030("A", "7005").toUtf8(), Json_0030("A", "7006").toUtf8() }));
}

void TstMonitorJanelas::driverRegistradoNaPasta()
{
    const JanelaInfo *info = janelaInfo(kTagTeste);
    QVERIFY(info);
    QCOMPARE(janelasDoMonitor().last().tag, kTagTeste);
    auto form = abrir();
    QVERIFY(form);
    QPushButton *b = form->menuButton(kTagTeste);
    QVERIFY(b && b->isVisibleTo(form.get()));
    QCOMPARE(b->objectName(), QStringLiteral("btnTeste"));
    QCOMPARE(b->text(), QStringLiteral("Teste"));
    // Nothing opens it on its own (no family); the menu does.
    QVERIFY(!form->registry()->isOpen(kTagTeste));
    b->click();
    QWidget *w = form->registry()->window(kTagTeste);
    QVERIFY(w);
    QCOMPARE(w->objectName(), QStringLiteral("CTRL_F_Teste"));
    QCOMPARE(b->text(), QStringLiteral("->Teste"));
    // Its own closing hook runs first; the window goes after its wait.
    const int antes = g_fechamentosTeste;
    form->registry()->close(kTagTeste);
    QCOMPARE(g_fechamentosTeste, antes + 1);
    QVERIFY(form->registry()->isOpen(kTagTeste));
    QTRY_VERIFY(!form->registry()->isOpen(kTagTeste));
    QCOMPARE(b->text(), QStringLiteral("Teste"));
}

void TstMonitorJanelas::bancoPerdidoEncerra()
{
    {
        QSqlDatabase own = QSqlDatabase::cloneDatabase(m_db->db(), QStringLiteral("monitor_keepalive"));
        QVERIFY(own.open());
    }
    m_ctx->setConnectionName(QStringLiteral("monitor_keepalive"));
    VelmorForm::Options opt;
    opt.ativaBancoPrimeiroMs = 100;
    opt.ativaBancoMs = 300;
    {
        auto form = abrir(opt);
        QVERIFY(form);
        QTRY_VERIFY(!form->generalLog()->findItems(QStringLiteral("Ativa Banco Realizado"), Qt::MatchEndsWith).isEmpty());
        QCOMPARE(m_fatal, 0);
        QSqlDatabase::database(QStringLiteral("monitor_keepalive"), false).close();
        QTRY_COMPARE(m_fatal, 1);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("monitor_keepalive"));
}

// A flag read on every access event is taken from what was read within the validity
// interval, with no statement; a change made meanwhile is seen once the interval is over, and
// at once after a whole-row read.
void TstMonitorJanelas::flagPorEventoSemConsulta()
{
    auto consultas = [this] {
        QSqlQuery q(m_db->db());
        q.exec(QStringLiteral("SHOW SESSION STATUS LIKE 'Com_select'"));
        return q.next() ? q.value(1).toLongLong() : -1;
    };
    QVERIFY(m_db->exec(QStringLiteral("UPDATE PARAMETROS SET IC_GUARITA_REMOTO_PAR = 'S'")));
    m_ctx->setValidadeParametroMs(60000);
    QVERIFY(m_ctx->Parametros());
    const qint64 base = consultas();
    const qint64 propria = consultas() - base;   // what counting itself adds
    const qint64 antes = consultas();
    for (int i = 0; i < 20; ++i)
        QCOMPARE(m_ctx->parametroAtual(QStringLiteral("IC_GUARITA_REMOTO_PAR")), QStringLiteral("S"));
    QCOMPARE(consultas() - antes, propria);

    QVERIFY(m_db->exec(QStringLiteral("UPDATE PARAMETROS SET IC_GUARITA_REMOTO_PAR = 'N'")));
    QCOMPARE(m_ctx->parametroAtual(QStringLiteral("IC_GUARITA_REMOTO_PAR")), QStringLiteral("S"));
    QVERIFY(m_ctx->Parametros());
    QCOMPARE(m_ctx->parametroAtual(QStringLiteral("IC_GUARITA_REMOTO_PAR")), QStringLiteral("N"));

    m_ctx->setValidadeParametroMs(50);
    QVERIFY(m_db->exec(QStringLiteral("UPDATE PARAMETROS SET IC_GUARITA_REMOTO_PAR = 'S'")));
    QTRY_COMPARE(m_ctx->parametroAtual(QStringLiteral("IC_GUARITA_REMOTO_PAR")), QStringLiteral("S"));
}

void TstMonitorJanelas::sobreCentrado()
{
    auto form = abrir();
    QVERIFY(form);
    form->resize(1074, 677);
    auto *sobre = form->findChild<QPushButton *>(QStringLiteral("btnSobre"));
    auto *painel = form->findChild<QWidget *>(QStringLiteral("pnSobre"));
    QVERIFY(sobre && painel);
    QVERIFY(!painel->isVisible());
    sobre->click();
    QVERIFY(painel->isVisible());
    QCOMPARE(painel->geometry(), QRect((form->width() - 393) / 2, (form->height() - 178) / 2, 393, 178));
    sobre->click();
    QVERIFY(!painel->isVisible());
}

void TstMonitorJanelas::listaLog_data()
{
    QTest::addColumn<int>("antes");
    QTest::addColumn<int>("novas");
    QTest::newRow("fits") << 10 << 30;
    QTest::newRow("fills exactly") << 0 << 51;
    QTest::newRow("one past full") << 0 << 52;
    QTest::newRow("full list, one more") << 51 << 1;
    QTest::newRow("crosses once") << 45 << 10;
    QTest::newRow("burst of many lists") << 7 << 500;
}

void TstMonitorJanelas::listaLog()
{
    // Lines taken together at a refresh leave the list as adding them one at a time would:
    // the line after a full list empties it first.
    QFETCH(int, antes);
    QFETCH(int, novas);
    QListWidget widget;
    ListaLog lista(&widget);
    QStringList modelo;
    auto adicionar = [&](const QString &t) {
        lista.adicionar(t);
        if (modelo.size() >= ListaLog::kLinhas)
            modelo.clear();
        modelo << t;
    };
    for (int i = 0; i < antes; ++i)
        adicionar(QStringLiteral("antes %1").arg(i));
    lista.descarregar();
    for (int i = 0; i < novas; ++i)
        adicionar(QStringLiteral("nova %1").arg(i));
    QCOMPARE(widget.count(), antes);
    QTRY_COMPARE(widget.count(), int(modelo.size()));
    for (int i = 0; i < widget.count(); ++i) {
        const QString texto = widget.item(i)->text();
        QVERIFY2(texto.endsWith(QStringLiteral(" - ") + modelo.at(i)), qPrintable(texto));
        QVERIFY(QDateTime::fromString(texto.left(19), QStringLiteral("dd/MM/yyyy HH:mm:ss")).isValid());
    }

    lista.adicionar(QStringLiteral("apagada"));
    lista.limpar();
    lista.descarregar();
    QCOMPARE(widget.count(), 0);
}

void TstMonitorJanelas::listaLogMensagem()
{
    // A bus message is shown by its start, on one line.
    QListWidget widget;
    ListaLog lista(&widget);
    const QByteArray curta = "{\"json\":\"0003\",\r\n\t\"progsol\":\"ção\"}";
    const QByteArray longa = "{\"x\":\"" + QByteArray(3000, 'a') + "\"}";
    lista.adicionarMensagem(curta);
    lista.adicionarMensagem(longa);
    lista.descarregar();
    QCOMPARE(widget.count(), 2);
    QVERIFY(widget.item(0)->text().endsWith(QStringLiteral(" - {\"json\":\"0003\",   \"progsol\":\"ção\"}")));
    QVERIFY(widget.item(1)->text().endsWith(QStringLiteral("... (3008 bytes)")));
    QCOMPARE(widget.item(1)->text().size(), 22 + ListaLog::kMostrado + QStringLiteral("... (3008 bytes)").size());
}

QTEST_MAIN(TstMonitorJanelas)
#include "tst_monitor_janelas.moc"
