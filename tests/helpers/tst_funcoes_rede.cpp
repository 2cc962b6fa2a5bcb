// The station's network facts, programs started with argument lists, ping, the process
// check, links and the start-error texts. Traffic goes to 127.0.0.1 only.
#include "FuncoesRede.h"
#include "Funcoes.h"
#include "Mensagem.h"
#include "TestSupport.h"

#include <QDesktopServices>
#include <QHostAddress>
#include <QTemporaryDir>
#include <QtTest>
#include <cstring>

using namespace velmor;

// Receives the links that OpenYouTubeLink hands to the desktop.
class LinkCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void abrir(const QUrl &url) { urls << url; }
};

class TstFuncoesRede : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // A routing-table line as the kernel writes it: addresses as host-order numbers.
    static QString routeHex(const QHostAddress &address)
    {
        const quint32 networkOrder = qToBigEndian(address.toIPv4Address());
        quint32 asPrinted;
        std::memcpy(&asPrinted, &networkOrder, 4);
        return QStringLiteral("%1").arg(asPrinted, 8, 16, QChar('0')).toUpper();
    }
    static QString routeLine(const QString &iface, const QString &dest, const QString &gw,
                             const QString &flags, const QString &mask)
    {
        return iface + '\t' + routeHex(QHostAddress(dest)) + '\t' + routeHex(QHostAddress(gw)) + '\t'
             + flags + "\t0\t0\t100\t" + routeHex(QHostAddress(mask)) + "\t0\t0\t0\n";
    }
    QString writeRoute(const QString &name, const QString &lines)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return QString();
        f.write("Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n");
        f.write(lines.toUtf8());
        return path;
    }
    QString writeScript(const QString &name, const QByteArray &body)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return QString();
        f.write("#!/bin/sh\n" + body);
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return path;
    }

    // Runs `call` with `folder` first on PATH (a stand-in for a system program).
    template <class F>
    static auto withPath(const QString &folder, F call)
    {
        const QByteArray previous = qgetenv("PATH");
        qputenv("PATH", folder.toUtf8() + ':' + previous);
        auto result = call();
        qputenv("PATH", previous);
        return result;
    }

private slots:
    void init() { Mensagens::startRecording(); }

    void gateway_data()
    {
        QTest::addColumn<QString>("rotas");
        QTest::addColumn<QString>("esperado");
        const QString lan = routeLine("eth0", "192.168.0.0", "0.0.0.0", "0001", "255.255.255.0");
        QTest::newRow("default route") << lan + routeLine("eth0", "0.0.0.0", "192.168.0.1", "0003", "0.0.0.0")
                                       << "192.168.0";
        QTest::newRow("first default route wins")
            << routeLine("wlan0", "0.0.0.0", "10.1.2.254", "0003", "0.0.0.0")
                   + routeLine("eth0", "0.0.0.0", "192.168.0.1", "0003", "0.0.0.0")
            << "10.1.2";
        QTest::newRow("no default route") << lan << "";
        QTest::newRow("default route that is down") << routeLine("eth0", "0.0.0.0", "192.168.0.1", "0002", "0.0.0.0")
                                                     << "";
        QTest::newRow("default through a device, no gateway")
            << routeLine("ppp0", "0.0.0.0", "0.0.0.0", "0001", "0.0.0.0") << "";
        QTest::newRow("empty table") << "" << "";
    }
    void gateway()
    {
        QFETCH(QString, rotas);
        QFETCH(QString, esperado);
        QCOMPARE(GetGatewayIP(writeRoute(QTest::currentDataTag(), rotas)), esperado);
    }

    void gatewayWithoutRouteFile()
    {
        QCOMPARE(GetGatewayIP(m_dir.filePath("nao_existe")), QString());
    }

    void localIp()
    {
        const QString ip = GetLocalIP();
        if (ip == "ERRO")
            QSKIP("this machine has no interface with an IPv4 address besides loopback");
        QVERIFY2(!IsWrongIP(ip), qPrintable(ip));
        QVERIFY2(!QHostAddress(ip).isLoopback(), qPrintable(ip)); // never Debian's 127.0.1.1
    }

    void executeCommandTakesArgumentsLiterally()
    {
        const QString script = writeScript("eco.sh", "printf '%s|' \"$@\"; echo erro >&2\n");
        const QString out = ExecuteCommand(script, {"a b", "$(id)", "c;d"});
        QVERIFY2(out.startsWith("a b|$(id)|c;d|"), qPrintable(out)); // no shell in between
        QVERIFY2(out.contains("erro"), qPrintable(out));             // error output joined in
    }

    void executeCommandFailures()
    {
        QCOMPARE(ExecuteCommand(m_dir.filePath("nao_existe")), QString());
        // A command that never ends is stopped and what it wrote comes back.
        const QString script = writeScript("pendura.sh", "echo inicio\nexec sleep 30\n");
        QCOMPARE(ExecuteCommand(script, {}, 500).trimmed(), QString("inicio"));
    }

    void pingLoopback()
    {
        if (QStandardPaths::findExecutable("ping").isEmpty())
            QSKIP("no ping program on this machine");
        QVERIFY(PingHost("127.0.0.1"));
    }

    void pingPassesArgumentList()
    {
        const QString bin = m_dir.filePath("bin_rec");
        QVERIFY(QDir().mkpath(bin));
        const QString record = m_dir.filePath("ping.rec");
        QVERIFY(!test::writeRecorderProgram(bin, "ping", record).isEmpty());
        QVERIFY(withPath(bin, [] { return PingHost(" 127.0.0.1 "); }));
        QCOMPARE(test::recordedStarts(record, 1),
                 (QList<QStringList>{{"-c", "1", "-W", "0.200", "127.0.0.1"}}));
    }

    void pingFailures()
    {
        const QString bin = m_dir.filePath("bin_fail");
        QVERIFY(QDir().mkpath(bin));
        const QString record = m_dir.filePath("fail.rec");
        QFile::remove(bin + "/ping");
        QVERIFY(QFile::copy(writeScript("ping_fail", "echo \"$@\" >> '" + record.toUtf8() + "'\nexit 1\n"),
                            bin + "/ping"));
        QVERIFY(!withPath(bin, [] { return PingHost("127.0.0.1"); }));
        // A host that would be read as an option never reaches ping.
        QVERIFY(!withPath(bin, [] { return PingHost("-f"); }));
        QVERIFY(!withPath(bin, [] { return PingHost("  "); }));
        QCOMPARE(test::readTextFile(record).count('\n'), 1);
        // No ping program at all.
        const QByteArray previous = qgetenv("PATH");
        qputenv("PATH", m_dir.filePath("vazio").toUtf8());
        const bool semPing = PingHost("127.0.0.1");
        qputenv("PATH", previous);
        QVERIFY(!semPing);
    }

    void processRunning()
    {
        const QString self = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        QVERIFY(IsProcessRunningEXE(self));
        QVERIFY(IsProcessRunningEXE(self.toUpper()));
        QVERIFY(IsProcessRunningEXE("/some/other/folder/" + self)); // file name only
        QVERIFY(!IsProcessRunningEXE(self.left(self.size() - 1)));  // exact name, no prefix
        QVERIFY(!IsProcessRunningEXE("velmor_programa_inexistente"));
        QVERIFY(!IsProcessRunningEXE(""));
    }

    void shellErrors_data()
    {
        QTest::addColumn<int>("codigo");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("0") << 0 << "O sistema não possui memória suficiente para abrir o programa.";
        QTest::newRow("2") << 2 << "Arquivo não encontrado.";
        QTest::newRow("3") << 3 << "Caminho não encontrado.";
        QTest::newRow("5") << 5 << "Acesso negado.";
        QTest::newRow("11") << 11 << "Arquivo inválido.";
        QTest::newRow("31") << 31 << "Não há associação para este tipo de arquivo.";
        QTest::newRow("other") << 26 << "Erro desconhecido: 26";
    }
    void shellErrors()
    {
        QFETCH(int, codigo);
        QFETCH(QString, mensagem);
        HandleShellExecuteError(codigo);
        QCOMPARE(Mensagens::recorded(), QStringList{mensagem});
    }

    void openLink()
    {
        LinkCatcher catcher;
        QDesktopServices::setUrlHandler("https", &catcher, "abrir");
        QVERIFY(OpenYouTubeLink("https://www.youtube.com/watch?v=abc"));
        QDesktopServices::unsetUrlHandler("https");
        QCOMPARE(catcher.urls, QList<QUrl>{QUrl("https://www.youtube.com/watch?v=abc")});
        QVERIFY(Mensagens::recorded().isEmpty());

        QVERIFY(!OpenYouTubeLink(""));
        QCOMPARE(Mensagens::recorded(), QStringList{"Arquivo não encontrado."});
        // A link the desktop cannot open (offscreen: no desktop services at all).
        Mensagens::startRecording();
        QVERIFY(!OpenYouTubeLink("velmor-teste:abc"));
        QCOMPARE(Mensagens::recorded(), QStringList{"Não há associação para este tipo de arquivo."});
    }
};

QTEST_MAIN(TstFuncoesRede)
#include "tst_funcoes_rede.moc"
