// The real NiceFaceLoader program, started with a "0023" text against the private database
// and simulated Nice face terminals: subscription and clock, people with face, card and
// validity, time templates, the emptying of a terminal by model, and how each failure ends.
#include "LoaderCenario.h"
#include "NiceFaceSim.h"

#include <QFile>
#include <QtTest>

using namespace velmor;
using namespace velmor::sim;
using namespace velmor::test;
using Json = nlohmann::ordered_json;

class TstNiceLoader : public QObject {
    Q_OBJECT
    std::unique_ptr<LoaderCenario> c;

    std::unique_ptr<NiceFaceSim> terminal(const QString &ip, bool digest = true)
    {
        auto t = std::make_unique<NiceFaceSim>();
        t->setDigest(digest, QStringLiteral("webadm"), QStringLiteral("web\"senha"));
        if (!t->listen(QHostAddress(ip)))
            qWarning() << "simulador" << ip << t->http().errorString();
        return t;
    }
    static QStringList metodosModelo(NiceFaceSim &t)
    {
        QStringList out;
        for (const SimRequest &r : t.http().requestsTo(QStringLiteral("TimeTemplates/")))
            out << r.method + QLatin1Char(' ') + r.path.section(QLatin1Char('/'), -1);
        return out;
    }

private slots:
    void initTestCase()
    {
        c = std::make_unique<LoaderCenario>(QStringLiteral("niceload"));
        QVERIFY2(c->ok(), qPrintable(c->erro()));
        QVERIFY(c->instalar(QStringLiteral("NiceFaceLoader")));
        QVERIFY(c->sql(QStringLiteral("UPDATE PARAMETROS SET CD_IP_SERVIDOR_PAR = '10.1.2.3', CD_PORTA_HTTP_FACE_NICE_PAR = 6000")));
    }
    void init()
    {
        QVERIFY2(c->limpar(), qPrintable(c->erro()));
        QVERIFY(c->sql(QStringLiteral("DELETE FROM EQUIPAMENTO_DISPOSITIVO_TIPOS WHERE ID_CODIGO_EQT_EDT = 25")));
        QVERIFY(c->sql(QStringLiteral("INSERT INTO EQUIPAMENTO_DISPOSITIVO_TIPOS (ID_CODIGO_EQT_EDT, ID_CODIGO_DPT_EDT) "
                                      "VALUES (25, 2), (25, 9)")));
    }
    void cleanupTestCase() { c.reset(); }

    // A person load: the terminals not reported off line are subscribed and get the database
    // server's clock; each open row removes the person and loads her again.
    void pessoa()
    {
        auto t = terminal(QStringLiteral("127.0.10.11"));
        auto fora = terminal(QStringLiteral("127.0.10.12"));
        QVERIFY(c->equipamento(5, 25, QStringLiteral("127.0.10.11"), t->port()));
        QVERIFY(c->equipamento(6, 25, QStringLiteral("127.0.10.12"), fora->port()));
        QVERIFY(c->rotaAte(5));
        QVERIFY(c->rotaAte(6));
        QVERIFY(c->pessoa(12, QStringLiteral("José Ávila \"Zé\" da Conceição"), QString(), 5, 1, QStringLiteral("ATIVO"),
                          QStringLiteral("'2024-03-05 10:00:00'"), QStringLiteral("'2030-06-15 00:00:00'")));
        QVERIFY(c->credencial(120, 12, 2, QStringLiteral("F12")));
        QVERIFY(c->credencial(121, 12, 9, QStringLiteral("0042-77")));
        QVERIFY(c->foto(12, 1500));
        QVERIFY(c->pessoa(13, QStringLiteral("Sem Foto")));
        QVERIFY(c->credencial(130, 13, 2, QStringLiteral("F13")));
        QVERIFY(c->credencial(131, 13, 9, QStringLiteral("13")));
        QVERIFY(c->pessoa(16, QStringLiteral("Recusada")));
        QVERIFY(c->credencial(160, 16, 2, QStringLiteral("F16")));
        QVERIFY(c->foto(16, 900));
        t->refuseFaceOf(16);
        QVERIFY(c->distribuicao(1, 120, 5, QStringLiteral("N"), QStringLiteral("S")));
        QVERIFY(c->distribuicao(2, 131, 5, QStringLiteral("N"), QStringLiteral("S")));
        QVERIFY(c->distribuicao(4, 160, 5, QStringLiteral("N"), QStringLiteral("S")));
        QVERIFY(c->distribuicao(3, 121, 6, QStringLiteral("N"), QStringLiteral("S")));

        const auto e = c->executarPrograma(QStringLiteral("NiceFaceLoader"), QStringLiteral("PESSOA"), QString(),
                                           QStringLiteral("|127.0.10.12|"));
        QVERIFY2(e.terminou, qPrintable(e.saida));
        QCOMPARE(e.codigo, 0);
        QCOMPARE(fora->http().count(), 0);
        QCOMPARE(c->dde(3, "CD_STATUS_DDE"), QStringLiteral("ATIVO"));

        QCOMPARE(t->subscriptions.size(), 1);
        const Json s = t->subscriptions.first();
        QCOMPARE(s["IPAddress"].get<std::string>(), std::string("10.1.2.3"));
        QCOMPARE(s["Port"].get<int>(), 6000);
        const QDateTime agora = QDateTime::fromString(c->valor(QStringLiteral("SELECT DATE_FORMAT(NOW(), '%Y-%m-%dT%H:%i:%s')")), Qt::ISODate);
        QCOMPARE(t->clock["Timezone"].get<int>(), -3);
        QCOMPARE(t->clock["LocalTime"]["Year"].get<int>(), agora.date().year());
        QCOMPARE(t->clock["LocalTime"]["MonthDay"].get<int>(), agora.date().day());

        QVERIFY(t->people.contains(12));
        const auto p = t->people.value(12);
        QCOMPARE(p.code, QStringLiteral("0000012"));
        QCOMPARE(p.name, QStringLiteral("Jose Avila \"Ze\" da C"));
        QCOMPARE(p.timeTemplateNum, 1);
        QCOMPARE(p.index, 5);
        QCOMPARE(p.begin, QDateTime(QDate(2024, 3, 5), QTime(10, 0), Qt::UTC).toSecsSinceEpoch());
        QCOMPARE(p.end, QDateTime(QDate(2030, 6, 15), QTime(23, 59, 59), Qt::UTC).toSecsSinceEpoch());
        QCOMPARE(p.identifications.value(0), (QPair<int, QString>(1, QStringLiteral("004277"))));
        QCOMPARE(p.identifications.value(1), (QPair<int, QString>(99, QStringLiteral("736158"))));
        QCOMPARE(p.photo, c->arquivoFoto(12));
        QCOMPARE(c->recusado(120), QStringLiteral("N"));
        QCOMPARE(c->dde(1, "CD_STATUS_DDE"), QStringLiteral("INATIVO"));
        // Without a photo the terminal takes no face: marked refused, the row closed.
        QVERIFY(t->people.contains(13));
        QVERIFY(t->people.value(13).photo.isEmpty());
        QCOMPARE(c->recusado(130), QStringLiteral("S"));
        QCOMPARE(c->dde(2, "CD_STATUS_DDE"), QStringLiteral("INATIVO"));
        // A face the terminal refuses is marked; the row is closed all the same.
        QVERIFY(t->people.value(16).photo.isEmpty());
        QCOMPARE(c->recusado(160), QStringLiteral("S"));
        QCOMPARE(c->dde(4, "CD_STATUS_DDE"), QStringLiteral("INATIVO"));
        // No credentials or photos in the log.
        QVERIFY(!e.saida.contains(QStringLiteral("web\"senha")));
    }

    // A full load of an "FR300" holding 8 people: the templates per group as update, delete and
    // create; the old people listed (two pages) and deleted one by one; then the entitled ones.
    void totalFr300()
    {
        auto t = terminal(QStringLiteral("127.0.10.13"));
        t->setModel(QStringLiteral("FR300"));
        for (int i = 1; i <= 8; ++i)
            t->addPerson(900 + i, QStringLiteral("Antigo %1").arg(i));
        QVERIFY(c->equipamento(7, 25, QStringLiteral("127.0.10.13"), t->port()));
        QVERIFY(c->rotaAte(7));
        QVERIFY(c->recarga(7));
        QVERIFY(c->grupoHorario(3, QStringLiteral("G3")));
        QVERIFY(c->grupoHorario(4, QStringLiteral("G4")));
        QVERIFY(c->horario(1, QStringLiteral("A"), QStringLiteral("08:00:00"), QStringLiteral("12:00:00"), QStringLiteral("SSSSSNN")));
        QVERIFY(c->horario(2, QStringLiteral("B"), QStringLiteral("13:00:00"), QStringLiteral("18:00:00"), QStringLiteral("SSSSSSN")));
        QVERIFY(c->horario(3, QStringLiteral("C"), QStringLiteral("07:00:00"), QStringLiteral("09:00:00"), QStringLiteral("NNNNNNS")));
        QVERIFY(c->horariosNoEquipamento(3, 7, {1, 2}));
        QVERIFY(c->horariosNoEquipamento(4, 7, {3}));
        QVERIFY(c->pessoa(12, QStringLiteral("Doze"), QString(), 3));
        QVERIFY(c->credencial(120, 12, 9, QStringLiteral("12")));
        QVERIFY(c->pessoa(14, QStringLiteral("Sem validade"), QString(), 4));
        QVERIFY(c->credencial(140, 14, 9, QStringLiteral("14")));
        QVERIFY(c->pessoa(15, QStringLiteral("Sem credencial")));

        const auto e = c->executarPrograma(QStringLiteral("NiceFaceLoader"), QStringLiteral("TOTAL"), QStringLiteral("7"));
        QVERIFY2(e.terminou, qPrintable(e.saida));
        QCOMPARE(e.codigo, 0);
        QCOMPARE(metodosModelo(*t), (QStringList{"PUT 3", "DELETE 3", "POST 3", "PUT 4", "DELETE 4", "POST 4"}));
        const Json g3 = t->templates.value(QStringLiteral("3"));
        // Monday: both windows; Saturday a disabled section then 13-18; Sunday two disabled.
        QCOMPARE(g3["WeekPlan"]["Days"][0]["TimeSectionInfos"].dump(),
                 std::string(R"([{"Begin":"08:00:00","End":"12:00:00","ArmingType":0},{"Begin":"13:00:00","End":"18:00:00","ArmingType":0}])"));
        QCOMPARE(g3["WeekPlan"]["Days"][5]["TimeSectionInfos"][0]["Begin"].get<std::string>(), std::string("00:00:00"));
        QCOMPARE(g3["WeekPlan"]["Days"][5]["TimeSectionInfos"][1]["Begin"].get<std::string>(), std::string("13:00:00"));
        QCOMPARE(g3["WeekPlan"]["Days"][6]["Num"].get<int>(), 2);
        QCOMPARE(t->http().requestsTo(QStringLiteral("/People/Info")).size(), 2);
        QCOMPARE(t->http().requestsTo(QStringLiteral("/People/90")).size(), 8);
        QCOMPARE(t->http().requestsTo(QStringLiteral("DelLibPeople")).size(), 0);
        QCOMPARE(t->people.keys(), (QList<qint64>{12, 14}));
        QCOMPARE(t->people.value(14).end, QDateTime(QDate(2035, 12, 31), QTime(23, 59, 59), Qt::UTC).toSecsSinceEpoch());
        QCOMPARE(c->atg(7), QStringLiteral("INATIVO/F"));
    }

    // Another model is emptied with one request; nobody entitled still empties the terminal.
    void totalOutroModeloESemNinguem()
    {
        auto t = terminal(QStringLiteral("127.0.10.14"));
        t->setModel(QStringLiteral("FR500"));
        auto vazio = terminal(QStringLiteral("127.0.10.15"));
        vazio->setModel(QStringLiteral("FR300"));
        for (int i = 1; i <= 3; ++i) {
            t->addPerson(800 + i, QStringLiteral("X"));
            vazio->addPerson(700 + i, QStringLiteral("Y"));
        }
        QVERIFY(c->equipamento(8, 25, QStringLiteral("127.0.10.14"), t->port(), QStringLiteral("S")));
        QVERIFY(c->equipamento(9, 25, QStringLiteral("127.0.10.15"), vazio->port(), QStringLiteral("S")));
        QVERIFY(c->rotaAte(8));
        QVERIFY(c->recarga(8));
        QVERIFY(c->recarga(9));
        QVERIFY(c->pessoa(12, QStringLiteral("Doze"), QString(), 3));
        QVERIFY(c->credencial(120, 12, 9, QStringLiteral("12")));
        auto a = c->iniciar(QStringLiteral("NiceFaceLoader"), QStringLiteral("TOTAL"), QStringLiteral("8"));
        auto b = c->iniciar(QStringLiteral("NiceFaceLoader"), QStringLiteral("TOTAL"), QStringLiteral("9"));
        QVERIFY(LoaderCenario::esperar({a.get(), b.get()}, 60000));
        QCOMPARE(a->exitCode(), 0);
        QCOMPARE(b->exitCode(), 0);
        QCOMPARE(t->http().requestsTo(QStringLiteral("DelLibPeople")).size(), 1);
        QCOMPARE(t->people.keys(), (QList<qint64>{12}));
        QCOMPARE(t->people.value(12).timeTemplateNum, 0);
        QCOMPARE(t->people.value(12).index, 1);
        QCOMPARE(c->atg(8), QStringLiteral("INATIVO/F"));
        QVERIFY(vazio->people.isEmpty());
        QCOMPARE(c->atg(9), QStringLiteral("INATIVO/F"));
    }

    // One full load per failing terminal, all at once.
    void falhas()
    {
        struct Caso {
            const char *nome;
            int eq;
            std::function<void(NiceFaceSim &)> preparar;
            const char *recarga;
            bool sim = true;
        };
        const SimAnswer falha400 = SimAnswer::json(NiceFaceSim::envelope(QStringLiteral("x"), Json(), false), 400);
        const QList<Caso> casos = {
            {"desligado", 21, nullptr, "ATIVO/S", false},
            {"trava", 22, [](NiceFaceSim &s) { s.http().script(QStringLiteral("/3/People"), SimAnswer::hang()); }, "ATIVO/N"},
            {"400", 23, [falha400](NiceFaceSim &s) { s.http().script(QStringLiteral("DeviceBasicInfo"), falha400); }, "ATIVO/N"},
            {"401", 24, [](NiceFaceSim &s) { s.setDigest(true, QStringLiteral("webadm"), QStringLiteral("outra")); }, "ATIVO/S"},
            {"500", 25, [](NiceFaceSim &s) { s.http().script(QStringLiteral("/3/People"), SimAnswer::status_(500, "{}")); }, "ATIVO/N"},
            {"200 vazio", 26, [](NiceFaceSim &s) { s.http().script(QStringLiteral("/3/People"), SimAnswer::status_(200, "")); }, "ATIVO/N"},
            {"não esvazia", 27, [](NiceFaceSim &s) { s.setModel(QStringLiteral("FR300")); s.http().script(QStringLiteral("People/Info"), SimAnswer::status_(500, "{}")); }, "ATIVO/N"},
        };
        std::vector<std::unique_ptr<NiceFaceSim>> sims;
        QList<int> terminais;
        for (const Caso &k : casos) {
            const QString ip = QStringLiteral("127.0.10.%1").arg(k.eq);
            quint16 porta = 1;
            if (k.sim) {
                sims.push_back(terminal(ip));
                sims.back()->setModel(QStringLiteral("FR500"));
                if (k.preparar)
                    k.preparar(*sims.back());
                porta = sims.back()->port();
            }
            QVERIFY(c->terminalComUmaPessoa(k.eq, 25, ip, porta));
            terminais << k.eq;
        }
        const QList<int> codigos = c->cargasTotaisSimultaneas(QStringLiteral("NiceFaceLoader"), terminais, 120000);
        for (int i = 0; i < casos.size(); ++i) {
            QVERIFY2(codigos[i] > 0, casos[i].nome);
            QVERIFY2(c->atg(casos[i].eq) == QLatin1String(casos[i].recarga),
                     qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(casos[i].nome), c->atg(casos[i].eq))));
        }
    }
};

QTEST_GUILESS_MAIN(TstNiceLoader)
#include "tst_nice_loader.moc"
