// The roads of Hikvision and Intelbras events through the real monitor program and its rules
// engine: the terminals decide, push from their own addresses, and the engine files what they
// decided; a virtual push-button opens a terminal's door; what is not a terminal's event is
// never filed.
#include "FaciaisCenario.h"
#include "GuaritaCenario.h"
#include "InstallSettings.h"
#include "Json.h"
#include "MonitorFixture.h"
#include "TestDb.h"

#include <QtTest>

using namespace velmor;
using namespace velmor::test;
using Json = nlohmann::ordered_json;

class TstFaciaisRoad : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void hikvisionAcessos_data();
    void hikvisionAcessos();
    void hikvisionPanico();
    void intelbrasAcessos_data();
    void intelbrasAcessos();
    void portasAbertasDeFora();
    void botaoVirtual();
    void portaComFalhas();
    void portaDepoisDeReiniciar();
    void intelbrasCoacaoESemHora();
    void pushesRecusados();
    void niceVerificacoes_data();
    void niceVerificacoes();
    void niceBotao();

private:
    // The critique of the next "0002" after n, empty at the time-out.
    QString proximaCritica(int n, int timeoutMs = 10000);
    int decisoes() const { return int(m_bus.doCodigo(QStringLiteral("0002")).size()); }
    QString valor(const QString &sql) { return valorSql(*m_db, sql); }
    void botao(int eqt, int eqp, int familia)
    {
        m_bus.enviar(Json_0043(QStringLiteral("A"), QStringLiteral("OPERADOR"), QString::number(eqt), QString::number(eqp),
                               QString::number(familia), QStringLiteral("1")));
    }

    std::unique_ptr<TestDatabase> m_db;
    FaciaisCenario m_c;
    std::unique_ptr<MonitorProcess> m_monitor;
    OuvinteBus m_bus;
};

void TstFaciaisRoad::initTestCase()
{
    m_db = std::make_unique<TestDatabase>(QStringLiteral("faciais_road"));
    QVERIFY2(m_db->ok(), qPrintable(m_db->error()));
    const quint16 bus = freePort(), regras = freePort();
    QString erro;
    QVERIFY2(prepararBanco(*m_db, bus, regras, &erro), qPrintable(erro));
    // The web password is stored under the installation's key: the monitor gets the same one.
    QVERIFY(setInstallSetting(Instalacao::ChaveEmail, QStringLiteral("chave-do-teste")));
    QVERIFY2(m_c.criar(*m_db, &erro), qPrintable(erro));
    m_c.apontarEventos();
    m_monitor = std::make_unique<MonitorProcess>();
    QVERIFY(m_monitor->ok());
    m_monitor->setInstallSetting(Instalacao::ChaveEmail, QStringLiteral("chave-do-teste"));
    QVERIFY2(m_monitor->start(m_db->dataSource(), bus), "the monitor did not start");
    QVERIFY(m_bus.conectar(bus));
    // Both event servers listen once the windows have their bus connection; an event of no
    // interest tells (nothing is filed for it).
    auto ouve = [](const std::shared_ptr<sim::SimEnvio> &e) {
        QDeadlineTimer prazo(3000);
        while (e && !e->terminado && !prazo.hasExpired())
            QTest::qWait(10);
        return e && e->status == 200;
    };
    QTRY_VERIFY_WITH_TIMEOUT(ouve(m_c.hik->push(m_c.hik->event(5, 104))), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(ouve(m_c.itb->push({m_c.itb->access(QStringLiteral("99"))})), 30000);
    // The Nice window's server too (a face the terminal does not know is filed nowhere).
    QTRY_VERIFY_WITH_TIMEOUT(ouve(m_c.nice->notify(m_c.portaNice, sim::NiceFaceSim::verification(0, 1))), 30000);
    // And the rules engine answers.
    const int n = decisoes();
    QVERIFY(m_c.hik->push(m_c.hik->accessEvent(QStringLiteral("14"))));
    QCOMPARE(proximaCritica(n, 30000), QStringLiteral("VE"));
}

void TstFaciaisRoad::cleanupTestCase()
{
    if (m_monitor)
        m_monitor->stop();
}

QString TstFaciaisRoad::proximaCritica(int n, int timeoutMs)
{
    const QString d = m_bus.esperar(QStringLiteral("0002"), n, timeoutMs).texto;
    return campoMsg(d, "cd_critica");
}

void TstFaciaisRoad::hikvisionAcessos_data()
{
    QTest::addColumn<QString>("pessoa");
    QTest::addColumn<QString>("critica");
    QTest::newRow("granted") << "12" << "OK";
    QTest::newRow("validity ended") << "14" << "VE";
    QTest::newRow("out of hours") << "15" << "FH";
    QTest::newRow("no credential in the system") << "13" << "DS";
    QTest::newRow("face the terminal does not know") << "99" << "DD";
}

void TstFaciaisRoad::hikvisionAcessos()
{
    QFETCH(QString, pessoa);
    QFETCH(QString, critica);
    const int pedidos = m_c.hik->http().count();
    const int n = decisoes();
    int minor = 0;
    const Json e = m_c.hik->accessEvent(pessoa, &minor);
    QVERIFY(m_c.hik->push(e, QByteArray(50000, '\xff')));
    QCOMPARE(proximaCritica(n), critica);
    if (critica == u"OK" || critica == u"VE" || critica == u"FH") {
        const QString quando = m_c.hik->clock().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        QTRY_COMPARE(valor(QStringLiteral("SELECT CONCAT(CD_CRITICA_PAS, '/', ID_CODIGO_DSP_PAS, '/', ID_CODIGO_EQP_PAS) "
                                          "FROM PASSAGEM WHERE ID_CODIGO_PES_PAS = %1 AND TS_EVENTO_PAS >= '%2' - INTERVAL 5 SECOND "
                                          "ORDER BY ID_CODIGO_PAS DESC LIMIT 1")
                               .arg(pessoa, quando)),
                     QStringLiteral("%1/%2/%3").arg(critica).arg(pessoa.toInt() * 10 + 1).arg(FaciaisCenario::kHik));
    }
    // The terminal decided: nothing goes back to it.
    QTest::qWait(100);
    QCOMPARE(m_c.hik->http().count(), pedidos);
    QVERIFY(m_c.hik->doorOpenings.isEmpty());
}

void TstFaciaisRoad::hikvisionPanico()
{
    const QString dt = m_c.hik->dateTimeText();
    const int antes = valor(QStringLiteral("SELECT COUNT(*) FROM CONTROLE_PANICO WHERE ID_CODIGO_PES_CTP = 12")).toInt();
    const int n = decisoes();
    QVERIFY(m_c.hik->push(m_c.hik->panicEvent(dt)));
    QVERIFY(m_c.hik->push(m_c.hik->accessEvent(QStringLiteral("12"), nullptr, dt)));
    QCOMPARE(proximaCritica(n), QStringLiteral("PI"));
    QCOMPARE(proximaCritica(n + 1), QStringLiteral("PI"));
    QTRY_COMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM CONTROLE_PANICO WHERE ID_CODIGO_PES_CTP = 12 AND "
                                      "ID_CODIGO_EQP_CTP = %1")
                           .arg(FaciaisCenario::kHik))
                     .toInt(),
                 antes + 1);
    QTRY_COMPARE(valor(QStringLiteral("SELECT CD_CRITICA_PAS FROM PASSAGEM WHERE ID_CODIGO_PES_PAS = 12 "
                                      "ORDER BY ID_CODIGO_PAS DESC LIMIT 1")),
                 QStringLiteral("PI"));
}

void TstFaciaisRoad::intelbrasAcessos_data()
{
    QTest::addColumn<QString>("pessoa");
    QTest::addColumn<int>("metodo");
    QTest::addColumn<QString>("critica");
    QTest::newRow("face granted") << "12" << 15 << "OK";
    QTest::newRow("card granted") << "12" << 1 << "OK";
    QTest::newRow("validity ended") << "14" << 15 << "VE";
    QTest::newRow("out of hours") << "15" << 15 << "FH";
    QTest::newRow("no credential in the system") << "13" << 15 << "DS";
}

void TstFaciaisRoad::intelbrasAcessos()
{
    QFETCH(QString, pessoa);
    QFETCH(int, metodo);
    QFETCH(QString, critica);
    const int pedidos = m_c.itb->http().count();
    const int n = decisoes();
    // A break-in reported in the same push loses nothing.
    QVERIFY(m_c.itb->push({m_c.itb->access(pessoa, metodo), sim::IntelbrasSnapshotSim::code(QStringLiteral("BreakIn"))},
                          QByteArray(50000, '\xd8')));
    QCOMPARE(proximaCritica(n), critica);
    if (critica == u"OK") {
        const int dsp = metodo == 1 ? FaciaisCenario::kDspAnaCartao : FaciaisCenario::kDspAna;
        QTRY_COMPARE(valor(QStringLiteral("SELECT CONCAT(CD_CRITICA_PAS, '/', ID_CODIGO_DSP_PAS, '/', ID_CODIGO_EQP_PAS) "
                                          "FROM PASSAGEM WHERE ID_CODIGO_PES_PAS = 12 ORDER BY ID_CODIGO_PAS DESC LIMIT 1")),
                     QStringLiteral("OK/%1/%2").arg(dsp).arg(FaciaisCenario::kItb));
    }
    QTest::qWait(100);
    QCOMPARE(m_c.itb->http().count(), pedidos);
}

void TstFaciaisRoad::portasAbertasDeFora()
{
    int n = decisoes();
    QVERIFY(m_c.hik->push(m_c.hik->doorFromOutsideEvent(1)));
    QCOMPARE(proximaCritica(n), QStringLiteral("LM"));
    n = decisoes();
    QVERIFY(m_c.itb->push({m_c.itb->doorOpened(5)}));
    QCOMPARE(proximaCritica(n), QStringLiteral("LM"));
}

void TstFaciaisRoad::botaoVirtual()
{
    m_c.hik->doorOpenings.clear();
    m_c.itb->doorOpenings.clear();
    botao(14, FaciaisCenario::kHik, 4);
    botao(18, FaciaisCenario::kItb, 7);
    QTRY_COMPARE_WITH_TIMEOUT(m_c.hik->doorOpenings, QList<int>{1}, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(m_c.itb->doorOpenings, QList<int>{1}, 10000);
    // A button of another make opens nothing at these terminals.
    botao(8, FaciaisCenario::kCtrlId, 3);
    botao(8, FaciaisCenario::kHik, 3);
    botao(14, FaciaisCenario::kHik, 4);
    QTRY_COMPARE_WITH_TIMEOUT(m_c.hik->doorOpenings.size(), 2, 10000);
    QTest::qWait(300);
    QCOMPARE(m_c.hik->doorOpenings.size(), 2);
    QCOMPARE(m_c.itb->doorOpenings.size(), 1);
}

void TstFaciaisRoad::portaComFalhas()
{
    m_c.hik->doorOpenings.clear();
    // A terminal that is off and one that hangs: each command ends by its time-out and the
    // next button still opens its door.
    // Each terminal waits on its own: the door of the one that answers opens while the hung
    // terminal's first command is still in flight and its second not even sent.
    m_c.hik2->http().script(QStringLiteral("RemoteControl/door"), sim::SimAnswer::hang(), -1);
    botao(15, FaciaisCenario::kHikOff, 4);
    botao(14, FaciaisCenario::kHik2, 4);
    QTRY_COMPARE(m_c.hik2->http().count(QStringLiteral("RemoteControl/door")), 1);
    botao(14, FaciaisCenario::kHik2, 4);
    botao(14, FaciaisCenario::kHik, 4);
    QTRY_COMPARE_WITH_TIMEOUT(m_c.hik->doorOpenings, QList<int>{1}, 10000);
    QCOMPARE(m_c.hik2->http().count(QStringLiteral("RemoteControl/door")), 1);
    QVERIFY(m_c.hik2->doorOpenings.isEmpty());
    // The hung terminal's second command goes once the first has timed out.
    QTRY_COMPARE_WITH_TIMEOUT(m_c.hik2->http().count(QStringLiteral("RemoteControl/door")), 2, 10000);
    m_c.hik2->http().clearScript();
}

void TstFaciaisRoad::portaDepoisDeReiniciar()
{
    // The terminal restarted since the last command: the first door command answers its fresh
    // digest challenge and opens.
    m_c.itb->doorOpenings.clear();
    botao(18, FaciaisCenario::kItb, 7);
    QTRY_COMPARE_WITH_TIMEOUT(m_c.itb->doorOpenings, QList<int>{1}, 10000);
    m_c.itb->http().reiniciar();
    botao(18, FaciaisCenario::kItb, 7);
    QTRY_COMPARE_WITH_TIMEOUT(m_c.itb->doorOpenings, (QList<int>{1, 1}), 10000);
}

void TstFaciaisRoad::intelbrasCoacaoESemHora()
{
    // A door opened under threat takes the panic path; a push without "Time" is filed at the
    // element's own time.
    const int antes = valor(QStringLiteral("SELECT COUNT(*) FROM CONTROLE_PANICO WHERE ID_CODIGO_PES_CTP = 12 AND "
                                           "ID_CODIGO_EQP_CTP = %1").arg(FaciaisCenario::kItb)).toInt();
    int n = decisoes();
    QVERIFY(m_c.itb->push({m_c.itb->duress(QStringLiteral("12"))}));
    QCOMPARE(proximaCritica(n), QStringLiteral("PI"));
    QTRY_COMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM CONTROLE_PANICO WHERE ID_CODIGO_PES_CTP = 12 AND "
                                      "ID_CODIGO_EQP_CTP = %1").arg(FaciaisCenario::kItb)).toInt(),
                 antes + 1);
    n = decisoes();
    QVERIFY(m_c.itb->pushWithoutTime({m_c.itb->duress(QStringLiteral("12"))}));
    QCOMPARE(proximaCritica(n), QStringLiteral("PI"));
    n = decisoes();
    QVERIFY(m_c.itb->pushWithoutTime({m_c.itb->access(QStringLiteral("15"))}));
    QCOMPARE(proximaCritica(n), QStringLiteral("FH"));
}

void TstFaciaisRoad::pushesRecusados()
{
    const int antesPas = valor(QStringLiteral("SELECT COUNT(*) FROM PASSAGEM")).toInt();
    const int antesDiv = valor(QStringLiteral("SELECT COUNT(*) FROM PASSAGEM_DIVERSOS")).toInt();
    const int n = decisoes();
    sim::SimHttpServer estranho;
    QVERIFY(estranho.listen(QHostAddress(QStringLiteral("127.0.0.99"))));
    QList<std::shared_ptr<sim::SimEnvio>> envios;
    const QByteArray hikOk = sim::HikvisionSim::pushBody(m_c.hik->accessEvent(QStringLiteral("12")), QByteArray());
    envios << estranho.post(QHostAddress::LocalHost, m_c.portaHik, "/hikvision/events", "multipart/form-data", hikOk)
           << estranho.post(QHostAddress::LocalHost, m_c.portaItb, "/", "multipart/x-mixed-replace",
                            sim::IntelbrasSnapshotSim::pushBody({m_c.itb->access(QStringLiteral("12"))},
                                                                m_c.itb->timeText(), QByteArray()))
           << m_c.hik->http().post(QHostAddress::LocalHost, m_c.portaHik, "/", "application/json",
                                   QByteArray::fromStdString(m_c.hik->accessEvent(QStringLiteral("12")).dump()))
           << m_c.hik->http().post(QHostAddress::LocalHost, m_c.portaHik, "/", "multipart/form-data",
                                   "--MIME_boundary\r\n\r\n{\"majorEventType\":\r\n--MIME_boundary--")
           << m_c.itb->http().post(QHostAddress::LocalHost, m_c.portaItb, "/", "multipart/x-mixed-replace",
                                   sim::IntelbrasSnapshotSim::pushBody({m_c.itb->access(QStringLiteral("12"))},
                                                                       QStringLiteral("ontem"), QByteArray()));
    Json ruim = m_c.hik->accessEvent(QStringLiteral("12"));
    ruim["dateTime"] = "ontem";
    Json metodo = m_c.itb->access(QStringLiteral("12"));
    metodo["Data"]["Method"] = 9;
    envios << m_c.hik->push(ruim) << m_c.hik->push(m_c.hik->event(3, 999)) << m_c.hik->push(m_c.hik->event(1, 1111))
           << m_c.itb->push({metodo, sim::IntelbrasSnapshotSim::code(QStringLiteral("Outro"))});
    for (const auto &e : envios)
        QTRY_VERIFY(e->terminado);
    QCOMPARE(envios[0]->status, 403);
    QCOMPARE(envios[1]->status, 403);
    // The next real event is the next decision: nothing came before it.
    QVERIFY(m_c.hik->push(m_c.hik->accessEvent(QStringLiteral("15"))));
    QCOMPARE(proximaCritica(n), QStringLiteral("FH"));
    QTRY_COMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM PASSAGEM")).toInt(), antesPas + 1);
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM PASSAGEM_DIVERSOS")).toInt(), antesDiv);
}

void TstFaciaisRoad::niceVerificacoes_data()
{
    QTest::addColumn<qint64>("pessoa");
    QTest::addColumn<bool>("cached");
    QTest::addColumn<QString>("critica");
    QTest::newRow("granted") << qint64(12) << false << "OK";
    QTest::newRow("granted, sent later") << qint64(12) << true << "OK";
    QTest::newRow("no face credential in the system") << qint64(13) << false << "DS";
}

void TstFaciaisRoad::niceVerificacoes()
{
    QFETCH(qint64, pessoa);
    QFETCH(bool, cached);
    QFETCH(QString, critica);
    const int n = decisoes();
    const qint64 agora = QDateTime::currentSecsSinceEpoch();
    const int antes = valor(QStringLiteral("SELECT COUNT(*) FROM PASSAGEM WHERE ID_CODIGO_EQP_PAS = %1").arg(FaciaisCenario::kNice))
                          .toInt();
    QVERIFY(m_c.nice->notify(m_c.portaNice, sim::NiceFaceSim::verification(pessoa, 1, QString(), cached, agora)));
    // One the terminal kept while the monitor was away is filed without being shown.
    if (!cached)
        QCOMPARE(proximaCritica(n), critica);
    if (critica == u"OK")
        QTRY_COMPARE(valor(QStringLiteral("SELECT CONCAT(CD_CRITICA_PAS, '/', ID_CODIGO_DSP_PAS, '/', COUNT(*) OVER ()) "
                                          "FROM PASSAGEM WHERE ID_CODIGO_EQP_PAS = %1 ORDER BY ID_CODIGO_PAS DESC LIMIT 1")
                               .arg(FaciaisCenario::kNice)),
                     QStringLiteral("OK/%1/%2").arg(FaciaisCenario::kDspAna).arg(antes + 1));
}

void TstFaciaisRoad::niceBotao()
{
    // The virtual push-button opens the terminal's door behind its digest login; the opening
    // it confirms is filed.
    m_c.nice->remoteOpenings = 0;
    const int n = decisoes();
    botao(25, FaciaisCenario::kNice, 10);
    QCOMPARE(proximaCritica(n), QStringLiteral("LM"));
    QCOMPARE(m_c.nice->remoteOpenings, 1);
    // A refused login opens nothing and files nothing.
    m_c.nice->http().script(QStringLiteral("RemoteOpened"), sim::SimAnswer::status_(401), -1);
    const int m = decisoes();
    botao(25, FaciaisCenario::kNice, 10);
    QTRY_VERIFY(m_c.nice->http().count(QStringLiteral("RemoteOpened")) >= 2);
    QTest::qWait(1500);
    QCOMPARE(decisoes(), m);
    QCOMPARE(m_c.nice->remoteOpenings, 1);
    m_c.nice->http().clearScript();
}

QTEST_MAIN(TstFaciaisRoad)
#include "tst_faciais_road.moc"
