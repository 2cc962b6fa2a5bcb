// What both stations share: reading "0019" and "0020", where each kind of photo goes and
// which ids may become file names, storing a work file, and the listening socket with its
// one pending request and its answer to every screen.
#include "EstacaoTeste.h"
#include "Json.h"
#include "Paths.h"
#include "ProtocoloFotos.h"
#include "ServidorFotos.h"
#include "TestSupport.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace velmor;
using namespace velmor::foto;
using namespace velmor::test;


class TstPhotoProtocolo : public QObject {
    Q_OBJECT
    TempHome home;

private slots:
    // The start argument as the screens write it: quotes as '#', folders in the stored
    // Windows form or as Linux paths; the RTSP station also reads '|' as a blank.
    void inicio()
    {
        const QString arg = Json_0019("2", "Provider=MSDASQL.1;User ID=velmor;Data Source=Velmor|Teste", "C:\\SORVEND_VELMOR\\",
                                      "127.0.0.1", "9001", "C:\\SORVEND_VELMOR\\Imagens\\", "/srv/fotos v/",
                                      "/srv/carros", "", "S", "C:\\SORVEND_VELMOR\\Temp\\", "1");
        QVERIFY(!arg.contains('"'));
        const InicioEstacao r = InicioEstacao::ler(arg, true);
        QCOMPARE(r.client, QStringLiteral("2"));
        QCOMPARE(r.connectionstr, QStringLiteral("Provider=MSDASQL.1;User ID=velmor;Data Source=Velmor Teste"));
        QCOMPARE(r.porta_server, QStringLiteral("9001"));
        QCOMPARE(r.foto_pes, installPath(QStringLiteral("Imagens")) + '/');
        QCOMPARE(r.foto_vis, QStringLiteral("/srv/fotos v/"));
        QCOMPARE(r.foto_car, QStringLiteral("/srv/carros/"));
        QCOMPARE(r.foto_enc, QString());
        QCOMPARE(r.dirtemp, installPath(QStringLiteral("Temp")) + '/');
        QCOMPARE(r.compactada, QStringLiteral("S"));
        QCOMPARE(r.mon_principal, QStringLiteral("1"));
        QCOMPARE(InicioEstacao::ler(arg, false).connectionstr, QStringLiteral("Provider=MSDASQL.1;User ID=velmor;Data Source=Velmor|Teste"));
        QCOMPARE(InicioEstacao::ler(QStringLiteral("lixo"), true).client, QString());
        const FonteDados f = lerConexao(QStringLiteral("Provider=MSDASQL.1;Persist Security Info=False;User ID=u1;Data Source=Dsn;DATABASE=x"));
        QCOMPARE(f.usuario, QStringLiteral("u1"));
        QCOMPARE(f.dataSource, QStringLiteral("Dsn;DATABASE=x"));
    }

    // Where each kind goes on each station, and the ids that store nothing.
    void destino_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("webcam");
        QTest::addColumn<QString>("arquivo");   // "" when refused
        QTest::addColumn<QString>("base64");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("pessoa") << "PESSOA" << "70" << false << "/p/70.jpg" << "/p/Base64/70.b64" << "";
        QTest::newRow("visita") << "VISITA" << "50001" << false << "/v/50001.jpg" << "" << "";
        QTest::newRow("visita sem id") << "VISITA" << "" << false << "/v/VISITA.jpg" << "" << "";
        QTest::newRow("visita VISITA") << "VISITA" << "VISITA" << true << "/v/VISITA.jpg" << "" << "";
        QTest::newRow("encomenda webcam") << "ENCOMENDA" << "12" << true << "/e/12E.jpg" << "" << "";
        QTest::newRow("retirada webcam") << "RETIRADA" << "12" << true << "/e/12R.jpg" << "" << "";
        QTest::newRow("encomenda rtsp") << "ENCOMENDA" << "12" << false << "" << "" << "Tipo de foto ENCOMENDA desconhecida!";
        QTest::newRow("outro tipo") << "VEICULO" << "12" << true << "" << "" << "Tipo de foto VEICULO desconhecida!";
        QTest::newRow("pessoa com caminho") << "PESSOA" << "../70" << true << "" << "" << "";
        QTest::newRow("pessoa sem id") << "PESSOA" << "" << true << "" << "" << "";
        QTest::newRow("pessoa VISITA") << "PESSOA" << "VISITA" << true << "" << "" << "";
        QTest::newRow("visita com letras") << "VISITA" << "5a" << false << "" << "" << "";
        QTest::newRow("retirada com barra") << "RETIRADA" << "1/2" << true << "" << "" << "";
    }
    void destino()
    {
        QFETCH(QString, tipo);
        QFETCH(QString, id);
        QFETCH(bool, webcam);
        QFETCH(QString, arquivo);
        QFETCH(QString, base64);
        QFETCH(QString, mensagem);
        InicioEstacao i;
        i.foto_pes = "/p/";
        i.foto_vis = "/v/";
        i.foto_enc = "/e/";
        const PedidoFoto p = PedidoFoto::ler(Json_0020("2", id, tipo, "18/12/2026 10:00:00", "0", "0", "0"));
        const DestinoFoto d = destinoFoto(i, p, webcam ? TipoEstacao::Webcam : TipoEstacao::Rtsp);
        QCOMPARE(d.arquivo, arquivo);
        QCOMPARE(d.base64, base64);
        QCOMPARE(d.arquivo.isEmpty(), !d.erro.isEmpty());
        QCOMPARE(d.tipoDesconhecido, !mensagem.isEmpty());
        if (!mensagem.isEmpty())
            QCOMPARE(d.erro, mensagem);
    }

    // Storing replaces the old photo and drops the Base64 copy; a missing work file stores
    // nothing and says "com Erro!".
    void guardar()
    {
        QTemporaryDir d;
        QDir(d.path()).mkpath("Base64");
        auto escrever = [&](const QString &n, const QByteArray &b) {
            QFile f(d.filePath(n));
            return f.open(QIODevice::WriteOnly) && f.write(b) == b.size();
        };
        QVERIFY(escrever("novo.jpg", "novo") && escrever("7.jpg", "velho") && escrever("Base64/7.b64", "b64"));
        const DestinoFoto destino{d.filePath("7.jpg"), d.filePath("Base64/7.b64"), QString()};
        bool ok = false;
        QCOMPARE(guardarFoto(d.filePath("novo.jpg"), destino, &ok),
                 QStringLiteral("CopyFile %1 para %2 com Sucesso!").arg(d.filePath("novo.jpg"), d.filePath("7.jpg")));
        QVERIFY(ok);
        QCOMPARE(readTextFile(d.filePath("7.jpg")), QStringLiteral("novo"));
        QVERIFY(!QFile::exists(d.filePath("Base64/7.b64")));
        QVERIFY(guardarFoto(d.filePath("falta.jpg"), destino, &ok).endsWith(QLatin1String("com Erro!")));
        QVERIFY(!ok);
    }

    void enderecoNoLog_data()
    {
        QTest::addColumn<QString>("endereco");
        QTest::addColumn<QString>("log");
        QTest::newRow("sem usuário") << "rtsp://10.0.0.5:554/stream1" << "rtsp://10.0.0.5:554/stream1";
        QTest::newRow("usuário e senha") << "rtsp://admin:s3nha@10.0.0.5/h264" << "rtsp://10.0.0.5/h264";
        QTest::newRow("senha com @ e /") << " rtsp://admin:a@b/c@10.0.0.5/live " << "rtsp://10.0.0.5/live";
        QTest::newRow("sem esquema") << "admin:x@cam/1" << "cam/1";
    }
    void enderecoNoLog()
    {
        QFETCH(QString, endereco);
        QFETCH(QString, log);
        QCOMPARE(enderecoSemSenha(endereco), log);
    }

    // Requests arrive framed as on the bus (split, joined or with a line end); the last one is
    // pending; the answer goes to every connected screen, also after the last-connected left.
    void servidor()
    {
        ServidorFotos srv(QStringLiteral("Teste"), 60000);
        QSignalSpy pedidos(&srv, &ServidorFotos::pedido);
        QSignalSpy registro(&srv, &ServidorFotos::registro);
        QVERIFY(!srv.abrir(0));
        QCOMPARE(registro.last().at(0).toString(), QStringLiteral("Erro ao abrir conexão SocketServer Porta : 0"));
        const quint16 porta = portaLivre();
        QVERIFY(srv.abrir(porta));
        QVERIFY(registro.last().at(0).toString() == QStringLiteral("Ouvindo porta %1...").arg(porta));
        // Nobody else on the machine's network may ask.
        QTcpSocket fora;
        fora.connectToHost(QHostAddress(QStringLiteral("127.0.0.2")), porta);
        QVERIFY(!fora.waitForConnected(1000));

        Tela a(porta), b(porta), c(porta);
        QTRY_COMPARE(srv.clientes(), 3);
        const QByteArray p1 = Json_0020("2", "70", "PESSOA", "18/12/2026 10:00:00", "0", "0", "0").toUtf8();
        const QByteArray p2 = Json_0020("3", "71", "VISITA", "18/12/2026 10:00:01", "0", "0", "0").toUtf8();
        a.s.write(p1.left(10));
        a.s.flush();
        QTest::qWait(50);
        a.s.write(p1.mid(10) + p2);   // the rest of one and a second one joined to it
        QTRY_COMPARE(pedidos.size(), 2);
        QCOMPARE(srv.pendente().id_pessoa, QStringLiteral("71"));
        QCOMPARE(srv.pendente().client, QStringLiteral("3"));
        b.s.write("nada disso\r\n" + Json_0021("2", "1", "PESSOA", "x").toUtf8() + "\r\n");
        QTRY_VERIFY(registro.last().at(0).toString().startsWith(QLatin1String("Mensagem ignorada: {\"json\":\"0021\"")));
        QCOMPARE(pedidos.size(), 2);
        QCOMPARE(srv.pendente().id_pessoa, QStringLiteral("71"));

        // The last-connected screen leaves: the others still get the answer.
        c.s.disconnectFromHost();
        QTRY_COMPARE(srv.clientes(), 2);
        QCOMPARE(srv.responder(QStringLiteral("9"), srv.pendente()), 2);
        const QString esperado = Json_0021("9", "71", "VISITA", "18/12/2026 10:00:01");
        QTRY_COMPARE(a.recebidas, QStringList{esperado});
        QTRY_COMPARE(b.recebidas, QStringList{esperado});

        srv.fechar();
        QVERIFY(!srv.aberto());
        QTRY_VERIFY(a.s.state() == QAbstractSocket::UnconnectedState);
    }

    // The time-out drops the pending request; the RTSP station restarts it with each request,
    // the webcam station lets a running one run out.
    void tempo_data()
    {
        QTest::addColumn<bool>("reiniciar");
        QTest::newRow("rtsp") << true;
        QTest::newRow("webcam") << false;
    }
    void tempo()
    {
        QFETCH(bool, reiniciar);
        ServidorFotos srv(QStringLiteral("Teste"), 600, reiniciar);
        const quint16 porta = portaLivre();
        QVERIFY(srv.abrir(porta));
        QSignalSpy esgotado(&srv, &ServidorFotos::tempoEsgotado);
        Tela a(porta);
        QElapsedTimer t;
        t.start();
        a.s.write(Json_0020("2", "70", "PESSOA", "1", "0", "0", "0").toUtf8() + "\r\n");
        QTRY_COMPARE(srv.pendente().id_pessoa, QStringLiteral("70"));
        QTest::qWait(400);
        a.s.write(Json_0020("2", "71", "PESSOA", "2", "0", "0", "0").toUtf8() + "\r\n");
        QTRY_COMPARE(srv.pendente().id_pessoa, QStringLiteral("71"));
        QVERIFY(esgotado.wait(2000));
        QVERIFY(srv.pendente().vazio());
        // Restarted, the second request had its own 600 ms; otherwise it went with the first's.
        QCOMPARE(t.elapsed() >= 900, reiniciar);
    }
};

QTEST_MAIN(TstPhotoProtocolo)
#include "tst_photo_protocolo.moc"
