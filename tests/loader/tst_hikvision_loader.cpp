// The real HikvisionLoader program, started with a "0023" text against the private database
// and simulated Hikvision terminals on port 80 of their own 127.0.4.N: what the set-up, the
// person and full loads leave on the terminals and in the tables, and how each failure ends.
#include "HikvisionSim.h"
#include "LoaderCenario.h"
#include "Paths.h"

#include <QFile>
#include <QtTest>

using namespace velmor;
using namespace velmor::sim;
using namespace velmor::test;

class TstHikvisionLoader : public QObject {
    Q_OBJECT
    std::unique_ptr<LoaderCenario> c;

    // A terminal on port 80 of its address; null (the test fails at once, with the reason)
    // when the address cannot be bound.
    std::unique_ptr<HikvisionSim> terminal(const QString &ip)
    {
        auto t = std::make_unique<HikvisionSim>();
        t->setCredentials(QStringLiteral("webadm"), QStringLiteral("web\"senha"));
        if (!t->listen(QHostAddress(ip))) {
            QTest::qFail(qPrintable(QStringLiteral("simulador em %1: %2").arg(ip, t->http().errorString())), __FILE__,
                         __LINE__);
            return nullptr;
        }
        return t;
    }

private slots:
    void initTestCase()
    {
        c = std::make_unique<LoaderCenario>(QStringLiteral("hikload"));
        QVERIFY2(c->ok(), qPrintable(c->erro()));
        QVERIFY(c->instalar(QStringLiteral("HikvisionLoader")));
        QVERIFY(c->sql(QStringLiteral("UPDATE PARAMETROS SET CD_IP_SERVIDOR_PAR = '10.1.2.3', CD_PORTA_HTTP_HIKVISION_PAR = 5500")));
    }
    void init()
    {
        QVERIFY2(c->limpar(), qPrintable(c->erro()));
        QVERIFY(c->sql(QStringLiteral("DELETE FROM BIO_HIKVISION")));
        QVERIFY(c->sql(QStringLiteral("DELETE FROM EQUIPAMENTO_DISPOSITIVO_TIPOS WHERE ID_CODIGO_EQT_EDT = 14")));
        QVERIFY(c->sql(QStringLiteral("INSERT INTO EQUIPAMENTO_DISPOSITIVO_TIPOS (ID_CODIGO_EQT_EDT, ID_CODIGO_DPT_EDT) "
                                      "VALUES (14, 2), (14, 9), (14, 14)")));
        QVERIFY(c->sql(QStringLiteral("INSERT INTO ROTAS (ID_CODIGO_ROT, DS_ROTA_ROT, CD_STATUS_ROT, TP_ROTA_ROT) VALUES "
                                      "(2, 'OUTRA', 'ATIVO', 'P')")));
    }
    void cleanupTestCase() { c.reset(); }

    // A person load: every terminal that answers is set up, then every open row of the
    // Hikvision terminals is worked: the person removed and, when entitled, created with plan,
    // card, fingerprints and face.
    void pessoa()
    {
        auto t = terminal(QStringLiteral("127.0.4.11"));
        QVERIFY(t);
        t->setFaceLimit(5000);
        QVERIFY(c->equipamento(5, 14, QStringLiteral("127.0.4.11"), 8080));
        QVERIFY(c->rotaAte(5));
        const QString nome = QStringLiteral("Zé d'Ávila \"Aspas\" & <Cia>");
        QVERIFY(c->pessoa(7, nome, QString(), 3));
        QVERIFY(c->credencial(70, 7, 2, QStringLiteral("F7")));
        QVERIFY(c->credencial(71, 7, 9, QStringLiteral("12345678")));
        QVERIFY(c->credencial(72, 7, 14, QStringLiteral("D7")));
        QVERIFY(c->digitalHikvision(7, 1, QStringLiteral("TPL-UM=="), false));
        QVERIFY(c->digitalHikvision(7, 2, QStringLiteral("TPL-DOIS=="), true));
        QVERIFY(c->foto(7, 1200));
        QVERIFY(c->pessoa(8, QStringLiteral("Saiu"), QString(), 1, 1, QStringLiteral("INATIVO")));
        QVERIFY(c->credencial(80, 8, 9, QStringLiteral("888"), QStringLiteral("INATIVO")));
        QVERIFY(c->pessoa(9, QStringLiteral("Sem rota")));
        QVERIFY(c->sql(QStringLiteral("UPDATE PESSOA SET ID_CODIGO_ROT_PES = 2 WHERE ID_CODIGO_PES = 9")));
        QVERIFY(c->credencial(90, 9, 9, QStringLiteral("999")));
        QVERIFY(c->distribuicao(1, 70, 5, QStringLiteral("N"), QStringLiteral("S")));
        QVERIFY(c->distribuicao(2, 80, 5, QStringLiteral("S"), QStringLiteral("N")));
        QVERIFY(c->distribuicao(3, 90, 5, QStringLiteral("N"), QStringLiteral("S")));
        t->addUser(QStringLiteral("8"), QStringLiteral("Saiu"));
        t->addUser(QStringLiteral("9"), QStringLiteral("Sem rota"));

        const auto e = c->executarPrograma(QStringLiteral("HikvisionLoader"), QStringLiteral("PESSOA"), QString());
        QVERIFY2(e.terminou, qPrintable(e.saida));
        QCOMPARE(e.codigo, 0);

        // The set-up.
        QVERIFY(!t->localTime.isEmpty());
        QCOMPARE(t->timeZone, QStringLiteral("GMT+3"));
        QCOMPARE(t->eventUrl, QStringLiteral("/http://10.1.2.3:5500/hikvision/events"));
        QCOMPARE(t->eventIp, QStringLiteral("10.1.2.3"));
        QCOMPARE(t->eventPort, QStringLiteral("5500"));
        QCOMPARE(t->uploadVerificationPic, false);

        // The person with all she holds, her name intact.
        const auto u = t->users.value(QStringLiteral("7"));
        QCOMPARE(u.name, nome);
        QCOMPARE(u.planTemplateNo, QStringLiteral("3"));
        QCOMPARE(u.beginTime, QStringLiteral("2000-01-01T00:00:00"));
        QCOMPARE(u.endTime, QStringLiteral("2035-12-31T23:59:59"));
        QCOMPARE(t->cards.value(QStringLiteral("7")), QStringLiteral("12345678"));
        const auto dedos = t->fingers.value(QStringLiteral("7"));
        QCOMPARE(dedos.size(), 2);
        QCOMPARE(dedos.value(1).type, QStringLiteral("normalFP"));
        QCOMPARE(dedos.value(2).type, QStringLiteral("hijackFP"));
        QCOMPARE(dedos.value(2).data, QStringLiteral("TPL-DOIS=="));
        QCOMPARE(t->faces.value(QStringLiteral("7")), c->arquivoFoto(7));
        QCOMPARE(c->dde(1, "CD_STATUS_DDE"), QStringLiteral("INATIVO"));
        QCOMPARE(c->dde(1, "IC_INCLUSAO_DDE"), QStringLiteral("N"));
        QCOMPARE(c->recusado(70), QStringLiteral("N"));

        // Person 7 cost nine requests in this order, a second between removal and creation.
        const QList<SimRequest> rs = t->http().requests();
        qsizetype i0 = -1;
        for (qsizetype i = 0; i < rs.size() && i0 < 0; ++i)
            if (rs[i].path.endsWith(QLatin1String("UserInfoDetail/Delete")) && rs[i].body.contains("\"7\""))
                i0 = i;
        QVERIFY(i0 > 0);
        QCOMPARE(rs[i0 - 1].path, QStringLiteral("/ISAPI/System/deviceInfo"));
        QStringList caminhos;
        for (qsizetype k = i0; k < i0 + 8 && k < rs.size(); ++k)
            caminhos << rs[k].path.section(QLatin1Char('/'), -2);
        QCOMPARE(caminhos, (QStringList{"UserInfoDetail/Delete", "UserInfo/Record", "UserInfo/SetUp", "CardInfo/SetUp",
                                        "FingerPrint/SetUp", "FingerPrint/SetUp", "FDSearch/Delete", "FDLib/FaceDataRecord"}));
        QVERIFY2(rs[i0 + 1].ms - rs[i0].ms >= 950, qPrintable(QString::number(rs[i0 + 1].ms - rs[i0].ms)));

        // A removal-only row leaves the person off; a person no longer entitled is removed and
        // its row stays open.
        QVERIFY(!t->users.contains(QStringLiteral("8")));
        QCOMPARE(c->dde(2, "CD_STATUS_DDE"), QStringLiteral("INATIVO"));
        QCOMPARE(c->dde(2, "IC_EXCLUSAO_DDE"), QStringLiteral("N"));
        QVERIFY(!t->users.contains(QStringLiteral("9")));
        QCOMPARE(c->dde(3, "CD_STATUS_DDE"), QStringLiteral("ATIVO"));
    }

    // A face the terminal refuses leaves the person's row open, the photo marked, an alert and
    // a failed load; in a full load the request stays open.
    void faceRecusada()
    {
        auto t = terminal(QStringLiteral("127.0.4.14"));
        QVERIFY(t);
        t->setFaceLimit(5000);
        QVERIFY(c->equipamento(8, 14, QStringLiteral("127.0.4.14"), 80, QStringLiteral("S")));
        QVERIFY(c->rotaAte(8));
        QVERIFY(c->pessoa(10, QStringLiteral("Foto grande")));
        QVERIFY(c->credencial(100, 10, 2, QStringLiteral("F10")));
        QVERIFY(c->foto(10, 9000));
        QVERIFY(c->distribuicao(4, 100, 8, QStringLiteral("N"), QStringLiteral("S")));
        auto e = c->executarPrograma(QStringLiteral("HikvisionLoader"), QStringLiteral("PESSOA"), QString());
        QVERIFY2(e.terminou, qPrintable(e.saida));
        QCOMPARE(e.codigo, 1);
        QVERIFY(t->users.contains(QStringLiteral("10")));
        QVERIFY(!t->faces.contains(QStringLiteral("10")));
        QCOMPARE(c->recusado(100), QStringLiteral("S"));
        QCOMPARE(c->dde(4, "CD_STATUS_DDE"), QStringLiteral("ATIVO"));
        QCOMPARE(c->dde(4, "IC_INCLUSAO_DDE"), QStringLiteral("S"));

        QVERIFY(c->recarga(8));
        e = c->executarPrograma(QStringLiteral("HikvisionLoader"), QStringLiteral("TOTAL"), QStringLiteral("08"));
        QVERIFY2(e.terminou, qPrintable(e.saida));
        QCOMPARE(e.codigo, 1);
        QVERIFY(t->users.contains(QStringLiteral("10")));
        QCOMPARE(c->atg(8), QStringLiteral("ATIVO/N"));
    }

    // A terminal that answers 404 to a set-up request fails alone: the person load goes on
    // and the other terminal gets its person.
    void setupRecusadoPorUmTerminal()
    {
        auto a = terminal(QStringLiteral("127.0.4.15"));
        auto b = terminal(QStringLiteral("127.0.4.16"));
        QVERIFY(a && b);
        a->http().script(QStringLiteral("AcsCfg"), SimAnswer::status_(404, "{}"), -1);
        QVERIFY(c->equipamento(15, 14, QStringLiteral("127.0.4.15"), 80));
        QVERIFY(c->equipamento(16, 14, QStringLiteral("127.0.4.16"), 80));
        QVERIFY(c->rotaAte(16));
        QVERIFY(c->pessoa(11, QStringLiteral("Onze")));
        QVERIFY(c->credencial(110, 11, 9, QStringLiteral("1100")));
        QVERIFY(c->distribuicao(5, 110, 16, QStringLiteral("N"), QStringLiteral("S")));
        const auto e = c->executarPrograma(QStringLiteral("HikvisionLoader"), QStringLiteral("PESSOA"), QString());
        QVERIFY2(e.terminou, qPrintable(e.saida));
        QCOMPARE(e.codigo, 1);
        QCOMPARE(a->http().count(QStringLiteral("AcsCfg")), 1);
        QCOMPARE(b->http().count(QStringLiteral("AcsCfg")), 1);
        QVERIFY(b->users.contains(QStringLiteral("11")));
        QCOMPARE(b->cards.value(QStringLiteral("11")), QStringLiteral("1100"));
        QCOMPARE(c->dde(5, "CD_STATUS_DDE"), QStringLiteral("INATIVO"));
    }

    // A full load: the schedules first (one week plan and template per group, at most eight
    // schedules each), then the terminal emptied and exactly the entitled people loaded.
    void total()
    {
        auto t = terminal(QStringLiteral("127.0.4.12"));
        QVERIFY(t);
        QVERIFY(c->equipamento(6, 14, QStringLiteral("127.0.4.12"), 80));
        QVERIFY(c->rotaAte(6));
        QVERIFY(c->recarga(6));
        QVERIFY(c->grupoHorario(3, QStringLiteral("MANHA")));
        QVERIFY(c->grupoHorario(4, QStringLiteral("MUITOS")));
        QVERIFY(c->horario(1, QStringLiteral("SEG-SEX"), QStringLiteral("08:00:00"), QStringLiteral("12:00:00"), QStringLiteral("SSSSSNN")));
        QVERIFY(c->horario(2, QStringLiteral("SABADO"), QStringLiteral("13:00:00"), QStringLiteral("18:00:00"), QStringLiteral("NNNNNSN")));
        QList<int> muitos;
        for (int h = 10; h < 19; ++h) {
            QVERIFY(c->horario(h, QStringLiteral("H%1").arg(h), QStringLiteral("0%1:00:00").arg(h - 10),
                               QStringLiteral("0%1:30:00").arg(h - 10), QStringLiteral("SNNNNNS")));
            muitos << h;
        }
        QVERIFY(c->horariosNoEquipamento(3, 6, {1, 2}));
        QVERIFY(c->horariosNoEquipamento(4, 6, muitos));
        for (int p = 20; p < 30; ++p) {
            QVERIFY(c->pessoa(p, QStringLiteral("Pessoa %1").arg(p), QString(), p % 2 ? 3 : 4));
            QVERIFY(c->credencial(p * 10, p, 9, QStringLiteral("%1").arg(7000 + p)));
            QVERIFY(c->distribuicao(p, p * 10, 6, QStringLiteral("N"), QStringLiteral("S")));
        }
        QVERIFY(c->pessoa(40, QStringLiteral("Vencida"), QString(), 3, 1, QStringLiteral("ATIVO"), QStringLiteral("NULL"),
                          QStringLiteral("'2020-01-01 00:00:00'")));
        QVERIFY(c->credencial(400, 40, 9, QStringLiteral("40")));
        QVERIFY(c->pessoa(41, QStringLiteral("Sem credencial")));
        t->addUser(QStringLiteral("555"), QStringLiteral("Antigo"));

        const auto e = c->executarPrograma(QStringLiteral("HikvisionLoader"), QStringLiteral("TOTAL"), QStringLiteral("06"));
        QVERIFY2(e.terminou, qPrintable(e.saida));
        QCOMPARE(e.codigo, 0);
        QCOMPARE(t->weekPlans.keys(), (QList<int>{3, 4}));
        QCOMPARE(t->planTemplates.keys(), (QList<int>{3, 4}));
        QCOMPARE(QString::fromStdString(t->planTemplates.value(3)["templateName"].get<std::string>()), QStringLiteral("SABADO"));
        const auto p3 = t->weekPlans.value(3);
        QCOMPARE(int(p3.size()), 56);
        // Entry 1 Sunday .. Saturday: Monday..Friday from the first schedule; entry 2 Saturday.
        QCOMPARE(p3[1]["enable"].get<bool>(), true);
        QCOMPARE(p3[1]["TimeSegment"]["beginTime"].get<std::string>(), std::string("08:00:00"));
        QCOMPARE(p3[0]["enable"].get<bool>(), false);
        QCOMPARE(p3[13]["enable"].get<bool>(), true);
        QCOMPARE(p3[13]["TimeSegment"]["endTime"].get<std::string>(), std::string("18:00:00"));
        int maxId = 0;
        for (const auto &x : t->weekPlans.value(4))
            maxId = qMax(maxId, x["id"].get<int>());
        QCOMPARE(maxId, 8);
        QCOMPARE(int(t->weekPlans.value(4).size()), 56);

        QStringList ids = t->users.keys();
        std::sort(ids.begin(), ids.end());
        QStringList esperados;
        for (int p = 20; p < 30; ++p)
            esperados << QString::number(p);
        QCOMPARE(ids, esperados);
        QCOMPARE(t->users.value(QStringLiteral("21")).planTemplateNo, QStringLiteral("3"));
        QCOMPARE(t->users.value(QStringLiteral("22")).planTemplateNo, QStringLiteral("4"));
        QCOMPARE(t->cards.value(QStringLiteral("25")), QStringLiteral("7025"));
        QCOMPARE(c->atg(6), QStringLiteral("INATIVO/F"));
        QCOMPARE(c->valor(QStringLiteral("SELECT COUNT(*) FROM DISTRIBUICAO_DISP_EQUIP WHERE ID_CODIGO_EQP_DDE = 6 AND "
                                         "(IC_INCLUSAO_DDE <> 'C' OR CD_STATUS_DDE <> 'INATIVO')")),
                 QStringLiteral("0"));
    }

    // Nobody entitled: the terminal is emptied and the request closed.
    void totalSemNinguem()
    {
        auto t = terminal(QStringLiteral("127.0.4.13"));
        QVERIFY(t);
        QVERIFY(c->equipamento(7, 14, QStringLiteral("127.0.4.13"), 80, QStringLiteral("S")));
        QVERIFY(c->recarga(7));
        t->addUser(QStringLiteral("1"), QStringLiteral("A"));
        t->addUser(QStringLiteral("2"), QStringLiteral("B"));
        const auto e = c->executarPrograma(QStringLiteral("HikvisionLoader"), QStringLiteral("TOTAL"), QStringLiteral("7"));
        QVERIFY2(e.terminou, qPrintable(e.saida));
        QCOMPARE(e.codigo, 0);
        QVERIFY(t->users.isEmpty());
        QCOMPARE(c->atg(7), QStringLiteral("INATIVO/F"));
        QVERIFY(t->weekPlans.isEmpty());   // the terminal's own plan serves a free-time terminal
    }

    // One full load per failing terminal, all at once: each ends on its own, non-zero, with
    // its request as the failure leaves it.
    void falhas()
    {
        struct Caso {
            const char *nome;
            int eq;
            std::function<void(HikvisionSim &)> preparar;
            const char *recarga;
            bool sim = true;
        };
        const QList<Caso> casos = {
            {"desligado", 21, nullptr, "ATIVO/S", false},
            {"trava", 22, [](HikvisionSim &s) { s.http().script(QStringLiteral("UserInfo/Record"), SimAnswer::hang()); }, "ATIVO/N"},
            {"400", 23, [](HikvisionSim &s) { s.http().script(QStringLiteral("UserInfo/Record"), HikvisionSim::erroJson("badParameters")); }, "INATIVO/F"},
            {"401", 24, [](HikvisionSim &s) { s.setCredentials(QStringLiteral("webadm"), QStringLiteral("outra")); }, "ATIVO/S"},
            {"500", 25, [](HikvisionSim &s) { s.http().script(QStringLiteral("UserInfo/Record"), SimAnswer::status_(500, "{}")); }, "ATIVO/N"},
            {"200 vazio", 26, [](HikvisionSim &s) { s.http().script(QStringLiteral("UserInfo/Record"), SimAnswer::status_(200, "")); }, "ATIVO/N"},
            {"400 ao esvaziar", 27, [](HikvisionSim &s) { s.http().script(QStringLiteral("UserInfoDetail/Delete"), HikvisionSim::erroJson("badParameters")); }, "ATIVO/N"},
        };
        std::vector<std::unique_ptr<HikvisionSim>> sims;
        QList<int> terminais;
        for (const Caso &k : casos) {
            const QString ip = QStringLiteral("127.0.4.%1").arg(k.eq);
            if (k.sim) {
                sims.push_back(terminal(ip));
                QVERIFY(sims.back());
                if (k.preparar)
                    k.preparar(*sims.back());
            }
            QVERIFY(c->terminalComUmaPessoa(k.eq, 14, ip, 80));
            terminais << k.eq;
        }
        QFile log(qEnvironmentVariable("VELMOR_HOME") + QStringLiteral("/LOG/Aplicacao/Log_Aplicacao")
                  + QDate::currentDate().toString(QStringLiteral("yyyy_MM")) + QStringLiteral(".CSV"));
        const qint64 inicioLog = log.size();
        const QList<int> codigos = c->cargasTotaisSimultaneas(QStringLiteral("HikvisionLoader"), terminais, 120000);
        for (int i = 0; i < casos.size(); ++i) {
            QVERIFY2(codigos[i] > 0, casos[i].nome);
            QVERIFY2(c->atg(casos[i].eq) == QLatin1String(casos[i].recarga),
                     qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(casos[i].nome), c->atg(casos[i].eq))));
        }
        // A refusal is logged with the request's kind and the terminal's answer; the body it
        // refused (here the person's name) stays out of the log.
        QVERIFY(log.open(QIODevice::ReadOnly));
        log.seek(inicioLog);
        const QString texto = QString::fromUtf8(log.readAll());
        QVERIFY(texto.contains(QStringLiteral("127.0.4.23/ISAPI/AccessControl/UserInfo/Record")));
        QVERIFY(texto.contains(QStringLiteral("badParameters")));
        QVERIFY(!texto.contains(QStringLiteral("P123")));
    }

    // While one person load runs, a second one of the make ends at once, with its own exit
    // status. A load the monitor started ends with the monitor, and lets the next one run.
    void segundaCargaPessoa()
    {
        auto t = terminal(QStringLiteral("127.0.4.30"));
        QVERIFY(t);
        t->http().script(QStringLiteral("deviceInfo"), SimAnswer::hang(), -1);
        QVERIFY(c->equipamento(30, 14, QStringLiteral("127.0.4.30"), 80));
        // Twenty people for a terminal that never answers: the load would take minutes.
        QVERIFY(c->rotaAte(30));
        for (int p = 50; p < 70; ++p) {
            QVERIFY(c->pessoa(p, QStringLiteral("P%1").arg(p)));
            QVERIFY(c->credencial(p * 10, p, 9, QString::number(p)));
            QVERIFY(c->distribuicao(p, p * 10, 30, QStringLiteral("N"), QStringLiteral("S")));
        }
        // A stand-in for the monitor that starts the load.
        QProcess monitor;
        monitor.start(QStringLiteral("sleep"), {QStringLiteral("600")});
        QVERIFY(monitor.waitForStarted(5000));
        qputenv("VELMOR_MONITOR_PID", QByteArray::number(monitor.processId()));
        auto primeira = c->iniciar(QStringLiteral("HikvisionLoader"), QStringLiteral("PESSOA"), QString());
        qunsetenv("VELMOR_MONITOR_PID");
        QTRY_COMPARE_WITH_TIMEOUT(t->http().count(QStringLiteral("deviceInfo")), 1, 15000);
        const auto e = c->executarPrograma(QStringLiteral("HikvisionLoader"), QStringLiteral("PESSOA"), QString(), QStringLiteral("||"), 10000);
        QVERIFY(e.terminou);
        QCOMPARE(e.codigo, 3);
        QVERIFY(primeira->state() != QProcess::NotRunning);
        monitor.kill();
        QVERIFY(monitor.waitForFinished(5000));
        QVERIFY(LoaderCenario::esperar({primeira.get()}, 10000));
        QVERIFY(primeira->exitCode() != 0);
        // The lock went with it: the next load runs (and meets the hung terminal again).
        const int pedidos = t->http().count(QStringLiteral("deviceInfo"));
        auto terceira = c->iniciar(QStringLiteral("HikvisionLoader"), QStringLiteral("PESSOA"), QString());
        QTRY_VERIFY_WITH_TIMEOUT(t->http().count(QStringLiteral("deviceInfo")) > pedidos, 15000);
        terceira->kill();
        terceira->waitForFinished(5000);
    }
};

QTEST_GUILESS_MAIN(TstHikvisionLoader)
#include "tst_hikvision_loader.moc"
