// The rules engine inside the real monitor program, against a database server of the test's
// own (scripts/db.sh with a state folder of its own, so the shared test server is untouched):
// the server stops and starts while events flow at 20 a second, and a peer sends 10 MB that
// never end on the rules port and on the bus.
#include "RegrasTeste.h"

#include "Db.h"
#include "Json.h"
#include "MonitorFixture.h"
#include "NewDatabase.h"
#include "TestDb.h"
#include "TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace velmor;
using namespace velmor::test;

namespace {

const QString kDsn = QStringLiteral("VelmorQueda");
const QString kSegunda = QStringLiteral("06/01/2025");

QString chave(const QString &msg, const char *k)
{
    return Pega_Execucao(QString(), msg, QLatin1String(k));
}

// Resident memory of a process, in kB (0 when it cannot be read).
qint64 memoriaResidenteKb(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &linha : f.readAll().split('\n'))
        if (linha.startsWith("VmRSS:"))
            return linha.mid(6).trimmed().split(' ').first().toLongLong();
    return 0;
}

// Under AddressSanitizer (the sanitizer build makes the monitor too) freed memory waits in a
// quarantine of up to 256 MB before it is reused, so the resident size counts what the monitor
// freed as well as what it holds, and says nothing about the size limit.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMemoriaMedivel = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kMemoriaMedivel = false;
#else
constexpr bool kMemoriaMedivel = true;
#endif
#else
constexpr bool kMemoriaMedivel = true;
#endif

} // namespace

class TstRegrasMonitor : public QObject {
    Q_OBJECT

    QTemporaryDir m_estado;
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<MonitorProcess> m_monitor;
    std::unique_ptr<BusPeer> m_bus;
    quint16 m_portaBus = 0, m_portaRegras = 0;

    // scripts/db.sh on the test's own server, run without holding the event loop.
    std::unique_ptr<QProcess> servidor(const QString &acao)
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELMOR_STATE"), m_estado.path());
        env.insert(QStringLiteral("VELMOR_DSN"), kDsn);
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QStringLiteral(VELMOR_SOURCE_DIR "/scripts/db.sh"), {acao});
        return p;
    }

    bool servidorSincrono(const QString &acao)
    {
        auto p = servidor(acao);
        return p->waitForFinished(180000) && p->exitCode() == 0;
    }

    QString logMonitor() const
    {
        QString tudo;
        const QDir logs(m_monitor->home() + QStringLiteral("/LOG/Aplicacao"));
        for (const QString &f : logs.entryList(QDir::Files))
            tudo += readTextFile(logs.filePath(f));
        return tudo;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_estado.isValid());
        QVERIFY2(servidorSincrono(QStringLiteral("start")), "private server did not start");
        // This test and the monitor it starts reach only the test's own server.
        qputenv("ODBCSYSINI", (m_estado.path() + QStringLiteral("/odbc")).toUtf8());
        qputenv("ODBCINI", (m_estado.path() + QStringLiteral("/odbc/odbc.ini")).toUtf8());
        qputenv("VELMOR_TEST_DSN", kDsn.toUtf8());
        m_db = std::make_unique<TestDatabase>(QStringLiteral("queda"));
        QVERIFY2(m_db->ok(), qPrintable(m_db->error()));
        QString erro;
        QVERIFY2(schema::createNewDatabase(m_db->db(), QStringLiteral("Senha#Teste1"), &erro), qPrintable(erro));
        m_portaBus = freePort();
        do
            m_portaRegras = portaLivre();
        while (m_portaRegras == m_portaBus);
        QVERIFY2(criarCenario(*m_db, m_portaBus, m_portaRegras, &erro), qPrintable(erro));
        m_monitor = std::make_unique<MonitorProcess>();
        QVERIFY(m_monitor->ok());
        QVERIFY(m_monitor->start(m_db->dataSource(), m_portaBus));
        m_bus = std::make_unique<BusPeer>();
        QVERIFY(m_bus->connectTo(m_portaBus));
        // The rules server opens once the monitor's bus server listens and its windows open.
        const bool regras = QTest::qWaitFor([this] {
            DriverTeste sonda;
            return sonda.conectar(m_portaRegras, 500);
        }, 30000);
        if (!regras)
            qWarning("monitor log: %s", qPrintable(logMonitor().right(3000)));
        QVERIFY(regras);
        // The rules engine decides on a thread of its own, so it may answer an event while the
        // monitor's window thread, busy opening its windows, has not yet taken this peer's bus
        // connection: a broadcast then would not reach it. Served once it gets an answer.
        QVERIFY(regrasNoBarramento(*m_bus));
    }

    void cleanupTestCase()
    {
        m_bus.reset();
        if (m_monitor)
            m_monitor->stop();
        m_monitor.reset();
        m_db.reset();
        servidorSincrono(QStringLiteral("stop"));
    }

    // 10 MB without a line end on the rules port and on the bus: dropped past the size limit
    // with one short log line each; the monitor's memory stays where it was and the next
    // event on a new connection is decided.
    void mensagemSemFimNaoEncheAMemoria()
    {
        const qint64 pid = m_monitor->process().processId();
        // The monitor settled: its windows open and one event decided.
        DriverTeste driver;
        QVERIFY(driver.conectar(m_portaRegras));
        driver.enviar(m1Evento(QStringLiteral("INICIO"), QStringLiteral("09:00:00"), QStringLiteral("1")));
        QVERIFY(QTest::qWaitFor([&] { return decisoes().contains(QStringLiteral("INICIO")); }, 10000));
        const qint64 antes = memoriaResidenteKb(pid);
        QVERIFY(antes > 0);
        qint64 maior = antes;
        const QByteArray bloco(256 * 1024, 'A');
        for (quint16 porta : {m_portaRegras, m_portaBus}) {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, porta);
            QVERIFY(s.waitForConnected(5000));
            s.write("{\"json\":\"0001\",\"serial\":\"");
            for (int i = 0; i < 40; ++i) {
                s.write(bloco);
                QVERIFY(QTest::qWaitFor([&] { return s.bytesToWrite() == 0; }, 10000));
                maior = qMax(maior, memoriaResidenteKb(pid));
            }
            QVERIFY(QTest::qWaitFor([&] { return s.state() == QAbstractSocket::ConnectedState; }, 100));
        }
        QVERIFY(QTest::qWaitFor([&] { return logMonitor().count(QStringLiteral("BgFr05")) >= 2; }, 20000));
        const qint64 depois = memoriaResidenteKb(pid);
        // The size limit bounds what one connection holds: 4 MB of pending bytes and the
        // reads on their way.
        qInfo("resident memory: %lld kB before, peak %lld kB, %lld kB after", antes, maior, depois);
        if (kMemoriaMedivel) {
            QVERIFY2(maior - antes < 10 * 1024, qPrintable(QStringLiteral("%1 kB -> peak %2 kB").arg(antes).arg(maior)));
            QVERIFY2(depois - antes < 3 * 1024, qPrintable(QStringLiteral("%1 kB -> %2 kB").arg(antes).arg(depois)));
        }
        for (const QString &linha : logMonitor().split(QLatin1Char('\n')))
            QVERIFY2(linha.size() < 1000, qPrintable(linha.left(300)));

        DriverTeste outro;
        QVERIFY(outro.conectar(m_portaRegras));
        m_bus->clear();
        outro.enviar(m1Evento(QStringLiteral("FIM1"), QStringLiteral("10:00:00"), QStringLiteral("2")));
        QVERIFY(QTest::qWaitFor([&] { return !decisoes().value(QStringLiteral("FIM1")).isEmpty(); }, 10000));
        QCOMPARE(decisoes().value(QStringLiteral("FIM1")), QStringLiteral("OK"));
    }

    // The database server stops and starts again (about 3 s away) while events arrive at 20
    // a second: every event is answered, once; every grant has its passage and no passage is
    // written twice; events while the server is away are refused with "BD"; decisions
    // resume within 5 s of the server's return.
    void quedaDoBancoComEventos()
    {
        SqlQuery q(m_db->db());
        QVERIFY(q.exec(QStringLiteral("SELECT COALESCE(MAX(ID_CODIGO_PAS), 0) FROM PASSAGEM")) && q.next());
        const qlonglong marca = q.value(0).toLongLong();
        QVERIFY(q.exec(QStringLiteral("UPDATE PESSOA SET IC_NIVEL_ACES1_PES = 'A' WHERE ID_CODIGO_PES = 10")));

        DriverTeste driver;
        QVERIFY(driver.conectar(m_portaRegras));
        m_bus->clear();
        QElapsedTimer relogio;
        relogio.start();
        QHash<QString, qint64> enviadoEm;
        QHash<QString, QString> horaDe;
        int n = 0;
        QTimer emissor;
        emissor.setInterval(50);
        connect(&emissor, &QTimer::timeout, this, [&] {
            const QString serial = QStringLiteral("Q%1").arg(n);
            const QString hora = QTime(10, 0).addSecs(n).toString(QStringLiteral("HH:mm:ss"));
            // Entry and exit in turn, so granted events keep coming.
            driver.enviar(m1Evento(serial, hora, n % 2 ? QStringLiteral("2") : QStringLiteral("1")));
            enviadoEm.insert(serial, relogio.elapsed());
            horaDe.insert(serial, hora);
            ++n;
        });
        emissor.start();
        auto esperarEventos = [&](int quantos) {
            const int alvo = n + quantos;
            return QTest::qWaitFor([&] { return n >= alvo; }, quantos * 50 + 10000);
        };
        QVERIFY(esperarEventos(40));
        auto parada = servidor(QStringLiteral("stop"));
        QVERIFY(QTest::qWaitFor([&] { return parada->state() == QProcess::NotRunning; }, 60000));
        QCOMPARE(parada->exitCode(), 0);
        QVERIFY(esperarEventos(60));
        auto partida = servidor(QStringLiteral("start"));
        QVERIFY(QTest::qWaitFor([&] { return partida->state() == QProcess::NotRunning; }, 120000));
        QCOMPARE(partida->exitCode(), 0);
        const qint64 volta = relogio.elapsed();
        QVERIFY(esperarEventos(200));
        emissor.stop();
        const int total = n;

        QVERIFY2(QTest::qWaitFor([&] { return decisoes().size() >= total; }, 20000),
                 qPrintable(QStringLiteral("%1 of %2 answered").arg(decisoes().size()).arg(total)));
        // One answer per event.
        QHash<QString, int> respostas;
        for (const QByteArray &l : m_bus->lines()) {
            const QString t = QString::fromUtf8(l);
            if (chave(t, "json") == u"0002" && chave(t, "evento_serial").startsWith(QLatin1Char('Q')))
                ++respostas[chave(t, "evento_serial")];
        }
        QCOMPARE(respostas.size(), total);
        for (auto it = respostas.cbegin(); it != respostas.cend(); ++it)
            QVERIFY2(it.value() == 1, qPrintable(it.key()));

        // The passages written, by event time.
        QVERIFY(q.exec(QStringLiteral("SELECT DATE_FORMAT(TS_EVENTO_PAS, '%H:%i:%s'), CD_CRITICA_PAS FROM PASSAGEM "
                                      "WHERE ID_CODIGO_PAS > ?"),
                       {marca}));
        QHash<QString, QStringList> gravadas;
        while (q.next())
            gravadas[q.text(0)] << q.text(1);
        const QHash<QString, QString> d = decisoes();
        // Events of a batch whose commit lost its answer while the server was still away: the
        // monitor says in its log that their passage may have been recorded.
        const QStringList incertos = logMonitor().split(QLatin1Char('\n')).filter(QStringLiteral("RgLot3"));
        auto incerto = [&](const QString &serial) {
            const QRegularExpression re(QRegularExpression::escape(serial) + QStringLiteral("\\W"));
            for (const QString &l : incertos)
                if (l.contains(re))
                    return true;
            return false;
        };
        int semBanco = 0, concedidas = 0;
        qint64 primeiraDepois = -1;
        for (auto it = d.cbegin(); it != d.cend(); ++it) {
            const QString hora = horaDe.value(it.key());
            const qint64 em = enviadoEm.value(it.key());
            if (it.value() == u"BD") {
                ++semBanco;
                QVERIFY2(!gravadas.contains(hora) || (incerto(it.key()) && gravadas.value(hora).size() == 1),
                         qPrintable(it.key()));
                QVERIFY2(em < volta + 5000, qPrintable(QStringLiteral("%1 refused %2 ms after the server's return")
                                                           .arg(it.key())
                                                           .arg(em - volta)));
                continue;
            }
            QVERIFY2(it.value() == u"OK" || it.value() == u"PB", qPrintable(it.key() + ":" + it.value()));
            concedidas += it.value() == u"OK";
            QCOMPARE(gravadas.value(hora), QStringList{it.value()});
            if (em >= volta && (primeiraDepois < 0 || em < primeiraDepois))
                primeiraDepois = em;
        }
        // Nothing was written but what was answered, and nothing twice.
        QHash<QString, QString> serialDa;
        for (auto it = horaDe.cbegin(); it != horaDe.cend(); ++it)
            serialDa.insert(it.value(), it.key());
        for (auto it = gravadas.cbegin(); it != gravadas.cend(); ++it) {
            QVERIFY2(it.value().size() == 1, qPrintable(it.key()));
            const QString serial = serialDa.value(it.key());
            QVERIFY2(!serial.isEmpty() && (d.value(serial) != u"BD" || incerto(serial)), qPrintable(it.key()));
        }
        QVERIFY(gravadas.size() >= total - semBanco);
        qInfo("%d events: %d granted, %d refused without the database; first decision %lld ms after the return",
              total, concedidas, semBanco, primeiraDepois - volta);
        QVERIFY2(semBanco > 0, "the outage was never noticed");
        QVERIFY(concedidas > 100);
        QVERIFY2(primeiraDepois >= 0 && primeiraDepois - volta < 5000,
                 qPrintable(QStringLiteral("first decision %1 ms after the return").arg(primeiraDepois - volta)));
        QVERIFY(m_monitor->process().state() == QProcess::Running);
    }

private:
    static QString m1Evento(const QString &serial, const QString &hora, const QString &rele)
    {
        return Json_0001(QStringLiteral("0"), QStringLiteral("10"), QStringLiteral("901"), QStringLiteral("20"), serial,
                         kSegunda, hora, rele, QStringLiteral("OK"), QString(), QString());
    }

    // The critique of every "0002" received so far, by the event's serial.
    QHash<QString, QString> decisoes()
    {
        m_bus->waitLines(0, 0);
        QHash<QString, QString> r;
        for (const QByteArray &l : m_bus->lines()) {
            const QString t = QString::fromUtf8(l);
            if (chave(t, "json") == u"0002")
                r.insert(chave(t, "evento_serial"), chave(t, "cd_critica"));
        }
        r.remove(QString());
        return r;
    }
};

QTEST_MAIN(TstRegrasMonitor)
#include "tst_regras_monitor.moc"
