// The Guarita driver's logic against the module simulator and the database, with the bus and
// the rules server replaced by recorders: keypad and push-button events, the busy refusal,
// module commands from the window's buttons, the command time-out, keep-alive and remote
// mode; and the rules outbox over a real socket.
#include "BusClient.h"
#include "Conversions.h"
#include "GuaritaCenario.h"
#include "GuaritaSim.h"
#include "GuaritaTasks.h"
#include "Json.h"
#include "MonitorFixture.h"
#include "RequestQueue.h"
#include "SaidaRegras.h"
#include "TestDb.h"

#include <QTcpServer>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace velmor;
using namespace velmor::test;
using namespace velmor::guarita;
using velmor::sim::GuaritaSim;

class TstGuaritaDriver : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void tecladoPedeDecisao();
    void botoeiraEReceptorDesconhecido();
    void cartaoNaoCadastrado();
    void recusaQuandoOcupado();
    void formatar_data();
    void formatar();
    void atualizarReceptores();
    void comandoSemRespostaLiberaAFila();
    void respostaAtrasadaNaoEncerraOutroComando();
    void keepAliveSemRespostaReconecta();
    void cabecaSoltaNaoSeguraOEvento();
    void decisaoNaoEsperaComando();
    void keepAliveDeFirmwareAntigo();
    void remotoSegueOParametro();
    void carga0004();
    void saidaRegrasGuardaAteReconectar();

private:
    void montar(const GuaritaTasks::Intervalos &iv = GuaritaTasks::Intervalos());
    bool esperarPortas() { return QTest::qWaitFor([this] { return m_t->link()->conectado(1) && m_t->link()->conectado(2); }, 5000); }
    // The rules engine's grant for the last "0001" the driver sent.
    QString concessao() const
    {
        const QString pedido = codigos(m_regras, QStringLiteral("0001")).last();
        return QStringLiteral("{\"json\":\"0002\",\"client\":\"A\",\"cd_critica\":\"OK\",\"id_codigo_eqp\":\"%1\","
                              "\"evento_rele\":\"%2\",\"evento_serial\":\"%3\",\"valida_on_off\":\"ON\"}")
            .arg(Pega_Execucao(QString(), pedido, QStringLiteral("id_equip")),
                 Pega_Execucao(QString(), pedido, QStringLiteral("rele")),
                 Pega_Execucao(QString(), pedido, QStringLiteral("serial")));
    }
    QStringList codigos(const QStringList &l, const QString &codigo) const
    {
        QStringList r;
        for (const QString &m : l)
            if (Pega_Execucao(QString(), m, QStringLiteral("json")) == codigo)
                r << m;
        return r;
    }

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<GuaritaSim> m_sim;
    std::unique_ptr<RequestQueue> m_fila;
    std::unique_ptr<GuaritaTasks> m_t;
    QStringList m_bus, m_regras, m_log;
    QString m_remoto = QStringLiteral("S");
    QString m_endereco;
    quint16 m_p1 = 0, m_p2 = 0;
};

void TstGuaritaDriver::initTestCase()
{
    m_db = std::make_unique<TestDatabase>(QStringLiteral("guarita_driver"));
    QVERIFY2(m_db->ok(), qPrintable(m_db->error()));
    // The module's row is written once; each test's simulator takes the same ports.
    GuaritaSim sim;
    QVERIFY(sim.listen(QHostAddress(QStringLiteral("127.0.0.6"))));
    m_p1 = sim.porta1();
    m_p2 = sim.porta2();
    QString erro;
    QVERIFY2(prepararBanco(*m_db, freePort(), freePort(), &erro), qPrintable(erro));
    QVERIFY2(GuaritaCenario::criar(*m_db, sim, freePort(), freePort(), &erro), qPrintable(erro));
}

void TstGuaritaDriver::init()
{
    m_sim = std::make_unique<GuaritaSim>();
    QVERIFY(m_sim->listen(QHostAddress(QStringLiteral("127.0.0.6"))));
    QVERIFY(m_db->exec(QStringLiteral("UPDATE EQUIPAMENTOS SET CD_PORTA_EQP = %1, CD_PORTA_SEC_1_EQP = %2 "
                                      "WHERE ID_CODIGO_EQP = 910")
                           .arg(m_sim->porta1())
                           .arg(m_sim->porta2())));
    m_bus.clear();
    m_regras.clear();
    m_log.clear();
    m_remoto = QStringLiteral("S");
}

void TstGuaritaDriver::cleanup()
{
    if (m_fila)
        m_fila->Fechar();
    if (m_t)
        m_t->fechar();
    m_t.reset();
    m_fila.reset();
    m_sim.reset();
}

void TstGuaritaDriver::montar(const GuaritaTasks::Intervalos &ivBase)
{
    GuaritaTasks::Intervalos iv = ivBase;
    iv.porta1Ms = 50;
    iv.porta2Ms = 60;
    m_fila = std::make_unique<RequestQueue>(QStringLiteral("VelmorGuarita"));
    m_t = std::make_unique<GuaritaTasks>(m_db->db(), m_fila.get(), iv);
    m_fila->setHandler([this](const THttpDadosPtr &t) { m_t->Processar_Solicitacao(t); });
    m_t->enviarBarramento = [this](const QString &m) { m_bus << m; return true; };
    m_t->enviarRegras = [this](const QString &m) { m_regras << m; return true; };
    m_t->lerParametro = [this](const QString &) { return m_remoto; };
    connect(m_t.get(), &GuaritaTasks::registro, this, [this](const QString &s) { m_log << s; });
    m_fila->Abrir_Thread_Principal();
    m_t->iniciar();
    QVERIFY(esperarPortas());
    // The clock setting of the connection, answered.
    QVERIFY(!m_sim->esperar(1, 0x0B).isEmpty());
    QTRY_VERIFY(!codigos(m_bus, QStringLiteral("0098")).isEmpty());
    QTRY_VERIFY(!m_t->ocupado());
    m_bus.clear();
}

void TstGuaritaDriver::tecladoPedeDecisao()
{
    montar();
    const QDateTime t(QDate(2026, 3, 5), QTime(14, 5, 9));
    m_sim->enviar1(GuaritaSim::quadroTeclado(1, GuaritaCenario::kCan, 2, QStringLiteral("0000123456"), t));
    QTRY_COMPARE(codigos(m_regras, QStringLiteral("0001")).size(), 1);
    const QString m = codigos(m_regras, QStringLiteral("0001")).first();
    QCOMPARE(Pega_Execucao(QString(), m, QStringLiteral("evento")), QStringLiteral("TC"));
    QCOMPARE(Pega_Execucao(QString(), m, QStringLiteral("id_equip")), QString::number(GuaritaCenario::kReceptor));
    QCOMPARE(Pega_Execucao(QString(), m, QStringLiteral("id_dispositivo")), QStringLiteral("4"));
    QCOMPARE(Pega_Execucao(QString(), m, QStringLiteral("serial")), QStringLiteral("0000123456"));
    QCOMPARE(Pega_Execucao(QString(), m, QStringLiteral("rele")), QStringLiteral("2"));
    QCOMPARE(Pega_Execucao(QString(), m, QStringLiteral("pre_critica")), QStringLiteral("TC"));
    QCOMPARE(Pega_Execucao(QString(), m, QStringLiteral("data")), QStringLiteral("05/03/2026"));
    QCOMPARE(Pega_Execucao(QString(), m, QStringLiteral("hora")), QStringLiteral("14:05:09"));

    // At a receiver with no equipment row the code is recorded as such, never sent as an
    // undecidable request.
    m_sim->enviar1(GuaritaSim::quadroTeclado(1, 9, 1, QStringLiteral("0000999999"), t));
    QTRY_COMPARE(codigos(m_regras, QStringLiteral("0018")).size(), 1);
    QCOMPARE(Pega_Execucao(QString(), codigos(m_regras, QStringLiteral("0018")).first(), QStringLiteral("critica")),
             QStringLiteral("ED"));
    QCOMPARE(codigos(m_regras, QStringLiteral("0001")).size(), 1);
}

void TstGuaritaDriver::botoeiraEReceptorDesconhecido()
{
    montar();
    const QDateTime t(QDate(2026, 3, 5), QTime(10, 0, 0));
    m_sim->enviar1(GuaritaSim::quadroEvento(5, 1, GuaritaCenario::kCan, QStringLiteral("0000000"), 1, t));
    QTRY_COMPARE(codigos(m_regras, QStringLiteral("0018")).size(), 1);
    QString m = codigos(m_regras, QStringLiteral("0018")).first();
    QCOMPARE(Pega_Execucao(QString(), m, QStringLiteral("critica")), QStringLiteral("LM"));
    QCOMPARE(Pega_Execucao(QString(), m, QStringLiteral("id_disp")), QStringLiteral("00000000"));
    QCOMPARE(Pega_Execucao(QString(), m, QStringLiteral("id_equip")), QString::number(GuaritaCenario::kReceptor));
    QCOMPARE(Pega_Execucao(QString(), m, QStringLiteral("datahoraevt")), QStringLiteral("05/03/2026 10:00:00"));
    QVERIFY(m_log.contains(QStringLiteral("Acionamento por Botoeira")));

    m_sim->enviar1(GuaritaSim::quadroEvento(0, 1, 7, GuaritaCenario::kSerialOk, 3, t));
    QTRY_COMPARE(codigos(m_regras, QStringLiteral("0018")).size(), 2);
    m = codigos(m_regras, QStringLiteral("0018")).at(1);
    QCOMPARE(Pega_Execucao(QString(), m, QStringLiteral("critica")), QStringLiteral("ED"));
    QCOMPARE(Pega_Execucao(QString(), m, QStringLiteral("id_equip")), QStringLiteral("0"));
    QCOMPARE(Pega_Execucao(QString(), m, QStringLiteral("rele")), QStringLiteral("1"));
    QCOMPARE(codigos(m_regras, QStringLiteral("0001")).size(), 0);
}

void TstGuaritaDriver::cartaoNaoCadastrado()
{
    montar();
    // A card reader's unknown card is recorded; a remote-control receiver's is not.
    m_sim->enviar1(GuaritaSim::quadroCartao(1, 2, QStringLiteral("0912ABCD"), 1));
    m_sim->enviar1(GuaritaSim::quadroCartao(3, 5, QStringLiteral("0012ABCD"), 2));
    QTRY_COMPARE(codigos(m_regras, QStringLiteral("0018")).size(), 1);
    const QString m = codigos(m_regras, QStringLiteral("0018")).first();
    QCOMPARE(Pega_Execucao(QString(), m, QStringLiteral("critica")), QStringLiteral("DD"));
    QCOMPARE(Pega_Execucao(QString(), m, QStringLiteral("tp_pessoa")), QStringLiteral("X"));
    QCOMPARE(Pega_Execucao(QString(), m, QStringLiteral("id_pessoa")), QStringLiteral("0"));
    QCOMPARE(Pega_Execucao(QString(), m, QStringLiteral("id_disp")), Disp_Hex2Dec(QStringLiteral("12ABCD")));
    QCOMPARE(Pega_Execucao(QString(), m, QStringLiteral("rele")), QStringLiteral("2"));
    QCOMPARE(Pega_Execucao(QString(), m, QStringLiteral("id_equip")), QString());
    QTest::qWait(200);
    QCOMPARE(m_regras.size(), 1);
}

void TstGuaritaDriver::recusaQuandoOcupado()
{
    montar();
    // During a receivers update the indicator runs while the queue is free.
    m_sim->responder = false;
    m_t->Atualizar_Receptores();
    QVERIFY(m_t->ocupado());
    m_t->receberMensagem(Json_0005(QStringLiteral("3"), QString()));
    QTRY_COMPARE(m_bus.size(), 1);
    QCOMPARE(m_bus.first(),
             QStringLiteral("{\"json\":\"0097\",\"client\":\"3\",\"dados\":\"<CTTL_BUSY>\",\"clientBusy\":\"3\"}"));
    QCOMPARE(m_sim->quadros(1, 0x0A).size(), 0);
    m_sim->responder = true;
    m_t->receberMensagem(Json_0007(QStringLiteral("3"), QString()));
    QVERIFY(!m_sim->esperar(1, 0x03).isEmpty());
    QTRY_COMPARE(codigos(m_bus, QStringLiteral("0008")).size(), 1);
}

void TstGuaritaDriver::formatar_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("aceito");
    QTest::newRow("upper case") << "004D55AA" << true;
    QTest::newRow("lower case") << "004d55aa" << true;
    QTest::newRow("with blanks") << "00 4D 55 AA" << false;
    QTest::newRow("other command") << "004D55AB" << false;
}

void TstGuaritaDriver::formatar()
{
    QFETCH(QString, texto);
    QFETCH(bool, aceito);
    montar();
    m_sim->registros.insert("abcd", QByteArray(39, 'x'));
    QCOMPARE(m_t->Formatar(texto), aceito);
    if (aceito) {
        QVERIFY(!m_sim->esperar(1, 0x4D).isEmpty());
        QCOMPARE(m_sim->quadros(1, 0x4D).first(), QByteArray::fromHex("004D55AA4C"));
        QCOMPARE(m_sim->formatacoes, 1);
        QVERIFY(m_sim->registros.isEmpty());
    } else {
        QVERIFY(m_log.contains(QStringLiteral("Formatação inválida!")));
        QTest::qWait(200);
        QCOMPARE(m_sim->formatacoes, 0);
    }
}

void TstGuaritaDriver::atualizarReceptores()
{
    montar();
    m_t->Atualizar_Receptores();
    QTRY_COMPARE(m_sim->receptoresAtualizados, 1);
    QTRY_VERIFY(m_log.contains(QStringLiteral("Receptores Atualizados com sucesso!")));
    QVERIFY(!m_t->ocupado());
    QCOMPARE(m_t->atualizacaoDSP(), QStringLiteral("Stand By"));
    m_sim->resultadoReceptores = 0x01;
    m_t->Atualizar_Receptores();
    QTRY_VERIFY(m_log.contains(QStringLiteral("Falha na Atualização dos Receptores!")));
    QVERIFY(!m_t->ocupado());
}

void TstGuaritaDriver::comandoSemRespostaLiberaAFila()
{
    montar();
    m_sim->responder = false;
    m_t->Ler_Config_Guarita(QStringLiteral("2"));
    m_t->receberMensagem(Json_0007(QStringLiteral("3"), QString()));
    QVERIFY(!m_sim->esperar(1, 0x0A).isEmpty());
    // The lines read waits behind the silent configuration read, then runs.
    QTest::qWait(1000);
    QCOMPARE(m_sim->quadros(1, 0x03).size(), 0);
    m_sim->responder = true;
    QVERIFY(!m_sim->esperar(1, 0x03, 0, 5000).isEmpty());
    QCOMPARE(codigos(m_bus, QStringLiteral("0006")).size(), 0);
}

void TstGuaritaDriver::respostaAtrasadaNaoEncerraOutroComando()
{
    montar();
    m_sim->responder = false;
    m_t->Ler_Config_Guarita(QStringLiteral("2"));
    QVERIFY(!m_sim->esperar(1, 0x0A).isEmpty());
    m_t->Ler_Linhas_Mensagem_Guarita(QStringLiteral("2"));
    // After the time-out the lines read is current; a late configuration reply must not end it.
    QVERIFY(!m_sim->esperar(1, 0x03, 0, 5000).isEmpty());
    m_sim->enviar1(GuaritaSim::comChecksum(QByteArray::fromHex("000A") + m_sim->configuracao));
    QTRY_VERIFY(m_log.contains(QStringLiteral("Resposta 0A fora de hora ignorada")));
    QVERIFY(m_fila->auxTarefa() && m_fila->auxTarefa()->fIdx == 3);
}

void TstGuaritaDriver::keepAliveSemRespostaReconecta()
{
    GuaritaTasks::Intervalos iv;
    iv.keepAliveMs = 300;
    iv.keepAliveRespostaMs = 200;
    montar(iv);
    QVERIFY(!m_sim->esperar(1, 0x26).isEmpty());
    QTRY_COMPARE(m_t->versao(), QStringLiteral("2.31"));
    const int conexoes = m_sim->conexoes1();
    m_sim->responderKeepAlive = false;
    QTRY_VERIFY_WITH_TIMEOUT(m_sim->conexoes1() > conexoes, 5000);
    QVERIFY(esperarPortas());
}

void TstGuaritaDriver::cabecaSoltaNaoSeguraOEvento()
{
    montar();
    // The start of a 43-byte reply whose body never comes, then a resident's tag: the tag is
    // decided and its relay fired with no further traffic from the module.
    m_sim->enviarCabecaSolta(0x03);
    m_sim->enviar1(GuaritaSim::quadroEvento(0, 1, GuaritaCenario::kCan, GuaritaCenario::kSerialOk, 2,
                                            QDateTime(QDate(2026, 3, 5), QTime(10, 0, 0))));
    QTRY_COMPARE_WITH_TIMEOUT(codigos(m_regras, QStringLiteral("0001")).size(), 1, 2000);
    m_t->receberMensagem(concessao());
    QVERIFY(!m_sim->esperar(1, 0x0D, 0, 2000).isEmpty());
    QVERIFY(std::any_of(m_log.cbegin(), m_log.cend(),
                        [](const QString &l) { return l.startsWith(QStringLiteral("Bytes descartados")); }));
}

void TstGuaritaDriver::decisaoNaoEsperaComando()
{
    montar();
    // Station 2's configuration read waits for a module that does not answer; a grant
    // arriving meanwhile fires its relay at once, and the read still answers station 2.
    m_sim->responder = false;
    m_t->receberMensagem(Json_0005(QStringLiteral("2"), QString()));
    QVERIFY(!m_sim->esperar(1, 0x0A).isEmpty());
    m_sim->enviar1(GuaritaSim::quadroEvento(0, 1, GuaritaCenario::kCan, GuaritaCenario::kSerialOk, 2,
                                            QDateTime(QDate(2026, 3, 5), QTime(11, 0, 0))));
    QTRY_COMPARE(codigos(m_regras, QStringLiteral("0001")).size(), 1);
    m_t->receberMensagem(concessao());
    QVERIFY(!m_sim->esperar(1, 0x0D, 0, 1000).isEmpty());
    QVERIFY(m_fila->auxTarefa() && m_fila->auxTarefa()->fIdx == 10);
    m_sim->enviar1(GuaritaSim::comChecksum(QByteArray::fromHex("000A") + m_sim->configuracao));
    QTRY_COMPARE(codigos(m_bus, QStringLiteral("0006")).size(), 1);
    QCOMPARE(Pega_Execucao(QString(), codigos(m_bus, QStringLiteral("0006")).first(), QStringLiteral("client")),
             QStringLiteral("2"));
}

void TstGuaritaDriver::keepAliveDeFirmwareAntigo()
{
    GuaritaTasks::Intervalos iv;
    iv.keepAliveMs = 300;
    iv.keepAliveRespostaMs = 200;
    // Firmware that does not know the keep-alive, and sends nothing else: the link is kept.
    m_sim->responderKeepAlive = false;
    montar(iv);
    const int conexoes = m_sim->conexoes1();
    QVERIFY(!m_sim->esperar(1, 0x26, 4, 10000).isEmpty());
    QCOMPARE(m_sim->conexoes1(), conexoes);
    QCOMPARE(m_t->versao(), QStringLiteral("0000"));
    // No keep-alive holds the queue or leaves the indicator on: a bus command runs at once.
    QTRY_VERIFY(!m_t->ocupado());
    m_t->receberMensagem(Json_0007(QStringLiteral("3"), QString()));
    QTRY_COMPARE(codigos(m_bus, QStringLiteral("0008")).size(), 1);

    // A module that answered and stops, while its other frames keep coming: still proven.
    m_sim->responderKeepAlive = true;
    QTRY_COMPARE(m_t->versao(), QStringLiteral("2.31"));
    m_sim->responderKeepAlive = false;
    QTimer trafego;
    connect(&trafego, &QTimer::timeout, this,
            [this] { m_sim->enviar1(GuaritaSim::quadroCartao(1, 2, QStringLiteral("0912ABCD"), 1)); });
    trafego.start(100);
    const int vistos = int(m_sim->quadros(1, 0x26).size());
    QVERIFY(!m_sim->esperar(1, 0x26, vistos + 4, 10000).isEmpty());
    QCOMPARE(m_sim->conexoes1(), conexoes);
    // Once nothing comes at all, it is reconnected.
    trafego.stop();
    QTRY_VERIFY_WITH_TIMEOUT(m_sim->conexoes1() > conexoes, 5000);
}

void TstGuaritaDriver::remotoSegueOParametro()
{
    m_remoto = QStringLiteral("N");
    montar();
    QVERIFY(!m_sim->esperar(1, 0x27).isEmpty());
    QCOMPARE(m_sim->quadros(1, 0x27).first(), QByteArray::fromHex("0027FFFF0025"));
    // Changed while connected: effective at the next port-1 connection.
    m_remoto = QStringLiteral("S");
    m_sim->derrubar();
    QVERIFY(!m_sim->esperar(1, 0x27, 1, 5000).isEmpty());
    QCOMPARE(m_sim->quadros(1, 0x27).at(1), QByteArray::fromHex("0027FFFFFF24"));
    QVERIFY(m_sim->remoto);
}

void TstGuaritaDriver::carga0004()
{
    montar();
    m_t->receberMensagem(QStringLiteral("{\"json\":\"0004\",\"client\":\"A\"}"));
    m_t->receberMensagem(QStringLiteral("{\"json\":\"0004\",\"client\":\"3\"}"));
    QTRY_COMPARE(m_bus.size(), 1);
    QCOMPARE(m_bus.first(), Json_0099(QStringLiteral("3"), QStringLiteral("<RECEBIDO>"), QStringLiteral("3"),
                                      QStringLiteral("0004")));
    // With the module away the request is answered "0050".
    m_sim.reset();
    QTRY_VERIFY(!m_t->link()->conectado(1));
    m_t->receberMensagem(QStringLiteral("{\"json\":\"0004\",\"client\":\"3\"}"));
    QTRY_COMPARE(m_bus.size(), 2);
    QCOMPARE(Pega_Execucao(QString(), m_bus.at(1), QStringLiteral("json")), QStringLiteral("0050"));
}

void TstGuaritaDriver::saidaRegrasGuardaAteReconectar()
{
    QTcpServer servidor;
    QVERIFY(servidor.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    const quint16 porta = servidor.serverPort();
    servidor.close();
    BusClient cliente(QStringLiteral("VelmorGuarita"), nullptr, 100);
    cliente.setEndereco(QStringLiteral("127.0.0.1"), porta);
    drivers::SaidaRegras saida(nullptr, 300);
    saida.setCliente(&cliente);
    cliente.start(true);
    // Down: a record and a decision request are kept; the request grows stale.
    QVERIFY(!saida.enviar(Json_0018(QStringLiteral("A"), QStringLiteral("0"), QStringLiteral("P"), QStringLiteral("1"),
                                    QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("ED"),
                                    QStringLiteral("OFF"), QStringLiteral("x"))));
    QVERIFY(!saida.enviar(QStringLiteral("{\"json\":\"0001\",\"serial\":\"velho\"}")));
    QTest::qWait(400);
    QVERIFY(!saida.enviar(QStringLiteral("{\"json\":\"0001\",\"serial\":\"novo\"}")));
    QCOMPARE(saida.pendentes(), 3);
    QVERIFY(servidor.listen(QHostAddress(QStringLiteral("127.0.0.1")), porta));
    QTRY_VERIFY(servidor.hasPendingConnections());
    QTcpSocket *s = servidor.nextPendingConnection();
    QByteArray recebido;
    QTRY_VERIFY((recebido += s->readAll()).count("\r\n") >= 2);
    QTest::qWait(100);
    recebido += s->readAll();
    const QList<QByteArray> linhas = recebido.trimmed().split('\n');
    QCOMPARE(linhas.size(), 2);
    QVERIFY(linhas.at(0).contains("\"0018\""));
    QVERIFY(linhas.at(1).contains("novo"));
    QCOMPARE(saida.pendentes(), 0);
}

QTEST_MAIN(TstGuaritaDriver)
#include "tst_guarita_driver.moc"
