// The Bravas REST client against the simulated controller over HTTPS: the bodies as the
// controllers take them, basic credentials, the certificate pinned with the equipment on the
// first answer and a changed certificate refused before anything is sent, and the ways a
// request fails.
#include "BravasClient.h"
#include "BravasSim.h"
#include "MonitorFixture.h"
#include "TestDb.h"

#include <QSignalSpy>
#include <QtTest>

using namespace velmor;
using namespace velmor::sim;
using namespace velmor::test;

static const QString kIp = QStringLiteral("127.0.9.1");

class TstBravasClient : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<BravasSim> m_sim;

    static RespostaHttp troca(BravasClient &c, int passo, const QByteArray &metodo, const QString &path,
                              const QByteArray &corpo = QByteArray(),
                              BravasClient::Tipo tipo = BravasClient::Tipo::Json)
    {
        QSignalSpy spy(&c, &BravasClient::requestDone);
        if (!c.enviar(passo, metodo, path, corpo, tipo))
            return RespostaHttp();
        if (!spy.wait(10000))
            return RespostaHttp();
        return spy.at(0).at(0).value<RespostaHttp>();
    }

    void configurar(BravasClient &c, const QString &senha = QStringLiteral("s3:nha\"x"))
    {
        c.configurar(kIp, QString::number(m_sim->port()), QStringLiteral("webadm"), senha, m_db->connectionName(), 61);
    }

    QString certificadoGuardado()
    {
        return valorSql(*m_db, QStringLiteral("SELECT IFNULL(CD_CERTIFICADO_EQP, '') FROM EQUIPAMENTOS WHERE "
                                              "ID_CODIGO_EQP = 61"));
    }

private slots:
    void initTestCase()
    {
        m_db = std::make_unique<TestDatabase>(QStringLiteral("bravas_client"));
        QVERIFY2(m_db->ok(), qPrintable(m_db->error()));
        QString erro;
        QVERIFY2(prepararBanco(*m_db, freePort(), freePort(), &erro), qPrintable(erro));
        QVERIFY(inserirEquipamento(*m_db, 61, 6, kIp, QStringLiteral("BRAVAS PORTARIA")));
    }

    void init()
    {
        m_sim = std::make_unique<BravasSim>();
        m_sim->setCredenciais(QStringLiteral("webadm"), QStringLiteral("s3:nha\"x"));
        QVERIFY2(m_sim->listen(QHostAddress(kIp)), qPrintable(m_sim->http().errorString()));
        QVERIFY(m_db->exec(QStringLiteral("UPDATE EQUIPAMENTOS SET CD_CERTIFICADO_EQP = NULL")));
    }

    void corpos()
    {
        QCOMPARE(BravasCorpo::relogio(QDateTime(QDate(2026, 3, 5), QTime(7, 4, 9))),
                 QByteArray("{\"config\":{\"action\": \"setClock\",\"clock\": {\"date\": \"05-03-2026\",\"time\": \"07:04:09\"}}}"));
        QCOMPARE(BravasCorpo::apagarGrupo(QStringLiteral("MANHÃ \"A\""), QStringLiteral("7")),
                 QByteArray("{\"config\":{\"action\":\"deleteGroup\",\"target\": {\"name\":\"MANHÃ \\\"A\\\"\",\"uuid\":\"7\"}}}"));
        BravasCorpo::Grupo g{QStringLiteral("COMERCIAL"), QStringLiteral("3"), QStringLiteral("08:00"),
                             QStringLiteral("18:00"), {QStringLiteral("Monday"), QStringLiteral("Friday")},
                             {QStringLiteral("PORTÃO"), QStringLiteral("GARAGEM\\1")}};
        const QByteArray grupo = "{\"config\":{\"action\":\"addGroup\",\"name\":\"COMERCIAL\",\"start_date\":\"01-01-2024\","
                                 "\"end_date\":\"31-12-2034\",\"start_time\":\"08:00\",\"end_time\":\"18:00\","
                                 "\"week\":[\"Monday\",\"Friday\"],\"week_full\":\"false\",\"accesses\":[\"PORTÃO\",\"GARAGEM\\\\1\"],"
                                 "\"uuid\":\"3\"}}";
        QCOMPARE(BravasCorpo::adicionarGrupo(g), grupo);
        BravasCorpo::Usuario u;
        u.nome = QStringLiteral("Zé \"Pão\"\n");
        u.uuid = QStringLiteral("12");
        u.tags = {QStringLiteral("0010597059")};
        u.remotes = {QStringLiteral("AB12")};
        u.veiculos = {{QStringLiteral("ABC1D23"), QStringLiteral("VW"), QStringLiteral("GOL"), QStringLiteral("PRATA"),
                       QStringLiteral("Controle remoto"), QStringLiteral("AB12")}};
        u.fotoBase64 = "/9j/";
        u.readers = {QStringLiteral("127.0.0.5")};
        const QByteArray usuario
            = "{\"config\":{\"action\":\"addUser\",\"name\":\"Zé \\\"Pão\\\"\\n\",\"uuid\":\"12\",\"enabled\":\"true\","
              "\"tags\":[\"0010597059\"],\"remotes\":  [\"AB12\"],\"groups\":   [],\"vehicules\":[{\"plate\":\"ABC1D23\","
              "\"brand\":\"VW\",\"name\":\"GOL\",\"color\":\"PRATA\",\"uuid\":\"\",\"credential_type\":\"Controle remoto\","
              "\"credential_value\":\"AB12\"}],\"picture\": {\"type\":\"binary\",\"data\":\"/9j/\"},"
              "\"unit\":{\"uuid\":\"\",\"add1\":\"101\",\"add2\":\"B\",\"add3\":\"2\"},\"readers\":[\"127.0.0.5\"]}}";
        QCOMPARE(BravasCorpo::adicionarUsuario(u), usuario);
        QCOMPARE(BravasCorpo::apagarUsuario(QStringLiteral("12")),
                 QByteArray("{\"config\":{\"action\":\"deleteUser\",\"target\":{\"uuid\":\"12\"},\"readers\":[\"LEITOR 1\",\"LEITOR 2\"]}}"));
    }

    void leituraDasRespostas_data()
    {
        QTest::addColumn<QByteArray>("resposta");
        QTest::addColumn<QString>("status");
        QTest::newRow("idle") << QByteArray("{\"biometric\":{\"info\":{\"status\":\"Idle\"}}}") << QStringLiteral("Idle");
        QTest::newRow("busy") << QByteArray("{\"biometric\":{\"info\":{\"status\":\"Busy\"}}}") << QStringLiteral("Busy");
        QTest::newRow("sem info") << QByteArray("{\"biometric\":{\"status\":\"Idle\"}}") << QString();
        QTest::newRow("sem status") << QByteArray("{\"biometric\":{\"info\":{}}}") << QString();
        QTest::newRow("nao objeto") << QByteArray("[\"Idle\"]") << QString();
        QTest::newRow("nao json") << QByteArray("Idle") << QString();
    }
    void leituraDasRespostas()
    {
        QFETCH(QByteArray, resposta);
        QFETCH(QString, status);
        QCOMPARE(statusBiometria(resposta), status);
    }

    void listaDeAcessos()
    {
        bool ok = false;
        QCOMPARE(acessosBravas("{\"config\":{\"accesses\":[\"PORTÃO\",\"Garagem ç\",3]}}", &ok),
                 (QStringList{QStringLiteral("PORTÃO"), QStringLiteral("Garagem ç")}));
        QVERIFY(ok);
        QVERIFY(acessosBravas("{\"config\":{}}", &ok).isEmpty());
        QVERIFY(!ok);
    }

    // The operations against the controller: it ends up holding what was sent.
    void operacoesNoControlador()
    {
        BravasClient c;
        configurar(c);
        QCOMPARE(c.url(BravasPath::DeviceInfo),
                 QStringLiteral("https://127.0.9.1:%1/portaria/v1/bravas/config/device-info").arg(m_sim->port()));
        QVERIFY(troca(c, BravasPasso::GetSession, "GET", BravasPath::DeviceInfo).ok());
        const RespostaHttp r = troca(c, BravasPasso::DataHora, "POST", BravasPath::Clock,
                                     BravasCorpo::relogio(QDateTime(QDate(2026, 3, 5), QTime(7, 4, 9))),
                                     BravasClient::Tipo::Xml);
        QVERIFY(r.ok());
        QCOMPARE(r.passo, BravasPasso::DataHora);
        QCOMPARE(m_sim->data, QStringLiteral("05-03-2026"));
        QCOMPARE(m_sim->hora, QStringLiteral("07:04:09"));

        BravasCorpo::Grupo g{QStringLiteral("NOITE \"X\""), QStringLiteral("4"), QStringLiteral("22:00"),
                             QStringLiteral("06:00"), {QStringLiteral("Sunday")}, {QStringLiteral("PORTÃO")}};
        QVERIFY(troca(c, BravasPasso::AddHorario, "POST", BravasPath::Group, BravasCorpo::adicionarGrupo(g)).ok());
        QCOMPARE(m_sim->grupos.value(QStringLiteral("4")).nome, QStringLiteral("NOITE \"X\""));
        QCOMPARE(m_sim->grupos.value(QStringLiteral("4")).acessos, QStringList{QStringLiteral("PORTÃO")});

        BravasCorpo::Usuario u;
        u.nome = QStringLiteral("João");
        u.uuid = QStringLiteral("12");
        u.tags = {QStringLiteral("0000000123")};
        u.groups = {QStringLiteral("NOITE \"X\"")};
        u.fotoBase64 = QByteArray("\xFF\xD8\xFF\xD9", 4).toBase64();
        QVERIFY(troca(c, BravasPasso::AddFace, "POST", BravasPath::User, BravasCorpo::adicionarUsuario(u)).ok());
        QCOMPARE(m_sim->usuarios.value(QStringLiteral("12")).nome, QStringLiteral("João"));
        QCOMPARE(m_sim->usuarios.value(QStringLiteral("12")).tags, QStringList{QStringLiteral("0000000123")});
        QCOMPARE(m_sim->usuarios.value(QStringLiteral("12")).foto, QByteArray("\xFF\xD8\xFF\xD9", 4));
        // The same person again is refused; deleted first, it is taken.
        QCOMPARE(troca(c, BravasPasso::AddFace, "POST", BravasPath::User, BravasCorpo::adicionarUsuario(u)).status, 400);
        QVERIFY(troca(c, BravasPasso::DelUser, "POST", BravasPath::User, BravasCorpo::apagarUsuario(u.uuid)).ok());
        QVERIFY(m_sim->usuarios.isEmpty());

        m_sim->setPollsOcupado(1);
        QCOMPARE(statusBiometria(troca(c, BravasPasso::SyncTotal, "POST", BravasPath::Biometric,
                                       BravasCorpo::sincronizar()).corpo),
                 QStringLiteral("Busy"));
        QCOMPARE(statusBiometria(troca(c, BravasPasso::SyncTotal, "POST", BravasPath::Biometric,
                                       BravasCorpo::statusBiometria()).corpo),
                 QStringLiteral("Idle"));

        m_sim->acessos = {QStringLiteral("PORTÃO"), QStringLiteral("Garagem ç")};
        QCOMPARE(acessosBravas(troca(c, 1, "POST", BravasPath::Access, BravasCorpo::listaAcessos()).corpo),
                 m_sim->acessos);

        // Every request carried the controllers' headers.
        const SimRequest ultima = m_sim->http().requests().last();
        QCOMPARE(ultima.header("user-agent"), QByteArray("Mozilla/4.0 (compatible; ICS)"));
        QCOMPARE(ultima.header("accept"), QByteArray("image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*"));
        QCOMPARE(ultima.header("pragma"), QByteArray("no-cache"));
        QCOMPARE(ultima.header("content-type"), QByteArray("application/vnd.api+json"));
        QVERIFY(ultima.header("authorization").startsWith("Basic "));
        // A method the controllers do not take sends nothing.
        QVERIFY(!c.enviar(1, "DELETE", BravasPath::User, QByteArray()));
        QVERIFY(!c.ocupado());
    }

    // The first answer pins the certificate; another certificate is refused before the request
    // (and the credentials) reach the peer, until an operator clears the stored value.
    void certificadoFixado()
    {
        BravasClient c;
        QSignalSpy gravado(&c, &BravasClient::certificadoGravado);
        configurar(c);
        QVERIFY(c.certificadoFixado().isEmpty());
        const RespostaHttp r = troca(c, 0, "GET", BravasPath::DeviceInfo);
        QVERIFY(r.ok());
        QCOMPARE(r.certificado, m_sim->certificadoSha256());
        QCOMPARE(certificadoGuardado(), QString::fromLatin1(m_sim->certificadoSha256()));
        QCOMPARE(gravado.size(), 1);

        const QByteArray antigo = m_sim->certificadoSha256();
        m_sim->trocarCertificado();
        m_sim->http().clearRequests();
        const int desafios = m_sim->http().challenged();
        BravasClient outro;   // a later window reads the stored pin
        configurar(outro);
        QCOMPARE(outro.certificadoFixado(), antigo);
        const RespostaHttp recusada = troca(outro, 0, "GET", BravasPath::DeviceInfo);
        QVERIFY(recusada.erroTransporte);
        QVERIFY(recusada.certificadoRecusado);
        QVERIFY(recusada.textoErro.contains(QStringLiteral("mudou")));
        QCOMPARE(m_sim->http().count(), 0);
        QCOMPARE(m_sim->http().challenged(), desafios);
        QCOMPARE(certificadoGuardado(), QString::fromLatin1(antigo));

        QVERIFY(m_db->exec(QStringLiteral("UPDATE EQUIPAMENTOS SET CD_CERTIFICADO_EQP = '' WHERE ID_CODIGO_EQP = 61")));
        configurar(outro);
        QVERIFY(troca(outro, 0, "GET", BravasPath::DeviceInfo).ok());
        QCOMPARE(certificadoGuardado(), QString::fromLatin1(m_sim->certificadoSha256()));
    }

    void falhas_data()
    {
        QTest::addColumn<int>("caso");
        QTest::addColumn<int>("status");
        QTest::newRow("400") << 0 << 400;
        QTest::newRow("500") << 1 << 500;
        QTest::newRow("sem resposta") << 2 << 0;
        QTest::newRow("conexao fechada") << 3 << 0;
        QTest::newRow("conexao recusada") << 4 << 0;
        QTest::newRow("senha errada") << 5 << 401;
    }
    void falhas()
    {
        QFETCH(int, caso);
        QFETCH(int, status);
        BravasClient c;
        c.setTimeoutCliente(600);
        configurar(c, caso == 5 ? QStringLiteral("outra") : QStringLiteral("s3:nha\"x"));
        if (caso == 0)
            m_sim->scriptAcao(QStringLiteral("deleteGroup"), SimAnswer::status_(400, "{}"));
        else if (caso == 1)
            m_sim->scriptAcao(QStringLiteral("deleteGroup"), SimAnswer::status_(500, "{}"));
        else if (caso == 2)
            m_sim->scriptAcao(QStringLiteral("deleteGroup"), SimAnswer::hang());
        else if (caso == 3)
            m_sim->scriptAcao(QStringLiteral("deleteGroup"), SimAnswer::close(), -1);   // the client retries once
        else if (caso == 4)
            c.configurar(kIp, QString::number(freePort()), QStringLiteral("webadm"), QStringLiteral("x"),
                         m_db->connectionName(), 61);
        m_sim->grupos.insert(QStringLiteral("9"), {});
        const RespostaHttp r
            = troca(c, BravasPasso::DelHorario, "POST", BravasPath::Group,
                    BravasCorpo::apagarGrupo(QStringLiteral("G"), QStringLiteral("9")));
        QCOMPARE(r.passo, BravasPasso::DelHorario);
        QCOMPARE(r.status, status);
        QCOMPARE(r.erroTransporte, status == 0);
        QVERIFY(!r.ok());
        QVERIFY(!c.ocupado());
        // Nothing changed on the controller.
        QVERIFY(m_sim->grupos.contains(QStringLiteral("9")));
    }
};

QTEST_GUILESS_MAIN(TstBravasClient)
#include "tst_bravas_client.moc"
