// The road of plates through the real monitor program and its rules engine: a camera's white
// list follows the open reload request and the distribution rows, and each plate it reads is
// decided and filed as a passage.
#include "AlphadigiCenario.h"
#include "GuaritaCenario.h"
#include "Json.h"
#include "MonitorFixture.h"
#include "TestDb.h"

#include <QtTest>

using namespace velmor;
using namespace velmor::test;

class TstAlphadigiRoad : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cargaTotal();
    void placas_data();
    void placas();
    void distribuicao();

private:
    QString valor(const QString &sql) { return valorSql(*m_db, sql); }
    int decisoes() const { return int(m_bus.doCodigo(QStringLiteral("0002")).size()); }

    std::unique_ptr<TestDatabase> m_db;
    AlphadigiCenario m_c;
    std::unique_ptr<MonitorProcess> m_monitor;
    OuvinteBus m_bus;
};

void TstAlphadigiRoad::initTestCase()
{
    m_db = std::make_unique<TestDatabase>(QStringLiteral("alphadigi_road"));
    QVERIFY2(m_db->ok(), qPrintable(m_db->error()));
    const quint16 bus = freePort(), regras = freePort();
    QString erro;
    QVERIFY2(prepararBanco(*m_db, bus, regras, &erro), qPrintable(erro));
    QVERIFY2(m_c.criar(*m_db, &erro), qPrintable(erro));
    QVERIFY(pedirCargaTotal(*m_db, AlphadigiCenario::kCam1));
    m_monitor = std::make_unique<MonitorProcess>();
    QVERIFY(m_monitor->ok());
    QVERIFY2(m_monitor->start(m_db->dataSource(), bus), "the monitor did not start");
    QVERIFY(m_bus.conectar(bus));
    m_c.cam1->setQuietMs(100);
    m_c.cam1->whiteList.insert(QStringLiteral("VELHA00"), {QStringLiteral("20200101000000"), QStringLiteral("20201231255959")});
    // The camera connects again until the window's server listens.
    QTRY_VERIFY_WITH_TIMEOUT(
        [this] {
            m_c.cam1->stop();
            m_c.cam1->start(m_c.porta, 100);
            return QTest::qWaitFor([this] { return m_c.cam1->answers.size() > 0; }, 1000);
        }(),
        30000);
}

void TstAlphadigiRoad::cleanupTestCase()
{
    m_c.cam1->stop();
    if (m_monitor)
        m_monitor->stop();
}

void TstAlphadigiRoad::cargaTotal()
{
    QTRY_COMPARE_WITH_TIMEOUT(valor(QStringLiteral("SELECT CONCAT(CD_STATUS_ATG, TP_ATUALIZACAO_ATG) FROM ATUALIZACAO_GERAL "
                                                   "WHERE ID_CODIGO_EQP_ATG = %1")
                                        .arg(AlphadigiCenario::kCam1)),
                              QStringLiteral("INATIVOF"), 30000);
    const QList<QString> tem = m_c.cam1->whiteList.keys();
    QCOMPARE(QSet<QString>(tem.begin(), tem.end()), AlphadigiCenario::devidas1(0));
}

void TstAlphadigiRoad::placas_data()
{
    QTest::addColumn<QString>("placa");
    QTest::addColumn<QString>("critica");
    QTest::addColumn<QString>("dispositivo");
    QTest::newRow("registered") << "ABC1D23" << "OK" << "311";
    QTest::newRow("nobody's plate") << "ZZZ0Z00" << "DD" << "";
}

void TstAlphadigiRoad::placas()
{
    QFETCH(QString, placa);
    QFETCH(QString, critica);
    QFETCH(QString, dispositivo);
    const int n = decisoes();
    m_c.cam1->postEvent(m_c.cam1->plateEvent(placa, QDateTime::currentSecsSinceEpoch()));
    const QString d = m_bus.esperar(QStringLiteral("0002"), n, 15000).texto;
    QCOMPARE(Pega_Execucao(QString(), d, QStringLiteral("cd_critica")), critica);
    if (!dispositivo.isEmpty())
        QTRY_COMPARE(valor(QStringLiteral("SELECT CONCAT(CD_CRITICA_PAS, '/', ID_CODIGO_PES_PAS) FROM PASSAGEM "
                                          "WHERE ID_CODIGO_DSP_PAS = %1 AND ID_CODIGO_EQP_PAS = %2 "
                                          "ORDER BY ID_CODIGO_PAS DESC LIMIT 1")
                               .arg(dispositivo)
                               .arg(AlphadigiCenario::kCam1)),
                     QStringLiteral("OK/31"));
}

void TstAlphadigiRoad::distribuicao()
{
    // A plate taken away: the row closes once the camera has acknowledged its removal.
    QString erro;
    QVERIFY2(AlphadigiCenario::distribuir(*m_db, 9101, 321, AlphadigiCenario::kCam1, QStringLiteral("X"), &erro),
             qPrintable(erro));
    QTRY_COMPARE_WITH_TIMEOUT(valor(QStringLiteral("SELECT CD_STATUS_DDE FROM DISTRIBUICAO_DISP_EQUIP WHERE ID_CODIGO_DDE = 9101")),
                              QStringLiteral("INATIVO"), 15000);
    QVERIFY(!m_c.cam1->whiteList.contains(QStringLiteral("XYZ9W87")));
}

QTEST_MAIN(TstAlphadigiRoad)
#include "tst_alphadigi_road.moc"
