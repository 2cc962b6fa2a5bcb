// The simulated HTTP peer: challenges, scripted answers and the record, seen from a real client.
#include "ControlIdSim.h"
#include "SimHttpServer.h"

#include <QAuthenticator>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QtTest>

using namespace velmor::sim;

namespace {

struct Got {
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
};

static Got post(QNetworkAccessManager &nam, const QString &url, const QByteArray &body, int timeoutMs = 3000)
{
    QNetworkRequest req{QUrl(url)};
    req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    req.setTransferTimeout(timeoutMs);
    QNetworkReply *r = nam.post(req, body);
    QSignalSpy done(r, &QNetworkReply::finished);
    if (!r->isFinished())
        done.wait(timeoutMs + 2000);
    Got g{r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), r->error(), r->readAll()};
    r->deleteLater();
    return g;
}

} // namespace

class TstSimHttp : public QObject {
    Q_OBJECT
private slots:
    void challenges_data()
    {
        QTest::addColumn<int>("auth");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("status");
        QTest::newRow("basic right") << int(SimHttpServer::Auth::Basic) << "s3cr\"t" << 200;
        QTest::newRow("basic wrong") << int(SimHttpServer::Auth::Basic) << "other" << 401;
        QTest::newRow("digest right") << int(SimHttpServer::Auth::Digest) << "s3cr\"t" << 200;
        QTest::newRow("digest wrong") << int(SimHttpServer::Auth::Digest) << "other" << 401;
    }
    void challenges()
    {
        QFETCH(int, auth);
        QFETCH(QString, password);
        QFETCH(int, status);
        SimHttpServer sim;
        QVERIFY(sim.listen(QHostAddress(QStringLiteral("127.0.0.1"))));
        sim.setAuth(SimHttpServer::Auth(auth), QStringLiteral("admin"), QStringLiteral("s3cr\"t"));
        sim.setHandler([](const SimRequest &) { return SimAnswer::json("{\"a\":1}"); });
        QNetworkAccessManager nam;
        int asked = 0;
        connect(&nam, &QNetworkAccessManager::authenticationRequired, this, [&](QNetworkReply *, QAuthenticator *a) {
            if (asked++ == 0) {
                a->setUser(QStringLiteral("admin"));
                a->setPassword(password);
            }
        });
        const Got g = post(nam, QStringLiteral("http://127.0.0.1:%1/x?y=1").arg(sim.port()), "{}");
        QCOMPARE(g.status, status);
        QVERIFY(sim.challenged() >= 1);
        QCOMPARE(sim.count(), status == 200 ? 1 : 0);   // only authorised requests reach the record
        if (status == 200) {
            QCOMPARE(g.body, QByteArray("{\"a\":1}"));
            QCOMPARE(sim.requests().first().queryItem(QStringLiteral("y")), QStringLiteral("1"));
        }
    }

    void scriptedAnswers()
    {
        SimHttpServer sim;
        QVERIFY(sim.listen(QHostAddress(QStringLiteral("127.0.0.2")), 0));
        sim.setHandler([](const SimRequest &r) { return SimAnswer::json(r.body); });
        sim.script(QStringLiteral("/a"), SimAnswer::status_(400, "{\"error\":\"bad\"}"));
        sim.script(QStringLiteral("/b"), SimAnswer::status_(500, "{}"), 2);
        sim.script(QStringLiteral("/c"), SimAnswer::close(), -1);   // the client may retry once
        sim.script(QStringLiteral("/d"), SimAnswer::hang());
        QNetworkAccessManager nam;
        const QString base = QStringLiteral("http://127.0.0.2:%1").arg(sim.port());
        QCOMPARE(post(nam, base + "/a", "1").status, 400);
        QCOMPARE(post(nam, base + "/a", "2").body, QByteArray("2"));   // the rule was used up
        QCOMPARE(post(nam, base + "/b", "3").status, 500);
        QCOMPARE(post(nam, base + "/b", "4").status, 500);
        QCOMPARE(post(nam, base + "/b", "5").status, 200);
        const Got closed = post(nam, base + "/c", "6");
        QCOMPARE(closed.status, 0);
        QVERIFY(closed.error != QNetworkReply::NoError);
        const Got hung = post(nam, base + "/d", "7", 300);
        QCOMPARE(hung.status, 0);
        QCOMPARE(hung.error, QNetworkReply::OperationCanceledError);
        QVERIFY(sim.count() >= 7);
        QCOMPARE(sim.requests().last().body, QByteArray("7"));
        QCOMPARE(sim.requests().at(0).method, QStringLiteral("POST"));
    }

    // The terminal keeps what it was given: removal cascades, highest ids, photo limits.
    void controlIdStore()
    {
        ControlIdSim t;
        QVERIFY(t.listen(QHostAddress(QStringLiteral("127.0.0.3")), 0));
        t.setCredentials(QStringLiteral("u"), QStringLiteral("p"));
        t.setMaxPhotoBytes(10);
        QNetworkAccessManager nam;
        const QString base = QStringLiteral("http://127.0.0.3:%1/").arg(t.http().port());
        QCOMPARE(post(nam, base + "login.fcgi", "{\"login\":\"u\",\"password\":\"x\"}").status, 401);
        const Got login = post(nam, base + "login.fcgi", "{\"login\":\"u\",\"password\":\"p\"}");
        QCOMPARE(login.status, 200);
        const QString s = QStringLiteral("?session=") + t.lastSession();
        QCOMPARE(post(nam, base + "create_objects.fcgi", "{\"object\":\"users\",\"values\":[]}").status, 401);
        QCOMPARE(post(nam, base + "create_objects.fcgi" + s,
                      R"({"object":"users","values":[{"id":7,"name":"A"},{"id":8,"name":"B"}]})")
                     .status,
                 200);
        post(nam, base + "create_objects.fcgi" + s,
             R"({"object":"cards","values":[{"id":3,"value":5,"user_id":7},{"id":4,"value":6,"user_id":8}]})");
        QCOMPARE(post(nam, base + "create_objects.fcgi" + s, R"({"object":"cards","values":[{"id":"5","value":1,"user_id":7}]})")
                     .status,
                 400);   // ids are numbers
        QCOMPARE(post(nam, base + "load_objects.fcgi" + s,
                      R"({"object":"cards","fields":["id"],"limit":1,"order":["id","descending"]})")
                     .body,
                 QByteArray(R"({"cards":[{"id":4}]})"));
        QCOMPARE(post(nam, base + "destroy_objects.fcgi" + s, R"({"object":"users","where":{"users":{"id":7}}})").body,
                 QByteArray(R"({"changes":1})"));
        QCOMPARE(t.countOf(QStringLiteral("cards")), 1);
        const Got big = post(nam, base + "user_set_image_list.fcgi" + s,
                             QByteArray("{\"match\":false,\"user_images\":[{\"user_id\":8,\"timestamp\":1,\"image\":\"")
                                 + QByteArray(20, 'A').toBase64() + "\"}]}");
        QCOMPARE(big.status, 400);
        QVERIFY(big.body.toLower().contains("greater than maximum accepted"));
        post(nam, base + "destroy_objects.fcgi" + s, R"({"object":"time_zones","where":{"time_zones":{"id":{">":0}}}})");
        QCOMPARE(t.countOf(QStringLiteral("time_spans")), 0);
    }

    // The strict terminal: each request in turn against the store the ones before left; a
    // refused request changes nothing.
    void controlIdStrict()
    {
        ControlIdSim t;
        t.setStrict(true);
        t.setMaxBodyBytes(4000);
        QVERIFY(t.listen(QHostAddress(QStringLiteral("127.0.0.3")), 0));
        t.setCredentials(QStringLiteral("u"), QStringLiteral("p"));
        QNetworkAccessManager nam;
        const QString base = QStringLiteral("http://127.0.0.3:%1/").arg(t.http().port());
        QCOMPARE(post(nam, base + "login.fcgi", "{\"login\":\"u\",\"password\":\"p\"}").status, 200);
        const QString s = QStringLiteral(".fcgi?session=") + t.lastSession();
        const struct {
            const char *endpoint;
            QByteArray body;
            int status;
        } passos[] = {
            // Factory rows: access rule 1 and group 1 are held.
            {"create_objects", R"({"object":"access_rules","values":[{"id":1,"name":"x","type":1,"priority":0}]})", 400},
            {"create_or_modify_objects", R"({"object":"access_rules","values":[{"id":1,"name":"x","type":1,"priority":0}]})", 200},
            {"create_objects", R"({"object":"access_rule_time_zones","values":[{"access_rule_id":1,"time_zone_id":1}]})", 400},
            {"create_objects", R"({"object":"users","values":[{"id":7,"name":"A"},{"id":7,"name":"B"}]})", 400},
            {"create_objects", R"({"object":"users","values":[{"id":7,"name":"A"}]})", 200},
            // Links name rows that exist; a failing row takes its request with it.
            {"create_objects", R"({"object":"user_groups","values":[{"user_id":7,"group_id":1},{"user_id":7,"group_id":3}]})", 400},
            {"create_objects", R"({"object":"cards","values":[{"id":1,"value":5,"user_id":8}]})", 400},
            {"create_objects", R"({"object":"user_groups","values":[{"user_id":7,"group_id":1}]})", 200},
            {"create_objects", R"({"object":"cards","values":[{"id":1,"value":5,"user_id":7}]})", 200},
            // Nothing cascades: a user still named by a card or a link stays.
            {"destroy_objects", R"({"object":"users","where":{"users":{"id":7}}})", 400},
            {"destroy_objects", R"({"object":"groups"})", 400},
            {"destroy_objects", R"({"object":"cards","where":{"cards":{"user_id":7}}})", 200},
            {"destroy_objects", R"({"object":"user_groups","where":{"user_groups":{"user_id":7}}})", 200},
            {"destroy_objects", R"({"object":"users","where":{"users":{"id":7}}})", 200},
            {"destroy_objects", R"({"object":"time_zones"})", 400},
            {"create_objects", "{\"object\":\"users\",\"values\":[{\"id\":9,\"name\":\"" + QByteArray(4000, 'a') + "\"}]}", 400},
        };
        for (const auto &p : passos) {
            const Got g = post(nam, base + QLatin1String(p.endpoint) + s, p.body);
            QVERIFY2(g.status == p.status, qPrintable(QStringLiteral("%1 %2 -> %3 %4")
                                                          .arg(QLatin1String(p.endpoint), QString::fromUtf8(p.body.left(120)))
                                                          .arg(g.status)
                                                          .arg(QString::fromUtf8(g.body))));
        }
        QVERIFY(t.userIds().isEmpty());
        QCOMPARE(t.countOf(QStringLiteral("cards")), 0);
        QCOMPARE(t.countOf(QStringLiteral("time_spans")), 1);
        QCOMPARE(t.objects(QStringLiteral("access_rules")).value(0).value("name", std::string()), "x");
        QCOMPARE(t.refusals().size(), 9);
        QVERIFY(t.refusals().last().contains(QLatin1String("greater than maximum accepted")));
    }
};

QTEST_GUILESS_MAIN(TstSimHttp)
#include "tst_sim_http.moc"
