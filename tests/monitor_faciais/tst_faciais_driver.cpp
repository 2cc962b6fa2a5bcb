// The Hikvision and Intelbras windows' logic in process, against the real database and the
// simulated terminals pushing to the event server: each event's record for the rules server,
// what is dropped and how, the door opened on a virtual push-button with its failures, the
// Hikvision clock and event-host commands, and the server that stays open; the events'
// database work off the window's thread, in order, and a close with that work out.
#include "Db.h"
#include "FaciaisCenario.h"
#include "HikTasks.h"
#include "ItbTasks.h"
#include "Json.h"
#include "LapiClient.h"
#include "NiceTasks.h"
#include "MonitorFixture.h"
#include "RequestQueue.h"
#include "ServidorEventos.h"
#include "TestDb.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>

#include <memory>
#include <optional>

using namespace velmor;
using namespace velmor::test;
using Json = nlohmann::ordered_json;

class TstFaciaisDriver : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void hikvisionEventos();
    void hikvisionPanico();
    void hikvisionDescartes();
    void remetenteEstranho();
    void intelbrasEventos();
    void intelbrasDescartes();
    void botaoVirtual();
    void portaComFalhas();
    void comandosHikvision();
    void servidorFicaAberto();
    void niceVerificacoes_data();
    void niceVerificacoes();
    void niceDescartes();
    void nicePorta();
    void semSqlNaJanela();
    void ordemDosEventos();
    void quedaDoBanco();
    void fecharComEventosEmCurso();

private:
    // Notifies and waits for the records it gives: a door the terminal opened itself (status
    // 5) at a time of its own follows as the sentinel.
    QStringList nice(const std::function<void()> &notificar);
    // Pushes and waits for the records it gives; a sentinel access after it shows the end.
    QStringList hik(const Json &evento, sim::HikvisionSim *t = nullptr);
    QStringList itb(const QList<Json> &eventos);
    QStringList ate(const std::function<void()> &empurrar, const std::function<void()> &sentinela);
    QString memo() const { return m_memo.join(QLatin1Char('\n')); }
    // A push is queued before it is answered: its answer orders it before the next one.
    static void esperar(const std::shared_ptr<sim::SimEnvio> &e)
    {
        QVERIFY(e);
        QTRY_VERIFY(e->terminado);
        QCOMPARE(e->status, 200);
    }

    std::unique_ptr<TestDatabase> m_db;
    FaciaisCenario m_c;
    std::unique_ptr<RequestQueue> m_filaHik, m_filaItb;
    std::unique_ptr<hikvision::HikTasks> m_hik;
    std::unique_ptr<intelbras::ItbTasks> m_itb;
    std::unique_ptr<RequestQueue> m_filaNice;
    std::unique_ptr<nicefacial::NiceTasks> m_nice;
    QList<int> m_vermelhos;
    QList<QByteArray> m_rostos;
    QStringList m_regras, m_memo, m_log;
    QList<QUrl> m_urls;
};

void TstFaciaisDriver::initTestCase()
{
    m_db = std::make_unique<TestDatabase>(QStringLiteral("faciais_driver"));
    QString erro;
    QVERIFY2(prepararBanco(*m_db, 1, 2, &erro), qPrintable(erro));
    QVERIFY2(m_c.criar(*m_db, &erro), qPrintable(erro));
    m_c.apontarEventos();
    auto ligar = [this](drivers::TarefasFaciais *t, RequestQueue *f) {
        f->setHandler([t](const THttpDadosPtr &x) { t->Processar_Solicitacao(x); });
        f->Abrir_Thread_Principal();
        t->enviarRegras = [this](const QString &m) {
            m_regras << m;
            return true;
        };
        t->lerParametro = [this](const QString &coluna) {
            return valorSql(*m_db, QStringLiteral("SELECT %1 FROM PARAMETROS").arg(coluna));
        };
        t->senhaWeb = [] { return QStringLiteral("admin"); };
        connect(t, &drivers::TarefasFaciais::requisicao, this, [this](const QString &s) { m_memo << s; });
        connect(t, &drivers::TarefasFaciais::registro, this, [this](const QString &s) { m_log << s; });
        t->Monta_Equipamentos();
        QVERIFY(t->abrirServidor());
    };
    m_filaHik = std::make_unique<RequestQueue>(QStringLiteral("hik"));
    m_filaItb = std::make_unique<RequestQueue>(QStringLiteral("itb"));
    m_hik = std::make_unique<hikvision::HikTasks>(m_db->db(), m_filaHik.get());
    m_hik->abrirUrl = [this](const QUrl &u) { m_urls << u; };
    m_itb = std::make_unique<intelbras::ItbTasks>(m_db->db(), m_filaItb.get());
    ligar(m_hik.get(), m_filaHik.get());
    ligar(m_itb.get(), m_filaItb.get());
    m_filaNice = std::make_unique<RequestQueue>(QStringLiteral("nice"));
    m_nice = std::make_unique<nicefacial::NiceTasks>(m_db->db(), m_filaNice.get(), 1000);
    ligar(m_nice.get(), m_filaNice.get());
    connect(m_nice.get(), &drivers::TarefasFaciais::painelVermelho, this, [this](int k) { m_vermelhos << k; });
    connect(m_nice.get(), &nicefacial::NiceTasks::rosto, this, [this](const QByteArray &j) { m_rostos << j; });
    QCOMPARE(m_nice->quantidade(), 1);
    // The terminal on .43 and its twin of type 15 are in the family too.
    QCOMPARE(m_hik->quantidade(), 3);
    QCOMPARE(m_itb->quantidade(), 1);
}

QStringList TstFaciaisDriver::ate(const std::function<void()> &empurrar, const std::function<void()> &sentinela)
{
    m_regras.clear();
    empurrar();
    sentinela();
    // The sentinel is a door opened from outside on door 9: it ends every wait.
    if (!QTest::qWaitFor([this] { return !m_regras.isEmpty() && campoMsg(m_regras.last(), "critica") == u"LM"
                                          && campoMsg(m_regras.last(), "rele") == u"9"; },
                         10000))
        return {QStringLiteral("<sem sentinela>")};
    QStringList r = m_regras;
    r.removeLast();
    return r;
}

QStringList TstFaciaisDriver::hik(const Json &evento, sim::HikvisionSim *t)
{
    sim::HikvisionSim *h = t ? t : m_c.hik.get();
    return ate([&] { esperar(h->push(evento, QByteArray(2000, 'x'))); },
               [&] { QVERIFY(m_c.hik->push(m_c.hik->doorFromOutsideEvent(9))); });
}

QStringList TstFaciaisDriver::itb(const QList<Json> &eventos)
{
    return ate([&] { esperar(m_c.itb->push(eventos, QByteArray(2000, 'y'))); },
               [&] { QVERIFY(m_c.itb->push({m_c.itb->doorOpened(5, QStringLiteral("9"))})); });
}

void TstFaciaisDriver::hikvisionEventos()
{
    sim::HikvisionSim &h = *m_c.hik;
    QStringList r = hik(h.accessEvent(QStringLiteral("14")));
    QCOMPARE(r.size(), 1);
    QCOMPARE(campoMsg(r[0], "json"), QStringLiteral("0022"));
    QCOMPARE(campoMsg(r[0], "evento"), QStringLiteral("VE"));
    QCOMPARE(campoMsg(r[0], "id_dispositivo"), QStringLiteral("141"));
    QCOMPARE(campoMsg(r[0], "id_equip"), QString::number(FaciaisCenario::kHik));
    QCOMPARE(campoMsg(r[0], "tp_pessoa"), QStringLiteral("P"));
    QCOMPARE(campoMsg(r[0], "exibe_monitor"), QStringLiteral("S"));
    QCOMPARE(campoMsg(r[0], "serial"), QStringLiteral("0"));
    QCOMPARE(campoMsg(r[0], "rele"), QStringLiteral("1"));
    QCOMPARE(campoMsg(r[0], "data"), h.clock().toString(QStringLiteral("dd/MM/yyyy")));

    r = hik(h.accessEvent(QStringLiteral("15")));
    QCOMPARE(r.size(), 1);
    QCOMPARE(campoMsg(r[0], "evento"), QStringLiteral("FH"));

    // A person whose face credential the system lacks.
    r = hik(h.accessEvent(QStringLiteral("13")));
    QCOMPARE(r.size(), 1);
    QCOMPARE(campoMsg(r[0], "json"), QStringLiteral("0018"));
    QCOMPARE(campoMsg(r[0], "critica"), QStringLiteral("DS"));
    QCOMPARE(campoMsg(r[0], "id_pessoa"), QStringLiteral("13"));
    QCOMPARE(campoMsg(r[0], "tp_pessoa"), QStringLiteral("P"));
    QCOMPARE(campoMsg(r[0], "id_disp"), QStringLiteral("0"));
    QCOMPARE(campoMsg(r[0], "rele"), QStringLiteral("1"));
    QCOMPARE(campoMsg(r[0], "id_equip_tp"), QStringLiteral("14"));

    // A face the terminal does not know.
    r = hik(h.accessEvent(QStringLiteral("99")));
    QCOMPARE(r.size(), 1);
    QCOMPARE(campoMsg(r[0], "evento"), QStringLiteral("DD"));
    QCOMPARE(campoMsg(r[0], "id_pessoa"), QStringLiteral("N/C"));
    QCOMPARE(campoMsg(r[0], "tp_pessoa"), QStringLiteral("V"));

    // A card read: the card credential, by the card's code.
    Json cartao = h.accessEvent(QStringLiteral("12"));
    cartao["AccessControllerEvent"]["subEventType"] = 1;
    cartao["AccessControllerEvent"]["cardNo"] = FaciaisCenario::kCartaoAna.toStdString();
    r = hik(cartao);
    QCOMPARE(r.size(), 1);
    QCOMPARE(campoMsg(r[0], "evento"), QStringLiteral("OK"));
    QCOMPARE(campoMsg(r[0], "id_dispositivo"), QString::number(FaciaisCenario::kDspAnaCartao));

    // A visitor's face: no credential looked up.
    Json visita = h.accessEvent(QStringLiteral("12"));
    visita["AccessControllerEvent"]["employeeNoString"] = "50001";
    r = hik(visita);
    QCOMPARE(campoMsg(r.value(0), "tp_pessoa"), QStringLiteral("V"));
    QCOMPARE(campoMsg(r.value(0), "id_dispositivo"), QStringLiteral("N/C"));

    // Door 2 opened from outside.
    r = hik(h.doorFromOutsideEvent(2));
    QCOMPARE(r.size(), 1);
    QCOMPARE(campoMsg(r[0], "json"), QStringLiteral("0018"));
    QCOMPARE(campoMsg(r[0], "critica"), QStringLiteral("LM"));
    QCOMPARE(campoMsg(r[0], "rele"), QStringLiteral("2"));
    QCOMPARE(campoMsg(r[0], "id_pessoa"), QStringLiteral("0"));
    QCOMPARE(campoMsg(r[0], "tp_pessoa"), QStringLiteral("X"));
    QCOMPARE(campoMsg(r[0], "id_equip"), QString::number(FaciaisCenario::kHik));

    // An event 31 s behind the monitor's clock is recorded, not shown; 29 s behind is shown.
    for (const auto &[s, exibe] : QList<QPair<int, QString>>{{-31, "N"}, {-29, "S"}}) {
        const QString dt = h.clock().addSecs(s).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QStringLiteral("-03:00");
        r = hik(h.accessEvent(QStringLiteral("12"), nullptr, dt));
        QCOMPARE(campoMsg(r.value(0), "exibe_monitor"), exibe);
    }
    QVERIFY(memo().contains(QStringLiteral("127.0.0.41 - Evento fora do horário!")));
    QVERIFY(memo().contains(QStringLiteral("<<< 127.0.0.41 --CommandGet---majorEventType = 5/ subEventTyp = 75")));
}

void TstFaciaisDriver::hikvisionPanico()
{
    sim::HikvisionSim &h = *m_c.hik;
    const QString dt = h.dateTimeText();
    QStringList r = hik(h.panicEvent(dt));
    QCOMPARE(r.size(), 1);
    QCOMPARE(campoMsg(r[0], "evento"), QStringLiteral("PI"));
    QCOMPARE(campoMsg(r[0], "id_pessoa"), QStringLiteral("N/C"));
    QCOMPARE(campoMsg(r[0], "tp_pessoa"), QStringLiteral("V"));
    m_regras.clear();
    esperar(h.push(h.panicEvent(dt)));
    esperar(h.push(h.accessEvent(QStringLiteral("12"), nullptr, dt)));
    QTRY_COMPARE(m_regras.size(), 2);
    QCOMPARE(campoMsg(m_regras[1], "evento"), QStringLiteral("PI"));
    QCOMPARE(campoMsg(m_regras[1], "id_pessoa"), QStringLiteral("12"));
    QCOMPARE(campoMsg(m_regras[1], "id_dispositivo"), QString::number(FaciaisCenario::kDspAna));
    // The link is used once: the next access with the same time has its own critique.
    r = hik(h.accessEvent(QStringLiteral("14"), nullptr, dt));
    QCOMPARE(campoMsg(r.value(0), "evento"), QStringLiteral("VE"));
    QCOMPARE(m_hik->auxPanico(1), QString());
}

void TstFaciaisDriver::hikvisionDescartes()
{
    sim::HikvisionSim &h = *m_c.hik;
    m_log.clear();
    // Another alarm, a time that cannot be read, an unknown type: nothing recorded, and the
    // queue goes straight on (the sentinel follows at once).
    Json dataMa = h.accessEvent(QStringLiteral("12"));
    dataMa["dateTime"] = "ontem";
    for (const Json &e : {h.event(1, 1035), dataMa, h.event(3, 999), h.event(5, 77), h.event(5, 104)})
        QCOMPARE(hik(e), QStringList());
    QVERIFY(m_log.join(QLatin1Char('\n')).contains(QStringLiteral("Evento desconhecido majorEventType = 3 subEventType =999!")));
    QVERIFY(m_log.join(QLatin1Char('\n')).contains(QStringLiteral("com data inválida descartado")));
    // Not multipart, and bad JSON: nothing queued.
    const QStringList r = ate(
        [&] {
            auto a = h.http().post(QHostAddress::LocalHost, m_c.portaHik, "/hikvision/events", "application/json",
                                   QByteArray::fromStdString(h.accessEvent(QStringLiteral("12")).dump()));
            auto b = h.http().post(QHostAddress::LocalHost, m_c.portaHik, "/hikvision/events", "multipart/form-data",
                                   "--MIME_boundary\r\n\r\n{\"AccessControllerEvent\":{\"majorEventType\":5,\r\n--MIME_boundary--");
            QTRY_VERIFY(a->terminado && b->terminado);
            QCOMPARE(a->status, 200);
        },
        [&] { QVERIFY(h.push(h.doorFromOutsideEvent(9))); });
    QCOMPARE(r, QStringList());
}

void TstFaciaisDriver::remetenteEstranho()
{
    // A host that is no terminal of the family: refused, never recorded.
    sim::SimHttpServer estranho;
    QVERIFY(estranho.listen(QHostAddress(QStringLiteral("127.0.0.99"))));
    const QByteArray corpo = sim::HikvisionSim::pushBody(m_c.hik->accessEvent(QStringLiteral("12")), QByteArray());
    QStringList r = ate(
        [&] {
            auto a = estranho.post(QHostAddress::LocalHost, m_c.portaHik, "/hikvision/events", "multipart/form-data", corpo);
            // The Intelbras terminal is a terminal, but not of this family.
            auto b = m_c.itb->http().post(QHostAddress::LocalHost, m_c.portaHik, "/hikvision/events", "multipart/form-data",
                                          corpo);
            QTRY_VERIFY(a->terminado && b->terminado);
            QCOMPARE(a->status, 403);
            QCOMPARE(b->status, 403);
        },
        [&] { QVERIFY(m_c.hik->push(m_c.hik->doorFromOutsideEvent(9))); });
    QCOMPARE(r, QStringList());
    // A body over the cap is refused.
    auto grande = m_c.hik->push(m_c.hik->accessEvent(QStringLiteral("12")), QByteArray(5 * 1024 * 1024, 'z'));
    QTRY_VERIFY_WITH_TIMEOUT(grande->terminado, 10000);
    QCOMPARE(grande->status, 413);
}

void TstFaciaisDriver::intelbrasEventos()
{
    sim::IntelbrasSnapshotSim &t = *m_c.itb;
    QStringList r = itb({t.access(QStringLiteral("14"))});
    QCOMPARE(r.size(), 1);
    QCOMPARE(campoMsg(r[0], "json"), QStringLiteral("0022"));
    QCOMPARE(campoMsg(r[0], "evento"), QStringLiteral("VE"));
    QCOMPARE(campoMsg(r[0], "id_dispositivo"), QStringLiteral("141"));
    QCOMPARE(campoMsg(r[0], "id_equip"), QString::number(FaciaisCenario::kItb));
    QCOMPARE(campoMsg(r[0], "rele"), QStringLiteral("1"));
    QCOMPARE(campoMsg(r[0], "exibe_monitor"), QStringLiteral("S"));

    // Several events in one push, a break-in among them: each one goes on.
    Json porta2 = t.access(QStringLiteral("15"));
    porta2["Data"]["Door"] = 1;
    r = itb({t.access(QStringLiteral("13")), porta2, sim::IntelbrasSnapshotSim::code(QStringLiteral("BreakIn")), t.access(QStringLiteral("12"), 1)});
    QCOMPARE(r.size(), 3);
    QCOMPARE(campoMsg(r[0], "json"), QStringLiteral("0018"));
    QCOMPARE(campoMsg(r[0], "critica"), QStringLiteral("DS"));
    QCOMPARE(campoMsg(r[0], "id_pessoa"), QStringLiteral("13"));
    QCOMPARE(campoMsg(r[0], "id_disp"), QStringLiteral("0"));
    QCOMPARE(campoMsg(r[1], "evento"), QStringLiteral("FH"));
    QCOMPARE(campoMsg(r[1], "rele"), QStringLiteral("2"));
    // The card's code as the terminal reports it is the stored code.
    QCOMPARE(campoMsg(r[2], "evento"), QStringLiteral("OK"));
    QCOMPARE(campoMsg(r[2], "id_dispositivo"), QString::number(FaciaisCenario::kDspAnaCartao));
    QVERIFY(memo().contains(QStringLiteral("<<<-------------BreakIn--------------->>>")));

    // Doors opened by the button (by address) and from the exit reader (its reader).
    r = itb({t.doorOpened(4), t.doorOpened(5, QStringLiteral("2"))});
    QCOMPARE(r.size(), 2);
    for (const QString &m : r) {
        QCOMPARE(campoMsg(m, "critica"), QStringLiteral("LM"));
        QCOMPARE(campoMsg(m, "tp_pessoa"), QStringLiteral("X"));
        QCOMPARE(campoMsg(m, "id_equip"), QString::number(FaciaisCenario::kItb));
        QCOMPARE(campoMsg(m, "id_equip_tp"), QStringLiteral("18"));
    }
    QCOMPARE(campoMsg(r[0], "rele"), QStringLiteral("1"));
    QCOMPARE(campoMsg(r[1], "rele"), QStringLiteral("2"));
}

void TstFaciaisDriver::intelbrasDescartes()
{
    sim::IntelbrasSnapshotSim &t = *m_c.itb;
    m_log.clear();
    Json nulo = t.access(QStringLiteral("12"));
    nulo["Data"]["ErrorCode"] = nullptr;
    Json cinco = t.access(QStringLiteral("12"));
    cinco["Data"]["ErrorCode"] = 5;
    Json metodo = t.access(QStringLiteral("12"));
    metodo["Data"]["Method"] = 7;
    QCOMPARE(itb({t.access(QStringLiteral("99")), nulo, cinco, metodo, sim::IntelbrasSnapshotSim::code(QStringLiteral("Alarme"))}),
             QStringList());
    const QString log = m_log.join(QLatin1Char('\n'));
    QVERIFY(log.contains(QStringLiteral("Evento desconhecido ErrorCodeValue = 5!")));
    QVERIFY(log.contains(QStringLiteral("Metodo não reconhecido = 7!")));
    QVERIFY(log.contains(QStringLiteral("Code Event desconhecido Alarme!")));
    // A time that cannot be read.
    const QStringList r = ate(
        [&] {
            auto a = t.http().post(QHostAddress::LocalHost, m_c.portaItb, "/", "multipart/x-mixed-replace",
                                   sim::IntelbrasSnapshotSim::pushBody({t.access(QStringLiteral("12"))},
                                                                       QStringLiteral("2024-03-02"), QByteArray()));
            QTRY_VERIFY(a->terminado);
        },
        [&] { QVERIFY(t.push({t.doorOpened(5, QStringLiteral("9"))})); });
    QCOMPARE(r, QStringList());
}

void TstFaciaisDriver::botaoVirtual()
{
    m_c.hik->doorOpenings.clear();
    m_c.itb->doorOpenings.clear();
    auto botao = [](RequestQueue *f, int eqt, int eqp, int familia, const QString &rele) {
        f->Adicionar(Json_0043(QStringLiteral("A"), QStringLiteral("OPERADOR"), QString::number(eqt), QString::number(eqp),
                               QString::number(familia), rele),
                     999, QStringLiteral("NULL"), QStringLiteral("NULL"), 3, true, 1, QStringLiteral("XX"));
    };
    // Door 1 whatever relay the button names; a button of another make opens nothing.
    botao(m_filaHik.get(), 14, FaciaisCenario::kHik, 4, QStringLiteral("2"));
    botao(m_filaItb.get(), 18, FaciaisCenario::kItb, 7, QStringLiteral("2"));
    botao(m_filaHik.get(), 8, FaciaisCenario::kCtrlId, 3, QStringLiteral("1"));
    botao(m_filaItb.get(), 14, FaciaisCenario::kHik, 4, QStringLiteral("1"));
    QTRY_COMPARE(m_c.hik->doorOpenings, QList<int>{1});
    QTRY_COMPARE(m_c.itb->doorOpenings, QList<int>{1});
    const sim::SimRequest porta = m_c.hik->http().requestsTo(QStringLiteral("RemoteControl/door")).last();
    QCOMPARE(porta.method, QStringLiteral("PUT"));
    QCOMPARE(porta.header("content-type"), QByteArray("application/xml"));
    QCOMPARE(porta.header("user-agent"), QByteArray("Mozilla/4.0 (compatible; ICS)"));
    QCOMPARE(m_c.itb->http().requestsTo(QStringLiteral("accessControl.cgi")).last().target,
             intelbras::ItbTasks::kCaminhoPorta);
    QTRY_VERIFY(memo().contains(QStringLiteral("Post Return Code : 200 OK\nPost was OK. Response was:")));
    // Nothing else reached either terminal.
    QTest::qWait(200);
    QCOMPARE(m_c.hik->doorOpenings.size(), 1);
    QCOMPARE(m_c.itb->doorOpenings.size(), 1);
}

void TstFaciaisDriver::portaComFalhas()
{
    m_c.hik->doorOpenings.clear();
    m_memo.clear();
    // Off, hanging, refusing the login: each ends with its memo line within the time-out,
    // and the door asked after them opens without waiting for them (each terminal has its own
    // list of commands).
    m_c.hik2->http().script(QStringLiteral("RemoteControl/door"), sim::SimAnswer::hang());
    m_hik->Configura_Servidor_Hik(QStringLiteral("127.0.0.43:%1").arg(m_c.portaOff), QStringLiteral("RELE"));
    m_hik->Configura_Servidor_Hik(QStringLiteral("127.0.0.42:%1").arg(m_c.hik2->http().port()), QStringLiteral("RELE"));
    m_c.itb->setCredentials(QStringLiteral("admin"), QStringLiteral("outra"));
    m_itb->Configura_Servidor_Intel(QStringLiteral("127.0.0.71"), QString::number(m_c.itb->http().port()),
                                    QStringLiteral("RELE"));
    m_hik->Configura_Servidor_Hik(QStringLiteral("127.0.0.41:%1").arg(m_c.hik->http().port()), QStringLiteral("RELE"));
    QTRY_COMPARE_WITH_TIMEOUT(m_c.hik->doorOpenings, QList<int>{1}, 8000);
    QVERIFY(m_c.hik2->doorOpenings.isEmpty());
    QTRY_VERIFY(memo().contains(QStringLiteral("Post Return Code : 401")));
    QTRY_VERIFY_WITH_TIMEOUT(memo().count(QStringLiteral("Post falhou com o erro #")) == 2, 8000);
    const QString m = memo();
    QVERIFY(m.contains(QStringLiteral("Post falhou!!!")));
    QVERIFY(m.contains(QStringLiteral("---desliga time out")));
    QVERIFY(m_c.itb->doorOpenings.size() <= 1);
    m_c.itb->setCredentials(QStringLiteral("admin"), QStringLiteral("admin"));
    m_c.hik2->http().clearScript();
}

void TstFaciaisDriver::comandosHikvision()
{
    drivers::DistribuicaoTerminais *d = m_hik->dist();
    // Terminal 1 ticked and green, 2 ticked but red, 3 green but not ticked.
    d->setMarcado(1, true);
    d->setVerde(1, true);
    d->setMarcado(2, true);
    d->setVerde(3, true);
    m_c.hik->localTime.clear();
    m_c.hik->eventUrl.clear();
    const int antes2 = m_c.hik2->http().count();
    m_hik->fusoMinutos = -180;
    m_hik->comandoMarcados(QStringLiteral("HOST"));
    m_hik->comandoMarcados(QStringLiteral("HORA"));
    QTRY_VERIFY(!m_c.hik->localTime.isEmpty());
    QTRY_VERIFY(!m_c.hik->eventUrl.isEmpty());
    QCOMPARE(m_c.hik->timeZone, QStringLiteral("GMT+3"));
    QVERIFY(qAbs(QDateTime::fromString(m_c.hik->localTime, Qt::ISODate).secsTo(QDateTime::currentDateTime())) < 5);
    QCOMPARE(m_c.hik->eventUrl, QStringLiteral("/http://127.0.0.1:%1/hikvision/events").arg(m_c.portaHik));
    QCOMPARE(m_c.hik->eventIp, QStringLiteral("127.0.0.1"));
    QCOMPARE(m_c.hik->eventPort, QString::number(m_c.portaHik));
    QCOMPARE(m_c.hik->eventAuth, QStringLiteral("none"));
    // The host went first, and as XML all the same.
    for (const QString &p : {QStringLiteral("httpHosts"), QStringLiteral("System/time")})
        QCOMPARE(m_c.hik->http().requestsTo(p).last().header("content-type"), QByteArray("application/xml"));
    QCOMPARE(m_c.hik2->http().count(), antes2);
    // Another installation's zone.
    m_hik->fusoMinutos = -150;
    m_hik->comandoMarcados(QStringLiteral("HORA"));
    QTRY_COMPARE(m_c.hik->timeZone, QStringLiteral("GMT+2:30"));
    // The web page of each ticked green terminal.
    m_hik->comandoMarcados(QStringLiteral("WEB"));
    QCOMPARE(m_urls, QList<QUrl>{QUrl(QStringLiteral("http://127.0.0.41:%1").arg(m_c.hik->http().port()))});
    // The pushes reach the monitor afterwards.
    QCOMPARE(hik(m_c.hik->accessEvent(QStringLiteral("15"))).value(0).contains(QStringLiteral("\"FH\"")), true);
}

void TstFaciaisDriver::servidorFicaAberto()
{
    // Every bus connection opens the server again: one that listens stays open.
    for (int i = 0; i < 3; ++i) {
        QVERIFY(m_hik->abrirServidor());
        QVERIFY(m_itb->abrirServidor());
        QVERIFY(m_hik->servidor()->ativo());
        QVERIFY(m_itb->servidor()->ativo());
    }
    QCOMPARE(hik(m_c.hik->accessEvent(QStringLiteral("14"))).size(), 1);
}

QStringList TstFaciaisDriver::nice(const std::function<void()> &notificar)
{
    m_regras.clear();
    notificar();
    // The sentinel: a door the terminal opened itself, at a time no other notification has.
    sim::NiceFaceSim::Json s = sim::NiceFaceSim::verification(1, 5, QString(), false, 1600000000);
    if (!m_c.nice->notify(m_c.portaNice, s))
        return {QStringLiteral("<sem sentinela>")};
    const QString marca = QStringLiteral("13/09/2020 09:26:40");
    if (!QTest::qWaitFor([&] { return !m_regras.isEmpty() && m_regras.last().contains(marca); }, 10000))
        return {QStringLiteral("<sem sentinela>")};
    QStringList r = m_regras;
    r.removeLast();
    return r;
}

void TstFaciaisDriver::niceVerificacoes_data()
{
    QTest::addColumn<qint64>("pessoa");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("cartao");   // empty: by face
    QTest::addColumn<bool>("cached");
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("critica");
    QTest::addColumn<QString>("dispositivo");
    QTest::addColumn<QString>("exibe");
    QTest::newRow("face, granted") << qint64(12) << 1 << "" << false << "0022" << "OK" << "121" << "S";
    QTest::newRow("card, granted") << qint64(12) << 1 << "1A2B3C" << false << "0022" << "OK" << "122" << "S";
    QTest::newRow("out of hours") << qint64(12) << 3 << "" << false << "0022" << "FH" << "121" << "S";
    QTest::newRow("cached") << qint64(12) << 1 << "" << true << "0022" << "OK" << "121" << "N";
    QTest::newRow("visitor") << qint64(50002) << 1 << "" << false << "0022" << "OK" << "0" << "S";
    QTest::newRow("no face credential") << qint64(13) << 1 << "" << false << "0018" << "DS" << "0" << "";
    QTest::newRow("card the person lacks") << qint64(13) << 1 << "77" << false << "0018" << "DS" << "77" << "";
    QTest::newRow("door opened by the terminal") << qint64(12) << 5 << "" << false << "0018" << "LM" << "0" << "";
}

void TstFaciaisDriver::niceVerificacoes()
{
    QFETCH(qint64, pessoa);
    QFETCH(int, status);
    QFETCH(QString, cartao);
    QFETCH(bool, cached);
    QFETCH(QString, json);
    QFETCH(QString, critica);
    QFETCH(QString, dispositivo);
    QFETCH(QString, exibe);
    m_memo.clear();
    m_rostos.clear();
    std::shared_ptr<sim::SimEnvio> envio;
    const QStringList r = nice([&] {
        envio = m_c.nice->notify(m_c.portaNice, sim::NiceFaceSim::verification(pessoa, status, cartao, cached,
                                                                               1700000000, cartao.isEmpty()));
    });
    // Answered at once, in the terminals' envelope.
    QVERIFY(envio->terminado);
    QCOMPARE(envio->status, 200);
    const LapiEnvelope e = lerEnvelope(envio->corpo);
    QVERIFY(e.sucesso());
    QCOMPARE(e.responseUrl, LapiPath::PersonVerification);

    QCOMPARE(r.size(), 1);
    QCOMPARE(campoMsg(r[0], "json"), json);
    QCOMPARE(campoMsg(r[0], "id_equip"), QString::number(FaciaisCenario::kNice));
    if (json == u"0022") {
        QCOMPARE(campoMsg(r[0], "evento"), critica);
        QCOMPARE(campoMsg(r[0], "id_dispositivo"), dispositivo);
        QCOMPARE(campoMsg(r[0], "exibe_monitor"), exibe);
        QCOMPARE(campoMsg(r[0], "tp_pessoa"), pessoa >= 50001 ? QStringLiteral("V") : QStringLiteral("P"));
        // 1700000000 is 22:13:20 UTC; the installation is three hours behind.
        QCOMPARE(campoMsg(r[0], "data"), QStringLiteral("14/11/2023"));
        QCOMPARE(campoMsg(r[0], "hora"), QStringLiteral("19:13:20"));
        QCOMPARE(memo().contains(QStringLiteral("127.0.0.102 - Evento fora do horário!")), cached);
    } else {
        QCOMPARE(campoMsg(r[0], "critica"), critica);
        QCOMPARE(campoMsg(r[0], "id_disp"), dispositivo);
        QCOMPARE(campoMsg(r[0], "id_equip_tp"), QStringLiteral("25"));
        QCOMPARE(campoMsg(r[0], "tp_pessoa"), status == 5 ? QStringLiteral("X") : QStringLiteral("P"));
    }
    // The face goes to the window as a JPEG, in memory only.
    QCOMPARE(m_rostos.value(0).startsWith("\xFF\xD8\xFF\xE0"), cartao.isEmpty());
}

void TstFaciaisDriver::niceDescartes()
{
    m_log.clear();
    m_memo.clear();
    using J = sim::NiceFaceSim::Json;
    J semMembro = sim::NiceFaceSim::verification(12, 1);
    semMembro.erase("FaceInfoNum");
    J estranho = sim::NiceFaceSim::verification(12, 7);
    std::shared_ptr<sim::SimEnvio> outroCaminho, naoJson;
    const QStringList r = nice([&] {
        // Not enrolled, a member missing, an unknown status: nothing recorded.
        QVERIFY(m_c.nice->notify(m_c.portaNice, sim::NiceFaceSim::verification(0, 1)));
        QVERIFY(m_c.nice->notify(m_c.portaNice, semMembro));
        QVERIFY(m_c.nice->notify(m_c.portaNice, estranho));
        naoJson = m_c.nice->http().post(QHostAddress::LocalHost, m_c.portaNice,
                                        "/LAPI/V1.0/System/Event/Notification/PersonVerification",
                                        "application/json", "{\"NotificationType\":0,");
        // Another path is refused.
        outroCaminho = m_c.nice->notify(m_c.portaNice, sim::NiceFaceSim::verification(12, 1), "/LAPI/V1.0/Outro");
        QTRY_VERIFY(naoJson->terminado && outroCaminho->terminado);
    });
    QCOMPARE(r, QStringList());
    QCOMPARE(naoJson->status, 200);
    QCOMPARE(outroCaminho->status, 404);
    QVERIFY(memo().contains(QStringLiteral(":: NOT ENROLLED ::")));
    QVERIFY(m_log.join(QLatin1Char('\n')).contains(QStringLiteral("Desconhecido auxStatusCode : 7!")));
    // A host that is no Nice terminal: refused.
    auto a = m_c.itb->http().post(QHostAddress::LocalHost, m_c.portaNice,
                                  "/LAPI/V1.0/System/Event/Notification/PersonVerification", "application/json",
                                  QByteArray::fromStdString(sim::NiceFaceSim::verification(12, 1).dump()));
    QTRY_VERIFY(a->terminado);
    QCOMPARE(a->status, 403);
}

void TstFaciaisDriver::nicePorta()
{
    sim::NiceFaceSim &t = *m_c.nice;
    t.remoteOpenings = 0;
    m_vermelhos.clear();
    auto botao = [this](int familia) {
        m_filaNice->Adicionar(Json_0043(QStringLiteral("A"), QStringLiteral("OPERADOR"), QStringLiteral("25"),
                                        QString::number(FaciaisCenario::kNice), QString::number(familia),
                                        QStringLiteral("1")),
                              999, QStringLiteral("NULL"), QStringLiteral("NULL"), 3, true, 0, QStringLiteral("XX"));
    };
    // Another family's button opens nothing; ours opens the door behind its digest login, with
    // an empty body, and the opening is recorded.
    m_regras.clear();
    botao(4);
    botao(10);
    QTRY_COMPARE(t.remoteOpenings, 1);
    QTRY_COMPARE(m_regras.size(), 1);
    QCOMPARE(campoMsg(m_regras[0], "json"), QStringLiteral("0018"));
    QCOMPARE(campoMsg(m_regras[0], "critica"), QStringLiteral("LM"));
    QCOMPARE(campoMsg(m_regras[0], "id_equip"), QString::number(FaciaisCenario::kNice));
    QCOMPARE(campoMsg(m_regras[0], "tp_pessoa"), QStringLiteral("X"));
    const sim::SimRequest put = t.http().requestsTo(QStringLiteral("RemoteOpened")).last();
    QCOMPARE(put.method, QStringLiteral("PUT"));
    QCOMPARE(put.body, QByteArray());
    QCOMPARE(put.header("content-type"), QByteArray("application/json"));
    QVERIFY(t.http().challenged() > 0);
    QVERIFY(m_vermelhos.isEmpty());

    // A refused login, an error, a hang, an answer that says the door stayed shut: no record;
    // the first three turn the terminal's panel red.
    const QString ip = QStringLiteral("127.0.0.102"), porta = QString::number(t.http().port());
    t.http().script(QStringLiteral("RemoteOpened"), sim::SimAnswer::status_(401));
    t.http().script(QStringLiteral("RemoteOpened"), sim::SimAnswer::status_(500));
    t.http().script(QStringLiteral("RemoteOpened"), sim::SimAnswer::hang());
    for (int i = 0; i < 3; ++i)
        m_nice->Configura_Servidor_Nice(ip, porta, QStringLiteral("RELE"));
    QTRY_COMPARE_WITH_TIMEOUT(m_vermelhos, (QList<int>{1, 1, 1}), 8000);
    t.openStatus = QStringLiteral("Failed");
    m_nice->Configura_Servidor_Nice(ip, porta, QStringLiteral("RELE"));
    QTRY_VERIFY(memo().contains(QStringLiteral("StatusString   : Failed")));
    t.openStatus = QStringLiteral("Succeed");
    QCOMPARE(t.remoteOpenings, 1);
    QCOMPARE(m_regras.size(), 1);
    QCOMPARE(m_vermelhos.size(), 3);
    t.http().clearScript();
}

void TstFaciaisDriver::semSqlNaJanela()
{
    // Statements the window's connection has run so far (its own session's counters); reading
    // them costs a statement or two, measured first.
    auto contagem = [this] {
        QSqlQuery q(m_db->db());
        qint64 n = 0;
        if (q.exec(QStringLiteral("SHOW SESSION STATUS WHERE Variable_name IN "
                                  "('Questions', 'Com_stmt_execute', 'Com_stmt_prepare')")))
            while (q.next())
                n += q.value(1).toLongLong();
        return n;
    };
    const qint64 zero = contagem();
    const qint64 leitura = contagem() - zero;
    const qint64 antes = contagem();
    // Events that need the database: a person's credential and, when it is missing, the
    // terminal's type; the equipment at an address and its type; the sender of every push.
    sim::HikvisionSim &h = *m_c.hik;
    const QStringList hk = hik(h.accessEvent(QStringLiteral("14"))) + hik(h.accessEvent(QStringLiteral("13")))
                           + hik(h.doorFromOutsideEvent(2));
    const QStringList it = itb({m_c.itb->access(QStringLiteral("14")), m_c.itb->doorOpened(4)});
    const QStringList nc = nice([&] { QVERIFY(m_c.nice->notify(m_c.portaNice, sim::NiceFaceSim::verification(12, 1))); });
    // A decision on the bus has the parameters re-read, elsewhere too.
    QList<drivers::TarefasFaciais::ParametrosLidos> lidos;
    m_hik->parametrosLidos = [&lidos](const drivers::TarefasFaciais::ParametrosLidos &r) { lidos << r; };
    m_filaHik->Adicionar(QStringLiteral("{\"json\":\"0002\"}"), 999, QStringLiteral("NULL"), QStringLiteral("NULL"), 3,
                         true, 0, QStringLiteral("XX"));
    QTRY_COMPARE(lidos.size(), 1);
    m_hik->parametrosLidos = {};
    QCOMPARE(contagem() - antes, leitura);
    QVERIFY(lidos[0].ok);
    QCOMPARE(lidos[0].linha.value(QStringLiteral("CD_PORTA_HTTP_HIKVISION_PAR")).toString(),
             QString::number(m_c.portaHik));
    // They ran all the same, elsewhere: the records carry what only the database knows.
    QCOMPARE(hk.size(), 3);
    QCOMPARE(campoMsg(hk[0], "id_dispositivo"), QStringLiteral("141"));
    QCOMPARE(campoMsg(hk[1], "id_equip_tp"), QStringLiteral("14"));
    QCOMPARE(campoMsg(hk[2], "id_equip"), QString::number(FaciaisCenario::kHik));
    QCOMPARE(it.size(), 2);
    QCOMPARE(campoMsg(it[0], "id_dispositivo"), QStringLiteral("141"));
    QCOMPARE(campoMsg(it[1], "id_equip_tp"), QStringLiteral("18"));
    QCOMPARE(campoMsg(nc.value(0), "id_dispositivo"), QStringLiteral("121"));
}

void TstFaciaisDriver::ordemDosEventos()
{
    // Pushes answered one after the other are recorded in that order, though each is queued
    // while the database still works on the one before and their lookups differ.
    sim::HikvisionSim &h = *m_c.hik;
    const QStringList pessoas{QStringLiteral("14"), QStringLiteral("13"), QStringLiteral("15"), QStringLiteral("99"),
                              QStringLiteral("12"), QStringLiteral("13"), QStringLiteral("14"), QStringLiteral("12")};
    const QStringList r = ate(
        [&] {
            for (const QString &p : pessoas)
                esperar(h.push(h.accessEvent(p), QByteArray()));
        },
        [&] { QVERIFY(h.push(h.doorFromOutsideEvent(9))); });
    QStringList gravadas;
    for (const QString &m : r)
        gravadas << campoMsg(m, "id_pessoa");
    QCOMPARE(gravadas, QStringList(pessoas).replaceInStrings(QStringLiteral("99"), QStringLiteral("N/C")));
}

void TstFaciaisDriver::quedaDoBanco()
{
    // The server ends the session of the window's own connection and cannot be reached for
    // now: a push is refused, as with the window's connection down before, and nothing is
    // recorded (the terminal keeps it and pushes it again). Once the keeper has reopened that
    // connection, on its own thread, the same push is recorded.
    Db::setIntervalosReconexao({50, 200});
    ConexaoPropria *banco = m_hik->banco();
    auto naConexao = [banco](std::function<QString(QSqlDatabase)> f) {
        auto r = std::make_shared<std::optional<QString>>();
        banco->executar<QString>([f](const QSqlDatabase &db) { return f(db); },
                                 [r](const QString &v) { *r = v; });
        return QTest::qWaitFor([r] { return r->has_value(); }, 5000) ? r->value() : QStringLiteral("<sem resposta>");
    };
    const QString origem = naConexao([](QSqlDatabase db) { return db.databaseName(); });
    const QString sessao = naConexao([](QSqlDatabase db) {
        QSqlQuery q(db);
        const QString id = q.exec(QStringLiteral("SELECT CONNECTION_ID()")) && q.next() ? q.value(0).toString() : QString();
        db.setDatabaseName(QStringLiteral("DSN=VelmorSemServidor"));
        return id;
    });
    QVERIFY(!sessao.isEmpty());
    QVERIFY(m_db->exec(QStringLiteral("KILL CONNECTION ") + sessao));
    sim::HikvisionSim &h = *m_c.hik;
    m_regras.clear();
    auto recusado = h.push(h.accessEvent(QStringLiteral("14")), QByteArray());
    QTRY_VERIFY(recusado->terminado);
    QCOMPARE(recusado->status, 403);
    QCOMPARE(naConexao([](QSqlDatabase db) { return QString::number(Db::caida(db)); }), QStringLiteral("1"));

    naConexao([origem](QSqlDatabase db) {
        db.setDatabaseName(origem);
        return QString();
    });
    QTRY_COMPARE_WITH_TIMEOUT(naConexao([](QSqlDatabase db) { return QString::number(Db::caida(db)); }),
                              QStringLiteral("0"), 5000);
    QCOMPARE(m_regras, QStringList());
    const QStringList r = hik(h.accessEvent(QStringLiteral("14")));
    QCOMPARE(r.size(), 1);
    QCOMPARE(campoMsg(r[0], "id_dispositivo"), QStringLiteral("141"));
    Db::setIntervalosReconexao({});
}

void TstFaciaisDriver::fecharComEventosEmCurso()
{
    // The window closes (its queue, then its tasks) while an event waits for the database and
    // another's sender is still being looked up: nothing breaks, nothing more goes to the rules
    // server. The lookups are held back on the connection's thread until the close.
    sim::HikvisionSim &h = *m_c.hik;
    QSemaphore primeiro, segundo;
    m_hik->banco()->executar([&primeiro](const QSqlDatabase &) { primeiro.acquire(); });
    auto a = h.push(h.accessEvent(QStringLiteral("14")), QByteArray());
    QTRY_COMPARE(m_hik->servidor()->emVerificacao(), 1);
    m_hik->banco()->executar([&segundo](const QSqlDatabase &) { segundo.acquire(); });
    primeiro.release();
    QTRY_COMPARE(m_hik->consultasEmCurso(), 1);
    auto b = h.push(h.accessEvent(QStringLiteral("12")), QByteArray());
    QTRY_COMPARE(m_hik->servidor()->emVerificacao(), 1);
    m_regras.clear();
    m_filaHik->Fechar();
    segundo.release();
    m_hik->fechar();
    QVERIFY(!m_hik->banco());
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(m_regras, QStringList());
    QTRY_VERIFY(a->terminado);
    QCOMPARE(a->status, 200);
}

QTEST_MAIN(TstFaciaisDriver)
#include "tst_faciais_driver.moc"
