// The plate-camera window's logic in process, against the real database and simulated cameras
// on their own addresses: full loads and per-plate updates of the white lists, acknowledged
// one command at a time, the rows and requests closed only then, and plate events sent to the
// rules server.
#include "AlphaCodec.h"
#include "AlphaTasks.h"
#include "AlphadigiCenario.h"
#include "ConexaoPropria.h"
#include "Json.h"
#include "MonitorFixture.h"
#include "SimHttpServer.h"
#include "TestDb.h"

#include <QtTest>

using namespace velmor;
using namespace velmor::test;

class TstAlphadigiDriver : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void comandos();
    void cargaTotal();
    void cargaTotalSemNinguem();
    void distribuicao();
    void cameraQueNaoConfirma();
    void eventos_data();
    void eventos();
    void eventosDescartados();
    void estranhos();
    void placaNaoEsperaOBanco();

private:
    // Waits until every lookup handed over so far has been answered.
    bool consultasRespondidas();
    QString valor(const QString &sql) { return valorSql(*m_db, sql); }
    QString campo(const QString &m, const char *chave) { return Pega_Execucao(QString(), m, QString::fromLatin1(chave)); }
    // Posts the event from camera 1 and waits for its answer; what it sent to the rules server.
    QStringList evento(const sim::AlphadigiCameraSim::Json &e);
    // Camera 1 left without acknowledgements of each kind: only `repetido` comes back, and
    // `sqlAberto` still reads `aberto`.
    void semConfirmar(const QString &repetido, const QString &sqlAberto, const QString &aberto);

    std::unique_ptr<TestDatabase> m_db;
    AlphadigiCenario m_c;
    std::unique_ptr<alphadigi::AlphaTasks> m_t;
    QStringList m_regras, m_memo;
};

void TstAlphadigiDriver::initTestCase()
{
    m_db = std::make_unique<TestDatabase>(QStringLiteral("alphadigi_driver"));
    QVERIFY2(m_db->ok(), qPrintable(m_db->error()));
    QString erro;
    QVERIFY2(prepararBanco(*m_db, 1, 2, &erro), qPrintable(erro));
    QVERIFY2(m_c.criar(*m_db, &erro), qPrintable(erro));
    QVERIFY2(AlphadigiCenario::criarFrota(*m_db, 248, &erro), qPrintable(erro));
    m_t = std::make_unique<alphadigi::AlphaTasks>(m_db->db());
    m_t->enviarRegras = [this](const QString &m) {
        m_regras << m;
        return true;
    };
    connect(m_t.get(), &alphadigi::AlphaTasks::requisicao, this, [this](const QString &s) { m_memo << s; });
    m_t->Monta_Equipamentos();
    QCOMPARE(m_t->quantidade(), 2);
    QVERIFY(m_t->Abrindo_Servidor_AlphadigLPR(QString::number(m_c.porta)));
    for (sim::AlphadigiCameraSim *c : {m_c.cam1.get(), m_c.cam2.get()})
        c->setQuietMs(100);
    // The camera held a plate nobody has any more.
    m_c.cam1->whiteList.insert(QStringLiteral("VELHA00"), {QStringLiteral("20200101000000"), QStringLiteral("20201231255959")});
    m_c.cam1->start(m_c.porta, 20);
}

void TstAlphadigiDriver::cleanupTestCase()
{
    m_c.cam1->stop();
    m_c.cam2->stop();
}

void TstAlphadigiDriver::comandos()
{
    using namespace alphadigi;
    QCOMPARE(comandoApagarTudo(), QStringLiteral("{\"deleteWhiteListAll\":1}"));
    // The plate goes as a JSON string, whatever it holds.
    QCOMPARE(comandoApagar(QStringLiteral("AB\"C")), QStringLiteral("{\"deleteWhiteList\":{\"del_data\":[{\"carnum\":\"AB\\\"C\"}]}}"));
    QCOMPARE(comandoAdicionar({{QStringLiteral("ABC1D23"), QDate(2024, 1, 5), QDate(2024, 12, 31)}}),
             QStringLiteral("{\"addWhiteList\":{\"add_data\":[{\"carnum\":\"ABC1D23\",\"startime\":\"20240105000000\","
                            "\"endtime\":\"20241231255959\"}]}}"));
    QCOMPARE(GetTopLevelKey(QStringLiteral("{\"b\":1,\"a\":{}}")), QStringLiteral("b"));
    QCOMPARE(GetTopLevelKey(QStringLiteral("[1]")), QString());
    QCOMPARE(FindReponseValue(QStringLiteral("{\"x\":[{\"RePonse\":\"ok\"}]}")), Reponse::OK);
    QCOMPARE(FindReponseValue(QStringLiteral("{\"x\":{\"reponse\":\"fail\"}}")), Reponse::Outro);
    QCOMPARE(FindReponseValue(QStringLiteral("{\"x\":1}")), Reponse::Ausente);
    QCOMPARE(FindReponseValue(QStringLiteral("reponse OK")), Reponse::NaoJson);
    QCOMPARE(corpoTexto("a\xc3\xa9z"), QStringLiteral("a??z"));
}

void TstAlphadigiDriver::cargaTotal()
{
    sim::AlphadigiCameraSim &cam = *m_c.cam1;
    QVERIFY(pedirCargaTotal(*m_db, AlphadigiCenario::kCam1));
    QTRY_COMPARE_WITH_TIMEOUT(valor(QStringLiteral("SELECT CONCAT(CD_STATUS_ATG, TP_ATUALIZACAO_ATG) FROM ATUALIZACAO_GERAL "
                                                   "WHERE ID_CODIGO_EQP_ATG = 701")),
                              QStringLiteral("INATIVOF"), 20000);
    // Erase everything, the empty-plate delete, and the 250 entitled plates by 100.
    QCOMPARE(cam.commands.size(), 5);
    QCOMPARE(cam.commands[0], QStringLiteral("{\"deleteWhiteListAll\":1}"));
    QCOMPARE(cam.commands[1], QStringLiteral("{\"deleteWhiteList\":{\"del_data\":[{\"carnum\":\"\"}]}}"));
    for (int i = 0; i < 3; ++i) {
        const auto j = sim::AlphadigiCameraSim::Json::parse(cam.commands[2 + i].toStdString());
        QCOMPARE(int(j["addWhiteList"]["add_data"].size()), i < 2 ? 100 : 50);
    }
    const QList<QString> tem = cam.whiteList.keys();
    QCOMPARE(QSet<QString>(tem.begin(), tem.end()), AlphadigiCenario::devidas1(248));
    QCOMPARE(cam.whiteList.value(QStringLiteral("ABC1D23")),
             (QPair<QString, QString>{QStringLiteral("20240105000000"), QStringLiteral("20371231255959")}));
    QVERIFY(m_memo.contains(QStringLiteral("Encerrando carga Total de placas.")));
    // Nothing more to send: the camera hears "OK".
    const int n = cam.commands.size();
    const int hb = cam.heartbeats;
    QTRY_VERIFY(cam.heartbeats > hb + 2);
    QCOMPARE(cam.commands.size(), n);
}

void TstAlphadigiDriver::cargaTotalSemNinguem()
{
    // Nobody is entitled at camera 702: it is emptied, and only then is the request closed.
    sim::AlphadigiCameraSim &cam = *m_c.cam2;
    cam.whiteList.insert(QStringLiteral("ABC1D23"), {QStringLiteral("20240105000000"), QStringLiteral("20371231255959")});
    QVERIFY(pedirCargaTotal(*m_db, AlphadigiCenario::kCam2));
    cam.start(m_c.porta, 20);
    QTRY_COMPARE_WITH_TIMEOUT(valor(QStringLiteral("SELECT CONCAT(CD_STATUS_ATG, TP_ATUALIZACAO_ATG) FROM ATUALIZACAO_GERAL "
                                                   "WHERE ID_CODIGO_EQP_ATG = 702")),
                              QStringLiteral("INATIVOF"), 20000);
    QCOMPARE(cam.commands.size(), 2);
    QVERIFY(cam.whiteList.isEmpty());
    cam.stop();
}

void TstAlphadigiDriver::distribuicao()
{
    sim::AlphadigiCameraSim &cam = *m_c.cam1;
    QString erro;
    // An added plate with its validity (the camera's end-of-day form), then a deleted one.
    QVERIFY2(AlphadigiCenario::distribuir(*m_db, 9001, 361, 701, QStringLiteral("S"), &erro), qPrintable(erro));
    QVERIFY2(AlphadigiCenario::distribuir(*m_db, 9002, 311, 701, QStringLiteral("X"), &erro), qPrintable(erro));
    const auto status = [this](int dde) {
        return valor(QStringLiteral("SELECT CONCAT(CD_STATUS_DDE, IC_INCLUSAO_DDE, IC_EXCLUSAO_DDE) FROM "
                                    "DISTRIBUICAO_DISP_EQUIP WHERE ID_CODIGO_DDE = %1")
                         .arg(dde));
    };
    QTRY_COMPARE_WITH_TIMEOUT(status(9002), QStringLiteral("INATIVOXN"), 10000);
    QCOMPARE(status(9001), QStringLiteral("INATIVONN"));
    QCOMPARE(cam.whiteList.value(QStringLiteral("NEW3D44")),
             (QPair<QString, QString>{QStringLiteral("20240105000000"), QStringLiteral("20241231255959")}));
    QVERIFY(!cam.whiteList.contains(QStringLiteral("ABC1D23")));
    QVERIFY(m_memo.contains(QStringLiteral("Encerrando atualização de Pessoa.")));
    const int n = cam.commands.size();
    QCOMPARE(cam.commands.mid(n - 3), (QStringList{alphadigi::comandoApagar(QStringLiteral("NEW3D44")),
                                                   alphadigi::comandoAdicionar({{QStringLiteral("NEW3D44"), QDate(2024, 1, 5),
                                                                                 QDate(2024, 12, 31)}}),
                                                   alphadigi::comandoApagar(QStringLiteral("ABC1D23"))}));
}

void TstAlphadigiDriver::semConfirmar(const QString &repetido, const QString &sqlAberto, const QString &aberto)
{
    // Silent, refusing, answering garbage: the same command comes back at each heartbeat and
    // what asked for it stays open.
    sim::AlphadigiCameraSim &cam = *m_c.cam1;
    for (auto ack : {sim::AlphadigiCameraSim::Ack::Silent, sim::AlphadigiCameraSim::Ack::Refuse,
                     sim::AlphadigiCameraSim::Ack::Garbage}) {
        cam.setAck(ack);
        const int n = cam.commands.size();
        QTRY_VERIFY(cam.commands.size() >= n + 3);
        QCOMPARE(cam.commands.mid(n).count(repetido), cam.commands.size() - n);
        QCOMPARE(valor(sqlAberto), aberto);
    }
}

void TstAlphadigiDriver::cameraQueNaoConfirma()
{
    sim::AlphadigiCameraSim &cam = *m_c.cam1;
    QString erro;
    QVERIFY2(AlphadigiCenario::distribuir(*m_db, 9003, 311, 701, QStringLiteral("S"), &erro), qPrintable(erro));
    const QString linha = QStringLiteral("SELECT CD_STATUS_DDE FROM DISTRIBUICAO_DISP_EQUIP WHERE ID_CODIGO_DDE = 9003");
    semConfirmar(alphadigi::comandoApagar(QStringLiteral("ABC1D23")), linha, QStringLiteral("ATIVO"));
    if (QTest::currentTestFailed())
        return;
    QVERIFY(m_memo.contains(QStringLiteral("Erro na recepção da transmissão, resíduo da transmissão = resposta quebrada")));
    cam.setAck(sim::AlphadigiCameraSim::Ack::Ok);
    QTRY_COMPARE(valor(linha), QStringLiteral("INATIVO"));
    QVERIFY(cam.whiteList.contains(QStringLiteral("ABC1D23")));

    // A full reload the camera never acknowledges is not done: its request stays open, and the
    // camera keeps what it held.
    cam.setAck(sim::AlphadigiCameraSim::Ack::Silent);
    QVERIFY(pedirCargaTotal(*m_db, AlphadigiCenario::kCam1));
    const QString recarga = QStringLiteral("SELECT CONCAT(CD_STATUS_ATG, TP_ATUALIZACAO_ATG) FROM ATUALIZACAO_GERAL "
                                           "WHERE ID_CODIGO_EQP_ATG = 701 ORDER BY ID_CODIGO_ATG DESC LIMIT 1");
    semConfirmar(alphadigi::comandoApagarTudo(), recarga, QStringLiteral("ATIVOS"));
    if (QTest::currentTestFailed())
        return;
    QVERIFY(cam.whiteList.contains(QStringLiteral("ABC1D23")));
    cam.setAck(sim::AlphadigiCameraSim::Ack::Ok);
    QTRY_COMPARE_WITH_TIMEOUT(valor(recarga), QStringLiteral("INATIVOF"), 20000);
    const QList<QString> tem = cam.whiteList.keys();
    QCOMPARE(QSet<QString>(tem.begin(), tem.end()), AlphadigiCenario::devidas1(248));
}

QStringList TstAlphadigiDriver::evento(const sim::AlphadigiCameraSim::Json &e)
{
    m_regras.clear();
    sim::AlphadigiCameraSim &cam = *m_c.cam1;
    const int n = cam.eventAnswers;
    cam.postEvent(e);
    // The camera is answered at once; the record goes to the rules server once its lookups
    // are answered.
    if (!QTest::qWaitFor([&] { return cam.eventAnswers > n; }, 5000) || !consultasRespondidas())
        return {QStringLiteral("<sem resposta>")};
    if (cam.answers.last() != "OK")
        return {QStringLiteral("<resposta ") + QString::fromLatin1(cam.answers.last()) + QLatin1Char('>')};
    return m_regras;
}

bool TstAlphadigiDriver::consultasRespondidas()
{
    auto feito = std::make_shared<bool>(false);
    m_t->conexaoEventos()->executar<bool>([](const QSqlDatabase &) { return true; },
                                          [feito](const bool &) { *feito = true; });
    return QTest::qWaitFor([feito] { return *feito; }, 15000);
}

void TstAlphadigiDriver::eventos_data()
{
    QTest::addColumn<QString>("placa");
    QTest::addColumn<qint64>("sec");
    QTest::addColumn<QString>("pessoa");
    QTest::addColumn<QString>("dispositivo");
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("hora");
    const QString hoje = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    // 1700000000 is 22:13:20 UTC; the installation is three hours behind.
    QTest::newRow("registered plate") << "XYZ9W87" << qint64(1700000000) << "32" << "321" << "14/11/2023" << "19:13:20";
    QTest::newRow("unregistered plate") << "ZZZ0Z00" << qint64(1700000000) << "" << "" << "14/11/2023" << "19:13:20";
    QTest::newRow("inactive credential") << "INA1B22" << qint64(1700000000) << "" << "" << "14/11/2023" << "19:13:20";
    QTest::newRow("no time: now") << "XYZ9W87" << qint64(-1) << "32" << "321" << hoje << "";
}

void TstAlphadigiDriver::eventos()
{
    QFETCH(QString, placa);
    QFETCH(qint64, sec);
    QFETCH(QString, pessoa);
    QFETCH(QString, dispositivo);
    QFETCH(QString, data);
    QFETCH(QString, hora);
    const QStringList r = evento(m_c.cam1->plateEvent(placa, sec));
    QCOMPARE(r.size(), 1);
    QCOMPARE(campo(r[0], "json"), QStringLiteral("0001"));
    QCOMPARE(campo(r[0], "evento"), QStringLiteral("0"));
    QCOMPARE(campo(r[0], "serial"), QStringLiteral("10"));
    QCOMPARE(campo(r[0], "pre_critica"), QStringLiteral("OK"));
    QCOMPARE(campo(r[0], "id_pessoa"), pessoa);
    QCOMPARE(campo(r[0], "id_dispositivo"), dispositivo);
    QCOMPARE(campo(r[0], "id_equip"), QStringLiteral("701"));
    QCOMPARE(campo(r[0], "data"), data);
    if (!hora.isEmpty())
        QCOMPARE(campo(r[0], "hora"), hora);
    // Valid JSON whatever is missing.
    QVERIFY(!nlohmann::json::parse(r[0].toStdString(), nullptr, false).is_discarded());
}

void TstAlphadigiDriver::eventosDescartados()
{
    // After a registered car, an event without a plate admits nobody, and one that is no JSON
    // is answered "OK" and goes nowhere.
    QCOMPARE(evento(m_c.cam1->plateEvent(QStringLiteral("XYZ9W87"))).size(), 1);
    const QStringList semPlaca = evento(m_c.cam1->plateEvent(QString()));
    QVERIFY2(semPlaca.isEmpty(), qPrintable(semPlaca.join(QLatin1Char('\n'))));
    auto p = m_c.cam2->address();
    sim::SimHttpServer de52;
    QVERIFY(de52.listen(p));
    auto envio = de52.post(QHostAddress::LocalHost, m_c.porta, "/", "application/json", "{\"AlarmInfoPlate\":");
    QTRY_VERIFY(envio->terminado);
    QCOMPARE(envio->status, 200);
    QCOMPARE(envio->corpo, QByteArray("OK"));
    QVERIFY(m_regras.isEmpty());
}

void TstAlphadigiDriver::estranhos()
{
    // A host that is no camera: refused. A heartbeat of a serial no camera has: "OK", nothing
    // prepared for it.
    sim::SimHttpServer estranho;
    QVERIFY(estranho.listen(QHostAddress(QStringLiteral("127.0.0.59"))));
    auto a = estranho.post(QHostAddress::LocalHost, m_c.porta, "/", "application/json",
                           QByteArray::fromStdString(m_c.cam1->plateEvent(QStringLiteral("XYZ9W87")).dump()));
    QTRY_VERIFY(a->terminado);
    QCOMPARE(a->status, 403);
    QVERIFY(pedirCargaTotal(*m_db, AlphadigiCenario::kCam2));
    sim::AlphadigiCameraSim outra(QStringLiteral("NINGUEM"), m_c.cam2->address());
    outra.start(m_c.porta, 20);
    QTRY_VERIFY(outra.heartbeats >= 5);
    QVERIFY(outra.commands.isEmpty());
    outra.stop();
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM ATUALIZACAO_GERAL WHERE ID_CODIGO_EQP_ATG = 702 AND CD_STATUS_ATG = 'ATIVO'")),
             QStringLiteral("1"));
}

void TstAlphadigiDriver::placaNaoEsperaOBanco()
{
    // While a plate's lookups wait for a table another session holds, the window goes on: the
    // camera's events are answered, nothing is decided early, and once the table is free the
    // plates go to the rules server in the order they came.
    sim::AlphadigiCameraSim &cam = *m_c.cam1;
    cam.stop(); // no heartbeats: their loads read the held table on the window's thread
    m_regras.clear();
    std::unique_ptr<TravaTabela> trava = TravaTabela::travar(*m_db, QStringLiteral("DISPOSITIVOS"));
    QVERIFY(trava);
    const int n = cam.eventAnswers;
    cam.postEvent(cam.plateEvent(QStringLiteral("XYZ9W87"), 1700000000));
    cam.postEvent(cam.plateEvent(QStringLiteral("ZZZ0Z00"), 1700000060));
    QTRY_COMPARE(cam.eventAnswers, n + 2);
    QTRY_VERIFY(TravaTabela::esperando(*m_db) >= 1);
    QVERIFY(m_regras.isEmpty());
    trava->soltar();
    QTRY_COMPARE(m_regras.size(), 2);
    QCOMPARE(campo(m_regras[0], "id_pessoa"), QStringLiteral("32"));
    QCOMPARE(campo(m_regras[0], "hora"), QStringLiteral("19:13:20"));
    QCOMPARE(campo(m_regras[1], "id_pessoa"), QString());
    QCOMPARE(campo(m_regras[1], "hora"), QStringLiteral("19:14:20"));
    cam.start(m_c.porta, 20);
}

QTEST_MAIN(TstAlphadigiDriver)
#include "tst_alphadigi_driver.moc"
