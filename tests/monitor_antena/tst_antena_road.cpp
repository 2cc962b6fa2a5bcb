// The antenna's road through the real monitor program: the monitor opens the antenna window
// for the enabled antenna, which connects to the simulator; live readings go to the rules
// engine and are recorded, stored logs are collected, recorded once and marked read, and the
// loads the bus announces leave the antenna holding what the database says.
#include "AntenaCenario.h"
#include "AntenaSim.h"
#include "Json.h"
#include "MonitorFixture.h"
#include "TestDb.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include <memory>

using namespace velmor;
using namespace velmor::test;
using velmor::sim::AntenaSim;

class TstAntenaRoad : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void ligacao();
    void leiturasAoVivo();
    void coletaOffLine();
    void cargaPessoa();
    void cargaTotal();

private:
    QString sql(const QString &s) const { return AntenaCenario::consultar(*m_db, s); }

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<MonitorProcess> m_monitor;
    AntenaSim m_sim;
    BusPeer m_bus;
    QDateTime m_ontem;
};

void TstAntenaRoad::initTestCase()
{
    QVERIFY(m_sim.listen(QHostAddress(QStringLiteral("127.0.0.136"))));
    // Stored before the monitor starts: a granted reading of a resident and one of an unknown tag.
    m_ontem = QDateTime(QDate::currentDate().addDays(-1), QTime(9, 30, 0));
    m_sim.logs << AntenaSim::registroLog(3, 1, false, m_ontem, 42) << AntenaSim::registroLog(3, 1, false, m_ontem, 998);
    m_db = std::make_unique<TestDatabase>(QStringLiteral("antena_road"));
    QVERIFY2(m_db->ok(), qPrintable(m_db->error()));
    const quint16 bus = freePort(), regras = freePort();
    QString erro;
    QVERIFY2(AntenaCenario::criar(*m_db, m_sim.endereco().toString(), m_sim.porta(), bus, regras, &erro), qPrintable(erro));
    m_monitor = std::make_unique<MonitorProcess>();
    QVERIFY(m_monitor->ok());
    QVERIFY2(m_monitor->start(m_db->dataSource(), bus), "the monitor did not start");
    QVERIFY(m_bus.connectTo(bus));
    QVERIFY(regrasNoBarramento(m_bus));
}

void TstAntenaRoad::cleanupTestCase()
{
    if (m_monitor)
        m_monitor->stop();
}

void TstAntenaRoad::ligacao()
{
    QTRY_VERIFY_WITH_TIMEOUT(m_sim.conectado(), 20000);
}

void TstAntenaRoad::leiturasAoVivo()
{
    const QDateTime agora = QDateTime::currentDateTime();
    m_sim.enviar(AntenaSim::logAoVivo(AntenaSim::registroLog(3, 1, false, agora, 40)));
    QTRY_COMPARE_WITH_TIMEOUT(sql(QStringLiteral("SELECT ID_CODIGO_PES_PAS, ID_CODIGO_DSP_PAS, CD_CRITICA_PAS "
                                                 "FROM PASSAGEM WHERE ID_CODIGO_EQP_PAS = 930 AND TP_EVENTO_PAS = 'ON'")),
                              QStringLiteral("10|40|OK"), 15000);
    m_sim.enviar(AntenaSim::logAoVivo(AntenaSim::registroLog(3, 1, false, agora, 999)));
    QTRY_VERIFY_WITH_TIMEOUT(sql(QStringLiteral("SELECT CD_CRITICA_PAD FROM PASSAGEM_DIVERSOS WHERE ID_CODIGO_EQP_PAD = 930 "
                                                "AND TP_EVENTO_PAD = 'ON'"))
                                 .split(QLatin1Char(';'))
                                 .contains(QStringLiteral("DC")),
                             15000);
}

void TstAntenaRoad::coletaOffLine()
{
    // The first collection runs 10 s after the window opens: clock, logs, recording, mark read.
    QTRY_COMPARE_WITH_TIMEOUT(m_sim.marcacoes, 1, 40000);
    QVERIFY(m_sim.relogio.isValid());
    QCOMPARE(sql(QStringLiteral("SELECT ID_CODIGO_PES_PAS, ID_CODIGO_DSP_PAS, CD_CRITICA_PAS FROM PASSAGEM "
                                "WHERE TP_EVENTO_PAS = 'OFF'")),
             QStringLiteral("11|42|OK"));
    QCOMPARE(sql(QStringLiteral("SELECT CD_DISPOSITIVO_PAD, CD_CRITICA_PAD FROM PASSAGEM_DIVERSOS WHERE TP_EVENTO_PAD = 'OFF'")),
             QStringLiteral("998|DC"));
    // The count the window sends is its running count less one, as the antenna expects it.
    QCOMPARE(m_sim.quantidadesMarcadas, QList<int>{1});
    QVERIFY(m_sim.lido(0));
}

void TstAntenaRoad::cargaPessoa()
{
    m_sim.tags[43] = {QByteArray(32, '\0')};
    QVERIFY(m_db->exec(QStringLiteral("INSERT INTO DISTRIBUICAO_DISP_EQUIP (ID_CODIGO_DSP_DDE, ID_CODIGO_EQP_DDE, "
                                      "IC_EXCLUSAO_DDE, IC_INCLUSAO_DDE, IC_SEGUNDA_ATUAL_ZK_DDE, IC_EM_ROTA_DDE, "
                                      "CD_STATUS_DDE, CD_SEQ_CARGA_DDE, TS_RECADASTRO_DDE, CD_USU_CAD_DDE, TS_CADASTRO_DDE) "
                                      "VALUES (43, 930, 'S', 'N', 'N', '0', 'ATIVO', 0, NOW(), 0, NOW()), "
                                      "(40, 930, 'S', 'S', 'N', '1', 'ATIVO', 0, NOW(), 0, NOW())")));
    m_bus.sendRaw(Json_0004(QStringLiteral("A")).toUtf8() + "\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(sql(QStringLiteral("SELECT ID_CODIGO_DSP_DDE, CD_STATUS_DDE FROM DISTRIBUICAO_DISP_EQUIP "
                                                 "ORDER BY ID_CODIGO_DDE")),
                              QStringLiteral("43|INATIVO;40|INATIVO"), 15000);
    QCOMPARE(QList<qint64>(m_sim.tags.keyBegin(), m_sim.tags.keyEnd()), QList<qint64>{40});
}

void TstAntenaRoad::cargaTotal()
{
    m_sim.tags[999] = {QByteArray(32, '\0')};
    QVERIFY(pedirCargaTotal(*m_db, AntenaCenario::kAntena));
    m_bus.sendRaw(Json_0028(QStringLiteral("A"), QString()).toUtf8() + "\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(sql(QStringLiteral("SELECT CD_STATUS_ATG, TP_ATUALIZACAO_ATG FROM ATUALIZACAO_GERAL")),
                              QStringLiteral("INATIVO|F"), 15000);
    QCOMPARE(QList<qint64>(m_sim.tags.keyBegin(), m_sim.tags.keyEnd()), (QList<qint64>{40, 41, 42}));
}

QTEST_GUILESS_MAIN(TstAntenaRoad)
#include "tst_antena_road.moc"
