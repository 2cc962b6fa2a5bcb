// The Control iD driver against simulated terminals and the real database, with the rules
// server's side recorded: sessions and their faults, pushed events and the sender check,
// on-line identifications and their decisions, relay commands through each terminal's own
// list of requests, and the stored-log extraction.
#include "ControlIdCenario.h"
#include "ControlIdTasks.h"
#include "Db.h"
#include "Json.h"
#include "MonitorFixture.h"
#include "RequestQueue.h"
#include "SenhasParametros.h"
#include "ServidorEventos.h"
#include "TestDb.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>

using namespace velmor;
using namespace velmor::controlid;
using namespace velmor::test;
using velmor::sim::ControlIdSim;
using velmor::sim::SimAnswer;

namespace {
// Simulated terminals and the test as sender all use loopback; sim() objects differ by the address
// each one listens on, and the driver's answer depends on the sender.
const QHostAddress kLocal(QStringLiteral("127.0.0.1"));
// Base time for the events. Tests add their own offset, mostly far apart, so that an event of one
// is not matched with an identification or a repeat left by another.
constexpr qint64 kT0 = 1709373909;   // 02/03/2024 10:05:09 UTC
} // namespace

// Qt Test runs the private slots in the order they are declared, against one driver, one database
// and one set of simulated terminals built in initTestCase. State carries over from slot to slot:
// messages pile up, logs stay on the terminals and rows stay in PASSAGEM. Tests therefore count
// what exists first and compare with that count, and moving a slot can change what a later one
// finds. A slot named with _data fills the rows for the slot of the same name.
class TstControlIdDriver : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void sessoesAbertas();
    void eventosEmpurrados_data();
    void eventosEmpurrados();
    void repeticaoPorTerminal();
    void remetentesRecusados();
    void foto();
    void identificacaoEDecisao();
    void decisaoAtrasadaOuSemTerminal();
    void identificacoesForaDaJanela();
    void catraca();
    void reles_data();
    void reles();
    void comandoDuranteVerificacaoDeSessao();
    void extracao();
    void extracaoParaEmLogDesconhecido();
    void extracaoPassaPorLogQueNaoArquiva();
    void extracaoPorIntervalo();
    void falhasDeSessao_data();
    void falhasDeSessao();
    void sessaoInvalidada();
    // Has to stay the last test, because it closes the queue and destroys the driver that the
    // others use.
    void fecharComConsultasPendentes();

private:
    // Messages to the rules server of a code, from the n-th on.
    QStringList regras(const QString &codigo) const;
    // Waits for the message at zero-based index n among those of one code. Callers take
    // regras(codigo).size() before acting and pass it as n, which gives the first new message; n +
    // 1 gives the second.
    QString esperarRegras(const QString &codigo, int n, int timeoutMs = 5000);
    ControlIdSim &sim(int id) { return *m_cenario.terminal(id).sim; }
    // Position of a terminal in the driver's own list, which is what link() takes for sessao(),
    // verde() and ocupado(). It starts at 1, as sessoesAbertas() walks it, and is not the
    // equipment id.
    int posicao(int id) const { return m_tarefas->Pegar_auxRecCountEqpto(QString::number(id)); }
    QString decisao0002(const QString &critica, int eqp, int tipo, const QString &pessoa, const QString &serial,
                        const QString &rele = QStringLiteral("1"), const QString &troca = QString());

    // Members are destroyed in reverse order, so the driver goes before the queue it holds a raw
    // pointer to, and both go before the scenario and the database.
    std::unique_ptr<TestDatabase> m_db;
    ControlIdCenario m_cenario;
    std::unique_ptr<RequestQueue> m_fila;
    std::unique_ptr<ControlIdTasks> m_tarefas;
    // What the driver sent or reported, in order of arrival. m_regras is never emptied during the
    // run, so an absolute index into it means nothing without a count taken first.
    QStringList m_regras, m_barramento, m_status;
};

// Builds the database, the scenario, the queue and the driver once for the whole run. The
// callbacks are set before iniciar(), since the driver may send or ask for a parameter as soon as
// it starts.
void TstControlIdDriver::initTestCase()
{
    m_db = std::make_unique<TestDatabase>(QStringLiteral("controlid_driver"));
    QString erro;
    QVERIFY2(prepararBanco(*m_db, 1, 2, &erro), qPrintable(erro));
    QVERIFY2(m_cenario.criar(*m_db, 1, 2, &erro), qPrintable(erro));
    m_fila = std::make_unique<RequestQueue>(QStringLiteral("controlid"));
    ControlIdTasks::Intervalos iv;
    iv.servidorOffMs = 10;
    iv.servidorOnMs = 10;
    // One hour, longer than the run, so the periodic session check does not mix its requests with
    // the ones the tests count. Tests that need the check call validarSessoes() themselves.
    iv.validaSessaoMs = 3600000;
    iv.proxRotinaMs = 5;
    // Short delay before a new login. falhasDeSessao() allows 3000 ms for the login to show up,
    // ten times this value.
    iv.link.reconexaoMs = 300;
    m_tarefas = std::make_unique<ControlIdTasks>(m_db->db(), m_fila.get(), iv);
    // The handler reads m_tarefas at the moment of each call, so the queue must be closed before
    // the driver is destroyed or replaced.
    m_fila->setHandler([this](const THttpDadosPtr &t) { m_tarefas->Processar_Solicitacao(t); });
    m_fila->Abrir_Thread_Principal();
    // Stands for the connection to the rules server: the message is recorded and reported as sent.
    // Nothing answers by itself, so each decision has to be given by the test through adicionar().
    m_tarefas->enviarRegras = [this](const QString &m) {
        m_regras << m;
        return true;
    };
    m_tarefas->enviarBarramento = [this](const QString &m) {
        m_barramento << m;
        return true;
    };
    const QSqlDatabase db = m_db->db();
    // As the monitor gives it: the row as read (kept a few seconds), no statement per event.
    SqlQuery linha(db);
    QVERIFY(linha.exec(QStringLiteral("SELECT * FROM PARAMETROS")) && linha.countRows() == 1);
    // The lambda keeps its own copy of the row, so reading a parameter costs no statement on this
    // connection. identificacoesForaDaJanela() counts statements and depends on that. A later
    // change to PARAMETROS is not seen through it.
    m_tarefas->lerParametro = [r = linha.rows().first()](const QString &coluna) {
        return r.value(coluna).toString();
    };
    m_tarefas->senhaWeb = [db] { return lerSenhaParametro(db, SenhaPar::WebEquip); };
    connect(m_tarefas.get(), &ControlIdTasks::status, this, [this](const QString &s) { m_status << s; });
    m_tarefas->iniciar();
    // The two servers open from timers after iniciar() returns. Without this wait the first posts
    // to portaOff and portaOn could meet a closed port.
    QTRY_VERIFY(m_tarefas->servidorOff()->ativo() && m_tarefas->servidorOn()->ativo());
}

// Closes the queue first so that its handler cannot reach a driver already destroyed. After
// fecharComConsultasPendentes() the driver is null already and the reset does nothing. The queue
// pointer is tested because initTestCase() may have failed before creating it.
void TstControlIdDriver::cleanupTestCase()
{
    if (m_fila)
        m_fila->Fechar();
    m_tarefas.reset();
}

// Filters by the "json" field, which holds the message code, and keeps arrival order, so an index
// in the result is the n-th message of that code.
QStringList TstControlIdDriver::regras(const QString &codigo) const
{
    QStringList l;
    for (const QString &m : m_regras)
        if (campo(m, "json") == codigo)
            l << m;
    return l;
}

// Polls every 5 ms. qWait runs the event loop, which lets the driver work and m_regras grow while
// this waits. On time-out the result is an empty string, so callers either test isEmpty() or
// compare a field of it and fail there. With three "0022" messages already in, n = 3 returns the
// fourth.
QString TstControlIdDriver::esperarRegras(const QString &codigo, int n, int timeoutMs)
{
    QDeadlineTimer prazo(timeoutMs);
    while (!prazo.hasExpired()) {
        const QStringList l = regras(codigo);
        if (l.size() > n)
            return l.at(n);
        QTest::qWait(5);
    }
    return QString();
}

// Builds the rules server's decision. Person and serial are parameters because the driver matches
// them with the waiting identification. The name holds quotes on purpose, so that an answer that
// does not escape them shows up in identificacaoEDecisao().
QString TstControlIdDriver::decisao0002(const QString &critica, int eqp, int tipo, const QString &pessoa,
                                        const QString &serial, const QString &rele, const QString &troca)
{
    return Json_0002(critica, "d", "1", QString::number(eqp), QString::number(tipo), rele, "ATIVO",
                     "Ana \"Moradora\"", "", "E", "", "", "10:05:09", "", "", "", "", "P", "", "", "", "", "", "0",
                     pessoa, "0", serial, troca, "ON", "N", "N");
}

void TstControlIdDriver::sessoesAbertas()
{
    // One position for each of the face reader, the box and the turnstile.
    QCOMPARE(m_tarefas->quantidade(), 3);
    for (int k = 1; k <= 3; ++k)
        QTRY_VERIFY(!m_tarefas->link()->sessao(k).isEmpty());
    // The login carries the web user and the password read through the shared routine; the
    // token is never shown whole.
    const QList<ControlIdSim::Json> logins = sim(ControlIdCenario::kFace).bodies(QStringLiteral("login.fcgi"));
    // Tested before first(), which must not be called on an empty list.
    QVERIFY(!logins.isEmpty());
    QCOMPARE(logins.first()["login"], "admin");
    QCOMPARE(logins.first()["password"], "admin");
    // The token is searched in each status text gathered so far, and the whole text is printed
    // when it is found.
    const QString token = sim(ControlIdCenario::kFace).lastSession();
    for (const QString &s : m_status)
        QVERIFY2(!s.contains(token), qPrintable(s));
}

// The same pushes are sent with the values as JSON numbers and as JSON strings, and both forms
// must give the same messages.
void TstControlIdDriver::eventosEmpurrados_data()
{
    QTest::addColumn<bool>("texto");
    QTest::newRow("values as numbers") << false;
    QTest::newRow("values as strings") << true;
}

void TstControlIdDriver::eventosEmpurrados()
{
    QFETCH(bool, texto);
    ControlIdSim &face = sim(ControlIdCenario::kFace);
    // Both rows use log ids 101 to 103. Moving the second row 1000 seconds ahead keeps its events
    // from being taken as repeats of the first, since the same change from one terminal counts
    // once.
    const qint64 base = kT0 + (texto ? 1000 : 0);
    // Counted for each row, because the messages of the earlier row are still in the list.
    const int n22 = int(regras("0022").size()), n18 = int(regras("0018").size());
    // Granted at the terminal: "0022" "OK" with the card's credential row.
    auto e = face.pushAccessLog(kLocal, m_cenario.portaOff,
                                face.accessLogValues(101, base, 7, "15", ControlIdCenario::kCartaoOk, 1919314176, 1, texto));
    QTRY_VERIFY(e->terminado);
    QCOMPARE(e->status, 200);
    const QString ok = esperarRegras("0022", n22);
    QVERIFY(!ok.isEmpty());
    QCOMPARE(campo(ok, "evento"), QStringLiteral("OK"));
    QCOMPARE(campo(ok, "tp_pessoa"), QStringLiteral("P"));
    QCOMPARE(campo(ok, "id_dispositivo"), QString::number(ControlIdCenario::kCredencialCartao));
    QCOMPARE(campo(ok, "serial"), QStringLiteral("C9EA60"));
    QCOMPARE(campo(ok, "id_equip"), QString::number(ControlIdCenario::kFace));
    // Both rows fall on the same day: 10:05:09 UTC and, 1000 seconds or 16 min 40 s later,
    // 10:21:49 UTC.
    QCOMPARE(campo(ok, "data"), texto ? QStringLiteral("02/03/2024") : QStringLiteral("02/03/2024"));
    // Refused at the terminal: "0018" "FH" at once.
    e = face.pushAccessLog(kLocal, m_cenario.portaOff,
                           face.accessLogValues(102, base + 1, 6, "16", ControlIdCenario::kCartaoInativo, 1919314176, 1,
                                                texto));
    const QString fh = esperarRegras("0018", n18);
    QCOMPARE(campo(fh, "critica"), QStringLiteral("FH"));
    QCOMPARE(campo(fh, "id_disp"), QStringLiteral("C9EA61"));
    QCOMPARE(campo(fh, "valida_on_off"), QStringLiteral("OFF"));
    // Panic finger: "0022" "PI".
    ControlIdSim::Json alarme;
    // The alarm's time and cause follow the row's form, number or string, while user_id stays a
    // number in both.
    alarme["object_changes"] = ControlIdSim::Json::array(
        {ControlIdSim::Json{{"object", "alarm_logs"},
                            {"type", "inserted"},
                            {"values", {{"time", texto ? ControlIdSim::Json(std::to_string(base + 2)) : ControlIdSim::Json(base + 2)},
                                        {"user_id", 15},
                                        {"cause", texto ? ControlIdSim::Json("8") : ControlIdSim::Json(8)}}}}});
    alarme["device_id"] = face.deviceId();
    e = face.post(kLocal, m_cenario.portaOff, "/api/notification/dao", "application/json",
                  QByteArray::fromStdString(alarme.dump()));
    const QString pi = esperarRegras("0022", n22 + 1);
    QCOMPARE(campo(pi, "evento"), QStringLiteral("PI"));
    QCOMPARE(campo(pi, "id_equip"), QString::number(ControlIdCenario::kFace));
    // The local master user's logs give nothing.
    e = face.pushAccessLog(kLocal, m_cenario.portaOff, face.accessLogValues(103, base + 3, 7, "1", 0, 1717658368, 1, texto));
    QTRY_VERIFY(e->terminado);
    // That nothing is sent can be shown just by giving it time. The count then allows the "OK" and
    // the "PI" of this row and no third message.
    QTest::qWait(200);
    QCOMPARE(regras("0022").size(), n22 + 2);
}

// Five pushes, three messages: log 201 and log 202 of the face reader and log 201 of the box. The
// second and fourth pushes are the repeats.
void TstControlIdDriver::repeticaoPorTerminal()
{
    ControlIdSim &face = sim(ControlIdCenario::kFace);
    ControlIdSim &box = sim(ControlIdCenario::kBox);
    const int n = int(regras("0022").size());
    const qint64 t = kT0 + 5000;
    // The same change twice from one terminal is taken once, also when another came between;
    // the same second at another terminal is another event.
    auto enviar = [&](ControlIdSim &s, qint64 id, qint64 quando) {
        // Waits for each answer before returning, so the pushes reach the driver one at a time and
        // in the order written below.
        auto e = s.pushAccessLog(kLocal, m_cenario.portaOff, s.accessLogValues(id, quando, 7, "15", ControlIdCenario::kCartaoOk));
        QTRY_VERIFY(e->terminado);
    };
    enviar(face, 201, t);
    enviar(face, 201, t);
    enviar(face, 202, t + 1);
    // Sent after log 202 on purpose: a check against the latest event alone would take it for a
    // new one.
    enviar(face, 201, t);
    enviar(box, 201, t);
    // Index n + 2 is the third new message. The pause after it gives a wrong fourth one time to
    // arrive before the exact count.
    QVERIFY(!esperarRegras("0022", n + 2).isEmpty());
    QTest::qWait(300);
    QCOMPARE(regras("0022").size(), n + 3);
}

// The sender is checked by address and by the device id in the body together. The stranger fails
// on its address though it gives a device id in use, and the box fails on the id though its
// address is known.
void TstControlIdDriver::remetentesRecusados()
{
    const int n = int(m_regras.size());
    // A host that is no terminal, and a terminal posting in another's name: refused, nothing sent.
    ControlIdSim estranho;
    QVERIFY(estranho.listen(QHostAddress(QStringLiteral("127.0.0.99")), 0));
    estranho.setDeviceId(4201);
    auto a = estranho.pushAccessLog(kLocal, m_cenario.portaOff,
                                    estranho.accessLogValues(301, kT0 + 6000, 7, "15", ControlIdCenario::kCartaoOk));
    ControlIdSim &box = sim(ControlIdCenario::kBox);
    auto b = box.post(kLocal, m_cenario.portaOff, "/api/notification/dao", "application/json",
                      R"({"object_changes":[{"object":"access_logs","type":"inserted","values":{"id":302,"time":1709380000,"event":7,"device_id":4201,"identifier_id":1919314176,"user_id":15,"portal_id":1,"card_value":0}}],"device_id":4201})");
    // The same stranger on the on-line port, since the check has to hold on both servers.
    auto c = estranho.identify(kLocal, m_cenario.portaOn, formIdentificacao(4201, "15", ControlIdCenario::kCartaoOk, kT0));
    QTRY_VERIFY(a->terminado && b->terminado && c->terminado);
    QCOMPARE(a->status, 403);
    QCOMPARE(b->status, 403);
    QCOMPARE(c->status, 403);
    QTest::qWait(200);
    // Compares the total of all codes, so a message of an unexpected code fails as well.
    QCOMPARE(m_regras.size(), n);
    // Wrong content type and path: not found.
    auto d = box.post(kLocal, m_cenario.portaOn, "/device_is_alive.fcgi", "application/x-www-form-urlencoded", "a=1");
    auto e = box.post(kLocal, m_cenario.portaOn, "/device_is_alive.fcgi", "application/json", "{}");
    QTRY_VERIFY(d->terminado && e->terminado);
    QCOMPARE(d->status, 404);
    QCOMPARE(e->status, 200);
    // The other requests an on-line terminal makes: its exit button's log and the session check.
    auto rex = box.post(kLocal, m_cenario.portaOn, "/new_rex_log.fcgi", "application/json",
                        R"({"device_id":4203,"time":1709380000,"portal_id":1})");
    // An empty object is enough for a positive answer; the terminal sends no session of its own
    // here.
    auto sessao = box.post(kLocal, m_cenario.portaOn, "/session_is_valid.fcgi", "application/json", "{}");
    QTRY_VERIFY(rex->terminado && sessao->terminado);
    QCOMPARE(rex->status, 200);
    QCOMPARE(sessao->status, 200);
    QCOMPARE(ControlIdSim::Json::parse(sessao->corpo.toStdString())["session_is_valid"], true);
    QTest::qWait(100);
    QCOMPARE(m_regras.size(), n);
}

// A photo pushed by a terminal goes to a fixed file name in the photo folder, and the bus then
// gets a "0040" naming the terminal's address.
void TstControlIdDriver::foto()
{
    ControlIdSim &face = sim(ControlIdCenario::kFace);
    // The length is 4 + 11 + 2 = 17 bytes. The blank before "fake" matters: a hex escape takes
    // every hex digit that follows, so "fa" would otherwise join the byte before it. The content
    // is compared byte by byte and need not be a real picture.
    const QByteArray jpeg = QByteArray("\xFF\xD8\xFF\xE0 fake jpeg \xFF\xD9", 17);
    ControlIdSim::Json j;
    j["user_id"] = 15;
    j["user_image"] = jpeg.toBase64().toStdString();
    j["device_id"] = face.deviceId();
    auto e = face.post(kLocal, m_cenario.portaOff, "/api/notification/enroll", "application/json",
                       QByteArray::fromStdString(j.dump()));
    QTRY_VERIFY(e->terminado);
    QCOMPARE(e->status, 200);
    // The bus message is awaited before the file is opened, because the answer to the terminal
    // alone does not show that the file is complete.
    QTRY_VERIFY(!m_barramento.isEmpty());
    QCOMPARE(m_barramento.last(), Json_0040(QStringLiteral("A"), m_cenario.terminal(ControlIdCenario::kFace).ip));
    QFile f(m_cenario.pastaFotos + QStringLiteral("ImageTemp.jpg"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), jpeg);
}

// The full on-line path: the terminal's request is held open, a "0001" goes to the rules server,
// and the "0002" given through adicionar() is matched with the waiting request and becomes the
// terminal's answer. esperando() counts the requests still without a decision.
void TstControlIdDriver::identificacaoEDecisao()
{
    ControlIdSim &face = sim(ControlIdCenario::kFace);
    face.clearActuations();
    const int n = int(regras("0001").size());
    // Returns at once; the object is filled in when the answer comes, so the test can act while
    // the terminal is waiting.
    auto e = face.identify(kLocal, m_cenario.portaOn, formIdentificacao(face.deviceId(), "15", ControlIdCenario::kCartaoOk, kT0));
    const QString pedido = esperarRegras("0001", n);
    QVERIFY(!pedido.isEmpty());
    QCOMPARE(campo(pedido, "pre_critica"), QStringLiteral("OK"));
    QCOMPARE(campo(pedido, "serial"), QStringLiteral("C9EA60"));
    QCOMPARE(campo(pedido, "id_pessoa"), QStringLiteral("15"));
    QCOMPARE(campo(pedido, "id_dispositivo"), QString::number(ControlIdCenario::kCredencialCartao));
    // In a "0001" the equipment is written as a bare number. The comma in the pattern ends it, so
    // that 12 does not match 120.
    QVERIFY(pedido.contains(QStringLiteral("\"id_equip\":%1,").arg(ControlIdCenario::kFace)));
    QCOMPARE(m_tarefas->esperando(), 1);
    // Another person's decision at the same terminal answers nothing.
    m_tarefas->adicionar(decisao0002("OK", ControlIdCenario::kFace, 8, "99", "ABCDEF"), 999);
    QTest::qWait(200);
    QVERIFY(!e->terminado);
    // Its own decision opens the security box.
    m_tarefas->adicionar(decisao0002("OK", ControlIdCenario::kFace, 8, "15", "C9EA60"), 999);
    QTRY_VERIFY(e->terminado);
    QCOMPARE(e->status, 200);
    // The quotes of the name must arrive escaped, or the body would no longer be valid JSON for
    // the terminal.
    QVERIFY(e->corpo.contains(R"("user_name": "Ana \"Moradora\"")"));
    QTRY_COMPARE(face.actuations().size(), 1);
    QCOMPARE(face.actuations().first().acao, QStringLiteral("sec_box"));
    QCOMPARE(face.actuations().first().evento, 7);
    // A refusal: event 6, nothing actuated.
    face.clearActuations();
    auto r = face.identify(kLocal, m_cenario.portaOn,
                           formIdentificacao(face.deviceId(), "16", ControlIdCenario::kCartaoInativo, kT0 + 10));
    QVERIFY(!esperarRegras("0001", n + 1).isEmpty());
    m_tarefas->adicionar(decisao0002("IN", ControlIdCenario::kFace, 8, "16", "C9EA61"), 999);
    QTRY_VERIFY(r->terminado);
    // The simulator records the refusal too, with event 6 and an empty action, so one entry is
    // expected here and not zero.
    QTRY_COMPARE(face.actuations().size(), 1);
    QCOMPARE(face.actuations().first().evento, 6);
    QCOMPARE(face.actuations().first().acao, QString());
    QCOMPARE(m_tarefas->esperando(), 0);
}

void TstControlIdDriver::decisaoAtrasadaOuSemTerminal()
{
    ControlIdSim &face = sim(ControlIdCenario::kFace);
    const int n = int(regras("0001").size());
    // The terminal gives up before the decision: the late decision finds nothing and crashes nothing.
    auto e = face.identify(kLocal, m_cenario.portaOn, formIdentificacao(face.deviceId(), "15", ControlIdCenario::kCartaoOk, kT0 + 20),
                           "/new_user_identified.fcgi", 150);
    QVERIFY(!esperarRegras("0001", n).isEmpty());
    QTRY_VERIFY(e->terminado);
    QVERIFY(e->expirou);
    // Once the terminal has gone, the driver must drop its waiting entry; the decision sent next
    // then has nothing to match.
    QTRY_COMPARE(m_tarefas->esperando(), 0);
    m_tarefas->adicionar(decisao0002("OK", ControlIdCenario::kFace, 8, "15", "C9EA60"), 999);
    // Decisions of another family or taken off line change nothing.
    m_tarefas->adicionar(decisao0002("OK", 1, 1, "15", "C9EA60"), 999);
    // The message is built as on-line and its flag is changed in the text, so it differs from a
    // valid decision in that one field.
    QString offline = decisao0002("OK", ControlIdCenario::kFace, 8, "15", "C9EA60");
    offline.replace(QStringLiteral("\"valida_on_off\":\"ON\""), QStringLiteral("\"valida_on_off\":\"OFF\""));
    m_tarefas->adicionar(offline, 999);
    // A second identification at the same terminal takes the place of the first.
    auto p1 = face.identify(kLocal, m_cenario.portaOn, formIdentificacao(face.deviceId(), "15", ControlIdCenario::kCartaoOk, kT0 + 30));
    QVERIFY(!esperarRegras("0001", n + 1).isEmpty());
    auto p2 = face.identify(kLocal, m_cenario.portaOn, formIdentificacao(face.deviceId(), "15", ControlIdCenario::kCartaoOk, kT0 + 31));
    QVERIFY(!esperarRegras("0001", n + 2).isEmpty());
    // Still one and not two: each terminal has at most one identification waiting.
    QCOMPARE(m_tarefas->esperando(), 1);
    m_tarefas->adicionar(decisao0002("OK", ControlIdCenario::kFace, 8, "15", "C9EA60"), 999);
    QTRY_VERIFY(p2->terminado);
    QCOMPARE(p2->status, 200);
    // The decision fits both requests by person, serial and terminal, and must go to the newer
    // one. The first stays unanswered. It would also show here if one of the stray decisions above
    // had been kept and used for it.
    QVERIFY(!p1->terminado);
}

void TstControlIdDriver::identificacoesForaDaJanela()
{
    // Identifications at three terminals while their lookups cannot run (the equipment table
    // locked): the window keeps taking requests, each held; once the database answers, they
    // go to the rules server in the order they came, and each decision answers its own. The
    // window's thread runs no statement for them, nor for the events the terminals then push.
    // A statement of the window's own that waited on the lock would end in a few seconds.
    QVERIFY(m_db->exec(QStringLiteral("SET SESSION lock_wait_timeout = 5")));
    // Taken after the SET above, so that statement is outside the difference checked at the end.
    const qint64 antes = perguntasDaSessao(m_db->db());
    const int n = int(regras("0001").size());
    // A base is needed because the test before leaves a request without an answer, which may still
    // be held.
    const int retidos = m_tarefas->servidorOn()->retidos();
    const QList<int> ordem{ControlIdCenario::kBox, ControlIdCenario::kFace, ControlIdCenario::kCatraca};
    QList<std::shared_ptr<ControlIdSim::Envio>> envios;
    {
        // The lock lasts until the end of this block. The requests are sent inside it, and the
        // check before the closing brace proves that none was passed on meanwhile.
        const std::unique_ptr<TravaTabela> trava = TravaTabela::travar(*m_db, QStringLiteral("EQUIPAMENTOS"));
        QVERIFY(trava);
        for (int id : ordem) {
            envios << sim(id).identify(kLocal, m_cenario.portaOn,
                                       formIdentificacao(sim(id).deviceId(), "15", ControlIdCenario::kCartaoOk, kT0 + 50));
            // Waits until this request is held before sending the next, which fixes the order of
            // arrival: the box, the face reader, the turnstile. The held count goes up by 1, 2 and
            // 3.
            QTRY_COMPARE(m_tarefas->servidorOn()->retidos(), retidos + int(envios.size()));
        }
        QCOMPARE(regras("0001").size(), n);
    }
    for (int i = 0; i < ordem.size(); ++i) {
        const QString pedido = esperarRegras("0001", n + i);
        QVERIFY2(pedido.contains(QStringLiteral("\"id_equip\":%1,").arg(ordem[i])), qPrintable(pedido));
        QCOMPARE(campo(pedido, "id_pessoa"), QStringLiteral("15"));
    }
    // Given in another order than the requests came, so that answers handed out by order of
    // arrival would fail.
    m_tarefas->adicionar(decisao0002("OK", ControlIdCenario::kFace, 8, "15", "C9EA60"), 999);
    m_tarefas->adicionar(decisao0002("OK", ControlIdCenario::kBox, 11, "15", "C9EA60"), 999);
    m_tarefas->adicionar(decisao0002("OK", ControlIdCenario::kCatraca, 12, "15", "C9EA60", "2"), 999);
    for (const auto &e : envios) {
        QTRY_VERIFY(e->terminado);
        QCOMPARE(e->status, 200);
    }
    // Then what the terminals push, each taken after the one before: the face's log of the
    // identification it just decided (nothing more to send), an access the box granted off
    // line and the turnstile's turn.
    const int n22 = int(regras("0022").size());
    ControlIdSim &face = sim(ControlIdCenario::kFace), &box = sim(ControlIdCenario::kBox),
                 &cat = sim(ControlIdCenario::kCatraca);
    // Has the same time as the identification, kT0 + 50, and so is recognised as its log. If it
    // sent a message, the first "0022" read below would be the face reader's and not the box's.
    auto a = face.pushAccessLog(kLocal, m_cenario.portaOff,
                                face.accessLogValues(401, kT0 + 50, 7, "15", ControlIdCenario::kCartaoOk));
    QTRY_VERIFY(a->terminado);
    // At kT0 + 200 this is 150 seconds after the box's identification, so it counts as an access
    // of its own and gives a "0022".
    auto b = box.pushAccessLog(kLocal, m_cenario.portaOff,
                               box.accessLogValues(402, kT0 + 200, 7, "15", ControlIdCenario::kCartaoOk));
    QTRY_VERIFY(b->terminado);
    const QString ok = esperarRegras("0022", n22);
    QCOMPARE(campo(ok, "id_equip"), QString::number(ControlIdCenario::kBox));
    QCOMPARE(campo(ok, "evento"), QStringLiteral("OK"));
    QCOMPARE(campo(ok, "id_dispositivo"), QString::number(ControlIdCenario::kCredencialCartao));
    auto g = cat.post(kLocal, m_cenario.portaOff, "/api/notification/catra", "application/json",
                      QStringLiteral(R"({"event":{"type":7,"name":"TURN LEFT","time":%1},"device_id":%2})")
                          .arg(kT0 + 52)
                          .arg(cat.deviceId())
                          .toUtf8());
    const QString gr = esperarRegras("0022", n22 + 1);
    QCOMPARE(campo(gr, "id_equip"), QString::number(ControlIdCenario::kCatraca));
    QCOMPARE(campo(gr, "evento"), QStringLiteral("GR"));
    QCOMPARE(regras("0022").size(), n22 + 2);
    // Not one statement on the window's connection for all of it but the count's own.
    QCOMPARE(perguntasDaSessao(m_db->db()) - antes, 1);
}

// The direction is chosen from where the person is. The request asks for relay 2, the decision
// returns it, and the terminal gets "anticlockwise".
void TstControlIdDriver::catraca()
{
    ControlIdSim &cat = sim(ControlIdCenario::kCatraca);
    cat.clearActuations();
    const int n1 = int(regras("0001").size()), n22 = int(regras("0022").size());
    // Person 15 is inside (level flag "E"): the turnstile lets her out, reader 2.
    auto e = cat.identify(kLocal, m_cenario.portaOn, formIdentificacao(cat.deviceId(), "15", ControlIdCenario::kCartaoOk, kT0 + 40));
    const QString pedido = esperarRegras("0001", n1);
    QVERIFY(pedido.contains(QStringLiteral("\"rele\":2,")));
    m_tarefas->adicionar(decisao0002("OK", ControlIdCenario::kCatraca, 12, "15", "C9EA60", "2"), 999);
    QTRY_VERIFY(e->terminado);
    // The actuation is awaited separately from the answer, because the simulator may record it a
    // moment later.
    QTRY_COMPARE(cat.actuations().size(), 1);
    QCOMPARE(cat.actuations().first().acao, QStringLiteral("catra"));
    QCOMPARE(cat.actuations().first().parametros, QStringLiteral("allow=anticlockwise"));
    QCOMPARE(cat.actuations().first().portal, 2);
    // The turn the terminal then pushes: "0022" "GR" from the same record.
    auto g = cat.post(kLocal, m_cenario.portaOff, "/api/notification/catra", "application/json",
                      QStringLiteral(R"({"event":{"type":7,"name":"TURN LEFT","time":%1},"device_id":%2})")
                          .arg(kT0 + 42)
                          .arg(cat.deviceId())
                          .toUtf8());
    // The pushed turn names neither person nor relay. Person 15 and relay 2 come from the
    // identification decided just before, two seconds earlier by the event times.
    const QString gr = esperarRegras("0022", n22);
    QCOMPARE(campo(gr, "evento"), QStringLiteral("GR"));
    QCOMPARE(campo(gr, "id_pessoa"), QStringLiteral("15"));
    QCOMPARE(campo(gr, "rele"), QStringLiteral("2"));
    QCOMPARE(campo(gr, "id_equip"), QString::number(ControlIdCenario::kCatraca));
}

// Each row gives a command, the terminal to watch, and the request and parameters expected there.
// An empty action means that nothing may be sent to it.
void TstControlIdDriver::reles_data()
{
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<int>("equipamento");
    QTest::addColumn<QString>("acao");
    QTest::addColumn<QString>("parametros");
    // The int cast makes the cell match the column's type, which Qt Test checks when a row is
    // filled.
    QTest::newRow("face reader") << Json_0024("A", QString::number(ControlIdCenario::kFace), "1", "8", "3", "N")
                                 << int(ControlIdCenario::kFace) << "sec_box" << "id=65793,reason=3";
    QTest::newRow("box from a virtual button") << Json_0043("A", "1", "11", QString::number(ControlIdCenario::kBox), "3", "2")
                                               << int(ControlIdCenario::kBox) << "door" << "door=2,timeout=3000";
    // Relay 1 with the last flag "S" turns anticlockwise, the direction that relay 2 gets in
    // catraca().
    QTest::newRow("turnstile inverted") << Json_0024("A", QString::number(ControlIdCenario::kCatraca), "1", "12", "3", "S")
                                        << int(ControlIdCenario::kCatraca) << "catra" << "allow=anticlockwise";
    QTest::newRow("turnstile collector") << Json_0024("A", QString::number(ControlIdCenario::kCatraca), "4", "12", "3", "N")
                                         << int(ControlIdCenario::kCatraca) << "open_collector" << "";
    QTest::newRow("turnstile relay 5 sends nothing")
        << Json_0024("A", QString::number(ControlIdCenario::kCatraca), "5", "12", "3", "N") << int(ControlIdCenario::kCatraca)
        << "" << "";
    // Differs from the box row above in one value, "4" in place of "3", and that alone must stop
    // the command.
    QTest::newRow("virtual button of another family") << Json_0043("A", "1", "11", QString::number(ControlIdCenario::kBox), "4", "2")
                                                      << int(ControlIdCenario::kBox) << "" << "";
    // Id 5555 belongs to no terminal. The face reader is named so that the test has one to watch,
    // as the message has the type "8" used for it.
    QTest::newRow("equipment not in the list") << Json_0024("A", "5555", "1", "8", "3", "N") << int(ControlIdCenario::kFace)
                                               << "" << "";
}

// Gives one command to the driver and looks at what the simulated terminal carried out.
void TstControlIdDriver::reles()
{
    QFETCH(QString, mensagem);
    QFETCH(int, equipamento);
    QFETCH(QString, acao);
    QFETCH(QString, parametros);
    ControlIdSim &s = sim(equipamento);
    s.clearActuations();
    m_tarefas->adicionar(mensagem, 999);
    if (acao.isEmpty()) {
        // The silent rows have no event to wait for, so a fixed pause comes before the count.
        QTest::qWait(300);
        QCOMPARE(s.actuations().size(), 0);
        return;
    }
    QTRY_COMPARE(s.actuations().size(), 1);
    QCOMPARE(s.actuations().first().origem, QStringLiteral("comando"));
    QCOMPARE(s.actuations().first().acao, acao);
    QCOMPARE(s.actuations().first().parametros, parametros);
    // The success status is reported after the terminal's answer, later than the actuation, so it
    // is awaited too.
    QTRY_VERIFY(m_status.last().startsWith(QStringLiteral("OK... RELÉ")));
}

void TstControlIdDriver::comandoDuranteVerificacaoDeSessao()
{
    ControlIdSim &box = sim(ControlIdCenario::kBox);
    box.clearActuations();
    // Emptied so that the two requests counted below are the check and the door command of this
    // test.
    box.http().clearRequests();
    // The check is in flight when the door command comes: both are carried out, in order.
    m_tarefas->link()->validarSessoes();
    m_tarefas->adicionar(Json_0024("A", QString::number(ControlIdCenario::kBox), "1", "11", "3", "N"), 999);
    QTRY_COMPARE(box.actuations().size(), 1);
    const QList<sim::SimRequest> r = box.http().requests();
    // The size is checked before the list is indexed. The order matters: the command must wait for
    // the check to end and must not replace it.
    QCOMPARE(r.size(), 2);
    QCOMPARE(r[0].path, QStringLiteral("/session_is_valid.fcgi"));
    QCOMPARE(r[1].path, QStringLiteral("/execute_actions.fcgi"));
}

// Fills the face reader with 250 passages, an exit-button log and an alarm, walks them twice, and
// compares the rows in PASSAGEM with what is left on the terminal.
void TstControlIdDriver::extracao()
{
    ControlIdSim &face = sim(ControlIdCenario::kFace);
    // The logs the terminal wrote for the on-line identifications above are filed too.
    const int jaGuardados = int(face.accessLogs().size());
    // One minute apart, from kT0 + 100000 to kT0 + 114940, so none shares its time with another or
    // with the later logs. Id 0 goes in and addAccessLog() returns the id the log is stored under.
    for (int i = 0; i < 250; ++i)
        face.addAccessLog(face.accessLogValues(0, kT0 + 100000 + i * 60, 7, "15", ControlIdCenario::kCartaoOk));
    face.addAccessLog(face.accessLogValues(0, kT0 + 200000, 11, "0", 0, 1919252480));   // exit button: not filed
    face.addAlarmLog({{"time", kT0}, {"event", 1}, {"cause", 8}, {"user_id", 15}});
    // Written while the walk reads the alarms, after the access logs were read: it stays.
    qint64 escrito = 0;
    QMetaObject::Connection c = connect(&face.http(), &sim::SimHttpServer::requestReceived, this, [&](const sim::SimRequest &r) {
        // The condition on escrito adds the log once, even if the alarms are read in more than one
        // request.
        if (!escrito && r.body.contains("alarm_logs") && r.path.contains(QLatin1String("load_objects")))
            escrito = face.addAccessLog(face.accessLogValues(0, kT0 + 300000, 7, "15", ControlIdCenario::kCartaoOk));
    });
    // Set up before the walk starts, so that the end signal cannot be missed.
    QSignalSpy fim(m_tarefas.get(), &ControlIdTasks::extracaoTerminou);
    m_tarefas->iniciarExtracao(0);
    QVERIFY(fim.wait(30000));
    // The lambda refers to local variables while its receiver is the test object, which lives on.
    // Without this the next request after the function returned would touch variables that no
    // longer exist, and the second walk below would still run it.
    disconnect(c);
    QSqlQuery q(m_db->db());
    QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM PASSAGEM WHERE TP_EVENTO_PAS = 'OFF' AND ID_CODIGO_EQP_PAS = %1")
                       .arg(ControlIdCenario::kFace)));
    QVERIFY(q.next());
    // The exit-button log and the one written during the walk are not in this count.
    QCOMPARE(q.value(0).toInt(), 250 + jaGuardados);
    // Read in pages; only what was read is deleted.
    QVERIFY(face.bodies(QStringLiteral("load_objects.fcgi")).size() >= 4);
    // The late log is the one that remains. Deleting everything on the terminal at the end of the
    // walk would lose it without its being filed.
    QCOMPARE(face.accessLogs().size(), 1);
    QCOMPARE(face.accessLogs().first()["id"].get<qint64>(), escrito);
    QCOMPARE(face.alarmLogs().size(), 0);
    // The walk also sets the terminal's clock. Ten seconds leave room for the time between setting
    // and checking it.
    QVERIFY(face.clock().isValid());
    QVERIFY(qAbs(face.clock().secsTo(QDateTime::currentDateTime())) < 10);
    // A second walk files the one written meanwhile and nothing twice.
    fim.clear();
    m_tarefas->iniciarExtracao(0);
    QVERIFY(fim.wait(30000));
    QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM PASSAGEM WHERE TP_EVENTO_PAS = 'OFF' AND ID_CODIGO_EQP_PAS = %1")
                       .arg(ControlIdCenario::kFace)));
    QVERIFY(q.next());
    // 250 plus the late log. Had the first walk left filed logs on the terminal, they would be
    // filed again and the count would be higher.
    QCOMPARE(q.value(0).toInt(), 251 + jaGuardados);
    QCOMPARE(face.accessLogs().size(), 0);
}

void TstControlIdDriver::extracaoParaEmLogDesconhecido()
{
    ControlIdSim &box = sim(ControlIdCenario::kBox);
    const qint64 t = kT0 + 400000;
    QList<qint64> ids;
    // Two logs filed; one whose reader cannot be told (portal 0, unknown method): skipped,
    // never given the reader of the log before it; one of a terminal nobody registered: the
    // walk stops there and keeps it and everything after it on the terminal.
    ids << box.addAccessLog(box.accessLogValues(0, t, 7, "15", ControlIdCenario::kCartaoOk));
    ids << box.addAccessLog(box.accessLogValues(0, t + 60, 7, "15", ControlIdCenario::kCartaoOk, 1919314176, 2));
    ids << box.addAccessLog(box.accessLogValues(0, t + 120, 7, "15", ControlIdCenario::kCartaoOk, 123456, 0));
    ControlIdSim::Json estranho = box.accessLogValues(0, t + 180, 7, "15", ControlIdCenario::kCartaoOk);
    estranho["device_id"] = 9999;
    ids << box.addAccessLog(estranho);
    ids << box.addAccessLog(box.accessLogValues(0, t + 240, 7, "15", ControlIdCenario::kCartaoOk));
    QSqlQuery q(m_db->db());
    // Returns -1 when the query gives no row, so that a failed count does not look like an empty
    // table.
    auto arquivados = [&] {
        q.exec(QStringLiteral("SELECT COUNT(*) FROM PASSAGEM WHERE ID_CODIGO_EQP_PAS = %1 AND TP_EVENTO_PAS = 'OFF'")
                   .arg(ControlIdCenario::kBox));
        return q.next() ? q.value(0).toInt() : -1;
    };
    const int antes = arquivados();
    QSignalSpy fim(m_tarefas.get(), &ControlIdTasks::extracaoTerminou);
    m_tarefas->iniciarExtracao(0);
    QVERIFY(fim.wait(30000));
    QCOMPARE(arquivados(), antes + 2);
    // In order of time, the second row is the log sent with portal 2, hence reader 2. The query is
    // not limited to this test's logs, so the check for no third row needs the box to have no
    // earlier 'OFF' rows.
    QVERIFY(q.exec(QStringLiteral("SELECT NR_LEITOR_PAS FROM PASSAGEM WHERE ID_CODIGO_EQP_PAS = %1 AND TP_EVENTO_PAS = 'OFF' "
                                  "ORDER BY TS_EVENTO_PAS").arg(ControlIdCenario::kBox)));
    QVERIFY(q.next() && q.next());
    QCOMPARE(q.value(0).toInt(), 2);
    QVERIFY(!q.next());
    QList<qint64> ficaram;
    for (const ControlIdSim::Json &l : box.accessLogs())
        ficaram << l["id"].get<qint64>();
    // Index 3 is the log of device 9999 and index 4 the one after it, and both stay. The log at
    // index 2 was skipped but is gone from the terminal, so skipping a log also removes it.
    QCOMPARE(ficaram, ids.mid(3));
}

// Unlike a log of an unknown device, which stops the walk, a log that cannot be filed is passed
// over and removed, so it does not hold back those behind it.
void TstControlIdDriver::extracaoPassaPorLogQueNaoArquiva()
{
    ControlIdSim &box = sim(ControlIdCenario::kBox);
    box.reset();   // without the unregistered device's log the test before left
    const qint64 t = kT0 + 500000;
    // A log without its members and one the database refuses (a person id no column holds)
    // are logged and passed over: the refusal after them is filed, as its notification is
    // ("FH"), and nothing is left on the terminal.
    ControlIdSim::Json semMembros = box.accessLogValues(0, t, 7, "15", ControlIdCenario::kCartaoOk);
    semMembros.erase("portal_id");
    box.addAccessLog(semMembros);
    box.addAccessLog(box.accessLogValues(0, t + 60, 7, "99999999999999", ControlIdCenario::kCartaoOk));
    // Placed last on purpose: its row in PASSAGEM proves that the walk went on past both bad logs.
    box.addAccessLog(box.accessLogValues(0, t + 120, 6, "16", ControlIdCenario::kCartaoInativo));
    QSignalSpy fim(m_tarefas.get(), &ControlIdTasks::extracaoTerminou);
    m_tarefas->iniciarExtracao(0);
    QVERIFY(fim.wait(30000));
    QSqlQuery q(m_db->db());
    QVERIFY(q.exec(QStringLiteral("SELECT CD_CRITICA_PAS FROM PASSAGEM WHERE ID_CODIGO_PES_PAS = 16 AND TP_EVENTO_PAS = 'OFF' "
                                  "AND ID_CODIGO_EQP_PAS = %1").arg(ControlIdCenario::kBox)));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("FH"));
    QVERIFY(box.accessLogs().isEmpty());
}

void TstControlIdDriver::extracaoPorIntervalo()
{
    // The stored logs are taken on the window's own interval, with no button pressed. A second
    // window on the same terminals, its servers never opened.
    ControlIdSim &face = sim(ControlIdCenario::kFace);
    const qint64 id = face.addAccessLog(face.accessLogValues(0, kT0 + 600000, 7, "15", ControlIdCenario::kCartaoOk));
    RequestQueue fila(QStringLiteral("controlid2"));
    ControlIdTasks::Intervalos iv;
    // With an hour before the first try, this second driver does not open its servers, so it does
    // not compete for the ports of the first.
    iv.servidorOffMs = iv.servidorOnMs = 3600000;
    iv.validaSessaoMs = 3600000;
    iv.proxRotinaMs = 5;
    // The interval under test. Nothing here calls iniciarExtracao().
    iv.importaLogMs = 300;
    ControlIdTasks outra(m_db->db(), &fila, iv);
    fila.setHandler([&](const THttpDadosPtr &t) { outra.Processar_Solicitacao(t); });
    fila.Abrir_Thread_Principal();
    // Borrows the first driver's readers; the password reader works on the same connection.
    // Messages to the rules server are accepted and dropped, so m_regras is not touched.
    outra.lerParametro = m_tarefas->lerParametro;
    outra.senhaWeb = m_tarefas->senhaWeb;
    outra.enviarRegras = [](const QString &) { return true; };
    outra.iniciar();
    // Looks for the log by its id, because the terminal may hold others. The log leaves the
    // terminal once the walk has dealt with it.
    auto guardado = [&] {
        for (const ControlIdSim::Json &l : face.accessLogs())
            if (l["id"].get<qint64>() == id)
                return true;
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(!guardado(), 15000);
    // The queue is closed first because its handler refers to outra, which is destroyed before
    // fila at the end of the function.
    fila.Fechar();
    outra.fechar();
}

// The text in "falha" picks the scripted answer, and in the 500 and 401 rows it is also the start
// of the expected status text. "reconecta" tells whether the session must be dropped and opened
// again.
void TstControlIdDriver::falhasDeSessao_data()
{
    QTest::addColumn<QString>("falha");
    QTest::addColumn<bool>("reconecta");
    QTest::newRow("terminal hangs") << "hang" << true;
    QTest::newRow("200 with an empty body") << "vazio" << true;
    QTest::newRow("200 without JSON") << "text" << true;
    QTest::newRow("connection closed") << "close" << true;
    QTest::newRow("empty object: nothing more") << "{}" << false;
    QTest::newRow("500: shown, state kept") << "500" << false;
    QTest::newRow("401: shown, state kept") << "401" << false;
}

void TstControlIdDriver::falhasDeSessao()
{
    QFETCH(QString, falha);
    QFETCH(bool, reconecta);
    ControlIdSim &box = sim(ControlIdCenario::kBox);
    const int k = posicao(ControlIdCenario::kBox);
    // The row before may have ended in a reconnect, so the test waits until the box is green
    // before it breaks anything.
    QTRY_VERIFY(m_tarefas->link()->verde(k));
    box.http().clearRequests();
    const QMap<QString, SimAnswer> respostas = {
        {"hang", SimAnswer::hang()},
        {"vazio", SimAnswer::json("")},
        {"text", SimAnswer::status_(200, "ok", "text/plain")},
        {"close", SimAnswer::close()},
        {"{}", SimAnswer::json("{}")},
        {"500", SimAnswer::status_(500, R"({"error":"boom"})")},
        {"401", SimAnswer::status_(401, R"({"error":"Invalid session"})")},
    };
    // The client tries a closed connection once more by itself: both attempts are closed.
    box.http().clearScript();
    // The script applies to the session check alone, so the login that follows gets the
    // simulator's normal answer.
    box.http().script(QStringLiteral("session_is_valid"), respostas.value(falha), falha == QLatin1String("close") ? 2 : 1);
    // Cleared so that a status found below belongs to this row and not to an earlier failure.
    m_status.clear();
    m_tarefas->link()->validarSessoes();
    if (!reconecta) {
        QTRY_VERIFY(box.http().count(QStringLiteral("session_is_valid")) == 1);
        if (falha != QLatin1String("{}"))
            QTRY_VERIFY(m_status.contains(QStringLiteral("Post falhou: ") + falha
                                          + (falha == QLatin1String("500") ? QStringLiteral(" Internal Server Error")
                                                                          : QStringLiteral(" Unauthorized"))));
        // Leaves time for a wrong login to happen before checking that the light is still green,
        // the link is free and no login was sent.
        QTest::qWait(100);
        QVERIFY(m_tarefas->link()->verde(k));
        QVERIFY(!m_tarefas->link()->ocupado(k));
        QCOMPARE(box.http().count(QStringLiteral("login.fcgi")), 0);
        return;
    }
    // No usable answer: red after the time-out, a new login after the reconnect delay.
    QTRY_VERIFY_WITH_TIMEOUT(!m_tarefas->link()->verde(k), 6000);
    // The time-out message names the terminal's address, and the same text is expected for all
    // four unusable answers.
    QVERIFY(m_status.contains(QStringLiteral("Time Out IP ") + m_cenario.terminal(ControlIdCenario::kBox).ip + " !"));
    QTRY_VERIFY_WITH_TIMEOUT(box.http().count(QStringLiteral("login.fcgi")) > 0, 3000);
    QTRY_VERIFY(m_tarefas->link()->verde(k));
}

// The terminal answers the check, but says that the session is not valid. This must lead to a
// login, unlike the failures in falhasDeSessao() that keep the state.
void TstControlIdDriver::sessaoInvalidada()
{
    // The terminal dropped its sessions: the periodic check finds it out and logs in again.
    ControlIdSim &face = sim(ControlIdCenario::kFace);
    const int k = posicao(ControlIdCenario::kFace);
    const QString antes = m_tarefas->link()->sessao(k);
    face.invalidateSessions();
    face.http().clearRequests();
    m_tarefas->link()->validarSessoes();
    QTRY_COMPARE(face.http().count(QStringLiteral("login.fcgi")), 1);
    // Both conditions are needed: while the login is under way the token may be empty, which also
    // differs from the old one.
    QTRY_VERIFY(!m_tarefas->link()->sessao(k).isEmpty() && m_tarefas->link()->sessao(k) != antes);
    // One session on the terminal shows that the driver logged in once and did not leave a second
    // session open.
    QCOMPARE(face.sessionCount(), 1);
}

void TstControlIdDriver::fecharComConsultasPendentes()
{
    // The driver closes while an identification's lookups wait on the database: nothing
    // crashes, the terminal gets no answer and nothing is decided after the close.
    const int n = int(regras("0001").size());
    ControlIdSim &face = sim(ControlIdCenario::kFace);
    const int retidos = m_tarefas->servidorOn()->retidos();
    // Declared outside the block because the terminal's side ends after the driver is gone and is
    // checked there.
    std::shared_ptr<ControlIdSim::Envio> e;
    {
        const std::unique_ptr<TravaTabela> trava = TravaTabela::travar(*m_db, QStringLiteral("EQUIPAMENTOS"));
        QVERIFY(trava);
        e = face.identify(kLocal, m_cenario.portaOn,
                          formIdentificacao(face.deviceId(), "15", ControlIdCenario::kCartaoOk, kT0 + 90));
        QTRY_COMPARE(m_tarefas->servidorOn()->retidos(), retidos + 1);
        // The order is the point of the test: the queue and the driver close while the lookups are
        // still blocked, then the lock is released so that they finish against a closed driver,
        // and then the driver is destroyed.
        m_fila->Fechar();
        m_tarefas->fechar();
        trava->soltar();
        m_tarefas.reset();
    }
    // The request has to end in some way once the driver is gone, but not with 200, which the
    // terminal could take for a decision.
    QTRY_VERIFY(e->terminado);
    QVERIFY(e->status != 200);
    QCOMPARE(regras("0001").size(), n);
}

// Provides main() with the application object and event loop that the waits need. The class with
// Q_OBJECT is declared in this .cpp, so the moc output has to be included after it.
QTEST_MAIN(TstControlIdDriver)
#include "tst_controlid_driver.moc"
