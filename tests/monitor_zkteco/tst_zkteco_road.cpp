// ZKTeco terminals through the real monitor program and its rules engine, each behaving as the
// maker documents its terminals: on two server ports they register and take their settings,
// ask on line and get their own decisions (the door opens), upload the accesses they decided
// in batches until acknowledged, raise panics and duress, take every pending distribution row
// phase by phase and a full load one command per poll; and the requests that must be refused
// are.
#include "GuaritaCenario.h"
#include "InstallSettings.h"
#include "Json.h"
#include "MonitorFixture.h"
#include "TestDb.h"
#include "ZkCenario.h"
#include "ZkSim.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace velmor;
using namespace velmor::test;
using velmor::sim::ZkPedido;
using velmor::sim::ZkSim;

class TstZktecoRoad : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void registroEPush();
    void autorizacaoNoServidorDeRegras();
    void duasAoMesmoTempo();
    void decisaoAlheiaOuTardiaNaoResponde();
    void eventosDecididosPeloTerminal();
    void loteDeEventosGravadoUmaVez();
    void panicoComCredencialDePanico();
    void distribuicaoDeUmaPessoa();
    void remocaoReincluiOQueResta();
    void remocaoApagaOUsuario();
    void comandoRecusadoRepeteAFase();
    void comandoSempreRecusadoFicaAberto();
    void cargaTotal();
    void cargaTotalSemResultados();
    void pedidosRecusados();

private:
    QString valor(const QString &sql) { return valorSql(*m_db, sql); }
    // Answers of the request, waited for.
    QString texto(ZkPedido *p, int timeoutMs = 10000)
    {
        if (!ZkSim::esperar(p, timeoutMs))
            return QStringLiteral("<sem resposta>");
        return QString::fromUtf8(p->corpo);
    }
    void inserirDde(int id, int dsp, int equip, const QString &inclusao)
    {
        QString erro;
        QVERIFY2(m_db->exec(QStringLiteral("INSERT INTO DISTRIBUICAO_DISP_EQUIP (ID_CODIGO_DDE, ID_CODIGO_DSP_DDE, "
                                           "ID_CODIGO_EQP_DDE, IC_EXCLUSAO_DDE, IC_INCLUSAO_DDE, IC_EM_ROTA_DDE, "
                                           "IC_SEGUNDA_ATUAL_ZK_DDE, CD_STATUS_DDE, CD_SEQ_CARGA_DDE, TS_RECADASTRO_DDE, "
                                           "CD_USU_CAD_DDE, TS_CADASTRO_DDE) VALUES (%1, %2, %3, 'S', '%4', '1', 'N', "
                                           "'ATIVO', 0, NOW(), 0, NOW())")
                                .arg(id)
                                .arg(dsp)
                                .arg(equip)
                                .arg(inclusao),
                            &erro),
                 qPrintable(erro));
    }
    bool linhaFechada(int dde, int timeoutMs = 30000)
    {
        QDeadlineTimer prazo(timeoutMs);
        while (!prazo.hasExpired()) {
            if (valor(QStringLiteral("SELECT CD_STATUS_DDE FROM DISTRIBUICAO_DISP_EQUIP WHERE ID_CODIGO_DDE = %1").arg(dde))
                == QLatin1String("INATIVO"))
                return true;
            esperarMs(50);
        }
        return false;
    }

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<MonitorProcess> m_monitor;
    QTemporaryDir m_fotos;
    QTcpServer m_ocupada;
    std::unique_ptr<ZkSim> m_t1, m_t2;
    OuvinteBus m_bus;
    quint16 m_p1 = 0, m_p2 = 0;
};

void TstZktecoRoad::initTestCase()
{
    m_db = std::make_unique<TestDatabase>(QStringLiteral("zkteco_road"));
    QVERIFY2(m_db->ok(), qPrintable(m_db->error()));
    const quint16 bus = freePort(), regras = freePort();
    m_p1 = freePort();
    m_p2 = freePort();
    // A third configured port that something else holds: that listener fails, the others serve.
    QVERIFY(m_ocupada.listen(QHostAddress::Any, 0));
    QString erro;
    QVERIFY2(prepararBanco(*m_db, bus, regras, &erro), qPrintable(erro));
    QVERIFY2(ZkCenario::criar(*m_db, bus, regras,
                              {{51, QStringLiteral("ZK1"), QStringLiteral("127.0.0.21"), m_p1},
                               {52, QStringLiteral("ZK2"), QStringLiteral("127.0.0.22"), m_p2},
                               {53, QStringLiteral("ZK3"), QStringLiteral("127.0.0.23"), m_ocupada.serverPort()}},
                              m_fotos.path() + QLatin1Char('/'), &erro),
             qPrintable(erro));
    m_t1 = std::make_unique<ZkSim>(QStringLiteral("ZK1"), QStringLiteral("127.0.0.21"), m_p1);
    m_t2 = std::make_unique<ZkSim>(QStringLiteral("ZK2"), QStringLiteral("127.0.0.22"), m_p2);
    m_t1->intervaloPollMs = m_t2->intervaloPollMs = 20;
    m_monitor = std::make_unique<MonitorProcess>();
    QVERIFY(m_monitor->ok());
    // The monitor reads the master password with the key it was stored under.
    m_monitor->setInstallSetting(Instalacao::ChaveEmail, installSetting(Instalacao::ChaveEmail));
    QVERIFY2(m_monitor->start(m_db->dataSource(), bus), "the monitor did not start");
    QVERIFY(m_bus.conectar(bus));
    // The window gets both ports from the main window and listens on each.
    QDeadlineTimer prazo(60000);
    bool ok = false;
    while (!prazo.hasExpired() && !(ok = m_t1->registrar() && m_t2->registrar()))
        esperarMs(200);
    QVERIFY2(ok, qPrintable(QStringLiteral("the terminals could not register: ") + m_t1->falhaRegistro + m_t2->falhaRegistro));
    // The window reaches the rules server a few seconds after it opens (retry every 4 s):
    // the tests start once a decision comes back.
    ok = false;
    while (!prazo.hasExpired() && !ok) {
        std::unique_ptr<ZkPedido> p(m_t2->autorizar(QStringLiteral("12"), QStringLiteral("60000"), QStringLiteral("4"),
                                                    QDateTime::currentDateTime()));
        ok = texto(p.get()).startsWith(QLatin1String("AUTH=SUCCESS"));
    }
    QVERIFY2(ok, "no decision from the rules engine");
}

void TstZktecoRoad::cleanupTestCase()
{
    if (m_monitor)
        m_monitor->stop();
}

void TstZktecoRoad::registroEPush()
{
    // Registered with its options, then the settings asked for with an empty POST: both took.
    QVERIFY(m_t1->registrado() && m_t2->registrado());
    const int sessao = m_t1->configuracao.value(QStringLiteral("SessionID")).toInt();
    QVERIFY(sessao >= 1 && sessao <= 99999);
    QCOMPARE(m_t1->configuracao.value(QStringLiteral("PushProtVer")), QStringLiteral("3.1.2"));
    QCOMPARE(m_t1->configuracao.value(QStringLiteral("RequestDelay")), QStringLiteral("1"));
    QCOMPARE(m_t1->configuracao.value(QStringLiteral("TimeoutSec")), QStringLiteral("10"));
    std::unique_ptr<ZkPedido> r(m_t2->get(QStringLiteral("/iclock/registry")));
    QCOMPARE(texto(r.get()), QStringLiteral("RegistryCode={52}\r\n"));
    std::unique_ptr<ZkPedido> g(m_t1->get(QStringLiteral("/iclock/cdata")));
    QCOMPARE(texto(g.get()), QStringLiteral("OK"));
    // The terminal's state goes up on its own and is acknowledged.
    std::unique_ptr<ZkPedido> e(m_t1->rtstate());
    QCOMPARE(texto(e.get()), QStringLiteral("OK"));
    // Every answer so far told the date.
    QCOMPARE(m_t1->respostasSemData + m_t2->respostasSemData, 0);
    QVERIFY(!g->data.isEmpty());
}

void TstZktecoRoad::autorizacaoNoServidorDeRegras()
{
    // At the terminal without panic on its reader (at the other, a card means panic: "PI").
    const QDateTime agora = QDateTime::currentDateTime();
    // The card is looked up as a card (verify type 4): granted, and the door opens.
    std::unique_ptr<ZkPedido> ok(m_t2->autorizar(QStringLiteral("10"), QStringLiteral("40817"), QStringLiteral("4"), agora));
    const QString r = texto(ok.get());
    QVERIFY2(r.startsWith(QLatin1String("AUTH=SUCCESS\r\ntime=")), qPrintable(r));
    QVERIFY(r.contains(QLatin1String("\tpin=10\tcardno=40817\taddrtype=1\teventaddr=1\tevent=0\tinoutstatus=1\tverifytype=4\r\n")));
    QVERIFY2(ZkSim::abrePorta(r), qPrintable(r));
    QTRY_COMPARE_WITH_TIMEOUT(valor(QStringLiteral("SELECT CD_CRITICA_PAS FROM PASSAGEM WHERE ID_CODIGO_PES_PAS = 10 "
                                                   "AND ID_CODIGO_EQP_PAS = 52")),
                              QStringLiteral("OK"), 5000);

    std::unique_ptr<ZkPedido> nao(m_t2->autorizar(QStringLiteral("11"), QStringLiteral("50000"), QStringLiteral("4"), agora));
    const QString rn = texto(nao.get());
    QVERIFY2(rn.startsWith(QLatin1String("AUTH=FAILED\r\n")) && !ZkSim::abrePorta(rn), qPrintable(rn));

    // A terminal whose clock is 20 s off is answered "OK", whatever the decision.
    std::unique_ptr<ZkPedido> velho(m_t2->autorizar(QStringLiteral("10"), QStringLiteral("40817"), QStringLiteral("4"),
                                                    agora.addSecs(-20)));
    QCOMPARE(texto(velho.get()), QStringLiteral("OK"));
}

void TstZktecoRoad::duasAoMesmoTempo()
{
    // Refused at one terminal, granted (a card at a panic reader) at the other, at once.
    const QDateTime agora = QDateTime::currentDateTime();
    std::unique_ptr<ZkPedido> a(m_t2->autorizar(QStringLiteral("11"), QStringLiteral("50000"), QStringLiteral("4"), agora));
    std::unique_ptr<ZkPedido> b(m_t1->autorizar(QStringLiteral("12"), QStringLiteral("60000"), QStringLiteral("4"), agora));
    const QString ra = texto(a.get()), rb = texto(b.get());
    QVERIFY2(ra.startsWith(QLatin1String("AUTH=FAILED")) && ra.contains(QLatin1String("pin=11\t")), qPrintable(ra));
    QVERIFY2(rb.startsWith(QLatin1String("AUTH=SUCCESS")) && rb.contains(QLatin1String("pin=12\t")), qPrintable(rb));
}

void TstZktecoRoad::decisaoAlheiaOuTardiaNaoResponde()
{
    // A person number the engine cannot read: it decides nothing, so the request waits.
    const QString pin = QStringLiteral("99999999999999999999");
    const QDateTime agora = QDateTime::currentDateTime();
    QElapsedTimer relogio;
    relogio.start();
    std::unique_ptr<ZkPedido> p(m_t1->autorizar(pin, QStringLiteral("0"), QStringLiteral("1"), agora));
    esperarMs(300);
    // Decisions for the same person at another terminal, and for another person here.
    const QString hora = agora.toString(QStringLiteral("HH:mm:ss"));
    auto decisao = [&](const QString &eqp, const QString &pes) {
        return Json_0002(QStringLiteral("OK"), QString(), QString(), eqp, QStringLiteral("23"), QStringLiteral("1"),
                         QString(), QString(), QString(), QString(), QString(), QString(), hora, QString(), QString(),
                         QString(), QString(), QStringLiteral("P"), QString(), QString(), QString(), QString(), QString(),
                         QString(), pes, QString(), QString(), QString(), QStringLiteral("ON"), QString(), QString());
    };
    m_bus.enviar(decisao(QStringLiteral("52"), pin));
    m_bus.enviar(decisao(QStringLiteral("51"), QStringLiteral("10")));
    const QString r = texto(p.get());
    QVERIFY2(r.startsWith(QLatin1String("AUTH=TIMEOUT\r\n")), qPrintable(r));
    QVERIFY(r.endsWith(QLatin1String("CONTROL DEVICE 01010105")));
    QVERIFY(relogio.elapsed() >= 4000);
    // The late decision finds nothing to answer; the next request is decided on its own.
    m_bus.enviar(decisao(QStringLiteral("51"), pin));
    std::unique_ptr<ZkPedido> q(m_t2->autorizar(QStringLiteral("11"), QStringLiteral("50000"), QStringLiteral("4"),
                                                QDateTime::currentDateTime()));
    const QString rq = texto(q.get());
    QVERIFY2(rq.startsWith(QLatin1String("AUTH=FAILED")), qPrintable(QString::number(q->status) + rq));
}

void TstZktecoRoad::eventosDecididosPeloTerminal()
{
    const QDateTime agora = QDateTime::currentDateTime();
    // Out of hours for a known card: acknowledged, recorded as "FH".
    std::unique_ptr<ZkPedido> a(m_t2->rtlog(QStringLiteral("10"), QStringLiteral("40817"), QStringLiteral("22"),
                                            QStringLiteral("4"), agora));
    QCOMPARE(texto(a.get()), QStringLiteral("OK"));
    QCOMPARE(a->status, 200);
    QTRY_COMPARE_WITH_TIMEOUT(valor(QStringLiteral("SELECT COUNT(*) FROM PASSAGEM WHERE ID_CODIGO_PES_PAS = 10 "
                                                   "AND CD_CRITICA_PAS = 'FH' AND ID_CODIGO_EQP_PAS = 52")),
                              QStringLiteral("1"), 5000);
    // A card nobody holds ("DD"), posted form-encoded: recorded with the card as its code.
    std::unique_ptr<ZkPedido> b(m_t1->rtlog(QStringLiteral("0"), QStringLiteral("777"), QStringLiteral("27"),
                                            QStringLiteral("4"), agora, true));
    QVERIFY(ZkSim::esperar(b.get()));
    QCOMPARE(b->status, 200);
    QTRY_COMPARE_WITH_TIMEOUT(valor(QStringLiteral("SELECT CONCAT(CD_CRITICA_PAD, ID_CODIGO_EQP_PAD, '/', CD_DISPOSITIVO_PAD) "
                                                   "FROM PASSAGEM_DIVERSOS WHERE CD_CRITICA_PAD = 'DD'")),
                              QStringLiteral("DD51/777"), 5000);
}

void TstZktecoRoad::loteDeEventosGravadoUmaVez()
{
    // One batch of the terminal's queue: a granted card, an unknown card, a password, a finger,
    // a duress password, the door opened (the terminal's own record) and a code nobody knows.
    // Minutes old, as a queue kept while the link was down: apart from the other tests' times.
    QDateTime t0 = QDateTime::currentDateTime().addSecs(-300);
    t0.setTime(QTime(t0.time().hour(), t0.time().minute(), t0.time().second()));
    const int panicos = int(m_bus.doCodigo(QStringLiteral("0036")).size());
    struct Caso {
        const char *pin, *cardno, *evento, *verifytype;
    };
    const Caso casos[] = {{"10", "40817", "0", "4"}, {"0", "778", "27", "4"}, {"10", "0", "0", "3"}, {"10", "0", "0", "1"},
                          {"10", "0", "101", "3"},   {"0", "0", "200", "200"},  {"10", "40817", "61", "4"}};
    for (int i = 0; i < 7; ++i)
        m_t2->registrarEvento(QLatin1String(casos[i].pin), QLatin1String(casos[i].cardno), QLatin1String(casos[i].evento),
                              QLatin1String(casos[i].verifytype), t0.addSecs(i));
    const int uploads = m_t2->uploads;
    std::unique_ptr<ZkPedido> p(m_t2->enviarEventos());
    QCOMPARE(texto(p.get()), QStringLiteral("OK"));
    QCOMPARE(m_t2->eventosPendentes(), 0);
    auto critica = [this, t0](int i) {
        return valor(QStringLiteral("SELECT GROUP_CONCAT(CD_CRITICA_PAS) FROM PASSAGEM WHERE ID_CODIGO_EQP_PAS = 52 "
                                    "AND TS_EVENTO_PAS = '%1'")
                         .arg(t0.addSecs(i).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
    };
    QTRY_COMPARE_WITH_TIMEOUT(critica(4), QStringLiteral("PI"), 10000);
    QCOMPARE(critica(0), QStringLiteral("OK"));
    QCOMPARE(critica(2), QStringLiteral("OK"));
    QCOMPARE(critica(3), QStringLiteral("OK"));
    QCOMPARE(critica(5), QString());
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM PASSAGEM_DIVERSOS WHERE CD_DISPOSITIVO_PAD = '778'")),
             QStringLiteral("1"));
    // The duress is a panic on the bus too, at a terminal without panic on its reader.
    QVERIFY(!m_bus.esperar(QStringLiteral("0036"), panicos).texto.isEmpty());
    // A restart sends the last batch again with its start record: nothing is recorded twice.
    const QString antes = valor(QStringLiteral("SELECT COUNT(*) FROM PASSAGEM WHERE ID_CODIGO_EQP_PAS = 52"));
    m_t2->reiniciar();
    std::unique_ptr<ZkPedido> q(m_t2->enviarEventos());
    QCOMPARE(texto(q.get()), QStringLiteral("OK"));
    m_t2->rtlog(QStringLiteral("12"), QStringLiteral("60000"), QStringLiteral("0"), QStringLiteral("4"), t0.addSecs(7));
    QTRY_COMPARE_WITH_TIMEOUT(critica(7), QStringLiteral("OK"), 10000);
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM PASSAGEM WHERE ID_CODIGO_EQP_PAS = 52")),
             QString::number(antes.toInt() + 1));
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM PASSAGEM_DIVERSOS WHERE CD_DISPOSITIVO_PAD = '778'")),
             QStringLiteral("1"));
    QCOMPARE(m_t2->uploads, uploads + 3);
    QVERIFY2(m_t2->respostasForaDoPadrao.isEmpty(), qPrintable(m_t2->respostasForaDoPadrao.join(QLatin1Char('|'))));
}

void TstZktecoRoad::panicoComCredencialDePanico()
{
    const int antes = int(m_bus.doCodigo(QStringLiteral("0036")).size());
    // Event 223 with a card (a type that accepts panic) at a terminal with panic on its reader,
    // posted form-encoded as some terminals do.
    std::unique_ptr<ZkPedido> p(m_t1->rtlog(QStringLiteral("10"), QStringLiteral("40817"), QStringLiteral("223"),
                                            QStringLiteral("4"), QDateTime::currentDateTime(), true));
    QVERIFY(ZkSim::esperar(p.get()));
    const QString m = m_bus.esperar(QStringLiteral("0036"), antes).texto;
    QVERIFY2(!m.isEmpty(), "no panic on the bus");
    QCOMPARE(Pega_Execucao(QString(), m, QStringLiteral("id_pessoa")), QStringLiteral("10"));
    QCOMPARE(Pega_Execucao(QString(), m, QStringLiteral("id_equip")), QStringLiteral("51"));
    QCOMPARE(Pega_Execucao(QString(), m, QStringLiteral("id_tp_disp")), QStringLiteral("3"));
    QCOMPARE(Pega_Execucao(QString(), m, QStringLiteral("id_disp")), QStringLiteral("20"));
    // The same at the terminal without panic raises nothing.
    std::unique_ptr<ZkPedido> q(m_t2->rtlog(QStringLiteral("10"), QStringLiteral("40817"), QStringLiteral("223"),
                                            QStringLiteral("4"), QDateTime::currentDateTime()));
    QVERIFY(ZkSim::esperar(q.get()));
    esperarMs(500);
    QCOMPARE(int(m_bus.doCodigo(QStringLiteral("0036")).size()), antes + 1);
}

void TstZktecoRoad::distribuicaoDeUmaPessoa()
{
    // Two pending rows of the terminal: one "0004" carries out both.
    inserirDde(9001, 20, 51, QStringLiteral("S"));
    inserirDde(9004, 25, 51, QStringLiteral("S"));
    const int antes = int(m_t1->resultados.size());
    m_t1->iniciarPolls();
    m_bus.enviar(Json_0004(QStringLiteral("A")));
    QVERIFY2(linhaFechada(9001), "the row was not closed");
    QVERIFY2(linhaFechada(9004, 15000), "the second row waited for another pass");
    m_t1->pararPolls();
    QCOMPARE(m_t1->usuarios.keys(), QStringList({"10", "12"}));
    // The first phase deletes a user the terminal does not hold yet: refused as such, and
    // taken as done; every other command came back done, each under an id of its own.
    const auto rs = m_t1->resultados.mid(antes);
    QVERIFY(std::all_of(rs.begin(), rs.end(), [](const QPair<qint64, int> &r) { return r.second == 0 || r.second == -27; }));
    QVERIFY(m_t1->idsRepetidos.isEmpty());
    const auto u = m_t1->usuarios.value(QStringLiteral("10"));
    QCOMPARE(u.value(QStringLiteral("CardNo")), QStringLiteral("40817"));
    QCOMPARE(u.value(QStringLiteral("Password")), QStringLiteral("1234"));
    QCOMPARE(u.value(QStringLiteral("Name")), QStringLiteral("ANA"));
    QCOMPARE(m_t1->autorizacoes.value(QStringLiteral("10")).value(QStringLiteral("AuthorizeTimezoneId")),
             QStringLiteral("901"));
    QVERIFY(m_t1->fotos.value(QStringLiteral("10")).contains("JFIF-ANA"));
    // Fingers in columns 01 and 03 land as fingers 0 and 2.
    QCOMPARE(m_t1->templates, (QMap<QString, QString>{{QStringLiteral("10|1|0|0"), QStringLiteral("FP1")},
                                                      {QStringLiteral("10|1|2|0"), QStringLiteral("FP3")}}));
    QCOMPARE(valor(QStringLiteral("SELECT CONCAT(IC_INCLUSAO_DDE, IC_EXCLUSAO_DDE) FROM DISTRIBUICAO_DISP_EQUIP "
                                  "WHERE ID_CODIGO_DDE = 9001")),
             QStringLiteral("NN"));
}

void TstZktecoRoad::remocaoReincluiOQueResta()
{
    // The face goes; the person keeps the card, the password and the fingerprints.
    QString erro;
    QVERIFY(m_db->exec(QStringLiteral("UPDATE DISPOSITIVOS SET CD_STATUS_DSP = 'INATIVO' WHERE ID_CODIGO_DSP = 22"), &erro));
    inserirDde(9002, 22, 51, QStringLiteral("X"));
    const int antes = int(m_t1->comandos.size());
    m_t1->iniciarPolls();
    m_bus.enviar(Json_0004(QStringLiteral("A")));
    QVERIFY2(linhaFechada(9002, 40000), "the removal was not closed");
    m_t1->pararPolls();
    const QStringList cmds = m_t1->comandos.mid(antes);
    // Seven phases as removals, then seven as an inclusion.
    QVERIFY(cmds.first().endsWith(QLatin1String(":DATA DELETE user Pin=10")));
    QVERIFY(std::any_of(cmds.begin(), cmds.end(), [](const QString &c) { return c.contains(QLatin1String("DATA DELETE biophoto PIN=10")); }));
    QCOMPARE(valor(QStringLiteral("SELECT IC_SEGUNDA_ATUAL_ZK_DDE FROM DISTRIBUICAO_DISP_EQUIP WHERE ID_CODIGO_DDE = 9002")),
             QStringLiteral("S"));
    QCOMPARE(m_t1->usuarios.value(QStringLiteral("10")).value(QStringLiteral("CardNo")), QStringLiteral("40817"));
    QVERIFY(!m_t1->fotos.contains(QStringLiteral("10")));
    QCOMPARE(m_t1->templates.size(), 2);
}

void TstZktecoRoad::remocaoApagaOUsuario()
{
    // The inactive person's card goes: the terminal ends without the user and what was theirs.
    m_t1->usuarios.insert(QStringLiteral("11"), {{QStringLiteral("CardNo"), QStringLiteral("50000")}});
    m_t1->autorizacoes.insert(QStringLiteral("11"), {{QStringLiteral("AuthorizeTimezoneId"), QStringLiteral("901")}});
    inserirDde(9006, 24, 51, QStringLiteral("X"));
    m_t1->iniciarPolls();
    m_bus.enviar(Json_0004(QStringLiteral("A")));
    QVERIFY2(linhaFechada(9006), "the removal was not closed");
    m_t1->pararPolls();
    QVERIFY(!m_t1->usuarios.contains(QStringLiteral("11")));
    QVERIFY(!m_t1->autorizacoes.contains(QStringLiteral("11")));
    QVERIFY(m_t1->usuarios.contains(QStringLiteral("10")));
}

void TstZktecoRoad::comandoRecusadoRepeteAFase()
{
    inserirDde(9003, 25, 51, QStringLiteral("S"));
    m_t1->recusas << qMakePair(QStringLiteral("DATA UPDATE userauthorize Pin=12"), -1);
    // Whatever the terminal writes in CMD, the row moves on by its phase alone.
    m_t1->cmdResultado = QStringLiteral("DELETE");
    const int antes = int(m_t1->comandos.size());
    m_t1->iniciarPolls();
    m_bus.enviar(Json_0004(QStringLiteral("A")));
    QVERIFY2(linhaFechada(9003), "the row was not closed");
    m_t1->pararPolls();
    const QStringList cmds = m_t1->comandos.mid(antes);
    const auto vezes = std::count_if(cmds.begin(), cmds.end(), [](const QString &c) {
        return c.contains(QLatin1String("DATA UPDATE userauthorize Pin=12"));
    });
    QCOMPARE(vezes, 2);
    QCOMPARE(m_t1->autorizacoes.value(QStringLiteral("12")).value(QStringLiteral("AuthorizeTimezoneId")),
             QStringLiteral("901"));
    m_t1->cmdResultado.clear();
}

void TstZktecoRoad::comandoSempreRecusadoFicaAberto()
{
    // A command the terminal always refuses goes a few times, further apart each time; then
    // its row stays open for the next update and the terminal is left alone.
    inserirDde(9005, 25, 51, QStringLiteral("S"));
    const QString chave = QStringLiteral("DATA UPDATE userauthorize Pin=12");
    for (int i = 0; i < 10; ++i)
        m_t1->recusas << qMakePair(chave, -1);
    const int antes = int(m_t1->comandos.size());
    auto vezes = [&] {
        const QStringList cmds = m_t1->comandos.mid(antes);
        return int(std::count_if(cmds.begin(), cmds.end(), [&](const QString &c) { return c.contains(chave); }));
    };
    m_t1->iniciarPolls();
    m_bus.enviar(Json_0004(QStringLiteral("A")));
    QTRY_COMPARE_WITH_TIMEOUT(vezes(), 3, 20000);
    const int polls = m_t1->polls;
    QTRY_VERIFY_WITH_TIMEOUT(m_t1->polls > polls + 50, 20000);
    QCOMPARE(vezes(), 3);
    QCOMPARE(valor(QStringLiteral("SELECT CD_STATUS_DDE FROM DISTRIBUICAO_DISP_EQUIP WHERE ID_CODIGO_DDE = 9005")),
             QStringLiteral("ATIVO"));
    // The next update takes it up again.
    m_t1->recusas.clear();
    m_bus.enviar(Json_0004(QStringLiteral("A")));
    QVERIFY2(linhaFechada(9005), "the row was not taken up again");
    m_t1->pararPolls();
}

void TstZktecoRoad::cargaTotal()
{
    // The terminal holds someone who is no longer entitled; the load replaces everything.
    m_t1->usuarios.insert(QStringLiteral("77"), {{QStringLiteral("CardNo"), QStringLiteral("1")}});
    m_t1->templates.insert(QStringLiteral("77|1|0|0"), QStringLiteral("X"));
    QVERIFY(pedirCargaTotal(*m_db, 51));
    const int resultados = int(m_t1->resultados.size());
    m_t1->iniciarPolls();
    esperarMs(500);   // polls turn the terminal's lamp green
    const int refresh = int(m_bus.doCodigo(QStringLiteral("0034")).size());
    m_bus.enviar(Json_0028(QStringLiteral("A"), QString()));
    QTRY_COMPARE_WITH_TIMEOUT(valor(QStringLiteral("SELECT CONCAT(CD_STATUS_ATG, '/', TP_ATUALIZACAO_ATG) FROM "
                                                   "ATUALIZACAO_GERAL WHERE ID_CODIGO_EQP_ATG = 51")),
                              QStringLiteral("INATIVO/F"), 30000);
    m_t1->pararPolls();
    QCOMPARE(m_t1->usuarios.keys(), QStringList({"10", "12", "999"}));
    QCOMPARE(m_t1->usuarios.value(QStringLiteral("999")).value(QStringLiteral("Password")), QStringLiteral("4321"));
    QCOMPARE(m_t1->usuarios.value(QStringLiteral("999")).value(QStringLiteral("Privilege")), QStringLiteral("14"));
    QCOMPARE(m_t1->usuarios.value(QStringLiteral("12")).value(QStringLiteral("CardNo")), QStringLiteral("60000"));
    QCOMPARE(m_t1->autorizacoes.keys(), QStringList({"10", "12"}));
    QCOMPARE(m_t1->fusos.keys(), QStringList({"1", "901"}));
    QCOMPARE(m_t1->fusos.value(QStringLiteral("901")).value(QStringLiteral("MonTime1")), QStringLiteral("2359"));
    QCOMPARE(m_t1->templates, (QMap<QString, QString>{{QStringLiteral("10|1|0|0"), QStringLiteral("FP1")},
                                                      {QStringLiteral("10|1|2|0"), QStringLiteral("FP3")}}));
    QVERIFY(m_t1->fotos.isEmpty());   // the face was removed above
    // Every command of the load came back done, each under an id the terminal had not had.
    const auto rs = m_t1->resultados.mid(resultados);
    QVERIFY(!rs.isEmpty());
    QVERIFY(std::all_of(rs.begin(), rs.end(), [](const QPair<qint64, int> &r) { return r.second == 0; }));
    QVERIFY(m_t1->idsRepetidos.isEmpty());
    QVERIFY(m_bus.doCodigo(QStringLiteral("0034")).size() > refresh);
}

void TstZktecoRoad::cargaTotalSemResultados()
{
    // A terminal that takes every command but reports no result leaves the request open.
    QVERIFY(pedirCargaTotal(*m_db, 52));
    m_t2->silencioso = true;
    m_t2->iniciarPolls();
    esperarMs(500);
    m_bus.enviar(Json_0028(QStringLiteral("A"), QString()));
    QTRY_VERIFY_WITH_TIMEOUT(std::any_of(m_t2->comandos.begin(), m_t2->comandos.end(),
                                         [](const QString &c) { return c.endsWith(QLatin1String(":DATA DELETE user *")); }),
                             20000);
    // The whole load goes out, "FIM" is answered, and the request goes back to "ATIVO"/"N".
    QTRY_COMPARE_WITH_TIMEOUT(valor(QStringLiteral("SELECT CONCAT(CD_STATUS_ATG, '/', TP_ATUALIZACAO_ATG) FROM "
                                                   "ATUALIZACAO_GERAL WHERE ID_CODIGO_EQP_ATG = 52")),
                              QStringLiteral("ATIVO/N"), 30000);
    m_t2->pararPolls();
    m_t2->silencioso = false;
}

void TstZktecoRoad::pedidosRecusados()
{
    // Unknown serial from a terminal's address (terminals behind one router): no registration
    // code, and what it uploads is recorded nowhere.
    ZkSim estranho(QStringLiteral("NAOEXISTE"), QStringLiteral("127.0.0.21"), m_p1);
    QVERIFY(!estranho.registrar());
    std::unique_ptr<ZkPedido> a(estranho.get(QStringLiteral("/iclock/registry")));
    QCOMPARE(texto(a.get()), QStringLiteral("OK"));
    const QString passagens = valor(QStringLiteral("SELECT COUNT(*) FROM PASSAGEM"));
    std::unique_ptr<ZkPedido> ev(estranho.rtlog(QStringLiteral("12"), QStringLiteral("60000"), QStringLiteral("0"),
                                                QStringLiteral("4"), QDateTime::currentDateTime()));
    QVERIFY(ZkSim::esperar(ev.get()));
    esperarMs(500);
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM PASSAGEM")), passagens);
    // A sender that is no terminal of the family: refused, photos included.
    ZkSim alheio(QStringLiteral("ZK1"), QStringLiteral("127.0.0.29"), m_p1);
    std::unique_ptr<ZkPedido> b(alheio.get(QStringLiteral("/iclock/img/10.jpg")));
    QVERIFY(ZkSim::esperar(b.get()));
    QCOMPARE(b->status, 403);
    // Photos: served to a terminal; a name with a parent reference is refused.
    std::unique_ptr<ZkPedido> c(m_t1->get(QStringLiteral("/iclock/img/12.jpg")));
    QVERIFY(ZkSim::esperar(c.get()));
    QCOMPARE(c->status, 404);
    std::unique_ptr<ZkPedido> d(m_t1->enviar("GET", QStringLiteral("/iclock/img/..%2F10.jpg"), QStringLiteral("SN=ZK1")));
    QVERIFY(ZkSim::esperar(d.get()));
    QVERIFY(d->status >= 400);
    // A person that is no number: the authorisation is refused as a bad body.
    std::unique_ptr<ZkPedido> e(m_t1->autorizar(QStringLiteral("1\",\"x"), QStringLiteral("1"), QStringLiteral("4"),
                                                QDateTime::currentDateTime()));
    QVERIFY(ZkSim::esperar(e.get()));
    QCOMPARE(e->status, 400);
    // The port some other program holds was not taken; the others kept serving throughout.
    QVERIFY(m_ocupada.isListening());
}

QTEST_MAIN(TstZktecoRoad)
#include "tst_zkteco_road.moc"
