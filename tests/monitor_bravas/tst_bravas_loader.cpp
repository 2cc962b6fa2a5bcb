// The Bravas loader in process, with short intervals, against the real database and the
// simulated controllers: the bodies it builds from the registrations, a person load and a full
// load checked by what the controllers end up holding and what the rows say afterwards, and the
// ways a load ends early.
#include "BravasCenario.h"
#include "CargaBravas.h"
#include "Json.h"
#include "MonitorFixture.h"
#include "Paths.h"
#include "TestDb.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

using namespace velmor;
using namespace velmor::bravas;
using namespace velmor::test;

class TstBravasLoader : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    BravasCenario m_c;

    static CargaBravas::Intervalos rapidos()
    {
        CargaBravas::Intervalos iv;
        iv.inicioMs = 10;
        iv.solicitacaoMs = 5;
        iv.faseMs = 10;
        iv.comandoMs = 1500;
        iv.statusMs = 30;
        iv.esperaPessoaMs = 10;
        iv.fecharCurtoMs = 100;
        iv.fecharLongoMs = 300;
        iv.fecharTotalMs = 80;
        iv.vigiaMs = 8000;
        iv.timeoutClienteMs = 3000;
        return iv;
    }

    static QString mensagem(const QString &tipo, int equipamento = 0)
    {
        return Json_0023(QStringLiteral("A"), tipo, QStringLiteral("Carga_Teste"),
                         equipamento ? QString::number(equipamento) : QString(), QStringLiteral("2"), QString());
    }

    // Runs one load to its end; the status lines it showed.
    QStringList carregar(const QString &msg, CargaBravas::Intervalos iv = rapidos(), int prazoMs = 30000,
                         const QString &conexao = QString())
    {
        CargaBravas c(conexao.isNull() ? m_db->connectionName() : conexao, msg, iv);
        QStringList linhas;
        connect(&c, &CargaBravas::status, this, [&linhas](const QString &t, bool) { linhas << t; });
        QSignalSpy fim(&c, &CargaBravas::encerrar);
        c.iniciar();
        if (!fim.wait(prazoMs))
            linhas << QStringLiteral("<não encerrou>");
        return linhas;
    }

    QString sql(const QString &s) { return valorSql(*m_db, s); }

    // The scripted answers end; what the controllers hold stays.
    void limparRoteiros()
    {
        for (sim::BravasSim *s : {m_c.portaria.get(), m_c.fundos.get()}) {
            s->http().clearScript();
            s->limparScripts();
            s->limparRecusas();
        }
    }

    void limparControladores()
    {
        for (sim::BravasSim *s : {m_c.portaria.get(), m_c.fundos.get()}) {
            s->usuarios.clear();
            s->grupos.clear();
            s->acoes.clear();
            s->data.clear();
            s->http().clearScript();
            s->limparScripts();
            s->limparRecusas();
            s->setPollsOcupado(0);
        }
    }

private slots:
    void initTestCase()
    {
        m_db = std::make_unique<TestDatabase>(QStringLiteral("bravas_loader"));
        QVERIFY2(m_db->ok(), qPrintable(m_db->error()));
        QString erro;
        QVERIFY2(prepararBanco(*m_db, freePort(), freePort(), &erro), qPrintable(erro));
        QVERIFY2(m_c.criar(*m_db, &erro), qPrintable(erro));
        // Ana's photo, in the folder stored in its Windows form.
        const QString pasta = installPath(QStringLiteral("Imagens/"));
        QVERIFY(QDir().mkpath(pasta));
        QFile f(pasta + QStringLiteral("12.jpg"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("\xFF\xD8\xFF\xE0" "foto\xFF\xD9", 10));
        f.close();
        QVERIFY(m_db->exec(QStringLiteral("UPDATE PARAMETROS SET DS_DIR_FOTOS_PES_PAR = 'C:\\\\SORVEND_VELMOR\\\\Imagens\\\\'")));
    }

    void init() { limparControladores(); }

    void codigos_data()
    {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QString>("guardado");
        QTest::addColumn<QString>("enviado");
        QTest::newRow("tag hexa") << 6 << "00A1B2C3" << "0010597059";
        QTest::newRow("wiegand") << 3 << "20108642" << "0013181378";
        QTest::newRow("cartao") << 9 << "123" << "0000000123";
        QTest::newRow("cartao longo") << 9 << "123456789012" << "3456789012";
    }
    void codigos()
    {
        QFETCH(int, tipo);
        QFETCH(QString, guardado);
        QFETCH(QString, enviado);
        QCOMPARE(CargaBravasDados::codigoTag(tipo, guardado), enviado);
    }

    // The add user body of a person from the registrations, and the add group bodies of the
    // time windows with each window's accesses together.
    void corpos()
    {
        CargaBravasDados d(m_db->db());
        const QByteArray ana = d.Adicionar_Pessoa(QStringLiteral("12"), QStringLiteral("ANA \"Çá\""),
                                                  sql(QStringLiteral("SELECT DS_DIR_FOTOS_PES_PAR FROM PARAMETROS")));
        const QByteArray esperado
            = "{\"config\":{\"action\":\"addUser\",\"name\":\"ANA \\\"Çá\\\"\",\"uuid\":\"12\",\"enabled\":\"true\","
              "\"tags\":[\"0010597059\",\"0000000123\"],\"remotes\":  [\"AB12\"],\"groups\":   [\"COMERCIAL\"],"
              "\"vehicules\":[{\"plate\":\"ABC1D23\",\"brand\":\"VW\",\"name\":\"GOL\",\"color\":\"PRATA\",\"uuid\":\"\","
              "\"credential_type\":\"Controle remoto\",\"credential_value\":\"AB12\"}],\"picture\": {\"type\":\"binary\","
              "\"data\":\""
            + QByteArray("\xFF\xD8\xFF\xE0" "foto\xFF\xD9", 10).toBase64()
            + "\"},\"unit\":{\"uuid\":\"\",\"add1\":\"101\",\"add2\":\"B\",\"add3\":\"2\"},\"readers\":[\"127.0.9.4\"]}}";
        QCOMPARE(ana, esperado);
        // No face credential: no photo; no credential at all: empty lists.
        const QByteArray carla = d.Adicionar_Pessoa(QStringLiteral("14"), QStringLiteral("CARLA"), QString());
        QVERIFY(carla.contains("\"tags\":[],\"remotes\":  [],"));
        QVERIFY(carla.contains("\"picture\": {\"type\":\"binary\",\"data\":\"\"}"));
        QCOMPARE(d.Adicionar_Cartoes(QStringLiteral("13")),
                 (QStringList{QStringLiteral("0010597060"), QStringLiteral("0013181378")}));

        QList<QSqlRecord> janelas;
        QVERIFY(d.lerJanelas(&janelas));
        QCOMPARE(janelas.size(), 3);
        int i = 0;
        QCOMPARE(CargaBravasDados::Criar_Plano_Horario(janelas, &i),
                 QByteArray("{\"config\":{\"action\":\"addGroup\",\"name\":\"COMERCIAL\",\"start_date\":\"01-01-2024\","
                            "\"end_date\":\"31-12-2034\",\"start_time\":\"08:00\",\"end_time\":\"18:00\","
                            "\"week\":[\"Monday\",\"Friday\"],\"week_full\":\"false\",\"accesses\":[\"PORTARIA\","
                            "\"GARAGEM ÇÃO\"],\"uuid\":\"902\"}}"));
        QCOMPARE(i, 2);
        QVERIFY(CargaBravasDados::Criar_Plano_Horario(janelas, &i).contains("\"name\":\"DIA TODO\""));
        QCOMPARE(i, 3);
    }

    // "0004": every controller gets its clock, then each row's person is deleted and added
    // again, the rows close, the synchronisation is polled until idle and the load ends. A
    // pending full-reload request is left as it was.
    void cargaPessoa()
    {
        QString erro;
        QVERIFY(m_db->exec(QStringLiteral("DELETE FROM DISTRIBUICAO_DISP_EQUIP")));
        QVERIFY2(BravasCenario::linhaDistribuicao(*m_db, 121, 61, QStringLiteral("N"), QStringLiteral("S"), &erro),
                 qPrintable(erro));
        QVERIFY2(BravasCenario::linhaDistribuicao(*m_db, 131, 61, QStringLiteral("S"), QStringLiteral("N"), &erro),
                 qPrintable(erro));
        QVERIFY2(BravasCenario::linhaDistribuicao(*m_db, 123, 62, QStringLiteral("N"), QStringLiteral("S"), &erro),
                 qPrintable(erro));
        QVERIFY(m_db->exec(QStringLiteral("DELETE FROM ATUALIZACAO_GERAL")));
        QVERIFY(pedirCargaTotal(*m_db, 61));
        m_c.portaria->usuarios.insert(QStringLiteral("13"), {});   // an older copy of Bruno
        m_c.portaria->setPollsOcupado(2);

        const QStringList linhas = carregar(mensagem(QStringLiteral("PESSOA")));
        QVERIFY2(!linhas.contains(QStringLiteral("<não encerrou>")), qPrintable(linhas.join(QLatin1Char('\n'))));
        const QString hoje = QDate::currentDate().toString(QStringLiteral("dd-MM-yyyy"));
        QCOMPARE(m_c.portaria->data, hoje);
        QCOMPARE(m_c.fundos->data, hoje);
        QCOMPARE(m_c.portaria->usuarios.keys(), (QStringList{QStringLiteral("12"), QStringLiteral("13")}));
        QCOMPARE(m_c.fundos->usuarios.keys(), QStringList{QStringLiteral("12")});
        QCOMPARE(m_c.portaria->usuarios.value(QStringLiteral("13")).tags,
                 (QStringList{QStringLiteral("0010597060"), QStringLiteral("0013181378")}));
        QCOMPARE(m_c.portaria->usuarios.value(QStringLiteral("12")).foto, QByteArray("\xFF\xD8\xFF\xE0" "foto\xFF\xD9", 10));
        // Each row: device information, delete, add.
        QCOMPARE(m_c.portaria->acoes.mid(0, 2), (QStringList{QStringLiteral("deviceInfo"), QStringLiteral("setClock")}));
        QCOMPARE(m_c.portaria->acoes.count(QStringLiteral("deleteUser")), 2);
        QCOMPARE(m_c.fundos->acoes.count(QStringLiteral("addUser")), 1);
        // Rows flagged for inclusion or exclusion close; the synchronisation went to the
        // controller of the last row.
        QCOMPARE(sql(QStringLiteral("SELECT COUNT(*) FROM DISTRIBUICAO_DISP_EQUIP WHERE CD_STATUS_DDE = 'ATIVO'")),
                 QStringLiteral("0"));
        QCOMPARE(m_c.portaria->sincronizacoes, 1);
        QCOMPARE(m_c.fundos->sincronizacoes, 0);
        QCOMPARE(m_c.portaria->acoes.last(), QStringLiteral("status"));
        QCOMPARE(sql(QStringLiteral("SELECT CONCAT(CD_STATUS_ATG, '/', TP_ATUALIZACAO_ATG) FROM ATUALIZACAO_GERAL")),
                 QStringLiteral("ATIVO/S"));
    }

    // "0028": the groups replaced, every user replaced by exactly the entitled people, the
    // request done.
    void cargaTotal()
    {
        QVERIFY(m_db->exec(QStringLiteral("DELETE FROM ATUALIZACAO_GERAL")));
        QVERIFY(pedirCargaTotal(*m_db, 61));
        m_c.portaria->usuarios.insert(QStringLiteral("77"), {});
        m_c.portaria->grupos.insert(QStringLiteral("902"), {QStringLiteral("ANTIGO")});
        m_c.portaria->grupos.insert(QStringLiteral("555"), {QStringLiteral("OUTRO")});
        m_c.portaria->setPollsOcupado(1);
        const QStringList linhas = carregar(mensagem(QStringLiteral("TOTAL"), 61));
        QVERIFY2(!linhas.contains(QStringLiteral("<não encerrou>")), qPrintable(linhas.join(QLatin1Char('\n'))));
        QCOMPARE(m_c.portaria->usuarios.keys(),
                 (QStringList{QStringLiteral("12"), QStringLiteral("13"), QStringLiteral("14")}));
        QCOMPARE(m_c.portaria->grupos.value(QStringLiteral("902")).nome, QStringLiteral("COMERCIAL"));
        QCOMPARE(m_c.portaria->grupos.value(QStringLiteral("901")).nome, QStringLiteral("DIA TODO"));
        QVERIFY(m_c.portaria->grupos.contains(QStringLiteral("555")));   // no schedule of ours
        QCOMPARE(m_c.portaria->acoes.count(QStringLiteral("deleteGroup")), 2);
        QCOMPARE(m_c.portaria->acoes.count(QStringLiteral("deleteAllUsers")), 1);
        QVERIFY(m_c.fundos->acoes.isEmpty());
        QCOMPARE(sql(QStringLiteral("SELECT CONCAT(CD_STATUS_ATG, '/', TP_ATUALIZACAO_ATG) FROM ATUALIZACAO_GERAL")),
                 QStringLiteral("INATIVO/F"));
        QVERIFY(linhas.contains(QStringLiteral("TOTAL ---->>> FINALIZANDO")));
    }

    // With nobody entitled the controller is emptied and the request is done.
    void cargaTotalSemPessoas()
    {
        QVERIFY(m_db->exec(QStringLiteral("DELETE FROM ATUALIZACAO_GERAL")));
        QVERIFY(pedirCargaTotal(*m_db, 62));
        QVERIFY(m_db->exec(QStringLiteral("UPDATE EQUIPAMENTO_ROTAS SET CD_STATUS_EQR = 'INATIVO' WHERE ID_CODIGO_EQR = 902")));
        m_c.fundos->usuarios.insert(QStringLiteral("77"), {});
        const QStringList linhas = carregar(mensagem(QStringLiteral("TOTAL"), 62));
        QVERIFY(m_db->exec(QStringLiteral("UPDATE EQUIPAMENTO_ROTAS SET CD_STATUS_EQR = 'ATIVO' WHERE ID_CODIGO_EQR = 902")));
        QVERIFY(linhas.contains(QStringLiteral("Nada para Atualizar")));
        QVERIFY(m_c.fundos->usuarios.isEmpty());
        QCOMPARE(sql(QStringLiteral("SELECT CONCAT(CD_STATUS_ATG, '/', TP_ATUALIZACAO_ATG) FROM ATUALIZACAO_GERAL")),
                 QStringLiteral("INATIVO/F"));
    }

    // How a full load ends when the controller refuses, fails or does not answer: never with
    // the request left executing.
    void falhasDaCargaTotal_data()
    {
        QTest::addColumn<QString>("acao");
        QTest::addColumn<int>("status");   // 0 hang, -1 close, -2 certificate changed
        QTest::addColumn<QString>("pedido");
        QTest::addColumn<QStringList>("usuarios");
        QTest::newRow("400 ao ultimo") << "addUser" << 400 << "ATIVO/N"
                                       << QStringList{QStringLiteral("12"), QStringLiteral("13")};
        QTest::newRow("400 ao apagar grupo") << "deleteGroup" << 400 << "ATIVO/S" << QStringList{QStringLiteral("77")};
        QTest::newRow("500") << "deleteAllUsers" << 500 << "ATIVO/N" << QStringList{QStringLiteral("77")};
        QTest::newRow("sem resposta") << "deleteAllUsers" << 0 << "ATIVO/N" << QStringList{QStringLiteral("77")};
        QTest::newRow("conexao fechada") << "deleteAllUsers" << -1 << "ATIVO/N" << QStringList{QStringLiteral("77")};
        QTest::newRow("certificado trocado") << "" << -2 << "ATIVO/S" << QStringList{QStringLiteral("77")};
    }
    void falhasDaCargaTotal()
    {
        QFETCH(QString, acao);
        QFETCH(int, status);
        QFETCH(QString, pedido);
        QFETCH(QStringList, usuarios);
        QVERIFY(m_db->exec(QStringLiteral("DELETE FROM ATUALIZACAO_GERAL")));
        QVERIFY(m_db->exec(QStringLiteral("UPDATE DISPOSITIVOS SET IC_RECUSADO_DSP = 'N'")));
        QVERIFY(pedirCargaTotal(*m_db, 61));
        m_c.portaria->usuarios.insert(QStringLiteral("77"), {});
        if (status == -2) {
            // The pin stored by the loads before.
            QVERIFY(!sql(QStringLiteral("SELECT CD_CERTIFICADO_EQP FROM EQUIPAMENTOS WHERE ID_CODIGO_EQP = 61")).isEmpty());
            m_c.portaria->trocarCertificado();
        } else if (acao == u"addUser") {
            m_c.portaria->recusarUsuario(QStringLiteral("14"));   // Carla, the last one
        } else {
            m_c.portaria->scriptAcao(acao,
                                     status == 0    ? sim::SimAnswer::hang()
                                     : status == -1 ? sim::SimAnswer::close()
                                                    : sim::SimAnswer::status_(status, "{}"),
                                     -1);
        }
        CargaBravas::Intervalos iv = rapidos();
        iv.timeoutClienteMs = 800;
        const QStringList linhas = carregar(mensagem(QStringLiteral("TOTAL"), 61), iv);
        limparRoteiros();
        QVERIFY2(!linhas.contains(QStringLiteral("<não encerrou>")), qPrintable(linhas.join(QLatin1Char('\n'))));
        QCOMPARE(sql(QStringLiteral("SELECT CONCAT(CD_STATUS_ATG, '/', TP_ATUALIZACAO_ATG) FROM ATUALIZACAO_GERAL")),
                 pedido);
        QCOMPARE(m_c.portaria->usuarios.keys(), usuarios);
        if (acao == u"addUser") {
            // Carla has no face; Ana's stays taken.
            QCOMPARE(sql(QStringLiteral("SELECT COUNT(*) FROM DISPOSITIVOS WHERE IC_RECUSADO_DSP = 'S'")),
                     QStringLiteral("0"));
        }
        if (status == -2) {
            QVERIFY(m_c.portaria->acoes.isEmpty());
            QVERIFY(m_db->exec(QStringLiteral("UPDATE EQUIPAMENTOS SET CD_CERTIFICADO_EQP = NULL")));
        }
    }

    // A refused face marks the person's face credential.
    void faceRecusada()
    {
        QString erro;
        QVERIFY(m_db->exec(QStringLiteral("DELETE FROM DISTRIBUICAO_DISP_EQUIP")));
        QVERIFY(m_db->exec(QStringLiteral("UPDATE DISPOSITIVOS SET IC_RECUSADO_DSP = 'N'")));
        QVERIFY(BravasCenario::linhaDistribuicao(*m_db, 122, 61, QStringLiteral("N"), QStringLiteral("S"), &erro));
        m_c.portaria->scriptAcao(QStringLiteral("addUser"), sim::SimAnswer::status_(400, "{}"), 1);
        carregar(mensagem(QStringLiteral("PESSOA")));
        QCOMPARE(sql(QStringLiteral("SELECT IC_RECUSADO_DSP FROM DISPOSITIVOS WHERE ID_CODIGO_DSP = 122")),
                 QStringLiteral("S"));
        QCOMPARE(sql(QStringLiteral("SELECT CD_STATUS_DDE FROM DISTRIBUICAO_DISP_EQUIP")), QStringLiteral("ATIVO"));
    }

    // Loads that find nothing to do, or cannot work, close without touching a controller.
    void nadaAFazer()
    {
        QVERIFY(m_db->exec(QStringLiteral("DELETE FROM DISTRIBUICAO_DISP_EQUIP")));
        QStringList linhas = carregar(mensagem(QStringLiteral("PESSOA")));
        QVERIFY(linhas.contains(QStringLiteral("Não existe pessoas para Atualizar!")));
        QCOMPARE(m_c.portaria->acoes.count(QStringLiteral("setClock")), 1);
        limparControladores();

        QVERIFY(m_db->exec(QStringLiteral("UPDATE EQUIPAMENTOS SET IC_HABILITADO_EQP = 'False' WHERE ID_CODIGO_EQT_EQP = 6")));
        linhas = carregar(mensagem(QStringLiteral("PESSOA")));
        QVERIFY(m_db->exec(QStringLiteral("UPDATE EQUIPAMENTOS SET IC_HABILITADO_EQP = 'True'")));
        QVERIFY(linhas.contains(QStringLiteral("Não existe SetUp de Equipamentos para serem Atualizados!")));
        QVERIFY(m_c.portaria->acoes.isEmpty() && m_c.fundos->acoes.isEmpty());

        // No open request for the controller: the full phase does not start.
        QVERIFY(m_db->exec(QStringLiteral("DELETE FROM ATUALIZACAO_GERAL")));
        carregar(mensagem(QStringLiteral("TOTAL"), 61));
        QCOMPARE(m_c.portaria->acoes.count(QStringLiteral("deleteAllUsers")), 0);

        // Without a database the load ends by itself.
        linhas = carregar(mensagem(QStringLiteral("PESSOA")), rapidos(), 30000, QStringLiteral("nenhuma"));
        QVERIFY(!linhas.contains(QStringLiteral("<não encerrou>")));
    }

    // A controller that accepts the connection and never answers device information: the load
    // ends by itself and the request goes back to be done again.
    void semProgresso()
    {
        QVERIFY(m_db->exec(QStringLiteral("DELETE FROM ATUALIZACAO_GERAL")));
        QVERIFY(pedirCargaTotal(*m_db, 61));
        // The schedules go through (two deleted, two added); then device information hangs.
        m_c.portaria->scriptAcao(QStringLiteral("deviceInfo"), sim::SimAnswer::json("{\"device\":{}}"), 4);
        m_c.portaria->scriptAcao(QStringLiteral("deviceInfo"), sim::SimAnswer::hang(), -1);
        CargaBravas::Intervalos iv = rapidos();
        iv.vigiaMs = 1500;
        iv.timeoutClienteMs = 20000;
        const QStringList linhas = carregar(mensagem(QStringLiteral("TOTAL"), 61), iv);
        limparRoteiros();
        QVERIFY(!linhas.contains(QStringLiteral("<não encerrou>")));
        QCOMPARE(sql(QStringLiteral("SELECT CONCAT(CD_STATUS_ATG, '/', TP_ATUALIZACAO_ATG) FROM ATUALIZACAO_GERAL")),
                 QStringLiteral("ATIVO/N"));
    }
};

QTEST_GUILESS_MAIN(TstBravasLoader)
#include "tst_bravas_loader.moc"
