// The station utilities: nmcli and ping run as argument lists, in order, with their real
// outcome; shortcuts as desktop entries; remote-support tools found or reported missing.
// Stand-ins for nmcli, ping and the tools sit first on PATH.
#include "Mensagem.h"
#include "Paths.h"
#include "TestSupport.h"
#include "UtilRede.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace velmor;
using namespace velmor::test;

// Lets UtilRede start small recorder programs in place of the system's and then reads back the
// arguments they wrote down. The exit status given to each one steers the case: ping 0 means that
// somebody answers at the address, and a non-zero nmcli means a failed step. The commands run in
// the background, so slots that expect them wait for the concluido signal before reading the log.
// The log is removed before each case, while the programs stay in place until they are written
// again.
class TstShellRede : public QObject {
    Q_OBJECT
    QTemporaryDir bin;
    // Takes the place of the user's desktop folder, so no shortcut lands on the real one.
    QTemporaryDir desktop;
    QString registro;

    // A stand-in that records its arguments and ends with the given status.
    void standIn(const QString &name, int status)
    {
        // The exit line is added after the recording part, so the arguments are written down
        // before the program ends, even when it reports a failure.
        writeRecorderProgram(bin.path(), name, registro);
        QFile f(bin.filePath(name));
        QVERIFY(f.open(QIODevice::Append));
        f.write(QStringLiteral("exit %1\n").arg(status).toUtf8());
    }

    // The number tells recordedStarts how many starts to expect. Slots that want none leave it at
    // 0 and let some time pass first.
    QList<QStringList> chamadas(int esperadas = 0) { return recordedStarts(registro, esperadas, 3000); }

private slots:
    void initTestCase()
    {
        registro = bin.filePath("chamadas.txt");
        qputenv("PATH", (bin.path() + ":" + qEnvironmentVariable("PATH")).toUtf8());
        Mensagens::startRecording();
        // The interface name is part of the nmcli calls compared below, so an empty one would make
        // them meaningless.
        QVERIFY(!UtilRede::interfaceRede().isEmpty());
    }
    // Qt Test calls this before each slot and each data row, so counts and messages start from
    // nothing.
    void init()
    {
        QFile::remove(registro);
        Mensagens::clear();
    }

    void ipFixoEmOrdem()
    {
        standIn("ping", 1);    // nobody answers at the address
        standIn("nmcli", 0);
        UtilRede rede;
        // The spy has to exist before the work starts, or it could miss the signal.
        QSignalSpy fim(&rede, &UtilRede::concluido);
        Mensagens::setAnswers({true});
        rede.ativarIpFixo("192.0.2.45", "192.0.2");
        QVERIFY(fim.wait(5000));
        QCOMPARE(fim.first().at(0).toBool(), true);
        const QList<QStringList> c = chamadas(5);
        QCOMPARE(c.size(), 5);
        QCOMPARE(c.at(0), (QStringList{"-c", "1", "-W", "0.5", "192.0.2.45"}));
        const QString i = UtilRede::interfaceRede();
        QCOMPARE(c.at(1), (QStringList{"connection", "modify", i, "ipv4.method", "manual", "ipv4.addresses",
                                       "192.0.2.45/24", "ipv4.gateway", "192.0.2.1"}));
        // Without the plus sign this replaces the DNS list, and "+ipv4.dns" in the next call adds
        // to it; swapped, the first server entered would be lost.
        QCOMPARE(c.at(2), (QStringList{"connection", "modify", i, "ipv4.dns", "8.8.8.8"}));
        QCOMPARE(c.at(3), (QStringList{"connection", "modify", i, "+ipv4.dns", "8.8.4.4"}));
        // Comes last, because the changed settings take effect when the connection is brought up.
        QCOMPARE(c.at(4), (QStringList{"connection", "up", i}));
        QCOMPARE(Mensagens::recorded(), (QStringList{"Confirma a configuração do PC para o IP FIXO 192.0.2.45?",
                                                      "IP fixo configurado com sucesso!"}));
    }

    void ipEmUsoNaoMudaNada()
    {
        standIn("ping", 0);
        standIn("nmcli", 0);
        UtilRede rede;
        QSignalSpy fim(&rede, &UtilRede::concluido);
        Mensagens::setAnswers({true});
        rede.ativarIpFixo("192.0.2.46", "192.0.2");
        QVERIFY(fim.wait(5000));
        // The operator has already confirmed, but a reply to the ping stops the change before
        // nmcli is started.
        QCOMPARE(Mensagens::recorded().last(), QStringLiteral("IP 192.0.2.46 já está em uso na rede!"));
        QCOMPARE(chamadas(1).size(), 1);   // only the ping
    }

    void falhaInterrompeEReporta()
    {
        standIn("ping", 1);
        standIn("nmcli", 4);
        UtilRede rede;
        QSignalSpy fim(&rede, &UtilRede::concluido);
        Mensagens::setAnswers({true});
        rede.ativarIpFixo("192.0.2.47", "192.0.2");
        QVERIFY(fim.wait(5000));
        QCOMPARE(fim.first().at(0).toBool(), false);
        // The first modify ends with status 4, so the DNS calls and the "up" are not made.
        QCOMPARE(chamadas(2).size(), 2);   // ping and the first nmcli, nothing after it
        QVERIFY(Mensagens::recorded().last().startsWith("Erro ao executar o comando."));
        QVERIFY(!Mensagens::recorded().contains("IP fixo configurado com sucesso!"));
    }

    void valoresRecusados_data()
    {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("gateway");
        // Begins with a dash, so ping would read it as an option and not as an address.
        QTest::newRow("ip com opção") << "-f" << "192.0.2";
        QTest::newRow("ip com espaço") << "192.0.2.1 ;reboot" << "192.0.2";
        // The address is good here; the gateway has four parts where three are expected.
        QTest::newRow("gateway inválido") << "192.0.2.10" << "192.0.2.1";
    }
    void valoresRecusados()
    {
        QFETCH(QString, ip);
        QFETCH(QString, gateway);
        standIn("ping", 1);
        standIn("nmcli", 0);
        UtilRede rede;
        Mensagens::setAnswers({true});
        rede.ativarIpFixo(ip, gateway);
        QCOMPARE(Mensagens::recorded().last(), QStringLiteral("IP Inválido!"));
        // No command means no signal to wait for; the pause gives a program started by mistake
        // time to appear in the log.
        QTest::qWait(100);
        QVERIFY(chamadas().isEmpty());
    }

    void naoConfirmado()
    {
        standIn("nmcli", 0);
        UtilRede rede;
        // One answer for each of the two questions, in the order of the calls.
        Mensagens::setAnswers({false, false});
        rede.ativarIpFixo("192.0.2.45", "192.0.2");
        rede.ativarDhcp();
        QTest::qWait(100);
        QVERIFY(chamadas().isEmpty());
    }

    void dhcp()
    {
        standIn("nmcli", 0);
        UtilRede rede;
        QSignalSpy fim(&rede, &UtilRede::concluido);
        Mensagens::setAnswers({true});
        rede.ativarDhcp();
        QVERIFY(fim.wait(5000));
        const QList<QStringList> c = chamadas(3);
        QCOMPARE(c.size(), 3);
        // Only the first five arguments are compared, which leaves the rest of the same call open.
        QCOMPARE(c.at(0).mid(0, 5), (QStringList{"connection", "modify", UtilRede::interfaceRede(), "ipv4.method", "auto"}));
        QCOMPARE(c.at(2), (QStringList{"connection", "up", UtilRede::interfaceRede()}));
        // The question is the only message: unlike the fixed address, DHCP reports no success
        // text.
        QCOMPARE(Mensagens::recorded(), QStringList{"Confirma a configuração do PC para DHCP?"});
    }

    void atalhos()
    {
        UtilRede rede;
        rede.setPastaDesktop(desktop.path());
        rede.atalhoVelmor();
        rede.atalhoVelmor();   // replaced, not doubled
        rede.atalhoMonitor();
        QCOMPARE(Mensagens::recorded(), (QStringList{"Atalho Velmor criado com Sucesso!", "Atalho Velmor criado com Sucesso!",
                                                      "Atalho Monitor Velmor criado com Sucesso!"}));
        // Three calls but two files, since the second Velmor shortcut takes the place of the
        // first.
        QCOMPARE(QDir(desktop.path()).entryList(QDir::Files).size(), 2);
        const QString velmor = readTextFile(desktop.filePath("VELMOR.desktop"));
        // The quotes keep a path with spaces together as one program name in the desktop entry.
        QVERIFY(velmor.contains("Exec=\"" + installPath("Velmor") + "\""));
        QVERIFY(velmor.contains("Path=" + installPath("Suporte") + "/\n"));
        const QString monitor = readTextFile(desktop.filePath("Monitor Velmor.desktop"));
        QVERIFY(monitor.contains("Exec=\"" + installPath("Velmor_Monitor") + "\""));
        QVERIFY(monitor.contains("Path=" + installPath("Suporte/Atalho/") + "\n"));
    }

    void suporteRemoto()
    {
        UtilRede rede;
        rede.anydesk();
        QCOMPARE(Mensagens::recorded(),
                 QStringList{"O Anydesk não foi localizado no diretório " + installPath("AnyDesk") + "!"});
        // Found through PATH and started once, with no message.
        standIn("teamviewer", 0);
        Mensagens::clear();
        rede.teamviewer();
        QVERIFY(Mensagens::recorded().isEmpty());
        QCOMPARE(chamadas(1).size(), 1);
    }
};

// The shared desktop and program folders are members, so QTemporaryDir removes them when the test
// object is destroyed at the end of main().
QTEST_MAIN(TstShellRede)
#include "tst_shell_rede.moc"
