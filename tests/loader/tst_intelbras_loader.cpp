// The real IntelbrasLoader program, started with a "0023" text against the private database
// and simulated Intelbras terminals on port 80 of their own 127.0.36.N: what the set-up, the
// person and full loads leave on the terminals and in the tables, and how each failure ends.
#include "IntelbrasSnapshotSim.h"
#include "Json.h"
#include "LoaderCenario.h"

#include <QtTest>

using namespace velmor;
using namespace velmor::sim;
using namespace velmor::test;

class TstIntelbrasLoader : public QObject {
    Q_OBJECT
    std::unique_ptr<LoaderCenario> c;

    std::unique_ptr<IntelbrasSnapshotSim> terminal(const QString &ip)
    {
        auto t = std::make_unique<IntelbrasSnapshotSim>();
        t->setCredentials(QStringLiteral("webadm"), QStringLiteral("web\"senha"));
        if (!t->listen(QHostAddress(ip), 80))
            qWarning() << "simulador" << ip << t->http().errorString();
        return t;
    }
    static QStringList acoes(const IntelbrasSnapshotSim &t)
    {
        QStringList out;
        for (const SimRequest &r : t.requestsTo(QStringLiteral("/")))
            out << r.method + QLatin1Char(' ') + r.target.section(QLatin1Char('/'), 1).section(QLatin1Char('&'), 0, 0);
        return out;
    }
    static QString segmento(const IntelbrasSnapshotSim &t, int plano, int dia, int seg)
    {
        return t.schedules.value(plano).segment[dia][seg];
    }

private slots:
    void initTestCase()
    {
        c = std::make_unique<LoaderCenario>(QStringLiteral("itbload"));
        QVERIFY2(c->ok(), qPrintable(c->erro()));
        QVERIFY(c->instalar(QStringLiteral("IntelbrasLoader")));
        QVERIFY(c->sql(QStringLiteral("UPDATE PARAMETROS SET CD_IP_SERVIDOR_PAR = '10.1.2.3', CD_PORTA_HTTP_INTELBRAS_PAR = 5600")));
    }
    void init()
    {
        QVERIFY2(c->limpar(), qPrintable(c->erro()));
        QVERIFY(c->sql(QStringLiteral("DELETE FROM EQUIPAMENTO_DISPOSITIVO_TIPOS WHERE ID_CODIGO_EQT_EDT = 18")));
        QVERIFY(c->sql(QStringLiteral("INSERT INTO EQUIPAMENTO_DISPOSITIVO_TIPOS (ID_CODIGO_EQT_EDT, ID_CODIGO_DPT_EDT) "
                                      "VALUES (18, 2), (18, 9)")));
    }
    void cleanupTestCase() { c.reset(); }

    // A person load whose start message, longer than 200 characters, comes in two halves: every
    // terminal is set up, then each open row worked: the person removed and, when entitled,
    // created again with schedule, card and face.
    void pessoa()
    {
        auto t = terminal(QStringLiteral("127.0.36.11"));
        t->faceLimit = 5000;
        t->users.insert(QStringLiteral("8"), {QStringLiteral("Saiu")});
        QVERIFY(c->equipamento(5, 18, QStringLiteral("127.0.36.11"), 8080));
        QVERIFY(c->rotaAte(5));
        QVERIFY(c->pessoa(7, QStringLiteral("José"), QString(), 3, 1, QStringLiteral("ATIVO"),
                          QStringLiteral("'2025-03-01 07:30:00'"), QStringLiteral("'2035-12-31 23:59:00'")));
        QVERIFY(c->credencial(70, 7, 2, QStringLiteral("F7")));
        QVERIFY(c->credencial(71, 7, 9, QStringLiteral("12345678")));
        QVERIFY(c->foto(7, 1200));
        QVERIFY(c->pessoa(8, QStringLiteral("Saiu"), QString(), 1, 1, QStringLiteral("INATIVO")));
        QVERIFY(c->credencial(80, 8, 9, QStringLiteral("888"), QStringLiteral("INATIVO")));
        QVERIFY(c->pessoa(10, QStringLiteral("Foto grande")));
        QVERIFY(c->credencial(100, 10, 2, QStringLiteral("F10")));
        QVERIFY(c->foto(10, 9000));
        QVERIFY(c->distribuicao(1, 70, 5, QStringLiteral("N"), QStringLiteral("S")));
        QVERIFY(c->distribuicao(2, 80, 5, QStringLiteral("S"), QStringLiteral("N")));
        // An exclusion-only row of an entitled person removes and creates her again.
        QVERIFY(c->distribuicao(3, 100, 5, QStringLiteral("S"), QStringLiteral("N")));

        QString ipNotin;
        for (int i = 1; i <= 8; ++i)
            ipNotin += QStringLiteral("|10.20.30.%1|,").arg(100 + i);
        ipNotin.chop(1);
        const QString texto = LoaderCenario::mensagem(QStringLiteral("PESSOA"), QString(), ipNotin);
        QVERIFY(texto.size() > 200);
        const auto e = c->executarComArgumentos(QStringLiteral("IntelbrasLoader"), {texto.left(100), texto.mid(100)});
        QVERIFY2(e.terminou, qPrintable(e.saida));
        // Person 10's face is refused, so the run does not end as done.
        QCOMPARE(e.codigo, 1);

        // The set-up.
        QVERIFY(!t->clock.isEmpty());
        QCOMPARE(t->pictureUpload, true);
        QCOMPARE(t->pictureAddress, QStringLiteral("10.1.2.3"));
        QCOMPARE(t->picturePort, QStringLiteral("5600"));
        QCOMPARE(t->picturePath, QStringLiteral("/intelbras/events"));
        QCOMPARE(t->sensorEnable, false);
        QCOMPARE(t->deviceMode, 1);
        QCOMPARE(t->httpUploadPic, false);

        // José with all she holds; her name left the station in Windows-1252.
        const auto u = t->users.value(QStringLiteral("7"));
        QCOMPARE(u.name, QStringLiteral("José"));
        QCOMPARE(u.timeSections, QList<int>{3});
        QCOMPARE(u.validFrom, QStringLiteral("2025-03-01T07:30:00"));
        QCOMPARE(u.validToText, QStringLiteral("2035-12-31T23:59:00"));
        QCOMPARE(u.cardNo, QStringLiteral("12345678"));
        QCOMPARE(t->faces.value(QStringLiteral("7")), c->arquivoFoto(7));
        const QList<SimRequest> ins = t->requestsTo(QStringLiteral("AccessUser.cgi?action=insertMulti"));
        QVERIFY(!ins.isEmpty());
        QVERIFY(ins.first().body.contains("\"Jos\xE9\""));
        QCOMPARE(c->dde(1, "CD_STATUS_DDE"), QStringLiteral("INATIVO"));
        QCOMPARE(c->recusado(70), QStringLiteral("<null>"));

        // José cost these requests, in this order.
        const QStringList a = acoes(*t);
        const qsizetype i0 = a.indexOf(QStringLiteral("GET cgi-bin/AccessUser.cgi?action=removeMulti"));
        QVERIFY(i0 > 0);
        QCOMPARE(a.mid(i0 - 1, 6), (QStringList{"GET cgi-bin/magicBox.cgi?action=getSerialNo",
                                                "GET cgi-bin/AccessUser.cgi?action=removeMulti",
                                                "POST cgi-bin/AccessUser.cgi?action=insertMulti",
                                                "POST cgi-bin/AccessCard.cgi?action=insertMulti",
                                                "PUT cgi-bin/FaceInfoManager.cgi?action=remove",
                                                "PUT cgi-bin/FaceInfoManager.cgi?action=add"}));

        // A person no longer entitled stays off with her row closed; the refused photo is marked.
        QVERIFY(!t->users.contains(QStringLiteral("8")));
        QCOMPARE(c->dde(2, "CD_STATUS_DDE"), QStringLiteral("INATIVO"));
        QVERIFY(t->users.contains(QStringLiteral("10")));
        QVERIFY(!t->faces.contains(QStringLiteral("10")));
        QCOMPARE(c->recusado(100), QStringLiteral("S"));
        QCOMPARE(c->dde(3, "CD_STATUS_DDE"), QStringLiteral("INATIVO"));
    }

    // A full load: schedule 0, schedules 1 to 9 cleared, one per group (its first four windows),
    // then the terminal emptied and exactly the entitled people loaded.
    void total()
    {
        auto t = terminal(QStringLiteral("127.0.36.12"));
        t->users.insert(QStringLiteral("555"), {QStringLiteral("Antigo")});
        QVERIFY(c->equipamento(6, 18, QStringLiteral("127.0.36.12"), 80));
        QVERIFY(c->rotaAte(6));
        QVERIFY(c->recarga(6));
        QVERIFY(c->grupoHorario(3, QStringLiteral("COMERCIAL")));
        QVERIFY(c->grupoHorario(4, QStringLiteral("CINCO")));
        QVERIFY(c->horario(1, QStringLiteral("SEG-SEX"), QStringLiteral("08:00:00"), QStringLiteral("12:00:00"), QStringLiteral("SSSSSNN")));
        QVERIFY(c->horario(2, QStringLiteral("SABADO"), QStringLiteral("08:00:00"), QStringLiteral("10:00:00"), QStringLiteral("NNNNNSN")));
        QList<int> cinco;
        for (int h = 10; h < 15; ++h) {
            QVERIFY(c->horario(h, QStringLiteral("H%1").arg(h), QStringLiteral("0%1:00:00").arg(h - 10),
                               QStringLiteral("0%1:30:00").arg(h - 10), QStringLiteral("NNNNNNS")));
            cinco << h;
        }
        QVERIFY(c->horariosNoEquipamento(3, 6, {1, 2}));
        QVERIFY(c->horariosNoEquipamento(4, 6, cinco));
        for (int p = 20; p < 24; ++p) {
            QVERIFY(c->pessoa(p, QStringLiteral("Pessoa %1").arg(p), QString(), p % 2 ? 3 : 4));
            QVERIFY(c->credencial(p * 10, p, 9, QString::number(7000 + p)));
            QVERIFY(c->distribuicao(p, p * 10, 6, QStringLiteral("N"), QStringLiteral("S")));
        }
        QVERIFY(c->credencial(211, 21, 2, QStringLiteral("F21")));
        QVERIFY(c->foto(21, 800));
        QVERIFY(c->pessoa(40, QStringLiteral("Vencida"), QString(), 3, 1, QStringLiteral("ATIVO"), QStringLiteral("NULL"),
                          QStringLiteral("'2020-01-01 00:00:00'")));
        QVERIFY(c->credencial(400, 40, 9, QStringLiteral("40")));
        QVERIFY(c->pessoa(41, QStringLiteral("Sem credencial")));

        const auto e = c->executarPrograma(QStringLiteral("IntelbrasLoader"), QStringLiteral("TOTAL"), QStringLiteral("06"));
        QVERIFY2(e.terminou, qPrintable(e.saida));
        QCOMPARE(e.codigo, 0);

        // The schedules, the group's query compared byte for byte.
        QCOMPARE(t->schedules.keys(), (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
        const QList<SimRequest> planos = t->requestsTo(QStringLiteral("AccessTimeSchedule"));
        QCOMPARE(planos.size(), 12);
        QString g3 = QStringLiteral("/cgi-bin/configManager.cgi?action=setConfig&AccessTimeSchedule[3].Enable=true");
        for (int d = 0; d < 7; ++d)
            for (int s = 0; s < 4; ++s)
                g3 += QStringLiteral("&AccessTimeSchedule[3].TimeSchedule[%1][%2]=1%20").arg(d).arg(s)
                      + (s == 0 && d < 5   ? QStringLiteral("08:00:00-12:00:00")
                         : s == 1 && d == 5 ? QStringLiteral("08:00:00-10:00:00")
                                            : QStringLiteral("00:00:00-00:00:00"));
        QCOMPARE(planos.at(10).target, g3);
        QVERIFY(planos.at(11).target.contains(QStringLiteral("AccessTimeSchedule[4].Enable=true")));
        QCOMPARE(segmento(*t, 0, 6, 0), QStringLiteral("1 00:00:00-24:00:00"));
        QCOMPARE(t->schedules.value(5).enable, false);
        // The fifth window of group 4 is left out.
        QVERIFY(planos.at(11).target.contains(QStringLiteral("TimeSchedule[6][3]=1%2003:00:00-03:30:00")));
        QVERIFY(!planos.at(11).target.contains(QStringLiteral("04:00:00")));

        QStringList ids = t->users.keys();
        std::sort(ids.begin(), ids.end());
        QCOMPARE(ids, (QStringList{"20", "21", "22", "23"}));
        QCOMPARE(t->users.value(QStringLiteral("21")).timeSections, QList<int>{3});
        QCOMPARE(t->users.value(QStringLiteral("22")).timeSections, QList<int>{4});
        QCOMPARE(t->users.value(QStringLiteral("23")).cardNo, QStringLiteral("7023"));
        QCOMPARE(t->faces.keys(), QStringList{QStringLiteral("21")});
        // Each person is inserted twice: first without, then with the schedule.
        QCOMPARE(t->requestsTo(QStringLiteral("AccessUser.cgi?action=insertMulti")).size(), 8);
        QCOMPARE(t->requestsTo(QStringLiteral("removeAll")).size(), 1);
        QCOMPARE(c->atg(6), QStringLiteral("INATIVO/F"));
        QCOMPARE(c->valor(QStringLiteral("SELECT COUNT(*) FROM DISTRIBUICAO_DISP_EQUIP WHERE ID_CODIGO_EQP_DDE = 6 AND "
                                         "CD_STATUS_DDE <> 'INATIVO'")),
                 QStringLiteral("0"));
    }

    // A terminal with free time and no group: schedule 2 for the whole day and every person with
    // schedule number 0; nobody entitled empties the terminal before the request is closed.
    void totalLivre()
    {
        auto t = terminal(QStringLiteral("127.0.36.13"));
        QVERIFY(c->terminalComUmaPessoa(7, 18, QStringLiteral("127.0.36.13"), 80));
        auto e = c->executarPrograma(QStringLiteral("IntelbrasLoader"), QStringLiteral("TOTAL"), QStringLiteral("7"));
        QVERIFY2(e.terminou, qPrintable(e.saida));
        QCOMPARE(e.codigo, 0);
        QCOMPARE(t->schedules.value(2).enable, true);
        QCOMPARE(segmento(*t, 2, 3, 0), QStringLiteral("1 00:00:00-23:59:00"));
        QCOMPARE(t->users.value(QStringLiteral("107")).timeSections, QList<int>{0});
        QCOMPARE(c->atg(7), QStringLiteral("INATIVO/F"));

        QVERIFY(c->sql(QStringLiteral("UPDATE PESSOA SET CD_STATUS_PES = 'INATIVO'")));
        QVERIFY(c->recarga(7));
        t->users.insert(QStringLiteral("9"), {QStringLiteral("Outro")});
        e = c->executarPrograma(QStringLiteral("IntelbrasLoader"), QStringLiteral("TOTAL"), QStringLiteral("7"));
        QVERIFY2(e.terminou, qPrintable(e.saida));
        QCOMPARE(e.codigo, 0);
        QVERIFY(t->users.isEmpty());
        QCOMPARE(c->atg(7), QStringLiteral("INATIVO/F"));
    }

    // One full load per failing terminal, all at once: each ends on its own, non-zero, with its
    // request as the failure leaves it (done only when the terminal holds what it should).
    void falhas()
    {
        struct Caso {
            const char *nome;
            int eq;
            std::function<void(IntelbrasSnapshotSim &)> preparar;
            const char *recarga;
            bool sim = true;
        };
        const QString ins = QStringLiteral("AccessUser.cgi?action=insertMulti");
        const QList<Caso> casos = {
            {"desligado", 21, nullptr, "ATIVO/N", false},
            {"trava", 22, [&](IntelbrasSnapshotSim &s) { s.scriptTarget(ins, SimAnswer::hang()); }, "ATIVO/N"},
            {"400", 23, [&](IntelbrasSnapshotSim &s) { s.scriptTarget(ins, SimAnswer::status_(400, "{\"error\":1}")); }, "INATIVO/F"},
            {"401", 24, [](IntelbrasSnapshotSim &s) { s.setCredentials(QStringLiteral("webadm"), QStringLiteral("outra")); }, "ATIVO/S"},
            {"500", 25, [&](IntelbrasSnapshotSim &s) { s.scriptTarget(ins, SimAnswer::status_(500, "{}")); }, "ATIVO/N"},
            {"200 vazio", 26, [&](IntelbrasSnapshotSim &s) { s.scriptTarget(ins, SimAnswer::status_(200, "")); }, "ATIVO/N"},
            // A terminal that refuses the second insertion of a user: the person stays without
            // schedule, card and face, and the load goes on.
            {"duplicado recusado", 28, [](IntelbrasSnapshotSim &s) { s.duplicateReplaces = false; }, "INATIVO/F"},
            {"400 ao esvaziar", 27, [](IntelbrasSnapshotSim &s) { s.scriptTarget(QStringLiteral("removeAll"), SimAnswer::status_(400, "{}")); }, "ATIVO/N"},
        };
        std::vector<std::unique_ptr<IntelbrasSnapshotSim>> sims;
        QList<int> terminais;
        for (const Caso &k : casos) {
            const QString ip = QStringLiteral("127.0.36.%1").arg(k.eq);
            if (k.sim) {
                sims.push_back(terminal(ip));
                if (k.preparar)
                    k.preparar(*sims.back());
            }
            QVERIFY(c->terminalComUmaPessoa(k.eq, 18, ip, 80));
            terminais << k.eq;
        }
        const QList<int> codigos = c->cargasTotaisSimultaneas(QStringLiteral("IntelbrasLoader"), terminais, 120000);
        for (int i = 0; i < casos.size(); ++i) {
            QVERIFY2(codigos[i] > 0, casos[i].nome);
            QVERIFY2(c->atg(casos[i].eq) == QLatin1String(casos[i].recarga),
                     qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(casos[i].nome), c->atg(casos[i].eq))));
        }
    }

    // A person load with no Intelbras terminal sends nothing and ends on its own.
    void semTerminal()
    {
        const auto e = c->executarPrograma(QStringLiteral("IntelbrasLoader"), QStringLiteral("PESSOA"), QString());
        QVERIFY2(e.terminou, qPrintable(e.saida));
        QCOMPARE(e.codigo, 0);
    }
};

QTEST_GUILESS_MAIN(TstIntelbrasLoader)
#include "tst_intelbras_loader.moc"
