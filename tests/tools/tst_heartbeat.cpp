// The heartbeat watcher: a stand-in monitor killed by its PID is started again at the next
// check; a missing monitor file is reported at every check; the real program keeps a single
// instance and takes over the lock of one that died.
#include "GravaLog.h"
#include "Heart_F_Monitor.h"
#include "TestSupport.h"
#include "VigiaMonitor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QtTest>

#include <csignal>

using namespace velmor;
using namespace velmor::heartbeat;

namespace {

QList<qint64> pids(const QString &arquivo)
{
    QList<qint64> r;
    const QStringList linhas = test::readTextFile(arquivo).split('\n', Qt::SkipEmptyParts);
    for (const QString &l : linhas)
        r << l.toLongLong();
    return r;
}

} // namespace

class TstHeartbeat : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void reiniciaOMonitorMorto();
    void arquivoAusenteAvisaATodaVerificacao();
    void janelaSemBandeja();
    void instanciaUnica();

private:
    QList<qint64> m_vivos;
};

void TstHeartbeat::cleanup()
{
    for (qint64 pid : std::as_const(m_vivos))
        ::kill(pid_t(pid), SIGKILL);
    m_vivos.clear();
}

void TstHeartbeat::reiniciaOMonitorMorto()
{
    QTemporaryDir dir;
    // A name of its own: real monitors of other test runs on this machine must not count.
    const QString nome = QStringLiteral("Velmor_Monitor_t%1").arg(QCoreApplication::applicationPid());
    const QString programa = dir.filePath(nome);
    QVERIFY(QFile::copy(QStringLiteral(VELMOR_BIN_DIR "/tst_standin_monitor"), programa));
    QFile(programa).setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const QString inicios = dir.filePath("inicios.txt");

    VigiaMonitor vigia({ nome, programa, 100, 200 });
    QSignalSpy primeiro(&vigia, &VigiaMonitor::primeiroTique);
    QSignalSpy verificado(&vigia, &VigiaMonitor::verificado);
    QSignalSpy iniciado(&vigia, &VigiaMonitor::monitorIniciado);
    QSignalSpy avisos(&vigia, &VigiaMonitor::notificar);

    // Gone at the first check: started after the pause.
    QVERIFY(verificado.wait(5000));
    QCOMPARE(verificado.first().first().toBool(), false);
    QElapsedTimer pausa;
    pausa.start();
    QVERIFY(iniciado.wait(5000));
    QVERIFY(pausa.elapsed() >= 150);
    QCOMPARE(iniciado.first().first().toBool(), true);
    QTRY_COMPARE_WITH_TIMEOUT(pids(inicios).size(), 1, 5000);
    const qint64 primeiroPid = pids(inicios).first();
    m_vivos << primeiroPid;

    // Running: checks pass and nothing more is started.
    verificado.clear();
    QTRY_VERIFY_WITH_TIMEOUT(verificado.size() >= 3, 5000);
    for (const auto &args : verificado)
        QCOMPARE(args.first().toBool(), true);
    QCOMPARE(pids(inicios).size(), 1);

    // Killed by its PID: started again at the next check.
    QCOMPARE(::kill(pid_t(primeiroPid), SIGKILL), 0);
    m_vivos.removeAll(primeiroPid);
    QTRY_COMPARE_WITH_TIMEOUT(pids(inicios).size(), 2, 5000);
    const qint64 segundoPid = pids(inicios).last();
    m_vivos << segundoPid;
    QVERIFY(segundoPid != primeiroPid);
    QCOMPARE(iniciado.size(), 2);
    QCOMPARE(primeiro.size(), 1);
    QCOMPARE(avisos.size(), 0);
}

void TstHeartbeat::arquivoAusenteAvisaATodaVerificacao()
{
    QTemporaryDir dir;
    const QString nome = QStringLiteral("Velmor_Monitor_t%1").arg(QCoreApplication::applicationPid());
    const QString programa = dir.filePath(nome);
    VigiaMonitor vigia({ nome, programa, 50, 50 });
    QSignalSpy avisos(&vigia, &VigiaMonitor::notificar);
    QSignalSpy iniciado(&vigia, &VigiaMonitor::monitorIniciado);
    QTRY_VERIFY_WITH_TIMEOUT(avisos.size() >= 3, 5000);
    for (const auto &args : avisos)
        QCOMPARE(args.first().toString(), programa + " não localizado!");
    QCOMPARE(iniciado.size(), 0);

    // The default program is the monitor in the install folder.
    test::TempHome home;
    QCOMPARE(VigiaMonitor().caminho(), home.path() + "/Velmor_Monitor");
}

void TstHeartbeat::janelaSemBandeja()
{
    // Offscreen there is no notification area: notices go to the application log.
    test::TempHome home;
    QVERIFY(AppLog::start());
    const QString programa = home.file("Velmor_Monitor_ausente");
    Heart_F_Monitor w({ "Velmor_Monitor_ausente", programa, 50, 50 });
    QCOMPARE(w.windowTitle(), QString("Heart Beat Velmor"));
    QCOMPARE(w.TrayIcon1->toolTip(), QString("Heart Beat Velmor"));
    w.Maximiza_HeartBeat();
    QVERIFY(w.isVisible());
    QSignalSpy avisos(&w.vigia, &VigiaMonitor::notificar);
    QTRY_VERIFY_WITH_TIMEOUT(avisos.size() >= 2, 5000);
    // The first check hides the window again.
    QVERIFY(!w.isVisible());
    const QString linha = "\"HeartBeat\" \"HBnot1\" \"" + programa + " não localizado!\"\r\n";
    QTRY_VERIFY(test::readTextFile(AppLog::filePath()).count(linha) >= 2);
    AppLog::resetForTests();
}

void TstHeartbeat::instanciaUnica()
{
    QTemporaryDir dir;
    const QString home = dir.filePath("home");
    const QString runtime = dir.filePath("run");
    QVERIFY(QDir().mkpath(home) && QDir().mkpath(runtime));
    QFile(runtime).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VELMOR_HOME", home);
    env.insert("XDG_RUNTIME_DIR", runtime);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    const QString lock = runtime + "/Heart_Beat_Velmor_Monitor.lock";
    auto dono = [&lock] {
        qint64 pid = 0;
        QString host, app;
        QLockFile(lock).getLockInfo(&pid, &host, &app);
        return pid;
    };

    QProcess primeiro;
    primeiro.setProcessEnvironment(env);
    primeiro.start(QStringLiteral(VELMOR_BIN_DIR "/HeartbeatWatch"), {});
    QVERIFY(primeiro.waitForStarted(5000));
    QTRY_COMPARE_WITH_TIMEOUT(dono(), primeiro.processId(), 10000);

    // A second watcher tells and ends at once; the first keeps watching.
    QProcess segundo;
    segundo.setProcessEnvironment(env);
    segundo.start(QStringLiteral(VELMOR_BIN_DIR "/HeartbeatWatch"), {});
    QVERIFY(segundo.waitForFinished(10000));
    QCOMPARE(segundo.exitStatus(), QProcess::NormalExit);
    QCOMPARE(segundo.exitCode(), 1);
    QCOMPARE(primeiro.state(), QProcess::Running);
    const QStringList logs = QDir(home + "/LOG/Aplicacao").entryList({ "*.CSV" }, QDir::Files);
    QCOMPARE(logs.size(), 1);
    QVERIFY(test::readTextFile(home + "/LOG/Aplicacao/" + logs.first())
                .contains("\"HeartBeat\" \"HBnot1\" \"Existe outro Heart Beat em execução!\""));

    // A watcher that died leaves its lock to the next one.
    primeiro.kill();
    QVERIFY(primeiro.waitForFinished(5000));
    QProcess terceiro;
    terceiro.setProcessEnvironment(env);
    terceiro.start(QStringLiteral(VELMOR_BIN_DIR "/HeartbeatWatch"), {});
    QVERIFY(terceiro.waitForStarted(5000));
    QTRY_COMPARE_WITH_TIMEOUT(dono(), terceiro.processId(), 10000);
    QCOMPARE(terceiro.state(), QProcess::Running);
    terceiro.terminate();
    QVERIFY(terceiro.waitForFinished(5000));
}

QTEST_MAIN(TstHeartbeat)
#include "tst_heartbeat.moc"
