// The Control iD loader's window in this process: its session buttons and its hidden schedule
// buttons pressed after a load, against a simulated terminal and the private database.
#include "ControlIdCarga.h"
#include "ControlIdJanela.h"
#include "Json.h"
#include "LoaderCenario.h"
#include "Mensagem.h"

#include <QLineEdit>
#include <QtTest>

using namespace velmor;
using namespace velmor::sim;
using namespace velmor::test;
using Json = nlohmann::ordered_json;

class TstControlIdJanela : public QObject {
    Q_OBJECT
    std::unique_ptr<LoaderCenario> c;

    static QString memo(const controlid::ControlIdJanela &j) { return j.DisplayMemo->toPlainText(); }

private slots:
    void initTestCase()
    {
        c = std::make_unique<LoaderCenario>(QStringLiteral("ctijan"));
        QVERIFY2(c->ok(), qPrintable(c->erro()));
    }
    void cleanupTestCase() { c.reset(); }

    // After a person load the operator checks, opens and drops the session, empties the
    // terminal and rebuilds its schedules from one object kind on; nothing waits on a box, and
    // the window stays open and the load's outcome untouched.
    void botoesDepoisDaCarga()
    {
        QVERIFY2(c->limpar(), qPrintable(c->erro()));
        ControlIdSim t;
        t.setCredentials(QStringLiteral("webadm"), QStringLiteral("web\"senha"));
        QVERIFY(t.listen(QHostAddress(QStringLiteral("127.0.0.2")), 0));
        QVERIFY(c->equipamento(5, 11, QStringLiteral("127.0.0.2"), t.http().port(), QStringLiteral("S")));
        QVERIFY(c->pessoa(11, QStringLiteral("Saiu"), QString(), 1, 1, QStringLiteral("INATIVO")));
        QVERIFY(c->credencial(110, 11, 3, QStringLiteral("00100043"), QStringLiteral("INATIVO")));
        QVERIFY(c->distribuicao(2, 110, 5, QStringLiteral("S"), QStringLiteral("N")));

        Mensagens::startRecording();
        const QString arg = ParaLinhaComando(Json_0023(QStringLiteral("A"), QStringLiteral("PESSOA"),
                                                       QStringLiteral("Carga_Pessoa_CTI"), QString(), QStringLiteral("1"),
                                                       QStringLiteral("||")));
        controlid::ControlIdCarga::Tempos tempos;
        tempos.atualizarMs = 10;
        controlid::ControlIdCarga carga(c->banco().db(), arg, tempos);
        controlid::ControlIdJanela janela(carga);
        QSignalSpy fechada(&janela, &carga::LoaderJanela::fechada);
        janela.show();
        QTest::mouseClick(janela.btnExpandir, Qt::LeftButton);
        QVERIFY(janela.btnValidarSessao->isVisible());
        QVERIFY(!janela.btnGroups->isVisible());
        carga.iniciar();
        QTRY_COMPARE_WITH_TIMEOUT(janela.lbCurso->text(), QStringLiteral("Pessoa atualizada!"), 20000);
        const QString sessaoDaCarga = t.lastSession();

        QTest::mouseClick(janela.btnValidarSessao, Qt::LeftButton);
        QTRY_COMPARE(janela.lbCurso->text(), QStringLiteral("Sessão Válida!"));
        QVERIFY(memo(janela).contains(QStringLiteral("Validando sessão... ")));
        // The expanded window shows the login in use and the session.
        QVERIFY(janela.edtSessao->isVisible());
        QTRY_COMPARE(janela.edtSessao->text(), sessaoDaCarga);
        QCOMPARE(janela.edtUsuarioWeb->text(), carga.usuarioWeb());
        QVERIFY(!carga.usuarioWeb().isEmpty());

        // The terminal no longer knows the session: the check says so, and a new login is kept.
        t.http().script(QStringLiteral("session_is_valid"), SimAnswer::json("{\"session_is_valid\": false}"));
        t.addObject(QStringLiteral("users"), Json{{"id", 7}, {"name", "A"}, {"registration", ""}});
        t.addObject(QStringLiteral("users"), Json{{"id", 8}, {"name", "B"}, {"registration", ""}});
        QTest::mouseClick(janela.btnValidarSessao, Qt::LeftButton);
        QTRY_COMPARE(janela.lbCurso->text(), QStringLiteral("Sessão Desconectada!"));
        QVERIFY(carga.sessao().cidSession.isEmpty());
        QTRY_COMPARE(janela.edtSessao->text(), QString());

        QTest::mouseClick(janela.btnIniciarSessao, Qt::LeftButton);
        QTRY_COMPARE(carga.sessao().cidSession, t.lastSession());
        QVERIFY(t.lastSession() != sessaoDaCarga);
        QVERIFY(memo(janela).contains(QStringLiteral("Sessão: ") + t.lastSession()));

        QTest::mouseClick(janela.btnLimparPessoas, Qt::LeftButton);
        QTRY_COMPARE(janela.lbCurso->text(), QStringLiteral("Usuários apagados: 2"));
        QVERIFY(t.userIds().isEmpty());

        // Hidden: from the time zones on, the schedule chain of a free-time terminal of type 11.
        const int pedidosAntes = t.http().count();
        janela.btnTimeZones->click();
        QTRY_COMPARE(janela.lbCurso->text(), QStringLiteral("Horarios Atualizados!"));
        // Rows with ids of the loader's own modify what the terminal holds; links are created.
        QList<Json> criados;
        QStringList kinds;
        for (const SimRequest &r : t.http().requests().mid(pedidosAntes)) {
            if (!r.path.contains(QLatin1String("create")))
                continue;
            criados << Json::parse(r.body.toStdString());
            kinds << r.path.mid(1) + QLatin1Char(' ') + QString::fromStdString(criados.last().value("object", std::string()));
        }
        QCOMPARE(kinds, QStringList({QStringLiteral("create_or_modify_objects.fcgi time_zones"),
                                     QStringLiteral("create_objects.fcgi access_rule_time_zones"),
                                     QStringLiteral("create_or_modify_objects.fcgi time_spans"),
                                     QStringLiteral("create_objects.fcgi portal_access_rules")}));
        const Json span = criados[2]["values"][0];
        QCOMPARE(span.value("time_zone_id", -1), 1);
        QCOMPARE(span.value("end", -1), 86399);
        QCOMPARE(criados[3]["values"].size(), size_t(4));
        int portaisDaRegra2 = 0;
        for (const Json &p : t.objects(QStringLiteral("portal_access_rules")))
            portaisDaRegra2 += p.value("access_rule_id", 0) == 2 ? 1 : 0;
        QCOMPARE(portaisDaRegra2, 4);

        // A check the terminal never answers ends by its own time-out, and nothing else; a
        // refused removal only shows its failure.
        t.http().script(QStringLiteral("session_is_valid"), SimAnswer::hang());
        QTest::mouseClick(janela.btnValidarSessao, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(janela.lbCurso->text(), QStringLiteral("TIMEOUT!"), 10000);
        t.http().script(QStringLiteral("destroy_objects"), SimAnswer::status_(500, "{\"error\":\"x\"}"));
        QTest::mouseClick(janela.btnLimparPessoas, Qt::LeftButton);
        QTRY_COMPARE(janela.lbCurso->text(), QStringLiteral("Post falhou!!!"));
        QTest::qWait(200);
        QCOMPARE(carga.modo(), QStringLiteral("ACABOU"));
        QCOMPARE(carga.codigoSaida(), 0);
        QCOMPARE(fechada.count(), 0);
        QVERIFY(Mensagens::recorded().isEmpty());
        QCOMPARE(c->valor(QStringLiteral("SELECT CD_STATUS_DDE FROM DISTRIBUICAO_DISP_EQUIP WHERE ID_CODIGO_DDE = 2")),
                 QStringLiteral("INATIVO"));
    }
};

QTEST_MAIN(TstControlIdJanela)
#include "tst_controlid_janela.moc"
