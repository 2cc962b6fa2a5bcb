// The visitor synchroniser against the real database and a simulated terminal of each make:
// what each terminal ends up holding, the notices and the result, the failures that must not
// hold the other terminals back, and the exit sweep.
#include "SincCenario.h"

#include "Db.h"
#include "Json.h"
#include "RequestQueue.h"
#include "TestDb.h"
#include "TestSupport.h"

#include <QtTest>

using namespace velmor;
using namespace velmor::test;
using visitantes::SincronizadorVisitante;

class TstSincVisitante : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void totalNaRota();
    void fotoEmprestada();
    void remocao_data();
    void remocao();
    void visitaDesconhecida();
    void falhas_data();
    void falhas();
    void varredura();
    void bravas_data();
    void bravas();
    void ordensPorBarramento();

private:
    QString valor(const QString &sql);
    // A row that names only the columns the test needs.
    bool leniente(const QString &sql)
    {
        return m_db->exec(QStringLiteral("SET SESSION sql_mode = ''")) && m_db->exec(sql)
            && m_db->exec(QStringLiteral("SET SESSION sql_mode = DEFAULT"));
    }
    void colocar(qint64 id) { m_c->colocar(id); }
    QList<int> comVisita(qint64 id) { return m_c->comVisita(id); }

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<SincCenario> m_c;
};

void TstSincVisitante::initTestCase()
{
    m_db = std::make_unique<TestDatabase>(QStringLiteral("sinc_visitante"));
    QVERIFY2(m_db->ok(), qPrintable(m_db->error()));
    QString erro;
    QVERIFY2(SincCenario::prepararBanco(*m_db, &erro), qPrintable(erro));
}

void TstSincVisitante::init()
{
    m_home = std::make_unique<TempHome>();
    m_c = std::make_unique<SincCenario>();
    QString erro;
    QVERIFY2(m_c->criar(*m_db, m_home->file(QStringLiteral("Fotos_V")), &erro), qPrintable(erro));
}

void TstSincVisitante::cleanup()
{
    m_c.reset();
    m_home.reset();
}

QString TstSincVisitante::valor(const QString &sql)
{
    SqlQuery q(m_db->db());
    if (!q.exec(sql) || !q.next())
        return QStringLiteral("<erro>");
    return q.text(0);
}

void TstSincVisitante::totalNaRota()
{
    SincTeste t(*m_db);
    QCOMPARE(t.sinc->dispositivos().size(), 5);
    QVERIFY(t.ordem(QStringLiteral("50101")));

    // DISPONIVEL comes before the result, and the result names no terminal.
    QCOMPARE(t.avisos.size(), 3);
    QCOMPARE(campo(t.avisos[0], "status"), QStringLiteral("ATUALIZANDO"));
    QCOMPARE(campo(t.avisos[1], "status"), QStringLiteral("DISPONIVEL"));
    QCOMPARE(campo(t.avisos[2], "json"), QStringLiteral("0038"));
    QCOMPARE(campo(t.avisos[2], "client"), QStringLiteral("7"));
    QCOMPARE(campo(t.avisos[2], "status"), QStringLiteral("OK"));
    QCOMPARE(t.erros0038(), QStringList());
    QCOMPARE(valor(QStringLiteral("SELECT CD_ATUALIZACAO_VIS FROM VISITANTE WHERE ID_CODIGO_VIS = 50101")),
             QStringLiteral("ATUALIZADO"));

    // On every terminal of the route, with its validity and face; the name as typed.
    QCOMPARE(comVisita(50101), (QList<int>{SincCenario::kCid, SincCenario::kHik, SincCenario::kItb, SincCenario::kNice}));
    const auto u = m_c->cid->user(50101);
    QCOMPARE(QString::fromStdString(u["name"].get<std::string>()), SincCenario::kNome);
    QCOMPARE(QString::fromStdString(u["registration"].get<std::string>()), QStringLiteral("50101"));
    QCOMPARE(u["begin_time"].get<qint64>(), m_c->chegada.toSecsSinceEpoch() + m_c->chegada.offsetFromUtc());
    QCOMPARE(m_c->cid->photos().value(50101), m_c->foto);
    QVERIFY(m_c->cid->objects(QStringLiteral("user_groups")).contains(sim::ControlIdSim::Json{{"user_id", 50101}, {"group_id", 1}}));

    const auto &h = m_c->hik->users[QStringLiteral("50101")];
    QCOMPARE(h.name, SincCenario::kNome);
    QCOMPARE(h.userType, QStringLiteral("normal"));
    QCOMPARE(h.planTemplateNo, QStringLiteral("1"));
    QCOMPARE(h.beginTime, m_c->chegada.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
    QCOMPARE(m_c->hik->faces.value(QStringLiteral("50101")), m_c->foto);
    // Recorded as a visitor first.
    QVERIFY(m_c->hik->http().requestsTo(QStringLiteral("UserInfo/Record")).value(0).body.contains("\"visitor\""));

    const auto &i = m_c->itb->users[QStringLiteral("50101")];
    QCOMPARE(i.name, SincCenario::kNome);
    QCOMPARE(i.validFrom, m_c->chegada.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    QCOMPARE(m_c->itb->faces.value(QStringLiteral("50101")), m_c->foto);

    const auto &n = m_c->nice->people[50101];
    QCOMPARE(n.name, SincCenario::kNome);
    QCOMPARE(n.begin, m_c->chegada.toSecsSinceEpoch() + m_c->chegada.offsetFromUtc() - 60);
    QCOMPARE(n.photo, m_c->foto);
    QCOMPARE(n.identifications, (QList<QPair<int, QString>>{{1, QStringLiteral("58203716")}, {99, QStringLiteral("735908")}}));

    // The terminal off the route was only asked to remove it.
    QVERIFY(m_c->cidFora->user(50101).is_null());
    QCOMPARE(m_c->cidFora->http().count(QStringLiteral("destroy_objects")), 1);
    QCOMPARE(m_c->cidFora->http().count(QStringLiteral("create_objects")), 0);
}

void TstSincVisitante::fotoEmprestada()
{
    // A returning visitor without a photo of its own takes the earlier visit's.
    SincTeste t(*m_db);
    QVERIFY(t.ordem(QStringLiteral("50104")));
    QCOMPARE(t.erros0038(), QStringList());
    QCOMPARE(m_c->cid->photos().value(50104), m_c->foto);
    QCOMPARE(m_c->hik->faces.value(QStringLiteral("50104")), m_c->foto);
    QVERIFY(m_c->hik->http().requestsTo(QStringLiteral("FaceDataRecord")).value(0).body.contains("filename=\"50101.jpg\""));
    QCOMPARE(m_c->nice->people[50104].photo, m_c->foto);
    QVERIFY(m_c->nice->http().requestsTo(QStringLiteral("People")).constLast().body.contains("\"Name\":\"0050101.jpg\""));
}

void TstSincVisitante::remocao_data()
{
    QTest::addColumn<QString>("visita");
    QTest::addColumn<bool>("ordemEquipamento");
    QTest::newRow("visita encerrada") << QStringLiteral("50102") << false;
    QTest::newRow("visita vencida ainda ativa") << QStringLiteral("50103") << false;
    QTest::newRow("ordem de um equipamento, visita aberta") << QStringLiteral("50101") << true;
}

void TstSincVisitante::remocao()
{
    QFETCH(QString, visita);
    QFETCH(bool, ordemEquipamento);
    colocar(visita.toLongLong());
    SincTeste t(*m_db);
    if (!ordemEquipamento) {
        QVERIFY(t.ordem(visita));
        QCOMPARE(comVisita(visita.toLongLong()), QList<int>());
        // Only removals went out.
        QCOMPARE(m_c->cid->http().count(QStringLiteral("create_objects")), 0);
        QCOMPARE(m_c->hik->http().count(QStringLiteral("UserInfo/Record")), 0);
        QCOMPARE(m_c->itb->requestsTo(QStringLiteral("insertMulti")).size(), 0);
        QCOMPARE(m_c->nice->http().requestsTo(QStringLiteral("People")).constLast().method, QStringLiteral("DELETE"));
        QCOMPARE(campo(t.ultimo0038(), "status"), QStringLiteral("OK"));
        return;
    }
    QVERIFY(leniente(QStringLiteral("INSERT INTO BAIXA_VISITANTE_EQUIP (ID_CODIGO_BVE, ID_CODIGO_VIS_BVE, ID_CODIGO_EQP_BVE, "
                                      "CD_STATUS_BVE) VALUES (77, 50101, %1, 'ATIVO')").arg(SincCenario::kHik)));
    QVERIFY(t.ordem(visita, QString::number(SincCenario::kHik), QStringLiteral("77")));
    QVERIFY(!comVisita(50101).contains(SincCenario::kHik));
    QCOMPARE(comVisita(50101).size(), 4);   // the others are left alone
    QCOMPARE(valor(QStringLiteral("SELECT CD_STATUS_BVE FROM BAIXA_VISITANTE_EQUIP WHERE ID_CODIGO_BVE = 77")),
             QStringLiteral("INATIVO"));
    QVERIFY(valor(QStringLiteral("SELECT TS_BAIXA_BVE FROM BAIXA_VISITANTE_EQUIP WHERE ID_CODIGO_BVE = 77")) != QString());
    QCOMPARE(t.ultimo0038(), QString());   // an equipment order has no result to report
}

void TstSincVisitante::visitaDesconhecida()
{
    SincTeste t(*m_db);
    QVERIFY(t.ordem(QStringLiteral("59999")));
    QCOMPARE(t.avisos.size(), 3);
    QCOMPARE(campo(t.avisos[0], "status"), QStringLiteral("ATUALIZANDO"));
    QCOMPARE(campo(t.avisos[1], "json"), QStringLiteral("0038"));
    QCOMPARE(campo(t.avisos[1], "status"), QStringLiteral("NOK"));
    QCOMPARE(t.erros0038(), QStringList());
    QCOMPARE(campo(t.avisos[2], "status"), QStringLiteral("DISPONIVEL"));
    QCOMPARE(m_c->cid->http().count(), 0);
}

void TstSincVisitante::falhas_data()
{
    QTest::addColumn<QString>("caminho");
    QTest::addColumn<sim::SimAnswer>("resposta");
    QTest::addColumn<bool>("semCadeia");
    const auto json = [](const QByteArray &b, int s = 200) { return sim::SimAnswer::json(b, s); };
    QTest::newRow("erro de transporte") << QStringLiteral("login.fcgi") << sim::SimAnswer::close() << false;
    QTest::newRow("status 500") << QStringLiteral("destroy_objects") << json("{\"error\":\"falha\"}", 500) << false;
    QTest::newRow("corpo vazio") << QStringLiteral("create_objects") << json("") << false;
    QTest::newRow("{} de uma remoção") << QStringLiteral("destroy_objects") << json("{}") << false;
    QTest::newRow("sem resposta") << QStringLiteral("login.fcgi") << sim::SimAnswer::hang() << false;
    QTest::newRow("resposta depois do prazo")
        << QStringLiteral("login.fcgi") << sim::SimAnswer::late(json("{\"session\":\"tarde\"}"), 1500) << false;
    QTest::newRow("tipo sem cadeia") << QString() << sim::SimAnswer() << true;
}

void TstSincVisitante::falhas()
{
    QFETCH(QString, caminho);
    QFETCH(sim::SimAnswer, resposta);
    QFETCH(bool, semCadeia);
    if (semCadeia) {
        QVERIFY(leniente(QStringLiteral("INSERT INTO EQUIPAMENTO_TIPOS (ID_CODIGO_EQT, ID_CODIGO_CTL_EQT, "
                                          "DS_TIPO_EQUIPAMENTO_EQT, CD_STATUS_EQT, IC_FACIAL_EQT) VALUES (3999, 9, 'OUTRA', 'ATIVO', 'S')")));
        QVERIFY(m_db->exec(QStringLiteral("UPDATE EQUIPAMENTOS SET ID_CODIGO_EQT_EQP = 3999 WHERE ID_CODIGO_EQP = %1")
                               .arg(SincCenario::kCid)));
    } else {
        m_c->cid->http().script(caminho, resposta, -1);
    }
    SincTeste t(*m_db);
    QElapsedTimer relogio;
    relogio.start();
    QVERIFY(t.ordem(QStringLiteral("50101")));
    // Ended well before the general time-out: the failing terminal held nothing back.
    QVERIFY(relogio.elapsed() < SincTeste::tempos().geralMs);
    QCOMPARE(campo(t.ultimo0038(), "status"), QStringLiteral("OK"));
    QCOMPARE(t.erros0038(), QStringList{QStringLiteral("FACIAL CONTROL ID")});
    QCOMPARE(valor(QStringLiteral("SELECT CD_ATUALIZACAO_VIS FROM VISITANTE WHERE ID_CODIGO_VIS = 50101")),
             QStringLiteral("INCOMPLETO"));
    QCOMPARE(comVisita(50101), (QList<int>{SincCenario::kHik, SincCenario::kItb, SincCenario::kNice}));
    if (resposta.delayMs > 0) {
        // The late answer arrives and changes nothing: no further request, no further notice.
        const int avisos = t.avisos.size();
        const int pedidosItb = m_c->itb->http().count();
        QTest::qWait(resposta.delayMs + 200);
        QCOMPARE(m_c->cid->http().count(), 1);
        QCOMPARE(t.avisos.size(), avisos);
        QCOMPARE(m_c->itb->http().count(), pedidosItb);
        QVERIFY(!t.sinc->atualizando());
    }
}

void TstSincVisitante::varredura()
{
    // The Control iD terminal and the Hikvision one remove visitors who left; the Hikvision
    // terminal fails the first time.
    QVERIFY(m_db->exec(QStringLiteral("UPDATE EQUIPAMENTOS SET IC_RETIRAR_APOS_ACESSO_EQP = 'S' WHERE ID_CODIGO_EQP = %1")
                           .arg(SincCenario::kCid)));
    QVERIFY(m_db->exec(QStringLiteral("UPDATE EQUIPAMENTOS SET IC_SAIDA_BAIXA1_EQP = 'S' WHERE ID_CODIGO_EQP = %1")
                           .arg(SincCenario::kHik)));
    colocar(50102);
    m_c->hik->http().script(QStringLiteral("deviceInfo"), sim::SimAnswer::json("erro", 500));
    SincTeste t(*m_db);
    t.sinc->varrer();
    QTRY_COMPARE_WITH_TIMEOUT(t.encerradas, 2, 20000);
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM BAIXA_VISITANTE_EQUIP WHERE ID_CODIGO_VIS_BVE = 50102")),
             QStringLiteral("2"));
    QVERIFY(valor(QStringLiteral("SELECT TS_CRIA_BAIXA_EQP_VIS FROM VISITANTE WHERE ID_CODIGO_VIS = 50102")) != QString());
    QCOMPARE(valor(QStringLiteral("SELECT CD_STATUS_BVE FROM BAIXA_VISITANTE_EQUIP WHERE ID_CODIGO_EQP_BVE = %1")
                       .arg(SincCenario::kCid)),
             QStringLiteral("INATIVO"));
    QCOMPARE(valor(QStringLiteral("SELECT CD_STATUS_BVE FROM BAIXA_VISITANTE_EQUIP WHERE ID_CODIGO_EQP_BVE = %1")
                       .arg(SincCenario::kHik)),
             QStringLiteral("ATIVO"));
    QVERIFY(!comVisita(50102).contains(SincCenario::kCid));
    QVERIFY(comVisita(50102).contains(SincCenario::kHik));
    // Only the ordered terminals were asked.
    QCOMPARE(m_c->itb->http().count(), 0);

    // The next sweep expands nothing again and offers the open row once more.
    t.sinc->varrer();
    QTRY_COMPARE_WITH_TIMEOUT(t.encerradas, 3, 20000);
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM BAIXA_VISITANTE_EQUIP")), QStringLiteral("2"));
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM BAIXA_VISITANTE_EQUIP WHERE CD_STATUS_BVE = 'ATIVO'")),
             QStringLiteral("0"));
    // The terminals without either flag keep it.
    QCOMPARE(comVisita(50102), (QList<int>{SincCenario::kItb, SincCenario::kNice, SincCenario::kCidFora}));
}

void TstSincVisitante::ordensPorBarramento()
{
    const QString ordem = Json_0037(QStringLiteral("0"), QStringLiteral("50101"), QStringLiteral("TOTAL"), QStringLiteral("0"));
    // The management program takes no order from the bus.
    SincTeste local(*m_db);
    local.sinc->receberBarramento(ordem);
    QTest::qWait(200);
    QCOMPARE(local.encerradas, 0);
    local.sinc->fechar();

    // The monitor does; other codes are ignored, and the same order written twice runs twice.
    SincTeste servidor(*m_db, QStringLiteral("SERVER"));
    servidor.sinc->receberBarramento(Json_0041(QStringLiteral("A"), QStringLiteral("DISPONIVEL")));
    servidor.sinc->receberBarramento(ordem);
    servidor.sinc->receberBarramento(ordem);
    QTRY_COMPARE_WITH_TIMEOUT(servidor.encerradas, 2, 20000);
    QCOMPARE(m_c->cid->http().count(QStringLiteral("login.fcgi")), 2);
    QCOMPARE(campo(servidor.ultimo0038(), "client"), QStringLiteral("0"));
}

using Json = sim::BravasSim::Json;

void TstSincVisitante::bravas_data()
{
    QTest::addColumn<QString>("visita");
    QTest::addColumn<QList<Json>>("sync1");        // what the first controller's sync answers
    QTest::addColumn<QString>("falhaAcao");        // an action of the first controller answered 500
    QTest::addColumn<bool>("adicionada");          // the visit ends up on the controllers
    QTest::addColumn<QString>("status");
    QTest::addColumn<QStringList>("erros");
    QTest::addColumn<QString>("atualizacao");

    const Json rodando{{"status", "running"}};
    const Json fim{{"status", "finished"},
                   {"data", {{"results", Json::array({Json{{"name", "LEITOR 1"}, {"result", "Success"}},
                                                     Json{{"name", "LEITOR 2"}, {"result", "Failed"}}})}}}};
    const Json fimLimpo{{"status", "finished"}, {"data", {{"results", Json::array({Json{{"name", "LEITOR 1"}, {"result", "Success"}}})}}}};
    const QString naoAtualizou = QStringLiteral("Não Atualizou o visitante ") + SincCenario::kNome;
    QTest::newRow("visita aberta, sincronização com um leitor falho no último controlador")
        << QStringLiteral("50101") << QList<Json>{rodando, fimLimpo} << QString() << true << QStringLiteral("OK")
        << QStringList{QStringLiteral("LEITOR 2")} << QStringLiteral("INCOMPLETO");
    QTest::newRow("visita encerrada: removida, sem inclusão")
        << QStringLiteral("50102") << QList<Json>{fimLimpo} << QString() << false << QStringLiteral("OK")
        << QStringList{QStringLiteral("LEITOR 2")} << QStringLiteral("INCOMPLETO");
    QTest::newRow("visita vencida ainda ativa: removida, sem inclusão")
        << QStringLiteral("50103") << QList<Json>{fimLimpo} << QString() << false << QStringLiteral("OK")
        << QStringList{QStringLiteral("LEITOR 2")} << QStringLiteral("INCOMPLETO");
    QTest::newRow("Idle") << QStringLiteral("50101") << QList<Json>{Json{{"status", "Idle"}}} << QString() << true
                          << QStringLiteral("NOK")
                          << QStringList{QStringLiteral("LEITOR 2"), naoAtualizou, QStringLiteral("BRAVAS PORTARIA")}
                          << QStringLiteral("INCOMPLETO");
    QTest::newRow("status 500 na inclusão")
        << QStringLiteral("50101") << QList<Json>{} << QStringLiteral("addUser") << true << QStringLiteral("NOK")
        << QStringList{QStringLiteral("LEITOR 2"), naoAtualizou, QStringLiteral("BRAVAS PORTARIA")} << QStringLiteral("INCOMPLETO");
    QTest::newRow("sincronização que nunca termina")
        << QStringLiteral("50101") << QList<Json>(400, rodando) << QString() << true << QStringLiteral("NOK")
        << QStringList{QStringLiteral("LEITOR 2"), naoAtualizou, QStringLiteral("BRAVAS PORTARIA")} << QStringLiteral("INCOMPLETO");
}

void TstSincVisitante::bravas()
{
    QFETCH(QString, visita);
    QFETCH(QList<Json>, sync1);
    QFETCH(QString, falhaAcao);
    QFETCH(bool, adicionada);
    QFETCH(QString, status);
    QFETCH(QStringList, erros);
    QFETCH(QString, atualizacao);
    QString erro;
    QVERIFY2(m_c->criarBravas(*m_db, &erro), qPrintable(erro));
    m_c->br1->scriptSync(sync1);
    const Json fim{{"status", "finished"},
                   {"data", {{"results", Json::array({Json{{"name", "LEITOR 2"}, {"result", "Failed"}}})}}}};
    m_c->br2->scriptSync({Json{{"status", "running"}}, fim});
    if (!falhaAcao.isEmpty())
        m_c->br1->scriptAcao(falhaAcao, sim::SimAnswer::json("{\"erro\":1}", 500));
    // In the monitor with a Bravas controller only the controllers are served.
    SincTeste t(*m_db, QStringLiteral("SERVER"), true);
    QCOMPARE(t.sinc->dispositivos().size(), 2);
    QElapsedTimer relogio;
    relogio.start();
    QVERIFY(t.ordem(visita));
    QCOMPARE(campo(t.ultimo0038(), "status"), status);
    QCOMPARE(t.erros0038(), erros);
    QCOMPARE(valor(QStringLiteral("SELECT CD_ATUALIZACAO_VIS FROM VISITANTE WHERE ID_CODIGO_VIS = %1").arg(visita)), atualizacao);
    // Both controllers were served whatever the first one did; no face terminal was asked.
    QCOMPARE(m_c->br2->usuarios.contains(visita), adicionada);
    QCOMPARE(m_c->br2->acoes.contains(QStringLiteral("addUser")), adicionada);
    QCOMPARE(m_c->br2->acoes.first(), QStringLiteral("deviceInfo"));
    QCOMPARE(m_c->br2->acoes.value(1), QStringLiteral("deleteUser"));
    QVERIFY(m_c->br2->acoes.contains(QStringLiteral("sync")));
    QCOMPARE(m_c->cid->http().count(), 0);
    if (adicionada) {
        const auto &u = m_c->br2->usuarios[visita];
        QCOMPARE(u.nome, SincCenario::kNome);
        QCOMPARE(u.readers, (QStringList{QStringLiteral("127.0.39.21"), QStringLiteral("127.0.39.22")}));
        QCOMPARE(u.groups, QStringList{QStringLiteral("VISITA MANHA")});
        QCOMPARE(u.foto, m_c->foto);
    }
    if (sync1.size() > 100) {
        // The endless sync ended by the time-out counted from its command, polls or not.
        QVERIFY(m_c->br1->acoes.count(QStringLiteral("status")) > 3);
        QVERIFY(relogio.elapsed() < 3 * SincTeste::tempos().geralMs);
    }
}

QTEST_MAIN(TstSincVisitante)
#include "tst_sinc_visitante.moc"
