// The Control iD client: conversions, bodies, and one request at a time over real sockets
// against the simulated terminal; the pure parts of the person rows.
#include "ControlIdHorarios.h"
#include "ControlIdPessoas.h"
#include "ControlIdSession.h"
#include "ControlIdSim.h"

#include <QSignalSpy>
#include <QtTest>

using namespace velmor;
using namespace velmor::sim;
using Json = nlohmann::ordered_json;

// Checks the Control iD client at two levels: pure conversions and JSON bodies are compared with
// literal values, while session tests post over loopback sockets to a ControlIdSim living in the
// same process. Those tests send a request and then call esperar, which runs the event loop so
// that client and simulator can both progress. Each test builds its own simulator and session, so
// no session text or scripted answer passes from one to another. The caller stores the login's
// session text in cidSession, and later requests take it from there.
class TstControlIdClient : public QObject {
    Q_OBJECT

    static ControlIdResposta esperar(ControlIdSession &s, int ms = 5000)
    {
        // The spy is attached after httpPost has returned, so this relies on requestDone being
        // emitted from the event loop and not inside httpPost. A signal emitted earlier would be
        // missed and the wait would run out.
        QSignalSpy spy(&s, &ControlIdSession::requestDone);
        // On a time-out the caller gets a default-built answer, so the failure shows up in the
        // caller's own checks.
        if (!spy.wait(ms))
            return ControlIdResposta();
        return spy.first().first().value<ControlIdResposta>();
    }

private slots:
    // Qt Test pairs this with conversoes by the _data suffix and runs that test once per row; the
    // column names must match its QFETCH names.
    void conversoes_data()
    {
        QTest::addColumn<QString>("wiegand");
        QTest::addColumn<qint64>("valor");
        // The part before the comma fills the bits above the low 32: 123 * 4294967296 + 45678 =
        // 528281023086.
        QTest::newRow("123,45678") << "123,45678" << qint64(528281023086);
        QTest::newRow("000,00123") << "000,00123" << qint64(123);
        QTest::newRow("sem virgula") << "11122233" << qint64(0);
        // The comma must follow exactly three digits; a misplaced or absent one gives 0, not a
        // partial number.
        QTest::newRow("virgula fora") << "1234,5678" << qint64(0);
        QTest::newRow("vazio") << "" << qint64(0);
    }
    void conversoes()
    {
        QFETCH(QString, wiegand);
        QFETCH(qint64, valor);
        QCOMPARE(wiegandToCard(wiegand), valor);
    }

    void tempos()
    {
        // The expected value is midnight UTC, so the date and time are taken as they stand, with
        // no zone offset added.
        QCOMPARE(DateTimeToUnixBr(QTime(0, 0), QDate(2000, 1, 1)), qint64(946684800));
        QCOMPARE(DateTimeToUnixBr(QTime(23, 59), QDate(2035, 12, 31)), qint64(2082758340));
        QCOMPARE(DateTimeToUNIXTimeFAST(QDateTime(QDate(1970, 1, 1), QTime(23, 59, 59))), 86399);
        QCOMPARE(DateTimeToUNIXTimeFAST(QDateTime(QDate(1970, 1, 1), QTime(0, 0))), 0);
        bool ok = true;
        // 2040-01-01 is 2208988800 seconds, past the signed 32-bit limit of 2147483647, so the
        // conversion has to report failure through ok.
        DateTimeToUNIXTimeFAST(QDateTime(QDate(2040, 1, 1), QTime(0, 0)), &ok);
        QVERIFY(!ok);
        QCOMPARE(segundosDoDia(QTime(8, 0)), 28800);
    }

    // Bodies stay valid JSON whatever the texts hold; passwords never reach an error line.
    void corpos()
    {
        const QByteArray login = ControlIdCorpo::login(QStringLiteral("ad\"m"), QStringLiteral("p\\a\"ss"));
        const Json j = Json::parse(login.toStdString());
        // ordered_json keeps the order of the text, so this checks that login is written first; a
        // plain json object would sort its keys.
        QCOMPARE(j.begin().key(), std::string("login"));
        QCOMPARE(j["password"].get<std::string>(), std::string("p\\a\"ss"));
        // The log line holds JSON text, so the password is searched for in its escaped form, with
        // the backslash doubled.
        QVERIFY(!ControlIdCorpo::paraLog(login).contains(QStringLiteral("p\\\\a")));
        QVERIFY(ControlIdCorpo::paraLog(login).contains(QStringLiteral("ad\\\"m")));
        QCOMPARE(ControlIdCorpo::faces({}), QByteArray("{\"match\":false,\"user_images\":[]}"));
        // The timestamp is compared as a literal, so a body stamped with the current time would
        // fail here.
        QCOMPARE(ControlIdCorpo::faces({{12345678, "QUJD"}}),
                 QByteArray("{\"match\":false,\"user_images\":[{\"user_id\":12345678,\"timestamp\":1628727478,\"image\":\"QUJD\"}]}"));
        QCOMPARE(ControlIdCorpo::apagarUsuario(7), QByteArray("{\"object\":\"users\",\"where\":{\"users\":{\"id\":7}}}"));
        QCOMPARE(ControlIdCorpo::papelAdministrador(123456),
                 QByteArray("{\"object\":\"user_roles\",\"values\":[{\"user_id\":123456,\"role\":1}]}"));
        QCOMPARE(ControlIdCorpo::ultimoId(QStringLiteral("cards")),
                 QByteArray("{\"object\":\"cards\",\"fields\":[\"id\"],\"limit\":1,\"order\":[\"id\",\"descending\"]}"));
    }

    void sessaoEUrl()
    {
        ControlIdSim t;
        // Port 0 lets the system choose a free port, which is why the session is given its port
        // only after listen.
        QVERIFY(t.listen(QHostAddress(QStringLiteral("127.0.0.8")), 0));
        ControlIdSession s;
        // The spaces around the address are deliberate: the requests below connect only if they
        // are trimmed.
        s.definirEquipamento(QStringLiteral(" 127.0.0.8 "), QString::number(t.http().port()));
        // The last argument decides whether the session query is appended: false gives the bare
        // /login.fcgi checked below, true adds ?session=.
        QVERIFY(s.httpPost(0, QStringLiteral("login.fcgi"), ControlIdCorpo::login(QStringLiteral("admin"), QStringLiteral("admin")),
                           false));
        // No event loop has run since the first post, so that one is still pending and this one
        // must be refused.
        QVERIFY(!s.httpPost(0, QStringLiteral("login.fcgi"), "{}", false));   // one request at a time
        const ControlIdResposta r = esperar(s);
        QVERIFY(r.ok());
        s.cidSession = ControlIdSession::sessaoDaResposta(r);
        QCOMPARE(s.cidSession, t.lastSession());
        QVERIFY(s.httpPost(50, QStringLiteral("session_is_valid.fcgi"), QByteArray(), true));
        QCOMPARE(esperar(s).objeto()["session_is_valid"], Json(true));
        // A copy: requests() hands over a list of its own, gone at the end of the statement.
        const SimRequest q = t.http().requests().last();
        QCOMPARE(q.target, QStringLiteral("/session_is_valid.fcgi?session=") + t.lastSession());
        QCOMPARE(q.header("user-agent"), QByteArray("Mozilla/4.0"));
        QCOMPARE(q.header("accept"), QByteArray("image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*"));
        QCOMPARE(t.http().requests().first().target, QStringLiteral("/login.fcgi"));

        ControlIdSession porta;
        // A port text that is no number becomes 0, and a session not yet opened still leaves an
        // empty session= in the address.
        porta.definirEquipamento(QStringLiteral("127.0.0.8"), QStringLiteral("x80"));
        QCOMPARE(porta.url(QStringLiteral("a.fcgi"), true), QStringLiteral("http://127.0.0.8:0/a.fcgi?session="));
    }

    // 400 and "{}" are not success; a refused connection is a transport error; an aborted
    // request never reports, and the next one goes through.
    void falhas()
    {
        ControlIdSim t;
        QVERIFY(t.listen(QHostAddress(QStringLiteral("127.0.0.9")), 0));
        ControlIdSession s;
        s.definirEquipamento(QStringLiteral("127.0.0.9"), QString::number(t.http().port()));
        t.http().script(QStringLiteral("a.fcgi"), SimAnswer::status_(400, "{\"error\":\"x\"}"));
        t.http().script(QStringLiteral("b.fcgi"), SimAnswer::json("{}"));
        t.http().script(QStringLiteral("c.fcgi"), SimAnswer::hang());
        s.httpPost(1, QStringLiteral("a.fcgi"), "{}", true);
        ControlIdResposta r = esperar(s);
        QCOMPARE(r.status, 400);
        QVERIFY(!r.ok());
        s.httpPost(2, QStringLiteral("b.fcgi"), "{}", true);
        r = esperar(s);
        QCOMPARE(r.status, 200);
        QVERIFY(!r.ok());
        // Created after the first two answers were consumed, so its count concerns the aborted
        // request alone.
        QSignalSpy spy(&s, &ControlIdSession::requestDone);
        s.httpPost(3, QStringLiteral("c.fcgi"), "{}", true);
        // Waits until the simulator holds the request, so that the abort hits one in flight and
        // not one still unsent.
        QTRY_COMPARE(t.http().count(QStringLiteral("c.fcgi")), 1);
        s.abortar();
        QVERIFY(!s.ocupado());
        // Keeps the event loop running so that a late signal from the aborted request would be
        // seen.
        QTest::qWait(200);
        QCOMPARE(spy.count(), 0);
        s.httpPost(4, QStringLiteral("session_is_valid.fcgi"), QByteArray(), true);
        r = esperar(s);
        // The step number given to httpPost comes back in the answer, which ties this answer to
        // the fourth request and not the aborted third.
        QCOMPARE(r.passo, 4);
        QCOMPARE(r.status, 200);

        ControlIdSession morto;
        morto.definirEquipamento(QStringLiteral("127.0.0.9"), QStringLiteral("1"));
        morto.httpPost(0, QStringLiteral("login.fcgi"), "{}", false);
        r = esperar(morto);
        QVERIFY(r.erroTransporte);
        QVERIFY(!r.ok());
    }

    void linhas()
    {
        using controlid::ControlIdPessoas;
        // The keypad password is reduced to its digits and loses leading zeros; with no digits, or
        // a number too large, it comes back empty.
        QCOMPARE(ControlIdPessoas::senhaTeclado(QStringLiteral("0123")), QStringLiteral("123"));
        QCOMPARE(ControlIdPessoas::senhaTeclado(QStringLiteral("12ab34")), QStringLiteral("1234"));
        QCOMPARE(ControlIdPessoas::senhaTeclado(QStringLiteral("SENHA")), QString());
        QCOMPARE(ControlIdPessoas::senhaTeclado(QStringLiteral("99999999999")), QString());
        // Eight digits split as three and five: 001 and 00042 give 1 * 4294967296 + 42 =
        // 4294967338. Seven or nine digits give 0.
        QCOMPARE(ControlIdPessoas::valorCartao(QStringLiteral("00100042")), qint64(4294967338));
        QCOMPARE(ControlIdPessoas::valorCartao(QStringLiteral("00000123")), qint64(123));
        QCOMPARE(ControlIdPessoas::valorCartao(QStringLiteral("0010004")), qint64(0));
        QCOMPARE(ControlIdPessoas::valorCartao(QStringLiteral("001000421")), qint64(0));
        // The tag is read as hexadecimal and split the same way: A1 is 161 and B2C3 is 45763, so
        // 161 * 4294967296 + 45763 = 691489780419.
        QCOMPARE(ControlIdPessoas::valorTag(QStringLiteral("A1B2C3")), qint64(691489780419));
        // An end date in 2040 is capped at 2035-12-31 23:59, and a null date gets the same value,
        // so no end date means open and not expired.
        QCOMPARE(ControlIdPessoas::fimValidade(QDateTime(QDate(2040, 6, 15), QTime(0, 0))), qint64(2082758340));
        QCOMPARE(ControlIdPessoas::fimValidade(QDateTime()), qint64(2082758340));
        QCOMPARE(ControlIdPessoas::inicioValidade(QDateTime()), qint64(946684800));
        QCOMPARE(controlid::portaisDoTipo(11), 4);
        QCOMPARE(controlid::portaisDoTipo(21), 2);
        QCOMPARE(controlid::portaisDoTipo(8), 1);
        // An empty day flag counts as an allowed day; the text False turns it off.
        QCOMPARE(controlid::True_False_Dia(QString()), 1);
        QCOMPARE(controlid::True_False_Dia(QStringLiteral("False")), 0);
    }
};

// The guiless main supplies the event loop that sockets and spies need without requiring a
// display.
QTEST_GUILESS_MAIN(TstControlIdClient)
#include "tst_controlid_client.moc"
