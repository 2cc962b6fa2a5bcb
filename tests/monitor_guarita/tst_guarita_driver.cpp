// The Guarita driver's logic against the module simulator and the database, with the bus and
// the rules server replaced by recorders: keypad and push-button events, the busy refusal,
// module commands from the window's buttons, the command time-out, keep-alive and remote
// mode; and the rules outbox over a real socket.
#include "BusClient.h"
#include "ConexaoPropria.h"
#include "Conversions.h"
#include "Db.h"
#include "GuaritaCenario.h"
#include "GuaritaSim.h"
#include "GuaritaTasks.h"
#include "Json.h"
#include "MonitorFixture.h"
#include "RequestQueue.h"
#include "SaidaRegras.h"
#include "TestDb.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QTcpServer>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <optional>

using namespace velmor;
using namespace velmor::test;
using namespace velmor::guarita;
using velmor::sim::GuaritaSim;

// Qt Test runs init() before and cleanup() after each test slot, and initTestCase() once at the
// start. The database lives for the whole run while simulator, queue and driver are rebuilt, so a
// test that adds rows outside DISTRIBUICAO_DISP_EQUIP has to remove them itself. A usual test
// calls montar(), plays module frames through m_sim or bus messages through receberMensagem(),
// then reads what the driver sent from m_bus, m_regras and m_log.
class TstGuaritaDriver : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void tecladoPedeDecisao();
    void botoeiraEReceptorDesconhecido();
    void cartaoNaoCadastrado();
    void quedaDoBancoRecusaNoPortao();
    void consultaPresaNaoParaAJanela();
    void fecharComConsultaPendente();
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
    void distribuicaoParaDoisReceptores();
    void resultadoDaGravacao_data();
    void resultadoDaGravacao();
    void exclusaoSemInclusao();
    void moduloSilenciosoDeixaPendente();
    void receptorSemCanNaoPrendeOsEventos();
    void speedLoadPeloTipo();
    void limpezaDosDesativados();
    void labels();
    void labelsCedemAoAcesso();
    void listaDeDispositivos();
    void excluirDaLista();

private:
    static constexpr int kReceptor1 = 912;   // receiver number 1 of the module
    static constexpr int kSemCan = 913;      // a receiver row without its number
    static constexpr int kOutraFamilia = 914; // an equipment of another controller family
    // Inserts one distribution row, always with status ATIVO. The flags are "S" for work pending
    // and "N" for none; credential 20 used by the tests is the resident's active remote control,
    // the one chaveOk() names.
    void dde(int dsp, int eqp, const char *exclusao, const char *inclusao, const char *rota);
    // Returns the exclusion flag, the inclusion flag and the status of the first row found for
    // that equipment, or an empty list when there is none. A finished job reads N, N, INATIVO; a
    // pending inclusion reads N, S, ATIVO.
    QStringList estadoDde(int eqp);
    // The four-byte key under which the module holds the resident's remote control: the kind digit
    // 1 followed by the seven hex digits of kSerialOk, so 1 and 1A2B3C4 give 11 A2 B3 C4.
    static QByteArray chaveOk();
    // Builds and starts queue and driver and returns once the connection has settled. The
    // simulator and m_remoto must be set up beforehand, because the driver talks to the module as
    // soon as it connects. A check that fails in here leaves this helper only, not the test that
    // called it.
    void montar(const GuaritaTasks::Intervalos &iv = GuaritaTasks::Intervalos(), const QSqlDatabase &db = {});
    // Runs f on the driver's connection of the access events (on its thread) and waits for
    // the answer.
    template <typename R>
    R naConexaoEventos(std::function<R(const QSqlDatabase &)> f)
    {
        // The result is shared with the callback because the wait may give up after 15 seconds
        // while the callback is still outstanding; a local variable would then be written after it
        // is gone. At a time-out the caller gets a default R, for example false or an empty list,
        // which looks the same as a real answer of that value.
        auto r = std::make_shared<std::optional<R>>();
        m_t->conexaoEventos()->executar<R>(std::move(f), [r](const R &v) { *r = v; });
        QTest::qWaitFor([r] { return r->has_value(); }, 15000);
        return r->value_or(R());
    }
    // Another session holds the receivers' table, so the driver's reader lookups wait.
    std::unique_ptr<TravaTabela> travarReceptores() { return TravaTabela::travar(*m_db, QStringLiteral("RECEPTORES")); }
    int consultasEsperando() { return TravaTabela::esperando(*m_db); }
    // Waits up to 5 seconds with the event loop running, which the sockets need to connect. Both
    // ports are required, since the label frames travel on port 2 and the other commands in these
    // tests on port 1.
    bool esperarPortas() { return QTest::qWaitFor([this] { return m_t->link()->conectado(1) && m_t->link()->conectado(2); }, 5000); }
    // The rules engine's grant for the last "0001" the driver sent.
    QString concessao() const
    {
        // At least one "0001" must have been recorded, because last() on an empty list is invalid;
        // callers wait for the request first. Equipment, relay and serial are copied from that
        // request, so the grant answers exactly what was asked.
        const QString pedido = codigos(m_regras, QStringLiteral("0001")).last();
        return QStringLiteral("{\"json\":\"0002\",\"client\":\"A\",\"cd_critica\":\"OK\",\"id_codigo_eqp\":\"%1\","
                              "\"evento_rele\":\"%2\",\"evento_serial\":\"%3\",\"valida_on_off\":\"ON\"}")
            .arg(Pega_Execucao(QString(), pedido, QStringLiteral("id_equip")),
                 Pega_Execucao(QString(), pedido, QStringLiteral("rele")),
                 Pega_Execucao(QString(), pedido, QStringLiteral("serial")));
    }
    QStringList codigos(const QStringList &l, const QString &codigo) const
    {
        // Filters by the "json" field and keeps the order of arrival, so first(), last() and at(n)
        // on the result speak of the order in which the driver sent the messages.
        QStringList r;
        for (const QString &m : l)
            if (Pega_Execucao(QString(), m, QStringLiteral("json")) == codigo)
                r << m;
        return r;
    }

    // Members are destroyed in reverse order, so the driver goes before the queue it holds a raw
    // pointer to, and the database outlives them all. cleanup() keeps the same order between
    // driver, queue and simulator.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<GuaritaSim> m_sim;
    std::unique_ptr<RequestQueue> m_fila;
    std::unique_ptr<GuaritaTasks> m_t;
    // What the driver sent to the bus, what it sent to the rules server and its log lines, in the
    // order they came. montar() empties only m_bus after the connection, so counts of the other
    // two include anything written while connecting.
    QStringList m_bus, m_regras, m_log;
    // The value handed to the driver for whichever parameter it asks for. init() puts it back to
    // "S"; a test that wants "N" sets it before montar(), since it is read at the connection.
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
    // The general test data goes in first and the Guarita scenario is built on top of it. Both
    // calls report through the same text, which is shown when either fails.
    QVERIFY2(prepararBanco(*m_db, freePort(), freePort(), &erro), qPrintable(erro));
    QVERIFY2(GuaritaCenario::criar(*m_db, sim, freePort(), freePort(), &erro), qPrintable(erro));
    // A second receiver (number 1), an equipment of another family, and the block labels.
    QVERIFY(m_db->exec(QStringLiteral("SET SESSION sql_mode = ''")));
    // The relaxed SQL mode set just before lets this insert leave out columns that have no
    // default. CD_IP_EQP holds a receiver's number on the module: '1' here makes kReceptor1 the
    // row found for events from address 1.
    QVERIFY(m_db->exec(QStringLiteral("INSERT INTO EQUIPAMENTOS (ID_CODIGO_EQP, ID_CODIGO_EQT_EQP, DS_EQUIPAMENTO_EQP, "
                                      "IC_HABILITADO_EQP, CD_NIVEL_ACES_EQP, CD_STATUS_EQP, CD_IP_EQP, CD_RECEPTOR_EQP) "
                                      "VALUES (%1, 2, 'PORTAO GARAGEM', 'True', '1', 'ATIVO', '1', 901), "
                                      "(%2, 6, 'CONTROLADORA', 'True', '1', 'ATIVO', '127.0.0.9', 0)")
                           .arg(kReceptor1)
                           .arg(kOutraFamilia)));
    // One row for each letter, 26 in all. The label tests need the complete set, because the
    // driver refuses to write labels when a block is missing.
    for (char b = 'A'; b <= 'Z'; ++b)
        QVERIFY(m_db->exec(QStringLiteral("INSERT INTO GUARITA_BLOCOS (CD_BLOCO_GBL, DS_BLOCO_GBL) VALUES ('%1', 'BLOCO %1')")
                               .arg(QLatin1Char(b))));
}

void TstGuaritaDriver::init()
{
    m_sim = std::make_unique<GuaritaSim>();
    QVERIFY(m_sim->listen(QHostAddress(QStringLiteral("127.0.0.6"))));
    // The module's row is pointed at the ports of this test's simulator before any driver exists,
    // so a driver built later by montar() connects to this one and not to that of an earlier test.
    QVERIFY(m_db->exec(QStringLiteral("UPDATE EQUIPAMENTOS SET CD_PORTA_EQP = %1, CD_PORTA_SEC_1_EQP = %2 "
                                      "WHERE ID_CODIGO_EQP = 910")
                           .arg(m_sim->porta1())
                           .arg(m_sim->porta2())));
    // A row left pending by an earlier test would be picked up by the next load and add frames
    // that the tests count.
    QVERIFY(m_db->exec(QStringLiteral("DELETE FROM DISTRIBUICAO_DISP_EQUIP")));
    m_bus.clear();
    m_regras.clear();
    m_log.clear();
    m_remoto = QStringLiteral("S");
}

// Runs after tests that never built a driver and after tests that have already closed or destroyed
// theirs, hence the null checks.
void TstGuaritaDriver::cleanup()
{
    // The queue closes first because its handler calls into the driver. The driver is then closed
    // and destroyed before the queue, whose pointer it holds, and the simulator goes last so that
    // the driver never sees the module vanish while it is still at work.
    if (m_fila)
        m_fila->Fechar();
    if (m_t)
        m_t->fechar();
    m_t.reset();
    m_fila.reset();
    m_sim.reset();
}

void TstGuaritaDriver::montar(const GuaritaTasks::Intervalos &ivBase, const QSqlDatabase &db)
{
    GuaritaTasks::Intervalos iv = ivBase;
    // These two are overwritten whatever the caller passed in; the other intervals are kept as
    // given, so a test sets only those it is about.
    iv.porta1Ms = 50;
    iv.porta2Ms = 60;
    m_fila = std::make_unique<RequestQueue>(QStringLiteral("VelmorGuarita"));
    // A default QSqlDatabase is not valid, so a call without the second argument ends up on the
    // suite's own connection.
    m_t = std::make_unique<GuaritaTasks>(db.isValid() ? db : m_db->db(), m_fila.get(), iv);
    // Handler, recorders and log connection are in place before the queue's thread opens and the
    // driver starts; otherwise the first messages of the connection would be lost or meet an empty
    // function.
    m_fila->setHandler([this](const THttpDadosPtr &t) { m_t->Processar_Solicitacao(t); });
    // Returning true tells the driver that the message went out, so the tests see each one once
    // and nothing is held back for a later attempt.
    m_t->enviarBarramento = [this](const QString &m) { m_bus << m; return true; };
    m_t->enviarRegras = [this](const QString &m) { m_regras << m; return true; };
    m_t->lerParametro = [this](const QString &) { return m_remoto; };
    connect(m_t.get(), &GuaritaTasks::registro, this, [this](const QString &s) { m_log << s; });
    m_fila->Abrir_Thread_Principal();
    m_t->iniciar();
    QVERIFY(esperarPortas());
    // The clock setting of the connection, answered.
    QVERIFY(!m_sim->esperar(1, 0x0B).isEmpty());
    // The "0098" is the bus message that reports the clock setting as finished. Waiting for it and
    // for the indicator to go off keeps the start-up command from mixing with the first command of
    // the test.
    QTRY_VERIFY(!codigos(m_bus, QStringLiteral("0098")).isEmpty());
    QTRY_VERIFY(!m_t->ocupado());
    // From here on a test can compare m_bus.size() with exact numbers, as if nothing had been sent
    // before.
    m_bus.clear();
}

// The code typed at address 3 has to reach the rules server as a decision request for equipment
// 911, with relay, code and the module's own time unchanged; the date is fixed so that the text of
// both fields can be compared.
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
    // Address 9 has no equipment row. Waiting for its "0018" first gives the next count a meaning:
    // the event has been dealt with by then, and the number of "0001" requests is still 1.
    QTRY_COMPARE(codigos(m_regras, QStringLiteral("0018")).size(), 1);
    QCOMPARE(Pega_Execucao(QString(), codigos(m_regras, QStringLiteral("0018")).first(), QStringLiteral("critica")),
             QStringLiteral("ED"));
    QCOMPARE(codigos(m_regras, QStringLiteral("0001")).size(), 1);
}

// Neither event may become a decision request: a push-button opens without a credential, and an
// unknown receiver has no equipment to decide for even though the serial belongs to the active
// resident.
void TstGuaritaDriver::botoeiraEReceptorDesconhecido()
{
    montar();
    const QDateTime t(QDate(2026, 3, 5), QTime(10, 0, 0));
    m_sim->enviar1(GuaritaSim::quadroEvento(5, 1, GuaritaCenario::kCan, QStringLiteral("0000000"), 1, t));
    QTRY_COMPARE(codigos(m_regras, QStringLiteral("0018")).size(), 1);
    QString m = codigos(m_regras, QStringLiteral("0018")).first();
    QCOMPARE(Pega_Execucao(QString(), m, QStringLiteral("critica")), QStringLiteral("LM"));
    // The seven zeros of the frame come out as an eight-digit identifier, the same width as the
    // decimal codes stored for credentials.
    QCOMPARE(Pega_Execucao(QString(), m, QStringLiteral("id_disp")), QStringLiteral("00000000"));
    QCOMPARE(Pega_Execucao(QString(), m, QStringLiteral("id_equip")), QString::number(GuaritaCenario::kReceptor));
    QCOMPARE(Pega_Execucao(QString(), m, QStringLiteral("datahoraevt")), QStringLiteral("05/03/2026 10:00:00"));
    QVERIFY(m_log.contains(QStringLiteral("Acionamento por Botoeira")));

    m_sim->enviar1(GuaritaSim::quadroEvento(0, 1, 7, GuaritaCenario::kSerialOk, 3, t));
    QTRY_COMPARE(codigos(m_regras, QStringLiteral("0018")).size(), 2);
    m = codigos(m_regras, QStringLiteral("0018")).at(1);
    QCOMPARE(Pega_Execucao(QString(), m, QStringLiteral("critica")), QStringLiteral("ED"));
    QCOMPARE(Pega_Execucao(QString(), m, QStringLiteral("id_equip")), QStringLiteral("0"));
    // The frame names relay 3, yet the record of an event from an unknown receiver carries relay
    // 1; equipment 0 stands for no row found.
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
    // Only the last six of the eight hex digits in the frame make up the card's code: 0012ABCD is
    // recorded as the decimal form of 12ABCD.
    QCOMPARE(Pega_Execucao(QString(), m, QStringLiteral("id_disp")), Disp_Hex2Dec(QStringLiteral("12ABCD")));
    QCOMPARE(Pega_Execucao(QString(), m, QStringLiteral("rele")), QStringLiteral("2"));
    QCOMPARE(Pega_Execucao(QString(), m, QStringLiteral("id_equip")), QString());
    // A message that must not come cannot be waited for, so the test allows 200 ms for a stray
    // one. The card that goes unrecorded was also sent first, so its message would normally have
    // arrived before the other.
    QTest::qWait(200);
    QCOMPARE(m_regras.size(), 1);
}

void TstGuaritaDriver::quedaDoBancoRecusaNoPortao()
{
    // The driver's own connection is still down while the engine's is back: its reader lookup
    // cannot be made, so a resident's tag, a keypad code and an unknown card are refused "BD" at
    // their own gate, never sent as an unknown reader or card without equipment. Once the
    // connection is back the next tag is decided as usual.
    Db::setIntervalosReconexao({50, 200});
    // The short reconnection intervals are set before the driver is built so that its connections
    // start out with them; the outage then ends well within the 5 seconds allowed further down.
    montar();
    // The minute varies from call to call, so no tag repeats the time of an earlier one and the
    // three cannot be taken for the same event.
    const auto tag = [this](int minuto) {
        m_sim->enviar1(GuaritaSim::quadroEvento(0, 1, GuaritaCenario::kCan, GuaritaCenario::kSerialOk, 2,
                                                QDateTime(QDate(2026, 3, 5), QTime(15, minuto, 0))));
    };
    // The state is read on the connection's own thread, because a QSqlDatabase may be used only
    // from the thread that created it.
    const auto caida = [this] { return naConexaoEventos<bool>([](const QSqlDatabase &db) { return Db::caida(db); }); };
    tag(0);
    QTRY_COMPARE(codigos(m_regras, QStringLiteral("0001")).size(), 1);
    // The serial as the driver itself writes it, kept from the first request, is what the refusal
    // must show for the same tag during the outage.
    const QString serial = Pega_Execucao(QString(), codigos(m_regras, QStringLiteral("0001")).first(),
                                         QStringLiteral("serial"));

    // The server ends the session of the driver's event lookups and, for now, cannot be
    // reached again (the connection is changed on its own thread).
    const QStringList sessao = naConexaoEventos<QStringList>([](const QSqlDatabase &db) {
        // The server's number for this session, asked on the session itself, is what lets the
        // test's separate connection end precisely this one.
        SqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT CONNECTION_ID()")) || !q.next())
            return QStringList();
        // A copy of a QSqlDatabase is a handle to the same connection, so the new name applies to
        // the driver's connection too. Changing the name leaves the open session alone and counts
        // only at the next open, which then fails because no such data source exists.
        QSqlDatabase c = db;
        const QString origem = c.databaseName();
        c.setDatabaseName(QStringLiteral("DSN=VelmorSemServidor"));
        return QStringList{q.text(0), origem};
    });
    QCOMPARE(sessao.size(), 2);
    QVERIFY(m_db->exec(QStringLiteral("KILL CONNECTION ") + sessao.first()));
    tag(1);
    // A keypad at a reader no event has used yet: its gate is known from the driver's start.
    m_sim->enviar1(GuaritaSim::quadroTeclado(1, 1, 1, QStringLiteral("0000123456"),
                                             QDateTime(QDate(2026, 3, 5), QTime(15, 2, 0))));
    // A card at a reader that has no equipment row: still an outage, not an unknown card.
    m_sim->enviar1(GuaritaSim::quadroCartao(3, GuaritaCenario::kCan, QStringLiteral("0012ABCD"), 1));
    QTRY_COMPARE(codigos(m_regras, QStringLiteral("0018")).size(), 3);
    QVERIFY(caida());
    const QStringList recusas = codigos(m_regras, QStringLiteral("0018"));
    // Each row holds identifier, equipment and relay in the order the events were sent. The keypad
    // at address 1 is still placed at kReceptor1 without a query, while the card has equipment 0
    // but keeps "BD", not the "DD" of an unknown card.
    const QList<QStringList> esperadas{
        { serial, QString::number(GuaritaCenario::kReceptor), QStringLiteral("2") },
        { QStringLiteral("0000123456"), QString::number(kReceptor1), QStringLiteral("1") },
        { Disp_Hex2Dec(QStringLiteral("12ABCD")), QStringLiteral("0"), QStringLiteral("1") },
    };
    for (int i = 0; i < recusas.size(); ++i) {
        const QString &m = recusas.at(i);
        QCOMPARE(Pega_Execucao(QString(), m, QStringLiteral("critica")), QStringLiteral("BD"));
        QCOMPARE(Pega_Execucao(QString(), m, QStringLiteral("id_disp")), esperadas.at(i).at(0));
        QCOMPARE(Pega_Execucao(QString(), m, QStringLiteral("id_equip")), esperadas.at(i).at(1));
        QCOMPARE(Pega_Execucao(QString(), m, QStringLiteral("rele")), esperadas.at(i).at(2));
    }
    // Still the single request from before the outage: none of the three refused events was also
    // sent for a decision.
    QCOMPARE(codigos(m_regras, QStringLiteral("0001")).size(), 1);

    // The outage ends: the keeper reopens the connection and the next tag is a "0001" again.
    naConexaoEventos<bool>([origem = sessao.at(1)](const QSqlDatabase &db) {
        // Only the name is put back here. Opening the connection again is left to the reconnection
        // that has been failing meanwhile, which is the part under test.
        QSqlDatabase c = db;
        c.setDatabaseName(origem);
        return true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(!caida(), 5000);
    tag(3);
    QTRY_COMPARE(codigos(m_regras, QStringLiteral("0001")).size(), 2);
    QCOMPARE(codigos(m_regras, QStringLiteral("0018")).size(), 3);
    // The driver is taken down while the short intervals still hold, and the defaults return once
    // no connection of it is left. The framework calls cleanup() again afterwards and finds
    // nothing to close.
    cleanup();
    Db::setIntervalosReconexao({});
}

void TstGuaritaDriver::consultaPresaNaoParaAJanela()
{
    // While the reader lookups wait for a table another session holds, the driver's thread
    // goes on (this test's own statements and loop run on it), nothing is decided early, and
    // once the table is free the events go to the engine in the order they came: a resident's
    // tag, a keypad at an unknown reader, and another tag.
    montar();
    std::unique_ptr<TravaTabela> trava = travarReceptores();
    QVERIFY(trava);
    const QDate dia(2026, 3, 5);
    m_sim->enviar1(GuaritaSim::quadroEvento(0, 1, GuaritaCenario::kCan, GuaritaCenario::kSerialOk, 2,
                                            QDateTime(dia, QTime(16, 0, 0))));
    m_sim->enviar1(GuaritaSim::quadroTeclado(1, 9, 1, QStringLiteral("0000999999"), QDateTime(dia, QTime(16, 0, 1))));
    m_sim->enviar1(GuaritaSim::quadroEvento(0, 1, GuaritaCenario::kCan, GuaritaCenario::kSerialOk, 3,
                                            QDateTime(dia, QTime(16, 1, 0))));
    // Without this wait the check that nothing has been sent could pass simply because the lookup
    // had not begun yet.
    QTRY_VERIFY(consultasEsperando() >= 1);
    // The log line for both tags, the second sent after the keypad code, shows that frames are
    // still being read while the first lookup is stuck.
    QTRY_VERIFY(m_log.count(QStringLiteral("Evento 04 Recebido!")) == 2);
    QVERIFY(m_regras.isEmpty());
    trava->soltar();
    QTRY_COMPARE(m_regras.size(), 3);
    QStringList ordem;
    for (const QString &m : std::as_const(m_regras))
        ordem << Pega_Execucao(QString(), m, QStringLiteral("json")) + QLatin1Char('/')
                     + Pega_Execucao(QString(), m, QStringLiteral("rele"));
    // Each entry is message code and relay. The unknown keypad keeps its place between the two
    // tags although it ends as a record and not as a request.
    QCOMPARE(ordem, QStringList({QStringLiteral("0001/2"), QStringLiteral("0018/1"), QStringLiteral("0001/3")}));
}

void TstGuaritaDriver::fecharComConsultaPendente()
{
    // Closing while a lookup waits: the lookup ends after the close and sends nothing.
    montar();
    std::unique_ptr<TravaTabela> trava = travarReceptores();
    QVERIFY(trava);
    m_sim->enviar1(GuaritaSim::quadroEvento(0, 1, GuaritaCenario::kCan, GuaritaCenario::kSerialOk, 2,
                                            QDateTime(QDate(2026, 3, 5), QTime(17, 0, 0))));
    QTRY_VERIFY(consultasEsperando() >= 1);
    // The same closing order as in cleanup(), but the objects stay alive, so the connection of the
    // event lookups can still be used below. cleanup() closes both a second time.
    m_fila->Fechar();
    m_t->fechar();
    trava->soltar();
    // Work handed over later is answered after the lookup's answer.
    QVERIFY(naConexaoEventos<bool>([](const QSqlDatabase &) { return true; }));
    QVERIFY(m_regras.isEmpty());
    QCOMPARE(consultasEsperando(), 0);
}

// A configuration request from a station is turned away while a receivers update is outstanding.
// The simulator is kept silent so that the update stays unfinished and the indicator stays on.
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
    // The refusal has to be the whole reaction: no configuration read may have reached the module.
    QCOMPARE(m_sim->quadros(1, 0x0A).size(), 0);
    m_sim->responder = true;
    // Sent straight after the refusal with the update still unanswered: the lines read is carried
    // out and answers the station all the same, so the refusal does not cover every command.
    m_t->receberMensagem(Json_0007(QStringLiteral("3"), QString()));
    QVERIFY(!m_sim->esperar(1, 0x03).isEmpty());
    QTRY_COMPARE(codigos(m_bus, QStringLiteral("0008")).size(), 1);
}

// The text must be exactly the command in hex. Letter case does not matter, but blanks between the
// bytes or another last byte are enough for a refusal.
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
    // A record put into the module beforehand makes the formatting visible: it has to be gone
    // afterwards.
    m_sim->registros.insert("abcd", QByteArray(39, 'x'));
    QCOMPARE(m_t->Formatar(texto), aceito);
    if (aceito) {
        QVERIFY(!m_sim->esperar(1, 0x4D).isEmpty());
        // The last byte is the checksum, the low byte of the sum of the others: 00 + 4D + 55 + AA
        // = 14C, which leaves 4C.
        QCOMPARE(m_sim->quadros(1, 0x4D).first(), QByteArray::fromHex("004D55AA4C"));
        QCOMPARE(m_sim->formatacoes, 1);
        QVERIFY(m_sim->registros.isEmpty());
    } else {
        QVERIFY(m_log.contains(QStringLiteral("Formatação inválida!")));
        // Gives a command sent by mistake the time to arrive before the count is taken.
        QTest::qWait(200);
        QCOMPARE(m_sim->formatacoes, 0);
    }
}

// Both outcomes of the receivers update must end the command. The indicator is checked without
// waiting, so it has to be off by the time the log line appears, on failure as well as on success.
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
    // The module stays silent, so this read holds the queue until its time-out, with the lines
    // read waiting behind it.
    m_t->Ler_Config_Guarita(QStringLiteral("2"));
    m_t->receberMensagem(Json_0007(QStringLiteral("3"), QString()));
    QVERIFY(!m_sim->esperar(1, 0x0A).isEmpty());
    // The lines read waits behind the silent configuration read, then runs.
    QTest::qWait(1000);
    QCOMPARE(m_sim->quadros(1, 0x03).size(), 0);
    // The simulator answers again before the lines read is sent, so that one completes normally.
    // The configuration read was never answered, and therefore no "0006" goes out for it.
    m_sim->responder = true;
    QVERIFY(!m_sim->esperar(1, 0x03, 0, 5000).isEmpty());
    QCOMPARE(codigos(m_bus, QStringLiteral("0006")).size(), 0);
}

void TstGuaritaDriver::respostaAtrasadaNaoEncerraOutroComando()
{
    montar();
    // The silence lasts for the whole test: it makes the first read time out and keeps the second
    // one outstanding, so that there is a current command the late reply could wrongly end.
    m_sim->responder = false;
    m_t->Ler_Config_Guarita(QStringLiteral("2"));
    QVERIFY(!m_sim->esperar(1, 0x0A).isEmpty());
    m_t->Ler_Linhas_Mensagem_Guarita(QStringLiteral("2"));
    // After the time-out the lines read is current; a late configuration reply must not end it.
    QVERIFY(!m_sim->esperar(1, 0x03, 0, 5000).isEmpty());
    m_sim->enviar1(GuaritaSim::comChecksum(QByteArray::fromHex("000A") + m_sim->configuracao));
    QTRY_VERIFY(m_log.contains(QStringLiteral("Resposta 0A fora de hora ignorada")));
    // The queue's current task carries the command number, 3 for the lines read (0x03). It is
    // still there, so the late 0x0A reply did not complete it.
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
    // Taken after the module has answered a keep-alive, as the version shows. Only a module that
    // has proved it knows the command is reconnected for failing to answer it.
    const int conexoes = m_sim->conexoes1();
    // Other commands would still be answered; just the keep-alive goes silent. A connection count
    // above the earlier one shows that the driver dropped the link and opened it again.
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
    // The 2-second limit is part of the check: the unfinished reply must be given up by a time-out
    // of the driver, since no more bytes arrive that could push the event through.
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
    // The limit of 1 second is shorter than the command time-out, which is longer than that as
    // comandoSemRespostaLiberaAFila() shows. The relay command can therefore not have waited for
    // the read to expire.
    QVERIFY(!m_sim->esperar(1, 0x0D, 0, 1000).isEmpty());
    // Task 10 is the configuration read (0x0A), still current after the relay command has gone
    // out: the grant went past the queue and did not replace the command in progress.
    QVERIFY(m_fila->auxTarefa() && m_fila->auxTarefa()->fIdx == 10);
    // The reply is sent by hand because the simulator is still told not to answer. It must find
    // its request intact and go to station 2, not to the sender of the grant.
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
    // Frames are counted from 0, so this is the fifth unanswered keep-alive. The connection count
    // taken before must not have moved by then.
    QVERIFY(!m_sim->esperar(1, 0x26, 4, 10000).isEmpty());
    QCOMPARE(m_sim->conexoes1(), conexoes);
    // The version keeps its initial "0000" until a keep-alive is answered, which makes it the sign
    // of whether the module has ever proved that it knows the command.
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
    // A frame every 100 ms falls inside the 200 ms allowed for the keep-alive's answer, so
    // something always arrives while the driver waits.
    trafego.start(100);
    const int vistos = int(m_sim->quadros(1, 0x26).size());
    // Index vistos + 4 is the fifth keep-alive after this point, enough missed answers to bring a
    // reconnection if the other frames did not count.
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
    // Remote mode off ends in 00 and on in FF, followed by the checksum: 27 + FF + FF + 00 = 225
    // gives 25, and with FF in place of 00 the sum is 324 and gives 24.
    QCOMPARE(m_sim->quadros(1, 0x27).first(), QByteArray::fromHex("0027FFFF0025"));
    // Changed while connected: effective at the next port-1 connection.
    m_remoto = QStringLiteral("S");
    // Dropping the connections makes the driver come back and read the parameter again. Index 1 is
    // the second remote-mode frame, the one of the new connection.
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
    // Two requests were sent but just one receipt is expected: the one from client "A" gets none
    // on the bus, while a numbered station is told that its request was received.
    QTRY_COMPARE(m_bus.size(), 1);
    QCOMPARE(m_bus.first(), Json_0099(QStringLiteral("3"), QStringLiteral("<RECEBIDO>"), QStringLiteral("3"),
                                      QStringLiteral("0004")));
    // With the module away the request is answered "0050".
    m_sim.reset();
    // The request must not be sent before the driver has noticed the loss, or it would be accepted
    // as if the module were still there.
    QTRY_VERIFY(!m_t->link()->conectado(1));
    m_t->receberMensagem(QStringLiteral("{\"json\":\"0004\",\"client\":\"3\"}"));
    QTRY_COMPARE(m_bus.size(), 2);
    QCOMPARE(Pega_Execucao(QString(), m_bus.at(1), QStringLiteral("json")), QStringLiteral("0050"));
}

void TstGuaritaDriver::saidaRegrasGuardaAteReconectar()
{
    QTcpServer servidor;
    QVERIFY(servidor.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    // The port is opened once to get a free number and closed again, so the client starts with
    // nobody listening and the server can appear later on the port it keeps trying.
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
    // Longer than the 300 ms given to SaidaRegras, so the first request is too old by the time the
    // connection comes up, and the second one is not.
    QTest::qWait(400);
    QVERIFY(!saida.enviar(QStringLiteral("{\"json\":\"0001\",\"serial\":\"novo\"}")));
    // The stale request still counts here. It is dropped when the queue is sent, not when it
    // expires.
    QCOMPARE(saida.pendentes(), 3);
    QVERIFY(servidor.listen(QHostAddress(QStringLiteral("127.0.0.1")), porta));
    QTRY_VERIFY(servidor.hasPendingConnections());
    QTcpSocket *s = servidor.nextPendingConnection();
    QByteArray recebido;
    // The macro may evaluate its expression many times, so each pass adds what has arrived to the
    // buffer and no piece of a line is lost between passes.
    QTRY_VERIFY((recebido += s->readAll()).count("\r\n") >= 2);
    // Two lines are already in; the extra wait gives a third one, the stale request, the chance to
    // show up and fail the count.
    QTest::qWait(100);
    recebido += s->readAll();
    const QList<QByteArray> linhas = recebido.trimmed().split('\n');
    QCOMPARE(linhas.size(), 2);
    // The record is older than the request that was dropped and is delivered all the same, ahead
    // of the newer request: age matters for decisions, not for records.
    QVERIFY(linhas.at(0).contains("\"0018\""));
    QVERIFY(linhas.at(1).contains("novo"));
    QCOMPARE(saida.pendentes(), 0);
}

// ---- Credential distribution, speed load, clean-up, labels and the device list ---------

void TstGuaritaDriver::dde(int dsp, int eqp, const char *exclusao, const char *inclusao, const char *rota)
{
    QVERIFY(m_db->exec(QStringLiteral("INSERT INTO DISTRIBUICAO_DISP_EQUIP (ID_CODIGO_DSP_DDE, ID_CODIGO_EQP_DDE, "
                                      "IC_EXCLUSAO_DDE, IC_INCLUSAO_DDE, IC_SEGUNDA_ATUAL_ZK_DDE, IC_EM_ROTA_DDE, "
                                      "CD_STATUS_DDE, CD_SEQ_CARGA_DDE, TS_RECADASTRO_DDE, CD_USU_CAD_DDE, "
                                      "TS_CADASTRO_DDE) VALUES (%1, %2, '%3', '%4', 'N', '%5', 'ATIVO', 0, NOW(), 0, NOW())")
                           .arg(dsp)
                           .arg(eqp)
                           .arg(QLatin1String(exclusao), QLatin1String(inclusao), QLatin1String(rota))));
}

QStringList TstGuaritaDriver::estadoDde(int eqp)
{
    // The query does not sort or check for several rows; the tests insert one row for each
    // equipment. A missing row gives an empty list, which fails the comparison instead of passing
    // unnoticed.
    QSqlQuery q(m_db->db());
    q.exec(QStringLiteral("SELECT IC_EXCLUSAO_DDE, IC_INCLUSAO_DDE, CD_STATUS_DDE FROM DISTRIBUICAO_DISP_EQUIP "
                          "WHERE ID_CODIGO_EQP_DDE = %1")
               .arg(eqp));
    return q.next() ? QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString()} : QStringList();
}

QByteArray TstGuaritaDriver::chaveOk()
{
    return QByteArray::fromHex("11A2B3C4");
}

void TstGuaritaDriver::distribuicaoParaDoisReceptores()
{
    montar();
    // What the rules engine writes for a new credential routed to receivers 1 and 3, and a
    // finished job of another family's equipment that this driver must leave alone.
    dde(20, kReceptor1, "S", "S", "1");
    dde(20, GuaritaCenario::kReceptor, "S", "S", "1");
    dde(20, kOutraFamilia, "N", "N", "1");
    m_t->receberMensagem(QStringLiteral("{\"json\":\"0004\",\"client\":\"2\"}"));
    QTRY_COMPARE(codigos(m_bus, QStringLiteral("0099")).size(), 1);
    // One delete, then one write holding both receivers.
    QVERIFY(!m_sim->esperar(1, 0x43, 1, 10000).isEmpty());
    // The byte after the command number tells the operation: 04 deletes a record and 00 writes
    // one. The speed load uses 01.
    const QList<QByteArray> cmds = m_sim->quadros(1, 0x43);
    QCOMPARE(quint8(cmds.at(0).at(2)), quint8(0x04));
    QCOMPARE(quint8(cmds.at(1).at(2)), quint8(0x00));
    QTRY_COMPARE(estadoDde(GuaritaCenario::kReceptor), (QStringList{"N", "N", "INATIVO"}));
    QCOMPARE(estadoDde(kReceptor1), (QStringList{"N", "N", "INATIVO"}));
    QCOMPARE(estadoDde(kOutraFamilia), (QStringList{"N", "N", "ATIVO"}));
    const QByteArray reg = m_sim->registroDe(chaveOk());
    QCOMPARE(reg.size(), 39);
    // Byte 10 is the set of receivers, one bit for each number from the lowest: receiver 1 is 01
    // and receiver 3 is 04, together 05. One record therefore serves both rows of the table.
    QCOMPARE(quint8(reg.at(10)), quint8(0x05));
    // The 18-byte label is the person's number directly followed by the name, padded with blanks:
    // 2 + 12 + 4 = 18. The speed load puts a blank after the number instead.
    QCOMPARE(reg.mid(11, 18), QByteArray("10JOAO MORADOR    "));
    QTRY_COMPARE(m_t->atualizacaoDSP(), QStringLiteral("Stand By"));
    QVERIFY(m_log.contains(QStringLiteral("Fim da Atualização de Dispositivos")));
}

// An "already held" answer counts as done just like a plain success, since the module has the
// credential either way. The other two failures must leave the row pending.
void TstGuaritaDriver::resultadoDaGravacao_data()
{
    QTest::addColumn<int>("resultado");
    QTest::addColumn<bool>("feito");
    QTest::newRow("written") << 0x00 << true;
    QTest::newRow("memory full") << 0x01 << false;
    QTest::newRow("already held") << 0x02 << true;
    QTest::newRow("invalid frame") << 0xFE << false;
}

void TstGuaritaDriver::resultadoDaGravacao()
{
    QFETCH(int, resultado);
    QFETCH(bool, feito);
    montar();
    // Inclusion left pending by an earlier run: the empty exclusion pass goes on to it.
    dde(20, GuaritaCenario::kReceptor, "N", "S", "1");
    m_sim->resultadoGravacao.insert(chaveOk(), quint8(resultado));
    m_t->receberMensagem(QStringLiteral("{\"json\":\"0004\",\"client\":\"A\"}"));
    QVERIFY(!m_sim->esperar(1, 0x43).isEmpty());
    QTRY_VERIFY(m_log.contains(QStringLiteral("Fim da Atualização de Dispositivos")));
    QTRY_COMPARE(m_t->atualizacaoDSP(), QStringLiteral("Stand By"));
    // A refused write keeps the inclusion flag and the active status, so a later load finds the
    // row again, but the run itself still ends and frees the indicator.
    QCOMPARE(estadoDde(GuaritaCenario::kReceptor),
             feito ? (QStringList{"N", "N", "INATIVO"}) : (QStringList{"N", "S", "ATIVO"}));
    QVERIFY(m_bus.isEmpty());
}

void TstGuaritaDriver::exclusaoSemInclusao()
{
    montar();
    // A full record is 39 bytes: the 4-byte key and 35 more. It is placed in the module so that
    // the deletion has something to remove.
    m_sim->registros.insert(chaveOk(), chaveOk() + QByteArray(35, ' '));
    dde(20, GuaritaCenario::kReceptor, "S", "N", "1");
    m_t->receberMensagem(QStringLiteral("{\"json\":\"0004\",\"client\":\"A\"}"));
    QTRY_COMPARE(estadoDde(GuaritaCenario::kReceptor), (QStringList{"N", "N", "INATIVO"}));
    QVERIFY(m_sim->registros.isEmpty());
    // One frame in total, the deletion. The inclusion pass that follows finds no pending row and
    // says so in the log without sending anything.
    QCOMPARE(m_sim->quadros(1, 0x43).size(), 1);
    QTRY_VERIFY(m_log.contains(QStringLiteral("Não existe dispositivos para atualizar!")));
}

void TstGuaritaDriver::moduloSilenciosoDeixaPendente()
{
    GuaritaTasks::Intervalos iv;
    // One second instead of the normal limit, so the test does not have to sit through it.
    iv.atualizacaoDispositivoSeg = 1;
    montar(iv);
    dde(20, GuaritaCenario::kReceptor, "N", "S", "1");
    m_sim->responder = false;
    m_t->receberMensagem(QStringLiteral("{\"json\":\"0004\",\"client\":\"A\"}"));
    QVERIFY(!m_sim->esperar(1, 0x43).isEmpty());
    QCOMPARE(m_t->atualizacaoDSP(), QStringLiteral("Em Curso...."));
    QTRY_VERIFY(m_log.contains(QStringLiteral("Atualizacao Dispositivo de Receptores Finalizou por Timeout!")));
    // Read without waiting: the state has to be back to idle by the time the time-out is logged.
    // The row below is untouched, so the credential is still due at the next load.
    QCOMPARE(m_t->atualizacaoDSP(), QStringLiteral("Stand By"));
    QCOMPARE(estadoDde(GuaritaCenario::kReceptor), (QStringList{"N", "S", "ATIVO"}));
}

void TstGuaritaDriver::receptorSemCanNaoPrendeOsEventos()
{
    QVERIFY(m_db->exec(QStringLiteral("INSERT INTO EQUIPAMENTOS (ID_CODIGO_EQP, ID_CODIGO_EQT_EQP, DS_EQUIPAMENTO_EQP, "
                                      "IC_HABILITADO_EQP, CD_NIVEL_ACES_EQP, CD_STATUS_EQP, CD_IP_EQP, CD_RECEPTOR_EQP) "
                                      "VALUES (%1, 2, 'RECEPTOR SEM NUMERO', 'True', '1', 'ATIVO', '', 901)")
                           .arg(kSemCan)));
    montar();
    dde(20, GuaritaCenario::kReceptor, "N", "S", "1");
    dde(20, kSemCan, "N", "S", "1");
    m_t->receberMensagem(QStringLiteral("{\"json\":\"0004\",\"client\":\"A\"}"));
    QVERIFY(!m_sim->esperar(1, 0x43).isEmpty());
    QTRY_VERIFY(m_log.contains(QStringLiteral("Fim da Atualização de Dispositivos")));
    // The receiver with a number got the credential; the other row waits for its number.
    QCOMPARE(quint8(m_sim->registroDe(chaveOk()).at(10)), quint8(0x04));
    QCOMPARE(estadoDde(GuaritaCenario::kReceptor), (QStringList{"N", "N", "INATIVO"}));
    QCOMPARE(estadoDde(kSemCan), (QStringList{"N", "S", "ATIVO"}));
    QTRY_COMPARE(m_t->atualizacaoDSP(), QStringLiteral("Stand By"));
    // A resident's tag after the load still has to become a request, which shows that the
    // unfinished row does not keep the driver from handling events.
    m_sim->enviar1(GuaritaSim::quadroEvento(0, 1, GuaritaCenario::kCan, GuaritaCenario::kSerialOk, 1,
                                            QDateTime(QDate(2026, 3, 5), QTime(12, 0, 0))));
    QTRY_COMPARE(codigos(m_regras, QStringLiteral("0001")).size(), 1);
    // init() empties only the distribution table, so this receiver would otherwise stay in the
    // database for the tests that follow.
    QVERIFY(m_db->exec(QStringLiteral("DELETE FROM EQUIPAMENTOS WHERE ID_CODIGO_EQP = %1").arg(kSemCan)));
}

void TstGuaritaDriver::speedLoadPeloTipo()
{
    montar();
    QString erro;
    QVERIFY2(m_t->Carregar_Speed_Load(&erro), qPrintable(erro));
    // The resident's credential on both receivers (one of them off his route); the
    // inactive resident's credential not at all.
    QStringList vistos;
    // Each line is written as person@receiver. Person 10 is the active resident and 11 the
    // inactive one.
    for (const auto &l : m_t->linhasSpeedLoad())
        vistos << l.pessoa + QLatin1Char('@') + l.receptor;
    QVERIFY(vistos.contains(QStringLiteral("10@1")) && vistos.contains(QStringLiteral("10@3")));
    QVERIFY(vistos.filter(QStringLiteral("11@")).isEmpty());
    // The load starts only with the confirming word; with an empty text it is refused and nothing
    // has been sent when the real start follows.
    QVERIFY(!m_t->Iniciar_Speed_Load(QString()));
    QVERIFY(m_t->Iniciar_Speed_Load(QStringLiteral("ATUALIZAR")));
    QVERIFY(!m_sim->esperar(1, 0x43).isEmpty());
    QCOMPARE(quint8(m_sim->quadros(1, 0x43).first().at(2)), quint8(0x01));
    QTRY_VERIFY(m_log.contains(QStringLiteral("Fim de Atualização!")));
    const QByteArray reg = m_sim->registroDe(chaveOk());
    QCOMPARE(quint8(reg.at(10)), quint8(0x05));
    QCOMPARE(reg.mid(11, 18), QByteArray("10 JOAO MORADOR   "));
    // Two lines for the same credential become a single record with both receiver bits, not one
    // frame for each receiver.
    QCOMPARE(m_sim->quadros(1, 0x43).size(), 1);
    QVERIFY(!m_sim->esperar(1, 0x2B).isEmpty());
}

void TstGuaritaDriver::limpezaDosDesativados()
{
    montar();
    QVERIFY(m_db->exec(QStringLiteral(
        "INSERT INTO DISPOSITIVOS (ID_CODIGO_DSP, ID_CODIGO_PES_DSP, ID_CODIGO_DPT_DSP, ID_CODIGO_VEI_DSP, "
        "CD_DISPOSITIVO_DSP, CD_STATUS_DSP, IC_ATUAL_DIST_DSP, TS_ULT_ATU_DSP) VALUES "
        "(30, 10, 1, 0, '16145763', 'INATIVO', 'S', NOW()), (31, 10, 1, 0, '16145764', 'INATIVO', 'S', NOW()), "
        "(32, 10, 1, 0, '16145764', 'ATIVO', 'S', NOW()), "
        "(33, 10, 1, 0, '16145765', 'INATIVO', 'S', NOW() - INTERVAL 1 DAY)")));
    // Within 10 minutes: only the code no active credential holds.
    m_t->receberMensagem(QStringLiteral("{\"json\":\"0003\",\"client\":\"A\"}"));
    QVERIFY(!m_sim->esperar(1, 0x43).isEmpty());
    QTRY_VERIFY(!m_t->ocupado());
    QCOMPARE(m_sim->quadros(1, 0x43).size(), 1);
    // The stored code joins two decimal parts: 161 is A1 and 45763 is B2C3, so 16145763 becomes
    // 0A1B2C3 with the kind digit 1 in front. After the operation 04 that gives 10 A1 B2 C3. Code
    // 16145764 stays because row 32 is active with it, and row 33 is a day too old for this
    // request.
    QCOMPARE(m_sim->quadros(1, 0x43).first().mid(2, 5), QByteArray::fromHex("0410A1B2C3"));
    QVERIFY(m_bus.isEmpty());
    // The daily one looks back 7 days, once a day, within its hours only.
    const QDate hoje = QDate::currentDate();
    drivers::LimpezaDiaria *diaria = m_t->limpezaDiaria();
    // The clock is replaced by a function, but the date stays today's because the rows were
    // stamped with the server's current time and the look-back depends on it.
    diaria->agora = [hoje] { return QDateTime(hoje, QTime(9, 15)); };
    diaria->verificar();
    QVERIFY(!diaria->ultima().isValid());
    diaria->agora = [hoje] { return QDateTime(hoje, QTime(12, 30)); };
    diaria->verificar();
    QCOMPARE(diaria->ultima(), hoje);
    // The request above sent frame 0. The daily run deletes 16145763 once more as frame 1 and then
    // 16145765, which is one day old and within the 7 days, as frame 2.
    QVERIFY(!m_sim->esperar(1, 0x43, 2, 5000).isEmpty());
    QCOMPARE(m_sim->quadros(1, 0x43).at(2).mid(2, 5), QByteArray::fromHex("0410A1B2C5"));
    QTRY_VERIFY(!m_t->ocupado());
    diaria->agora = [hoje] { return QDateTime(hoje, QTime(12, 45)); };
    diaria->verificar();
    // Fifteen minutes later on the same day nothing is queued, because the date of the last run is
    // already today's.
    QCOMPARE(m_fila->pendentes(), 0);
    // The next day, within the hours again.
    diaria->agora = [hoje] { return QDateTime(hoje.addDays(1), QTime(3, 5)); };
    diaria->verificar();
    // 03:05 lies within the hours as 12:30 does, while 09:15 did not. With the date changed the
    // run is due again.
    QCOMPARE(diaria->ultima(), hoje.addDays(1));
    QVERIFY(m_db->exec(QStringLiteral("DELETE FROM DISPOSITIVOS WHERE ID_CODIGO_DSP BETWEEN 30 AND 33")));
}

void TstGuaritaDriver::labels()
{
    montar();
    m_t->receberMensagem(QStringLiteral("{\"json\":\"0016\",\"client\":\"3\"}"));
    QTRY_COMPARE_WITH_TIMEOUT(codigos(m_bus, QStringLiteral("0098")).size(), 1, 30000);
    // The blocks take positions 1 to 26, one for each letter, and the receivers begin at 27. Texts
    // are padded with blanks to 8 bytes.
    QCOMPARE(m_sim->labels.size(), 186);
    QCOMPARE(m_sim->labels.value(1), QByteArray("BLOCO A "));
    QCOMPARE(m_sim->labels.value(27), QByteArray("REC RF 1"));
    QCOMPARE(m_sim->labels.value(186), QByteArray("SAIDA 4 "));
    QCOMPARE(codigos(m_bus, QStringLiteral("0011")).size(), 9);
    QCOMPARE(Pega_Execucao(QString(), codigos(m_bus, QStringLiteral("0098")).first(), QStringLiteral("dados")),
             QStringLiteral("Labels do Módulo Guarita atualizados com sucesso!"));

    // Read back, a label with a quote among them.
    m_sim->labels[41] = QByteArray("POR\"TA  ");
    // The "0098" that ended the writing would otherwise satisfy the wait for the end of the
    // reading.
    m_bus.clear();
    m_t->receberMensagem(QStringLiteral("{\"json\":\"0009\",\"client\":\"3\"}"));
    QTRY_COMPARE_WITH_TIMEOUT(codigos(m_bus, QStringLiteral("0098")).size(), 1, 30000);
    const QStringList partes = codigos(m_bus, QStringLiteral("0012"));
    QCOMPARE(partes.size(), 10);
    QList<int> tamanhos;
    for (int i = 0; i < partes.size(); ++i) {
        const QJsonDocument m = QJsonDocument::fromJson(partes.at(i).toUtf8());
        QVERIFY2(m.isObject(), qPrintable(partes.at(i)));
        QCOMPARE(m.object().value(QStringLiteral("parte")).toString(), QString::number(i + 1));
        QCOMPARE(m.object().value(QStringLiteral("client")).toString(), QStringLiteral("3"));
        const QString texto = m.object().value(QStringLiteral("dados")).toString();
        // The items inside "dados" use # in place of the double quote so that they can sit in a
        // JSON string. Turning it back and adding brackets gives an array; a quote that belongs to
        // a label must survive this.
        const QJsonDocument itens = QJsonDocument::fromJson("[" + texto.toUtf8().replace('#', '"') + "]");
        QVERIFY2(itens.isArray(), qPrintable(texto));
        tamanhos << int(itens.array().size());
        // The first part holds 19 labels and the next ones 20, so part 3 begins at 19 + 20 + 1 =
        // 40. Its second item is label 41, the one with the quote.
        if (i == 2) {
            QCOMPARE(itens.array().at(0).toObject().value(QStringLiteral("label")).toString(), QStringLiteral("SAIDA 3 "));
            QCOMPARE(itens.array().at(1).toObject().value(QStringLiteral("label")).toString(), QStringLiteral("POR\"TA  "));
        }
    }
    // The sizes add up to the full set: 19 + 8 x 20 + 7 = 186.
    QCOMPARE(tamanhos, (QList<int>{19, 20, 20, 20, 20, 20, 20, 20, 20, 7}));

    // A table without all its blocks is not written.
    QVERIFY(m_db->exec(QStringLiteral("DELETE FROM GUARITA_BLOCOS WHERE CD_BLOCO_GBL = 'Z'")));
    const int escritos = int(m_sim->quadros(2, 0x15).size());
    m_t->Enviar_Labels_Guarita(QStringLiteral("3"));
    // Refused before any work is queued: the indicator is off at once and the number of label
    // writes on port 2 has not changed. The missing row is put back for later tests.
    QVERIFY(!m_t->ocupado());
    QCOMPARE(m_fila->pendentes(), 0);
    QCOMPARE(m_sim->quadros(2, 0x15).size(), escritos);
    QVERIFY(m_db->exec(QStringLiteral("INSERT INTO GUARITA_BLOCOS (CD_BLOCO_GBL, DS_BLOCO_GBL) VALUES ('Z', 'BLOCO Z')")));
}

void TstGuaritaDriver::labelsCedemAoAcesso()
{
    GuaritaTasks::Intervalos iv;
    iv.pausaLabelsEventoMs = 1500;
    montar(iv);
    // A resident's tag during a label reading: the reading's next step waits the longer
    // pause once, then goes on at its own pace to the end.
    m_t->receberMensagem(QStringLiteral("{\"json\":\"0009\",\"client\":\"3\"}"));
    // Index 5 is the sixth label read, so the reading is well under way when the tag arrives.
    QVERIFY(!m_sim->esperar(2, 0x16, 5).isEmpty());
    m_sim->enviar1(GuaritaSim::quadroEvento(0, 1, GuaritaCenario::kCan, GuaritaCenario::kSerialOk, 2,
                                            QDateTime(QDate(2026, 3, 5), QTime(12, 0, 0))));
    QTRY_COMPARE(codigos(m_regras, QStringLiteral("0001")).size(), 1);
    QElapsedTimer desdeOAcesso;
    desdeOAcesso.start();
    const int lidos = int(m_sim->quadros(2, 0x16).size());
    QVERIFY(!m_sim->esperar(2, 0x16, lidos, 5000).isEmpty());
    // The pause is 1500 ms, but the timer starts only when the test has seen the request, a little
    // after the driver began to wait. The bound of 1000 ms leaves room for that and is still far
    // above the normal pace.
    QVERIFY2(desdeOAcesso.elapsed() >= 1000, qPrintable(QString::number(desdeOAcesso.elapsed())));
    // This limit also proves that the long pause is taken once: at 1500 ms for each of the roughly
    // 180 labels left, the reading would need about 270 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(codigos(m_bus, QStringLiteral("0098")).size(), 1, 30000);
    QCOMPARE(codigos(m_bus, QStringLiteral("0012")).size(), 10);
}

void TstGuaritaDriver::listaDeDispositivos()
{
    // The list is exported to a file later on, so the test works in a temporary home directory
    // that must outlive the driver's work in it.
    TempHome home;
    montar();
    // 300 remote controls; the resident's own among them.
    for (int i = 0; i < 299; ++i) {
        // The key is the kind digit 1 and a seven-digit serial, from 10100000 upwards for the 299
        // records. With the fields added next each record reaches 4 + 7 + 18 + 3 + 7 = 39 bytes.
        QByteArray r = QByteArray::fromHex(QStringLiteral("1%1").arg(0x100000 + i, 7, 16, QLatin1Char('0')).toLatin1());
        r += QByteArray::fromHex("0000010100000F") + QByteArray("MORADOR SILVA     ") + QByteArray::fromHex("001F00")
             + QByteArray(7, ' ');
        m_sim->registros.insert(r.left(4), r);
    }
    m_sim->registros.insert(chaveOk(), chaveOk() + QByteArray::fromHex("000001010000FF") + QByteArray("JOAO     ").leftJustified(18, ' ')
                                           + QByteArray::fromHex("001603") + QByteArray("ABC1D23"));
    m_sim->partesPorLote = 3;
    m_t->receberMensagem(QStringLiteral("{\"json\":\"0026\",\"client\":\"4\"}"));
    QTRY_COMPARE(codigos(m_bus, QStringLiteral("0099")).size(), 1);
    QCOMPARE(Pega_Execucao(QString(), m_bus.first(), QStringLiteral("timeout")), QStringLiteral("30"));
    // The message with "fim" set to "S" closes the list. The check for an empty list comes first
    // because last() may not be called on one.
    QTRY_VERIFY_WITH_TIMEOUT(!codigos(m_bus, QStringLiteral("0027")).isEmpty()
                                 && Pega_Execucao(QString(), codigos(m_bus, QStringLiteral("0027")).last(),
                                                  QStringLiteral("fim")) == QLatin1String("S"),
                             30000);
    const QStringList lotes = codigos(m_bus, QStringLiteral("0027"));
    QCOMPARE(lotes.size(), 12);
    int total = 0;
    for (const QString &l : lotes) {
        const QJsonObject o = QJsonDocument::fromJson(l.toUtf8()).object();
        QCOMPARE(o.value(QStringLiteral("client")).toString(), QStringLiteral("4"));
        total += int(o.value(QStringLiteral("dispositivos")).toArray().size());
    }
    QCOMPARE(total, 300);
    const QJsonObject ultimo = QJsonDocument::fromJson(lotes.last().toUtf8()).object();
    // One more than the 300 devices: row 0 of the list holds the column headings, so devices start
    // at index 1. The same 301 is found in the driver's own list.
    QCOMPARE(ultimo.value(QStringLiteral("rowcount")).toString(), QStringLiteral("301"));
    QCOMPARE(ultimo.value(QStringLiteral("dispositivos")).toArray().first().toObject().keys().size(), 15);
    QCOMPARE(m_t->listaDispositivos().size(), 301);
    QTRY_VERIFY(!m_t->ocupado());
    // The resident's remote control, decoded and owned.
    const auto linha = std::find_if(m_t->listaDispositivos().cbegin(), m_t->listaDispositivos().cend(),
                                    [](const QStringList &l) { return l.value(2) == GuaritaCenario::kSerialOk; });
    QVERIFY(linha != m_t->listaDispositivos().cend());
    // The record in the module says only JOAO; the full name is that of the credential's owner in
    // the database. The plate in column 13 is taken from the last seven bytes of the record.
    QCOMPARE(linha->value(7), QStringLiteral("JOAO MORADOR"));
    QCOMPARE(linha->value(13), QStringLiteral("ABC1D23"));

    // One record a reply, with filters: orphans named silva in unit 101.
    m_sim->registrosPorLote = 1;
    m_sim->partesPorLote = 2;
    m_t->filtros.nome = QStringLiteral("silva");
    m_t->filtros.unidade = QStringLiteral("101");
    m_t->filtros.orfaos = true;
    m_t->Ler_Dispositivos_Progressivo();
    // The counter includes devices that the filters leave out, so it reaches 300 again. The list
    // also has 300 rows, but these are the headings and 299 matches: the resident's own device has
    // an owner and is no orphan.
    QTRY_VERIFY_WITH_TIMEOUT(m_t->dispositivosRecebidos() == 300 && !m_t->ocupado(), 60000);
    QCOMPARE(m_t->listaDispositivos().size(), 300);
    // The filter was typed in lower case and the records are in upper case, so the name is
    // compared without regard to case.
    QCOMPARE(m_t->listaDispositivos().at(1).value(4).trimmed(), QStringLiteral("MORADOR SILVA"));
    m_t->filtros = {};

    // Exported for a spreadsheet.
    const QString csv = m_t->Gerar_CSV();
    QCOMPARE(csv, home.file(QStringLiteral("Temp/output.csv")));
    QFile f(csv);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> linhas = f.readAll().split('\n');
    // The literal is split in two because a hex escape takes in as many hex digits as follow;
    // joined, the 0 of the heading would become part of \xBF. The three bytes are the UTF-8 mark
    // that tells a spreadsheet the encoding.
    QVERIFY(linhas.first().startsWith("\xEF\xBB\xBF" "0-Reg.;1-Tipo;"));
    // The apostrophe in front of the code makes a spreadsheet keep it as text, so leading zeros
    // are not dropped.
    QCOMPARE(linhas.at(1).split(';').at(3), QByteArray("'") + Hex2Wieg(QStringLiteral("0100000")).toLatin1());
}

void TstGuaritaDriver::excluirDaLista()
{
    TempHome home;
    montar();
    for (int i = 0; i < 3; ++i) {
        QByteArray r = QByteArray::fromHex(QStringLiteral("3%1").arg(0xA00000 + i, 7, 16, QLatin1Char('0')).toLatin1());
        m_sim->registros.insert(r.left(4), r + QByteArray(35, '\0'));
    }
    // A record of kind 5 goes in with the three of kind 3. It is listed as BIOMETRIA and serves
    // the refusal near the end.
    m_sim->registros.insert(QByteArray::fromHex("53000001"), QByteArray::fromHex("53000001") + QByteArray(35, '\0'));
    // The list is read even while a credential write is outstanding.
    m_t->setAtualizacaoDSP(QStringLiteral("Em Curso...."));
    m_t->Ler_Dispositivos_Progressivo();
    QTRY_VERIFY(m_log.contains(QStringLiteral("Leitura finalizada!")));
    m_t->setAtualizacaoDSP(QStringLiteral("Stand By"));
    QTRY_VERIFY(!m_t->ocupado());
    bool primeira = false;
    // A wrong password is refused first, even while the module is busy.
    m_t->Liga_Desliga_aidWait(true, QStringLiteral("X"));
    QCOMPARE(m_t->Excluir_Disp(1, QStringLiteral("errada")), GuaritaTasks::Exclusao::SenhaInvalida);
    // With the right password the busy state decides. The password is accepted in either letter
    // case, as this call and the later ones show.
    QCOMPARE(m_t->Excluir_Disp(1, QStringLiteral("k738205")), GuaritaTasks::Exclusao::Ocupado);
    m_t->Liga_Desliga_aidWait(false, QStringLiteral("X"));
    QCOMPARE(m_t->Excluir_Disp(1, QStringLiteral("k738205"), &primeira), GuaritaTasks::Exclusao::Ok);
    // The flag is set for the first deletion and not for the second one below, so a caller can
    // tell the two apart.
    QVERIFY(primeira);
    // A deleted device keeps its row and is only marked. The indexes of the others do not shift,
    // which is why the next deletion uses 2 and a repeat at 1 is recognised.
    QTRY_COMPARE(m_t->listaDispositivos().at(1).value(1), QStringLiteral("EXCLUIDO"));
    QCOMPARE(m_sim->registros.size(), 3);
    QTRY_VERIFY(!m_t->ocupado());
    QCOMPARE(m_t->Excluir_Disp(1, QStringLiteral("K738205")), GuaritaTasks::Exclusao::JaExcluido);
    QCOMPARE(m_t->Excluir_Disp(2, QStringLiteral("K738205"), &primeira), GuaritaTasks::Exclusao::Ok);
    QVERIFY(!primeira);
    QTRY_COMPARE(m_sim->registros.size(), 2);
    QTRY_VERIFY(!m_t->ocupado());
    // A listed kind that no record command carries is refused before anything is queued.
    QCOMPARE(m_t->listaDispositivos().at(4).value(1), QStringLiteral("BIOMETRIA"));
    QCOMPARE(m_t->Excluir_Disp(4, QStringLiteral("K738205")), GuaritaTasks::Exclusao::TipoSemCodigo);
    QCOMPARE(m_fila->pendentes(), 0);
    QVERIFY(!m_t->ocupado());
    // Clears the frames seen so far, so that the 0x2B found next is the one this restore sends. It
    // empties the module, including the record that could not be deleted singly.
    m_sim->limparRecebidos();
    m_t->Restore_Dispositivo();
    QVERIFY(!m_sim->esperar(1, 0x2B).isEmpty());
    QVERIFY(m_sim->registros.isEmpty());
}

QTEST_MAIN(TstGuaritaDriver)
#include "tst_guarita_driver.moc"
