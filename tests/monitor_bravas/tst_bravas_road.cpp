// The Bravas roads through the real monitor program: events the controllers push are filed by
// its rules engine at the reader position their access names; a "0004" on the bus makes its
// scheduler open the loader window, which loads the controllers; a "0028" replaces a
// controller's groups and users.
#include "BravasCenario.h"
#include "InstallSettings.h"
#include "Json.h"
#include "MonitorFixture.h"
#include "Paths.h"
#include "TestDb.h"

#include <QFile>
#include <QtTest>

using namespace velmor;
using namespace velmor::test;
using Evento = sim::BravasSim::Evento;

class TstBravasRoad : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    BravasCenario m_c;
    std::unique_ptr<MonitorProcess> m_monitor;
    BusPeer m_bus;
    quint16 m_porta = 0;

    QString valor(const QString &s) { return valorSql(*m_db, s); }

    std::shared_ptr<sim::SimEnvio> push(const Evento &e, sim::BravasSim *de = nullptr)
    {
        auto envio = (de ? de : m_c.portaria.get())
                         ->pushEvento(QHostAddress::LocalHost, m_c.portaEventos, sim::BravasSim::evento(e));
        QDeadlineTimer prazo(5000);
        while (!envio->terminado && !prazo.hasExpired())
            QTest::qWait(10);
        return envio;
    }

    Evento evento(const QString &acesso, const QString &nome, const QString &uuid, const QString &dado = QString())
    {
        Evento e;
        e.acesso = acesso;
        e.nome = nome;
        e.userUuid = uuid;
        e.dado = dado;
        return e;
    }

    int mostrados(const QString &pessoa)
    {
        int n = 0;
        for (const QByteArray &l : m_bus.lines()) {
            const QString m = QString::fromUtf8(l);
            if (Pega_Execucao(QString(), m, QStringLiteral("json")) == u"0002"
                && Pega_Execucao(QString(), m, QStringLiteral("id_codigo_pes")) == pessoa)
                ++n;
        }
        return n;
    }

private slots:
    void initTestCase()
    {
        m_db = std::make_unique<TestDatabase>(QStringLiteral("bravas_road"));
        QVERIFY2(m_db->ok(), qPrintable(m_db->error()));
        m_porta = freePort();
        QString erro;
        QVERIFY2(prepararBanco(*m_db, m_porta, freePort(), &erro), qPrintable(erro));
        QVERIFY(setInstallSetting(Instalacao::ChaveEmail, QStringLiteral("chave-do-teste")));
        QVERIFY2(m_c.criar(*m_db, &erro), qPrintable(erro));
        m_monitor = std::make_unique<MonitorProcess>();
        QVERIFY(m_monitor->ok());
        m_monitor->setInstallSetting(Instalacao::ChaveEmail, QStringLiteral("chave-do-teste"));
        QVERIFY2(m_monitor->start(m_db->dataSource(), m_porta), "the monitor did not start");
        QVERIFY(m_bus.connectTo(m_porta));
        // The event server listens once the Bravas window has its bus connection.
        QTRY_VERIFY_WITH_TIMEOUT(push(evento(QStringLiteral("NENHUM"), QStringLiteral("Porta aberta"), QString()))->status
                                     == 200,
                                 30000);
    }

    void cleanupTestCase()
    {
        if (m_monitor)
            m_monitor->stop();
    }

    // A person's tag at a reader position, with and without the person, and at a turnstile.
    void eventos()
    {
        QVERIFY(push(evento(QStringLiteral("GARAGEM ÇÃO"), QStringLiteral("Credencial tag"), QStringLiteral("12"),
                            QStringLiteral("0010597059")))->status == 200);
        QTRY_COMPARE_WITH_TIMEOUT(
            valor(QStringLiteral("SELECT CONCAT(CD_CRITICA_PAS, '/', ID_CODIGO_EQP_PAS, '/', NR_LEITOR_PAS, '/', "
                                 "ID_CODIGO_DSP_PAS) FROM PASSAGEM WHERE ID_CODIGO_PES_PAS = 12 ORDER BY ID_CODIGO_PAS "
                                 "DESC LIMIT 1")),
            QStringLiteral("OK/61/2/121"), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(mostrados(QStringLiteral("12")), 1, 10000);

        // Bruno's tag is stored with eight digits: the event names no credential of his, and
        // no passage is filed with it.
        QVERIFY(push(evento(QStringLiteral("PORTARIA"), QStringLiteral("Credencial tag"), QStringLiteral("13"),
                            QStringLiteral("0010597060")))->status == 200);
        QTest::qWait(1500);
        QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM PASSAGEM WHERE ID_CODIGO_DSP_PAS = 131")), QStringLiteral("0"));

        // Without a person: "DD" for the credential the controller read.
        QVERIFY(push(evento(QStringLiteral("PORTARIA"), QStringLiteral("Credencial desconhecida"), QString(),
                            QStringLiteral("0099999999")))->status == 200);
        QTRY_COMPARE_WITH_TIMEOUT(
            valor(QStringLiteral("SELECT CONCAT(CD_CRITICA_PAD, '/', ID_CODIGO_EQP_PAD) FROM PASSAGEM_DIVERSOS WHERE "
                                 "CD_DISPOSITIVO_PAD = '0099999999'")),
            QStringLiteral("DD/61"), 15000);

        // The turnstile's entry and exit take relays 1 and 2.
        for (const auto &[nome, leitor] : {std::pair{"Catraca entrou", "1"}, std::pair{"Catraca saiu", "2"}}) {
            QVERIFY(push(evento(QStringLiteral("CATRACA 1"), QStringLiteral("Credencial tag"), QStringLiteral("12"),
                                QStringLiteral("0010597059")))->status == 200);
            QVERIFY(push(evento(QStringLiteral("CATRACA 1"), QLatin1String(nome), QStringLiteral("12"),
                                QStringLiteral("0010597059")))->status == 200);
            QTRY_VERIFY_WITH_TIMEOUT(valor(QStringLiteral("SELECT COUNT(*) FROM PASSAGEM WHERE ID_CODIGO_EQP_PAS = 63 AND "
                                                          "NR_LEITOR_PAS = %1")
                                               .arg(QLatin1String(leitor)))
                                         != u"0",
                                     15000);
        }

        // An event 31 s off is filed and not shown.
        const int antes = valor(QStringLiteral("SELECT COUNT(*) FROM PASSAGEM WHERE ID_CODIGO_PES_PAS = 12")).toInt();
        // Every passage of Ana's so far was shown; the last one's broadcast may still be on its way.
        QTRY_COMPARE_WITH_TIMEOUT(mostrados(QStringLiteral("12")), antes, 10000);
        const int vistos = antes;
        Evento velho = evento(QStringLiteral("PORTARIA"), QStringLiteral("Credencial tag"), QStringLiteral("12"),
                              QStringLiteral("0010597059"));
        velho.quando = QDateTime::currentDateTime().addSecs(-31);
        QVERIFY(push(velho)->status == 200);
        QTRY_COMPARE_WITH_TIMEOUT(valor(QStringLiteral("SELECT COUNT(*) FROM PASSAGEM WHERE ID_CODIGO_PES_PAS = 12")).toInt(),
                                  antes + 1, 15000);
        QTest::qWait(500);
        QCOMPARE(mostrados(QStringLiteral("12")), vistos);

        // An address that is no controller is refused.
        sim::BravasSim estranho;
        QVERIFY(estranho.listen(QHostAddress(QStringLiteral("127.0.9.9"))));
        QCOMPARE(push(evento(QStringLiteral("PORTARIA"), QStringLiteral("Credencial tag"), QStringLiteral("12")), &estranho)
                     ->status,
                 403);
    }

    // "0004": the scheduler opens the loader, which loads the waiting people.
    void cargaPessoa()
    {
        QString erro;
        QVERIFY(BravasCenario::linhaDistribuicao(*m_db, 121, 61, QStringLiteral("N"), QStringLiteral("S"), &erro));
        QVERIFY(BravasCenario::linhaDistribuicao(*m_db, 131, 62, QStringLiteral("N"), QStringLiteral("S"), &erro));
        m_bus.sendRaw(R"({"json":"0004","client":"1"})" "\r\n");
        QTRY_VERIFY_WITH_TIMEOUT(m_c.portaria->usuarios.contains(QStringLiteral("12")), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(m_c.fundos->usuarios.contains(QStringLiteral("13")), 60000);
        QVERIFY(!m_c.portaria->data.isEmpty());
        QCOMPARE(m_c.portaria->usuarios.value(QStringLiteral("12")).tags,
                 (QStringList{QStringLiteral("0010597059"), QStringLiteral("0000000123")}));
        QTRY_COMPARE_WITH_TIMEOUT(
            valor(QStringLiteral("SELECT COUNT(*) FROM DISTRIBUICAO_DISP_EQUIP WHERE CD_STATUS_DDE = 'ATIVO'")),
            QStringLiteral("0"), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(m_c.fundos->sincronizacoes > 0, 30000);
    }

    // "0028": the controller's groups are replaced and it holds exactly the entitled people.
    void cargaTotal()
    {
        m_c.portaria->usuarios.insert(QStringLiteral("77"), {});
        m_c.portaria->grupos.insert(QStringLiteral("902"), {QStringLiteral("ANTIGO")});
        QVERIFY(pedirCargaTotal(*m_db, 61));
        m_bus.sendRaw(R"({"json":"0028","client":"1"})" "\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(
            valor(QStringLiteral("SELECT CONCAT(CD_STATUS_ATG, '/', TP_ATUALIZACAO_ATG) FROM ATUALIZACAO_GERAL WHERE "
                                 "ID_CODIGO_EQP_ATG = 61")),
            QStringLiteral("INATIVO/F"), 90000);
        QCOMPARE(m_c.portaria->usuarios.keys(),
                 (QStringList{QStringLiteral("12"), QStringLiteral("13"), QStringLiteral("14")}));
        QCOMPARE(m_c.portaria->grupos.value(QStringLiteral("902")).nome, QStringLiteral("COMERCIAL"));
    }
};

QTEST_GUILESS_MAIN(TstBravasRoad)
#include "tst_bravas_road.moc"
