// The real NiceEventSubscriber program against the private database and simulated Nice face
// terminals: what each terminal holds afterwards, and that a silent terminal stops nobody.
#include "LoaderCenario.h"
#include "NiceFaceSim.h"

#include <QtTest>

using namespace velmor;
using namespace velmor::sim;
using namespace velmor::test;

class TstNiceSubscriber : public QObject {
    Q_OBJECT
    std::unique_ptr<LoaderCenario> c;

    LoaderCenario::Execucao executar() { return c->executarComArgumentos(QStringLiteral("NiceEventSubscriber"), {}); }

private slots:
    void initTestCase()
    {
        c = std::make_unique<LoaderCenario>(QStringLiteral("nicesub"));
        QVERIFY2(c->ok(), qPrintable(c->erro()));
        QVERIFY(c->instalar(QStringLiteral("NiceEventSubscriber")));
        QVERIFY(c->sql(QStringLiteral("UPDATE PARAMETROS SET CD_IP_SERVIDOR_PAR = '10.1.2.3', CD_PORTA_HTTP_FACE_NICE_PAR = 5700")));
    }
    void init() { QVERIFY2(c->limpar(), qPrintable(c->erro())); }
    void cleanupTestCase() { c.reset(); }

    // An unreachable and a hanging terminal first: each is left after its exchange ends, the
    // accepted model ends holding only the monitor's subscription, another model is untouched.
    void terminais()
    {
        NiceFaceSim trava, aceito, outro;
        QVERIFY(trava.listen(QHostAddress(QStringLiteral("127.0.36.42"))));
        trava.http().script(QStringLiteral("DeviceBasicInfo"), SimAnswer::hang(), -1);
        QVERIFY(aceito.listen(QHostAddress(QStringLiteral("127.0.36.43"))));
        aceito.setModel(QStringLiteral("FRR1010"));
        aceito.subscriptions.insert(1000, NiceFaceSim::Json{{"IPAddress", "10.9.9.9"}, {"Port", 1}});
        aceito.subscriptions.insert(1001, NiceFaceSim::Json{{"IPAddress", "10.9.9.8"}, {"Port", 2}});
        QVERIFY(outro.listen(QHostAddress(QStringLiteral("127.0.36.44"))));
        outro.setModel(QStringLiteral("FR300"));
        outro.subscriptions.insert(1000, NiceFaceSim::Json{{"IPAddress", "10.9.9.9"}, {"Port", 1}});

        QVERIFY(c->equipamento(1, 25, QStringLiteral("127.0.36.41"), 9));   // nobody listens there
        QVERIFY(c->equipamento(2, 25, QStringLiteral("127.0.36.42"), trava.port()));
        QVERIFY(c->equipamento(3, 25, QStringLiteral("127.0.36.43"), aceito.port()));
        QVERIFY(c->equipamento(4, 25, QStringLiteral("127.0.36.44"), outro.port()));

        const auto e = executar();
        QVERIFY2(e.terminou, qPrintable(e.saida));
        QCOMPARE(e.codigo, 0);

        QCOMPARE(aceito.subscriptions.size(), 1);
        const NiceFaceSim::Json s = aceito.subscriptions.first();
        QCOMPARE(QString::fromStdString(s["IPAddress"].get<std::string>()), QStringLiteral("10.1.2.3"));
        QVERIFY(s["Port"].is_number_integer());
        QCOMPARE(s["Port"].get<int>(), 5700);
        QCOMPARE(s["Duration"].get<qint64>(), Q_INT64_C(4294967295));
        QCOMPARE(s["Type"].get<int>(), 1024);
        QStringList passos;
        for (const SimRequest &r : aceito.http().requests())
            passos << r.method + QLatin1Char(' ') + r.path.section(QLatin1Char('/'), -1);
        QCOMPARE(passos, (QStringList{"GET DeviceBasicInfo", "DELETE 1000", "DELETE 1001", "POST Subscription"}));

        QCOMPARE(outro.http().count(), 1);
        QCOMPARE(outro.subscriptions.size(), 1);
        QCOMPARE(trava.http().count(), 1);
    }

    // No Nice terminal: the program ends at once.
    void nenhum()
    {
        const auto e = executar();
        QVERIFY2(e.terminou, qPrintable(e.saida));
        QCOMPARE(e.codigo, 0);
        QVERIFY2(e.ms < 3000, qPrintable(QString::number(e.ms)));
    }
};

QTEST_GUILESS_MAIN(TstNiceSubscriber)
#include "tst_nice_subscriber.moc"
