// The Hikvision (ISAPI) and Nice face (LAPI) clients on their shared request core, against the
// simulated terminals: digest, the bodies as the terminals take them, one request in flight,
// and a time-out that drops the request in flight for good.
#include "HikvisionSim.h"
#include "IntelbrasCgiClient.h"
#include "IsapiClient.h"
#include "LapiClient.h"
#include "NiceFaceSim.h"

#include <QSignalSpy>
#include <QtTest>

using namespace velmor;
using namespace velmor::sim;
using Json = nlohmann::ordered_json;

static Json js(const QByteArray &b)
{
    return Json::parse(b.constData(), b.constData() + b.size(), nullptr, false);
}

class TstTerminalClients : public QObject {
    Q_OBJECT

    // Sends one request and waits for its answer.
    template <typename C, typename... A>
    static RespostaHttp troca(C &c, A &&...args)
    {
        QSignalSpy spy(&c, &C::requestDone);
        if (!c.enviar(std::forward<A>(args)...))
            return RespostaHttp();
        if (!spy.wait(10000))
            return RespostaHttp();
        return spy.at(0).at(0).template value<RespostaHttp>();
    }

private slots:
    void isapiCarregaUmUsuario()
    {
        HikvisionSim t;
        t.setCredentials(QStringLiteral("webadm"), QStringLiteral("s3\"nha"));
        QVERIFY2(t.listen(QHostAddress(QStringLiteral("127.0.4.1"))), qPrintable(t.http().errorString()));
        IsapiClient c;
        c.configurar(QStringLiteral(" 127.0.4.1 "), QStringLiteral("webadm"), QStringLiteral("s3\"nha"));
        QCOMPARE(c.url(IsapiPath::DeviceInfo), QStringLiteral("http://127.0.4.1/ISAPI/System/deviceInfo"));

        const QString nome = QStringLiteral("João \"Zé\" <d'Ávila> & Cia");
        QVERIFY(troca(c, 0, "GET", IsapiPath::DeviceInfo, QByteArray(), QStringLiteral("json")).ok());
        QVERIFY(troca(c, 10, "PUT", IsapiPath::Time, IsapiCorpo::tempo(QDateTime(QDate(2026, 3, 1), QTime(7, 5, 9)), -180),
                      QStringLiteral("xml")).ok());
        QCOMPARE(t.localTime, QStringLiteral("2026-03-01T07:05:09"));
        QCOMPARE(t.timeZone, QStringLiteral("GMT+3"));
        QVERIFY(troca(c, 11, "PUT", IsapiPath::HttpHosts, IsapiCorpo::hosts(QStringLiteral("10.0.0.5"), QStringLiteral("8085")),
                      QStringLiteral("xml")).ok());
        QCOMPARE(t.eventUrl, QStringLiteral("/http://10.0.0.5:8085/hikvision/events"));
        QCOMPARE(t.eventIp, QStringLiteral("10.0.0.5"));
        QCOMPARE(t.eventPort, QStringLiteral("8085"));
        QVERIFY(troca(c, 2, "POST", IsapiPath::UserRecord,
                      IsapiCorpo::usuario(QStringLiteral("7"), nome, QStringLiteral("2000-01-01T00:00:00"),
                                          QStringLiteral("2035-12-31T23:59:59"))).ok());
        QVERIFY(troca(c, 3, "PUT", IsapiPath::UserSetUp,
                      IsapiCorpo::usuarioComDireitos(QStringLiteral("7"), nome, QStringLiteral("2000-01-01T00:00:00"),
                                                     QStringLiteral("2035-12-31T23:59:59"), QStringLiteral("4"))).ok());
        QVERIFY(troca(c, 5, "PUT", IsapiPath::CardSetUp, IsapiCorpo::cartao(QStringLiteral("7"), QStringLiteral("123"))).ok());
        QVERIFY(troca(c, 4, "POST", IsapiPath::FingerSetUp,
                      IsapiCorpo::digital(QStringLiteral("7"), 2, QStringLiteral("hijackFP"), QStringLiteral("TPL=="))).ok());
        const QByteArray foto = QByteArray("\xFF\xD8\r\n--\x00\xFF\xD9", 9);
        QSignalSpy spy(&c, &IsapiClient::requestDone);
        QVERIFY(c.enviarFace(7, QStringLiteral("7"), nome, foto));
        QVERIFY(spy.wait(5000));
        QVERIFY(spy.at(0).at(0).value<RespostaHttp>().ok());

        QCOMPARE(t.users.value(QStringLiteral("7")).name, nome);
        QCOMPARE(t.users.value(QStringLiteral("7")).planTemplateNo, QStringLiteral("4"));
        QCOMPARE(t.cards.value(QStringLiteral("7")), QStringLiteral("123"));
        QCOMPARE(t.fingers.value(QStringLiteral("7")).value(2).type, QStringLiteral("hijackFP"));
        QCOMPARE(t.faces.value(QStringLiteral("7")), foto);

        // A second face for the user is refused; removing the user removes what it held.
        QSignalSpy s2(&c, &IsapiClient::requestDone);
        QVERIFY(c.enviarFace(7, QStringLiteral("7"), nome, foto));
        QVERIFY(s2.wait(5000));
        const RespostaHttp dupla = s2.at(0).at(0).value<RespostaHttp>();
        QCOMPARE(dupla.status, 400);
        QVERIFY(troca(c, 1, "PUT", IsapiPath::UserDelete, IsapiCorpo::apagarUsuario(QStringLiteral("7"))).ok());
        QVERIFY(t.users.isEmpty() && t.cards.isEmpty() && t.fingers.isEmpty() && t.faces.isEmpty());
    }

    void bodiesAsTheTerminalsTakeThem()
    {
        QCOMPARE(IsapiCorpo::fusoIsapi(-180), QStringLiteral("GMT+3"));
        QCOMPARE(IsapiCorpo::fusoIsapi(60), QStringLiteral("GMT-1"));
        QCOMPARE(IsapiCorpo::fusoIsapi(-210), QStringLiteral("GMT+3:30"));
        QCOMPARE(IsapiCorpo::tempo(QDateTime(QDate(2026, 3, 1), QTime(7, 5, 9)), -180),
                 QByteArray("<Time version=\"2.0\" xmlns=\"http://www.isapi.org/ver20/XMLSchema\"><timeMode>manual"
                            "</timeMode><localTime>2026-03-01T07:05:09</localTime><timeZone>GMT+3</timeZone></Time>"));
        QCOMPARE(IsapiCorpo::usuarioComDireitos("7", "A\"B", "x", "y", "1"),
                 QByteArray("{\"UserInfo\":{\"employeeNo\":\"7\",\"name\":\"A\\\"B\",\"userType\":\"normal\","
                            "\"Valid\":{\"enable\":true,\"beginTime\":\"x\",\"endTime\":\"y\"},\"doorRight\":\"1\","
                            "\"RightPlan\":[{\"doorNo\":1,\"planTemplateNo\":\"1\"}]}}"));
        QCOMPARE(IsapiCorpo::digital("7", 3, "normalFP", "T"),
                 QByteArray(R"({"FingerPrintCfg":{"employeeNo":"7","enableCardReader":[1],"fingerPrintID":3,)"
                            R"("fingerType":"normalFP","fingerData":"T"}})"));
        QCOMPARE(IsapiCorpo::face("7", "A\"B", QByteArray()),
                 QByteArray("-----------------------------7dd3223510174\r\nContent-Disposition: form-data; "
                            "name=\"FaceDataRecord\"\r\n\r\n{\"faceLibType\":\"blackFD\",\"FDID\":\"1\",\"FPID\":\"7\","
                            "\"name\":\"A\\\"B\",\"bornTime\":\"1970-01-01\"}\r\n"
                            "-----------------------------7dd3223510174\r\nContent-Disposition: form-data; "
                            "name=\"FaceImage\"; filename=\"7.jpg\"\r\nContent-Type: image/jpeg\r\n\r\n\r\n"
                            "-----------------------------7dd3223510174--\r\n"));

        struct Caso {
            qint64 id;
            const char *codigo;
        };
        for (const Caso &c : {Caso{12, "0000012"}, Caso{98765432, "8765432"}, Caso{1234567, "1234567"}})
            QCOMPARE(LapiCorpo::codigoPessoa(c.id), QString::fromLatin1(c.codigo));
        LapiCorpo::Pessoa p;
        p.id = 12;
        p.nome = QStringLiteral("Ana \"B\"");
        p.inicio = 946684800;
        p.fim = 2082758399;
        p.grupo = 4;
        p.identificacao99 = QStringLiteral("736158");
        const Json j = js(LapiCorpo::pessoa(p));
        const Json &i = j["PersonInfoList"][0];
        QCOMPARE(i["PersonName"].get<std::string>(), std::string("Ana \"B\""));
        QCOMPARE(i["TimeTemplateNum"].get<int>(), 1);
        QCOMPARE(i["TimeTemplateList"][0]["Index"].get<int>(), 4);
        QCOMPARE(i["IdentificationNum"].get<int>(), 0);
        QCOMPARE(i["IdentificationList"].dump(), std::string(R"([{"Type":1,"Number":""},{"Type":99,"Number":"736158"}])"));
        QCOMPARE(i["ImageList"][0].dump(), std::string(R"({"FaceID":12,"Name":"0000012.jpg","Size":0,"Data":""})"));
        QCOMPARE(LapiCorpo::relogio(QDateTime(QDate(2025, 3, 1), QTime(7, 5, 9)), -180),
                 QByteArray(R"({"Timezone":-3,"LocalTime":{"Year":2025,"Month":3,"MonthDay":1,"Hour":7,"Minute":5,)"
                            R"("Second":9,"Weekday":0,"Milliseconds":0}})"));
        QCOMPARE(LapiCorpo::segundosLocaisComoUtc(QDateTime(QDate(2035, 12, 31), QTime(23, 59, 59))), 2082758399);
    }

    // The Intelbras records: Windows-1252 at the edge, no schedule as empty arrays, dates with
    // fixed separators ('T' for the loaders, a blank for the visitor chain).
    void intelbrasCorpos()
    {
        QCOMPARE(paraWindows1252(QStringLiteral("José €Šœ Ÿ 中\"")), QByteArray("Jos\xE9 \x80\x8A\x9C \x9F ?\"", 13));
        const QDateTime de(QDate(2025, 3, 1), QTime(7, 30)), ate(QDate(2025, 12, 31), QTime(23, 59));
        Json u = js(IntelbrasCorpo::usuario(QStringLiteral("7"), QStringLiteral("A \"B\""), QString(), de, ate));
        const Json &r = u["UserList"][0];
        QCOMPARE(r["TimeSections"].dump(), std::string("[]"));
        QCOMPARE(r["SpecialDaysSchedule"].dump(), std::string("[]"));
        QCOMPARE(r["UserName"].get<std::string>(), std::string("A \"B\""));
        QCOMPARE(r["ValidFrom"].get<std::string>(), std::string("2025-03-01T07:30:00"));
        QCOMPARE(r["ValidTo"].get<std::string>(), std::string("2025-12-31T23:59:00"));
        u = js(IntelbrasCorpo::usuario(QStringLiteral("50001"), QStringLiteral("V"), QStringLiteral("4"), de, ate, false));
        QCOMPARE(u["UserList"][0]["TimeSections"].dump(), std::string("[4]"));
        QCOMPARE(u["UserList"][0]["ValidFrom"].get<std::string>(), std::string("2025-03-01 07:30:00"));
        QCOMPARE(FormatarDataHoraCorrente(de), QStringLiteral("2025-03-01%2007:30:00"));
    }

    void envelopeDasRespostas_data()
    {
        QTest::addColumn<QByteArray>("corpo");
        QTest::addColumn<QString>("resposta");
        QTest::addColumn<QString>("resultado");
        QTest::addColumn<bool>("aceita");
        const QByteArray aceita = NiceFaceSim::envelope(
            LapiPath::People, Json{{"PersonList", Json::array({Json{{"FaceList", Json::array({Json{{"ResultCode", 0}}})}}})}});
        QTest::newRow("pessoa aceita") << aceita << "Succeed" << "0" << true;
        QTest::newRow("face recusada")
            << NiceFaceSim::envelope(LapiPath::People,
                                     Json{{"PersonList", Json::array({Json{{"FaceList", Json::array({Json{{"ResultCode", 2}}})}}})}})
            << "Succeed" << "2" << false;
        QTest::newRow("outra URL não lê a face")
            << NiceFaceSim::envelope(LapiPath::Clock,
                                     Json{{"PersonList", Json::array({Json{{"FaceList", Json::array({Json{{"ResultCode", 0}}})}}})}})
            << "Succeed" << "" << false;
        QTest::newRow("lista vazia") << NiceFaceSim::envelope(LapiPath::People, Json{{"PersonList", Json::array()}})
                                     << "Succeed" << "" << false;
        QTest::newRow("não é JSON") << QByteArray("<html>") << "" << "" << false;
        QTest::newRow("sem Response") << QByteArray(R"({"x":1})") << "" << "" << false;
    }
    void envelopeDasRespostas()
    {
        QFETCH(QByteArray, corpo);
        QFETCH(QString, resposta);
        QFETCH(QString, resultado);
        QFETCH(bool, aceita);
        const LapiEnvelope e = lerEnvelope(corpo);
        QCOMPARE(e.responseString, resposta);
        QCOMPARE(e.resultCode, resultado);
        QCOMPARE(e.pessoaAceita(), aceita);
    }

    // Thirteen people are listed in three pages; the listing answers digest.
    void lapiListaEmPaginasComDigest()
    {
        NiceFaceSim t;
        t.setDigest(true, QStringLiteral("webadm"), QStringLiteral("pw"));
        QVERIFY(t.listen(QHostAddress(QStringLiteral("127.0.10.1"))));
        for (int i = 1; i <= 13; ++i)
            t.addPerson(i, QStringLiteral("P%1").arg(i));
        LapiClient c;
        c.configurar(QStringLiteral("127.0.10.1"), QString::number(t.port()), QStringLiteral("webadm"), QStringLiteral("pw"));
        QList<int> nums;
        for (int off = 0;; off += 6) {
            const RespostaHttp r = troca(c, 90, "POST", LapiPath::PeopleInfo, LapiCorpo::listar(off));
            QVERIFY(r.ok());
            const LapiPagina p = lerPagina(r.corpo);
            nums << p.num;
            if (p.num != 6)
                break;
        }
        QCOMPARE(nums, (QList<int>{6, 6, 1}));
        QCOMPARE(t.http().requestsTo(LapiPath::PeopleInfo).size(), 3);
        const RespostaHttp d = troca(c, 1, "DELETE", LapiPath::person(13));
        QVERIFY(d.ok());
        QCOMPARE(t.http().requests().last().target, QStringLiteral("/LAPI/V1.0/PeopleLibraries/3/People/13?LastChange=1564022548"));
        QVERIFY(!t.people.contains(13));
    }

    // A terminal that restarted challenges the credentials kept from before with a new nonce:
    // the request answers that fresh challenge and goes through. With a wrong password it
    // still ends in one 401, the challenge answered once.
    void digestDepoisDeReiniciar()
    {
        HikvisionSim t;
        t.setCredentials(QStringLiteral("webadm"), QStringLiteral("certa"));
        QVERIFY2(t.listen(QHostAddress(QStringLiteral("127.0.4.3"))), qPrintable(t.http().errorString()));
        IsapiClient c;
        c.configurar(QStringLiteral("127.0.4.3"), QStringLiteral("webadm"), QStringLiteral("certa"));
        QVERIFY(troca(c, 0, "GET", IsapiPath::DeviceInfo, QByteArray()).ok());
        for (int vez = 0; vez < 2; ++vez) {
            t.http().reiniciar();
            const RespostaHttp r = troca(c, 0, "GET", IsapiPath::DeviceInfo, QByteArray());
            QVERIFY2(r.ok(), qPrintable(QString::number(r.status)));
        }
        QCOMPARE(t.http().count(QStringLiteral("deviceInfo")), 3);
        t.setCredentials(QStringLiteral("webadm"), QStringLiteral("outra"));
        t.http().reiniciar();
        const int antes = t.http().challenged();
        QCOMPARE(troca(c, 0, "GET", IsapiPath::DeviceInfo, QByteArray()).status, 401);
        // The kept credentials, then the one answer to the fresh challenge (the client may
        // also ask once without credentials on its new connection): no more.
        QVERIFY2(t.http().challenged() - antes <= 3, qPrintable(QString::number(t.http().challenged() - antes)));
        QCOMPARE(t.http().count(QStringLiteral("deviceInfo")), 3);
    }

    // Wrong credentials end in the terminal's 401 after one answer to its challenge; a hung
    // request aborted by its caller never answers, and the client sends the next one at once.
    void credenciaisErradasETempoEsgotado()
    {
        HikvisionSim t;
        t.setCredentials(QStringLiteral("webadm"), QStringLiteral("certa"));
        QVERIFY(t.listen(QHostAddress(QStringLiteral("127.0.4.2"))));
        IsapiClient c;
        c.configurar(QStringLiteral("127.0.4.2"), QStringLiteral("webadm"), QStringLiteral("errada"));
        const RespostaHttp r = troca(c, 0, "GET", IsapiPath::DeviceInfo, QByteArray());
        QCOMPARE(r.status, 401);
        QCOMPARE(t.http().count(), 0);

        c.configurar(QStringLiteral("127.0.4.2"), QStringLiteral("webadm"), QStringLiteral("certa"));
        t.http().script(QStringLiteral("deviceInfo"), SimAnswer::hang());
        QSignalSpy spy(&c, &IsapiClient::requestDone);
        QVERIFY(c.enviar(0, "GET", IsapiPath::DeviceInfo, QByteArray()));
        QVERIFY(!c.enviar(1, "GET", IsapiPath::DeviceInfo, QByteArray()));   // one in flight
        QTRY_COMPARE(t.http().count(QStringLiteral("deviceInfo")), 1);
        c.abortar();
        QVERIFY(c.enviar(10, "PUT", IsapiPath::Time, IsapiCorpo::tempo(QDateTime::currentDateTime(), -180),
                         QStringLiteral("xml")));
        QVERIFY(spy.wait(5000));
        QVERIFY(!spy.wait(200));   // the aborted request's end never reaches the handler
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(0).value<RespostaHttp>().passo, 10);
    }
};

QTEST_GUILESS_MAIN(TstTerminalClients)
#include "tst_terminal_clients.moc"
