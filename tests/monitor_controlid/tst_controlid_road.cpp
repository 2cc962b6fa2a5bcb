// The roads of Control iD accesses through the real monitor program and its rules engine:
// a terminal in on-line mode asks, the engine decides, the held request gets its answer and
// the terminal opens; what terminals push is filed; bus commands open doors and turnstiles.
#include "ControlIdCenario.h"
#include "GuaritaCenario.h"
#include "InstallSettings.h"
#include "Json.h"
#include "MonitorFixture.h"
#include "TestDb.h"

#include <QSqlQuery>
#include <QtTest>

using namespace velmor;
using namespace velmor::test;
using velmor::sim::ControlIdSim;

namespace {
const QHostAddress kLocal(QStringLiteral("127.0.0.1"));
} // namespace

class TstControlIdRoad : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void moradorEntraOnLine();
    void moradorRecusadoNadaAbre();
    void umaIdentificacaoUmaPassagem();
    void catracaGiraERegistra();
    void terminalSaiAntesDaDecisao();
    void eventosEmpurrados();
    void fotoDoCadastro();
    void outroEnderecoNadaRegistra();
    void comandosDoBarramento();

private:
    QString critica(int pessoa, const QString &tipoEvento = QString());
    int passagens(const QString &where);
    // A decision of that critique on the bus, from the n-th "0002" on.
    bool esperarCritica(int desde, const QString &critica);
    ControlIdSim &sim(int id) { return *m_cenario.terminal(id).sim; }
    qint64 agora() const { return QDateTime::currentSecsSinceEpoch() - 3 * 3600; }

    std::unique_ptr<TestDatabase> m_db;
    ControlIdCenario m_cenario;
    std::unique_ptr<MonitorProcess> m_monitor;
    OuvinteBus m_bus;
};

void TstControlIdRoad::initTestCase()
{
    m_db = std::make_unique<TestDatabase>(QStringLiteral("controlid_road"));
    QVERIFY2(m_db->ok(), qPrintable(m_db->error()));
    const quint16 bus = freePort(), regras = freePort();
    QString erro;
    QVERIFY2(prepararBanco(*m_db, bus, regras, &erro), qPrintable(erro));
    // The web password is stored under the installation's key: the monitor gets the same one.
    QVERIFY(setInstallSetting(Instalacao::ChaveEmail, QStringLiteral("chave-do-teste")));
    QVERIFY2(m_cenario.criar(*m_db, bus, regras, &erro), qPrintable(erro));
    m_monitor = std::make_unique<MonitorProcess>();
    QVERIFY(m_monitor->ok());
    m_monitor->setInstallSetting(Instalacao::ChaveEmail, QStringLiteral("chave-do-teste"));
    QVERIFY2(m_monitor->start(m_db->dataSource(), bus), "the monitor did not start");
    QVERIFY(m_bus.conectar(bus));
    // Every terminal notifies the monitor of the logs it writes, as the set-up leaves it.
    for (const ControlIdCenario::Terminal &t : m_cenario.terminais) {
        t.sim->setConfig(QStringLiteral("monitor"), QStringLiteral("hostname"), QStringLiteral("127.0.0.1"));
        t.sim->setConfig(QStringLiteral("monitor"), QStringLiteral("port"), QString::number(m_cenario.portaOff));
        t.sim->setConfig(QStringLiteral("monitor"), QStringLiteral("path"), QStringLiteral("api/notification"));
    }
    // The window logs in to every terminal and opens both servers.
    for (const ControlIdCenario::Terminal &t : m_cenario.terminais)
        QTRY_VERIFY_WITH_TIMEOUT(t.sim->sessionCount() > 0, 20000);
    ControlIdSim &face = sim(ControlIdCenario::kFace);
    auto prontos = [&] {
        auto a = face.post(kLocal, m_cenario.portaOn, "/device_is_alive.fcgi", "application/json", "{}", 1000);
        auto b = face.post(kLocal, m_cenario.portaOff, "/api/notification/door", "application/json", "{\"door\":{}}", 1000);
        QDeadlineTimer prazo(2000);
        while (!(a->terminado && b->terminado) && !prazo.hasExpired())
            QTest::qWait(10);
        return a->status == 200 && b->status == 200;
    };
    QTRY_VERIFY_WITH_TIMEOUT(prontos(), 20000);
}

void TstControlIdRoad::cleanupTestCase()
{
    if (m_monitor)
        m_monitor->stop();
}

QString TstControlIdRoad::critica(int pessoa, const QString &tipoEvento)
{
    QSqlQuery q(m_db->db());
    q.exec(QStringLiteral("SELECT CD_CRITICA_PAS FROM PASSAGEM WHERE ID_CODIGO_PES_PAS = %1 %2 ORDER BY ID_CODIGO_PAS DESC")
               .arg(pessoa)
               .arg(tipoEvento.isEmpty() ? QString() : QStringLiteral("AND TP_EVENTO_PAS = '%1'").arg(tipoEvento)));
    return q.next() ? q.value(0).toString() : QString();
}

bool TstControlIdRoad::esperarCritica(int desde, const QString &critica)
{
    QDeadlineTimer prazo(10000);
    while (!prazo.hasExpired()) {
        const QList<OuvinteBus::Linha> l = m_bus.doCodigo(QStringLiteral("0002"));
        for (qsizetype i = desde; i < l.size(); ++i)
            if (campo(l[i].texto, "cd_critica") == critica)
                return true;
        QTest::qWait(20);
    }
    return false;
}

int TstControlIdRoad::passagens(const QString &where)
{
    QSqlQuery q(m_db->db());
    q.exec(QStringLiteral("SELECT COUNT(*) FROM PASSAGEM WHERE ") + where);
    return q.next() ? q.value(0).toInt() : -1;
}

void TstControlIdRoad::moradorEntraOnLine()
{
    ControlIdSim &face = sim(ControlIdCenario::kFace);
    face.clearActuations();
    const int n = int(m_bus.doCodigo(QStringLiteral("0002")).size());
    auto e = face.identify(kLocal, m_cenario.portaOn,
                           formIdentificacao(face.deviceId(), "15", ControlIdCenario::kCartaoOk, agora()), "/new_card.fcgi", 10000);
    const QString d = m_bus.esperar(QStringLiteral("0002"), n, 10000).texto;
    QVERIFY2(!d.isEmpty(), "no decision on the bus");
    QCOMPARE(campo(d, "cd_critica"), QStringLiteral("OK"));
    QTRY_VERIFY_WITH_TIMEOUT(e->terminado, 10000);
    QCOMPARE(e->status, 200);
    QTRY_COMPARE(face.actuations().size(), 1);
    QCOMPARE(face.actuations().first().evento, 7);
    QCOMPARE(face.actuations().first().acao, QStringLiteral("sec_box"));
    QTRY_COMPARE(critica(15, QStringLiteral("ON")), QStringLiteral("OK"));
}

void TstControlIdRoad::moradorRecusadoNadaAbre()
{
    ControlIdSim &face = sim(ControlIdCenario::kFace);
    face.clearActuations();
    const int n = int(m_bus.doCodigo(QStringLiteral("0002")).size());
    auto e = face.identify(kLocal, m_cenario.portaOn,
                           formIdentificacao(face.deviceId(), "16", ControlIdCenario::kCartaoInativo, agora()),
                           "/new_card.fcgi", 10000);
    const QString d = m_bus.esperar(QStringLiteral("0002"), n, 10000).texto;
    QVERIFY(!d.isEmpty());
    QVERIFY(campo(d, "cd_critica") != QLatin1String("OK"));
    QTRY_VERIFY_WITH_TIMEOUT(e->terminado, 10000);
    QTRY_COMPARE(face.actuations().size(), 1);
    QCOMPARE(face.actuations().first().evento, 6);
    QCOMPARE(face.actuations().first().acao, QString());
    QTRY_COMPARE(critica(16), campo(d, "cd_critica"));
}

void TstControlIdRoad::umaIdentificacaoUmaPassagem()
{
    // The terminal writes and notifies the access log of each identification it had decided
    // on line: granted or refused, that is the same passage, filed once.
    ControlIdSim &face = sim(ControlIdCenario::kFace);
    const qint64 t = agora() + 1000;
    auto quando = [](qint64 s) {
        return QDateTime::fromSecsSinceEpoch(s, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    };
    struct Caso {
        int pessoa;
        qint64 cartao, tempo;
    };
    for (const Caso &c : {Caso{15, ControlIdCenario::kCartaoOk, t}, Caso{16, ControlIdCenario::kCartaoInativo, t + 1}}) {
        const int antes = face.accessLogs().size();
        auto e = face.identify(kLocal, m_cenario.portaOn,
                               formIdentificacao(face.deviceId(), QString::number(c.pessoa), c.cartao, c.tempo),
                               "/new_card.fcgi", 10000);
        QTRY_VERIFY_WITH_TIMEOUT(e->terminado, 10000);
        QCOMPARE(e->status, 200);
        QTRY_COMPARE(int(face.accessLogs().size()), antes + 1);
        QTRY_VERIFY(face.lastPush() && face.lastPush()->terminado);
        QCOMPARE(face.lastPush()->status, 200);
    }
    // A later notification of the same terminal is filed after those two were handled.
    const qint64 marca = t + 300;
    face.pushAccessLog(kLocal, m_cenario.portaOff,
                       face.accessLogValues(700, marca, 7, "15", ControlIdCenario::kCartaoOk, 1919314176, 1));
    QTRY_COMPARE_WITH_TIMEOUT(passagens(QStringLiteral("ID_CODIGO_PES_PAS = 15 AND TS_EVENTO_PAS = '%1'").arg(quando(marca))),
                              1, 10000);
    QCOMPARE(passagens(QStringLiteral("ID_CODIGO_PES_PAS = 15 AND TS_EVENTO_PAS = '%1'").arg(quando(t))), 1);
    QCOMPARE(passagens(QStringLiteral("ID_CODIGO_PES_PAS = 16 AND TS_EVENTO_PAS = '%1'").arg(quando(t + 1))), 1);
}

void TstControlIdRoad::catracaGiraERegistra()
{
    ControlIdSim &cat = sim(ControlIdCenario::kCatraca);
    cat.clearActuations();
    const int n = int(m_bus.doCodigo(QStringLiteral("0002")).size());
    const qint64 t = agora() + 60;
    auto e = cat.identify(kLocal, m_cenario.portaOn, formIdentificacao(cat.deviceId(), "15", ControlIdCenario::kCartaoOk, t),
                          "/new_card.fcgi", 10000);
    const QString d = m_bus.esperar(QStringLiteral("0002"), n, 10000).texto;
    QVERIFY(!d.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(e->terminado, 10000);
    QTRY_COMPARE(cat.actuations().size(), 1);
    if (campo(d, "cd_critica") == QLatin1String("OK"))
        QCOMPARE(cat.actuations().first().acao, QStringLiteral("catra"));
    // The turn: "0022" "GR" reaches the engine, which records it.
    const int antes = passagens(QStringLiteral("CD_CRITICA_PAS = 'GR'"));
    auto g = cat.post(kLocal, m_cenario.portaOff, "/api/notification/catra", "application/json",
                      QStringLiteral(R"({"event":{"type":7,"name":"TURN LEFT","time":%1},"device_id":%2})")
                          .arg(t + 2)
                          .arg(cat.deviceId())
                          .toUtf8());
    QTRY_VERIFY(g->terminado);
    QCOMPARE(g->status, 200);
    QTRY_VERIFY_WITH_TIMEOUT(passagens(QStringLiteral("CD_CRITICA_PAS = 'GR'")) > antes, 10000);
}

void TstControlIdRoad::terminalSaiAntesDaDecisao()
{
    ControlIdSim &face = sim(ControlIdCenario::kFace);
    const int n = int(m_bus.doCodigo(QStringLiteral("0002")).size());
    auto e = face.identify(kLocal, m_cenario.portaOn,
                           formIdentificacao(face.deviceId(), "15", ControlIdCenario::kCartaoOk, agora() + 120),
                           "/new_card.fcgi", 2);
    QTRY_VERIFY(e->terminado);
    m_bus.esperar(QStringLiteral("0002"), n, 3000);
    // The monitor goes on: the next identification is answered.
    moradorEntraOnLine();
}

void TstControlIdRoad::eventosEmpurrados()
{
    ControlIdSim &face = sim(ControlIdCenario::kFace);
    const qint64 t = agora() + 600;
    // Filed at the terminal's time (no time-zone shift).
    const QString quando = QDateTime::fromSecsSinceEpoch(t, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QString filtro = QStringLiteral("ID_CODIGO_PES_PAS = 15 AND CD_CRITICA_PAS = 'OK' AND TS_EVENTO_PAS = '%1'").arg(quando);
    auto a = face.pushAccessLog(kLocal, m_cenario.portaOff,
                                face.accessLogValues(501, t, 7, "15", ControlIdCenario::kCartaoOk, 1919314176, 1, true));
    QTRY_VERIFY(a->terminado);
    QCOMPARE(a->status, 200);
    QTRY_COMPARE_WITH_TIMEOUT(passagens(filtro), 1, 10000);
    // Refused at the terminal: the engine takes it as "FH" and shows it.
    int n = int(m_bus.doCodigo(QStringLiteral("0002")).size());
    face.pushAccessLog(kLocal, m_cenario.portaOff,
                       face.accessLogValues(502, t + 1, 6, "16", ControlIdCenario::kCartaoInativo));
    QVERIFY(esperarCritica(n, QStringLiteral("FH")));
    // Panic finger: the engine gets "PI".
    n = int(m_bus.doCodigo(QStringLiteral("0002")).size());
    ControlIdSim::Json alarme;
    alarme["object_changes"] = ControlIdSim::Json::array(
        {ControlIdSim::Json{{"object", "alarm_logs"}, {"type", "inserted"}, {"values", {{"time", t + 2}, {"user_id", 15}, {"cause", 8}}}}});
    alarme["device_id"] = face.deviceId();
    face.post(kLocal, m_cenario.portaOff, "/api/notification/dao", "application/json", QByteArray::fromStdString(alarme.dump()));
    QVERIFY(esperarCritica(n, QStringLiteral("PI")));
}

void TstControlIdRoad::fotoDoCadastro()
{
    ControlIdSim &face = sim(ControlIdCenario::kFace);
    const int n = int(m_bus.doCodigo(QStringLiteral("0040")).size());
    const QByteArray jpeg("\xFF\xD8\xFF\xE0 face \xFF\xD9", 12);
    ControlIdSim::Json j;
    j["user_id"] = 15;
    j["user_image"] = jpeg.toBase64().toStdString();
    j["device_id"] = face.deviceId();
    face.post(kLocal, m_cenario.portaOff, "/api/notification/enroll", "application/json", QByteArray::fromStdString(j.dump()));
    const QString m = m_bus.esperar(QStringLiteral("0040"), n, 10000).texto;
    QCOMPARE(campo(m, "ipfacial"), m_cenario.terminal(ControlIdCenario::kFace).ip);
    QFile f(m_cenario.pastaFotos + QStringLiteral("ImageTemp.jpg"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), jpeg);
}

void TstControlIdRoad::outroEnderecoNadaRegistra()
{
    ControlIdSim estranho;
    QVERIFY(estranho.listen(QHostAddress(QStringLiteral("127.0.0.98")), 0));
    estranho.setDeviceId(sim(ControlIdCenario::kFace).deviceId());
    const int antes = passagens(QStringLiteral("1 = 1"));
    const int n = int(m_bus.doCodigo(QStringLiteral("0002")).size());
    auto a = estranho.pushAccessLog(kLocal, m_cenario.portaOff,
                                    estranho.accessLogValues(601, agora() + 900, 7, "15", ControlIdCenario::kCartaoOk));
    auto b = estranho.identify(kLocal, m_cenario.portaOn,
                               formIdentificacao(estranho.deviceId(), "15", ControlIdCenario::kCartaoOk, agora() + 901));
    QTRY_VERIFY(a->terminado && b->terminado);
    QCOMPARE(a->status, 403);
    QCOMPARE(b->status, 403);
    QTest::qWait(500);
    QCOMPARE(passagens(QStringLiteral("1 = 1")), antes);
    QCOMPARE(m_bus.doCodigo(QStringLiteral("0002")).size(), n);
}

void TstControlIdRoad::comandosDoBarramento()
{
    ControlIdSim &box = sim(ControlIdCenario::kBox);
    ControlIdSim &cat = sim(ControlIdCenario::kCatraca);
    box.clearActuations();
    cat.clearActuations();
    m_bus.enviar(Json_0043("A", "1", "11", QString::number(ControlIdCenario::kBox), "3", "2"));
    m_bus.enviar(Json_0024("A", QString::number(ControlIdCenario::kCatraca), "1", "12", "3", "S"));
    QTRY_COMPARE_WITH_TIMEOUT(box.actuations().size(), 1, 10000);
    QCOMPARE(box.actuations().first().acao, QStringLiteral("door"));
    QCOMPARE(box.actuations().first().parametros, QStringLiteral("door=2,timeout=3000"));
    QTRY_COMPARE_WITH_TIMEOUT(cat.actuations().size(), 1, 10000);
    QCOMPARE(cat.actuations().first().parametros, QStringLiteral("allow=anticlockwise"));
}

QTEST_MAIN(TstControlIdRoad)
#include "tst_controlid_road.moc"
