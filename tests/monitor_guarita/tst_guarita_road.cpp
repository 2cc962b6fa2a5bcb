// The road of one access through the real monitor program: the module simulator reports a
// tag, the monitor's Guarita driver asks the rules engine, the engine records the passage and
// broadcasts its decision, and the driver fires the reader's relay on the module. Then the
// module commands the management program sends over the bus.
#include "GuaritaCenario.h"
#include "InstallSettings.h"
#include "GuaritaSim.h"
#include "Json.h"
#include "MonitorFixture.h"
#include "TestDb.h"

#include "Conversions.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

using namespace velmor;
using namespace velmor::test;
using velmor::sim::GuaritaSim;

class TstGuaritaRoad : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void ligacaoComOModulo();
    void tagConcedidaAcionaORele();
    void leituraRepetidaIgnorada();
    void tagRecusadaNaoAciona();
    void quadrosJuntosPartidosECorrompidos();
    void semModoRemotoNadaAciona();
    void comandosDoModulo();
    void releDoBarramento();
    void credencialDistribuidaPeloMotor();

private:
    // Sends a tag event with the module's clock at t0 + segundos; returns its decision.
    QString passar(const QString &serial, int segundos);
    int reles() const { return int(m_sim.quadros(1, 0x0D).size()); }
    QString critica(const QString &decisao) const
    {
        return Pega_Execucao(QString(), decisao, QStringLiteral("cd_critica"));
    }

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<MonitorProcess> m_monitor;
    GuaritaSim m_sim;
    OuvinteBus m_bus;
    QDateTime m_t0;
    int m_decisoes = 0;
};

void TstGuaritaRoad::initTestCase()
{
    QVERIFY(m_sim.listen(QHostAddress(QStringLiteral("127.0.0.5"))));
    m_db = std::make_unique<TestDatabase>(QStringLiteral("guarita_road"));
    QVERIFY2(m_db->ok(), qPrintable(m_db->error()));
    const quint16 bus = freePort(), regras = freePort();
    QString erro;
    QVERIFY2(prepararBanco(*m_db, bus, regras, &erro), qPrintable(erro));
    QVERIFY2(GuaritaCenario::criar(*m_db, m_sim, bus, regras, &erro), qPrintable(erro));
    m_monitor = std::make_unique<MonitorProcess>();
    QVERIFY(m_monitor->ok());
    // The remote-mode flag is switched between cases: the monitor reads it afresh each time.
    m_monitor->setInstallSetting(Instalacao::ValidadeParametrosMs, QStringLiteral("0"));
    QVERIFY2(m_monitor->start(m_db->dataSource(), bus), "the monitor did not start");
    QVERIFY(m_bus.conectar(bus));
    // Time of day well inside the day, so that t0 + 2 minutes stays on the same date.
    m_t0 = QDateTime(QDate::currentDate(), QTime(QTime::currentTime().hour() < 23 ? QTime::currentTime().hour() : 22, 0, 0));
}

void TstGuaritaRoad::cleanupTestCase()
{
    if (m_monitor)
        m_monitor->stop();
}

void TstGuaritaRoad::ligacaoComOModulo()
{
    // Port 1 after 5 s, port 2 after 6 s; port 2 connecting with port 1 up sets the clock.
    QVERIFY(!m_sim.esperar(1, 0x27, 0, 15000).isEmpty());
    QCOMPARE(m_sim.quadros(1, 0x27).first(), QByteArray::fromHex("0027FFFFFF24"));
    QVERIFY(m_sim.remoto);
    QVERIFY(!m_sim.esperar(1, 0x0B, 0, 10000).isEmpty());
    QVERIFY(m_sim.conectado1() && m_sim.conectado2());
    QVERIFY(qAbs(m_sim.relogioModulo.secsTo(QDateTime::currentDateTime())) < 5);
}

QString TstGuaritaRoad::passar(const QString &serial, int segundos)
{
    m_sim.enviar1(GuaritaSim::quadroEvento(0, 1, GuaritaCenario::kCan, serial, 2, m_t0.addSecs(segundos)));
    const QString d = m_bus.esperar(QStringLiteral("0002"), m_decisoes, 10000).texto;
    if (!d.isEmpty())
        ++m_decisoes;
    return d;
}

void TstGuaritaRoad::tagConcedidaAcionaORele()
{
    const int antes = reles();
    const QString d = passar(GuaritaCenario::kSerialOk, 0);
    QVERIFY2(!d.isEmpty(), "no decision on the bus");
    QCOMPARE(critica(d), QStringLiteral("OK"));
    QCOMPARE(Pega_Execucao(QString(), d, QStringLiteral("id_codigo_eqp")), QString::number(GuaritaCenario::kReceptor));
    const QByteArray rele = m_sim.esperar(1, 0x0D, antes, 5000);
    QVERIFY2(!rele.isEmpty(), "no relay frame on the module");
    // Device type of the reader's credential kind, CAN 3 - 1, relay 2.
    QCOMPARE(rele.size(), 7);
    QCOMPARE(rele.mid(3, 3), QByteArray::fromHex("020200"));
    QSqlQuery q(m_db->db());
    QVERIFY(q.exec(QStringLiteral("SELECT CD_CRITICA_PAS FROM PASSAGEM WHERE ID_CODIGO_PES_PAS = 10 "
                                  "AND ID_CODIGO_EQP_PAS = %1").arg(GuaritaCenario::kReceptor)));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("OK"));
}

void TstGuaritaRoad::leituraRepetidaIgnorada()
{
    const int antes = reles();
    // Two seconds after the accepted reading at the same receiver: ignored.
    m_sim.enviar1(GuaritaSim::quadroEvento(0, 1, GuaritaCenario::kCan, GuaritaCenario::kSerialOk, 2, m_t0.addSecs(2)));
    esperarMs(1500);
    QCOMPARE(m_bus.doCodigo(QStringLiteral("0002")).size(), m_decisoes);
    QCOMPARE(reles(), antes);
    // Three seconds after it: a new access.
    const QString d = passar(GuaritaCenario::kSerialOk, 3);
    QCOMPARE(critica(d), QStringLiteral("OK"));
    QVERIFY(!m_sim.esperar(1, 0x0D, antes, 5000).isEmpty());
}

void TstGuaritaRoad::tagRecusadaNaoAciona()
{
    const int antes = reles();
    const QString d = passar(GuaritaCenario::kSerialInativo, 20);
    QVERIFY(!d.isEmpty());
    QVERIFY(critica(d) != QLatin1String("OK"));
    esperarMs(1000);
    QCOMPARE(reles(), antes);
    QSqlQuery q(m_db->db());
    QVERIFY(q.exec(QStringLiteral("SELECT CD_CRITICA_PAS FROM PASSAGEM WHERE ID_CODIGO_PES_PAS = 11")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), critica(d));
}

void TstGuaritaRoad::quadrosJuntosPartidosECorrompidos()
{
    const int antes = reles();
    const QByteArray a = GuaritaSim::quadroEvento(0, 1, GuaritaCenario::kCan, GuaritaCenario::kSerialOk, 2, m_t0.addSecs(40));
    const QByteArray b = GuaritaSim::quadroEvento(0, 1, GuaritaCenario::kCan, GuaritaCenario::kSerialOk, 2, m_t0.addSecs(60));
    const QByteArray c = GuaritaSim::quadroEvento(0, 1, GuaritaCenario::kCan, GuaritaCenario::kSerialOk, 2, m_t0.addSecs(80));
    QByteArray corrompido = GuaritaSim::quadroEvento(0, 1, GuaritaCenario::kCan, GuaritaCenario::kSerialOk, 2,
                                                     m_t0.addSecs(50));
    corrompido[6] = char(corrompido[6] ^ 0x10);
    // A corrupt event, then two good ones, in one read; then one event over three reads.
    m_sim.enviar1(corrompido + a + b);
    m_sim.enviarPartido(c, {5, 13}, 40);
    for (int i = 0; i < 3; ++i) {
        const QString d = m_bus.esperar(QStringLiteral("0002"), m_decisoes, 10000).texto;
        QVERIFY2(!d.isEmpty(), qPrintable(QStringLiteral("decision %1 missing").arg(i + 1)));
        ++m_decisoes;
        QCOMPARE(critica(d), QStringLiteral("OK"));
    }
    QVERIFY(!m_sim.esperar(1, 0x0D, antes + 2, 5000).isEmpty());
    esperarMs(1000);
    // The corrupt frame was no event: exactly three decisions and three relays.
    QCOMPARE(m_bus.doCodigo(QStringLiteral("0002")).size(), m_decisoes);
    QCOMPARE(reles(), antes + 3);
}

void TstGuaritaRoad::semModoRemotoNadaAciona()
{
    QVERIFY(m_db->exec(QStringLiteral("UPDATE PARAMETROS SET IC_GUARITA_REMOTO_PAR = 'N'")));
    const int antes = reles();
    const QString d = passar(GuaritaCenario::kSerialOk, 100);
    QCOMPARE(critica(d), QStringLiteral("OK"));
    esperarMs(1000);
    QCOMPARE(reles(), antes);
    QVERIFY(m_db->exec(QStringLiteral("UPDATE PARAMETROS SET IC_GUARITA_REMOTO_PAR = 'S'")));
}

void TstGuaritaRoad::comandosDoModulo()
{
    m_bus.limpar();
    // Configuration read: the 35-byte block as 70 hexadecimal digits, checksum included.
    m_bus.enviar(Json_0005(QStringLiteral("3"), QString()));
    OuvinteBus::Linha l = m_bus.esperar(QStringLiteral("0006"), 0);
    QVERIFY(!l.texto.isEmpty());
    QCOMPARE(Pega_Execucao(QString(), l.texto, QStringLiteral("client")), QStringLiteral("3"));
    QCOMPARE(Pega_Execucao(QString(), l.texto, QStringLiteral("dados")),
             QString::fromLatin1(GuaritaSim::comChecksum(QByteArray::fromHex("000A") + m_sim.configuracao).toHex().toUpper()));

    // Configuration write: the frame goes to the module unchanged, with its checksum.
    QByteArray nova(32, '\0');
    for (int i = 0; i < 32; ++i)
        nova[i] = char(0x40 + i);
    const QString quadro = QStringLiteral("0009") + QString::fromLatin1(nova.toHex().toUpper());
    m_bus.enviar(Json_0015(QStringLiteral("3"), quadro));
    QVERIFY(!m_sim.esperar(1, 0x09, 0).isEmpty());
    QCOMPARE(m_sim.quadros(1, 0x09).first(), GuaritaSim::comChecksum(QByteArray::fromHex(quadro.toLatin1())));
    QCOMPARE(m_sim.configuracao, nova);

    // Display lines read, then written.
    m_bus.enviar(Json_0007(QStringLiteral("3"), QString()));
    l = m_bus.esperar(QStringLiteral("0008"), 0);
    QCOMPARE(Pega_Execucao(QString(), l.texto, QStringLiteral("dados")),
             QString::fromLatin1(GuaritaSim::comChecksum(QByteArray::fromHex("0003") + m_sim.linhas).toHex().toUpper()));
    QVERIFY(m_bus.esperar(QStringLiteral("0098"), 0).texto.contains(QStringLiteral("recebidas com sucesso")));
    const QByteArray linha1 = "PORTARIA 24 HORAS   ";
    m_bus.enviar(Json_0014(QStringLiteral("3"), QStringLiteral("0001") + QString::fromLatin1(linha1.toHex().toUpper())));
    QVERIFY(!m_sim.esperar(1, 0x01, 0).isEmpty());
    QCOMPARE(m_sim.linhas.left(20), linha1);

    // Clock.
    m_sim.relogioModulo = QDateTime();
    m_bus.enviar(Json_0013(QStringLiteral("3"), QString()));
    QVERIFY(!m_sim.esperar(1, 0x0B, 1).isEmpty());
    QTRY_VERIFY(m_sim.relogioModulo.isValid());
    QVERIFY(qAbs(m_sim.relogioModulo.secsTo(QDateTime::currentDateTime())) < 5);
    QTRY_VERIFY_WITH_TIMEOUT(!m_bus.esperar(QStringLiteral("0098"), 1, 100).texto.isEmpty(), 5000);
    QCOMPARE(Pega_Execucao(QString(), m_bus.doCodigo(QStringLiteral("0098")).at(1).texto, QStringLiteral("dados")),
             QStringLiteral("Data e Hora enviadas com sucesso!"));

    // Panic cancel: acknowledged at once, then done.
    const int panicos = m_sim.panicosCancelados;
    m_bus.enviar(Json_0029(QStringLiteral("3"), QString()));
    l = m_bus.esperar(QStringLiteral("0099"), 0);
    QCOMPARE(Pega_Execucao(QString(), l.texto, QStringLiteral("jsonretorno")), QStringLiteral("0029"));
    QTRY_COMPARE(m_sim.panicosCancelados, panicos + 1);
    QVERIFY(!m_bus.esperar(QStringLiteral("0098"), 2).texto.isEmpty());
    QCOMPARE(Pega_Execucao(QString(), m_bus.doCodigo(QStringLiteral("0098")).at(2).texto, QStringLiteral("dados")),
             QStringLiteral("Reset de Panico!"));
}

void TstGuaritaRoad::releDoBarramento()
{
    // A virtual push-button fires relay 1 of the receiver whatever the remote mode.
    QVERIFY(m_db->exec(QStringLiteral("UPDATE PARAMETROS SET IC_GUARITA_REMOTO_PAR = 'N'")));
    const int antes = reles();
    m_bus.enviar(Json_0024(QStringLiteral("3"), QString::number(GuaritaCenario::kReceptor), QStringLiteral("1"),
                           QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("N")));
    const QByteArray rele = m_sim.esperar(1, 0x0D, antes, 5000);
    QVERIFY(!rele.isEmpty());
    QCOMPARE(rele.mid(3, 3), QByteArray::fromHex("020100"));
    // Relay 4 of that receiver is not enabled: nothing fires.
    m_bus.enviar(Json_0024(QStringLiteral("3"), QString::number(GuaritaCenario::kReceptor), QStringLiteral("4"),
                           QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("N")));
    esperarMs(1000);
    QCOMPARE(reles(), antes + 1);
}

void TstGuaritaRoad::credencialDistribuidaPeloMotor()
{
    // A second receiver (number 1) on the resident's route, then a new remote control.
    const QString serial = QStringLiteral("1B2C3D4");
    QVERIFY(m_db->exec(QStringLiteral("SET SESSION sql_mode = ''")));
    QVERIFY(m_db->exec(QStringLiteral("INSERT INTO EQUIPAMENTOS (ID_CODIGO_EQP, ID_CODIGO_EQT_EQP, DS_EQUIPAMENTO_EQP, "
                                      "IC_HABILITADO_EQP, CD_NIVEL_ACES_EQP, CD_STATUS_EQP, CD_IP_EQP, CD_RECEPTOR_EQP) "
                                      "VALUES (912, 2, 'PORTAO GARAGEM', 'True', '1', 'ATIVO', '1', 901)")));
    QVERIFY(m_db->exec(QStringLiteral("INSERT INTO EQUIPAMENTO_ROTAS (ID_CODIGO_EQR, ID_CODIGO_EQP_EQR, "
                                      "ID_CODIGO_ROT_EQR, CD_STATUS_EQR) VALUES (912, 912, 901, 'ATIVO')")));
    QVERIFY(m_db->exec(QStringLiteral("INSERT INTO DISPOSITIVOS (ID_CODIGO_DSP, ID_CODIGO_PES_DSP, ID_CODIGO_DPT_DSP, "
                                      "ID_CODIGO_VEI_DSP, CD_DISPOSITIVO_DSP, CD_STATUS_DSP, IC_ATUAL_DIST_DSP, "
                                      "TS_ULT_ATU_DSP) VALUES (40, 10, 1, 0, '%1', 'ATIVO', 'N', NOW())")
                           .arg(Disp_Hex2Dec(serial))));
    QVERIFY(m_db->exec(QStringLiteral("SET SESSION sql_mode = DEFAULT")));
    const QByteArray chave = QByteArray::fromHex("11B2C3D4");
    m_bus.enviar(QStringLiteral("{\"json\":\"0003\",\"client\":\"3\",\"progsol\":\"CADASTRO\"}"));
    QTRY_VERIFY_WITH_TIMEOUT(m_sim.registros.contains(chave), 40000);
    QCOMPARE(quint8(m_sim.registros.value(chave).at(10)), quint8(0x05));
    auto estados = [this] {
        QSqlQuery q(m_db->db());
        q.exec(QStringLiteral("SELECT ID_CODIGO_EQP_DDE, CD_STATUS_DDE FROM DISTRIBUICAO_DISP_EQUIP "
                              "WHERE ID_CODIGO_DSP_DDE = 40 AND ID_CODIGO_EQP_DDE IN (911, 912) ORDER BY 1"));
        QStringList l;
        while (q.next())
            l << q.value(0).toString() + QLatin1Char('=') + q.value(1).toString();
        return l;
    };
    QTRY_COMPARE_WITH_TIMEOUT(estados(), (QStringList{"911=INATIVO", "912=INATIVO"}), 10000);

    // The module's event for it is granted and fires the relay (remote mode on).
    QVERIFY(m_db->exec(QStringLiteral("UPDATE PARAMETROS SET IC_GUARITA_REMOTO_PAR = 'S'")));
    const int antes = reles();
    m_bus.limpar();
    m_decisoes = 0;
    QCOMPARE(critica(passar(serial, 300)), QStringLiteral("OK"));
    QVERIFY(!m_sim.esperar(1, 0x0D, antes, 5000).isEmpty());

    // Deactivated: the next "0003" takes it out of the module.
    QVERIFY(m_db->exec(QStringLiteral("UPDATE DISPOSITIVOS SET CD_STATUS_DSP = 'INATIVO', TS_ULT_ATU_DSP = NOW() "
                                      "WHERE ID_CODIGO_DSP = 40")));
    m_bus.enviar(QStringLiteral("{\"json\":\"0003\",\"client\":\"3\",\"progsol\":\"CADASTRO\"}"));
    QTRY_VERIFY_WITH_TIMEOUT(!m_sim.registros.contains(chave), 20000);
}

QTEST_MAIN(TstGuaritaRoad)
#include "tst_guarita_road.moc"
