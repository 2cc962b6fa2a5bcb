// The RTSP photo station against the GStreamer RTSP server on 127.0.0.1 and the camera list
// of a scratch database: it plays the one camera, keeps the last request, stores the still
// where the kind says (fitted or at the stream's size) and answers every screen, only after
// the photo is really stored.
#include "CameraRtspSim.h"
#include "EstacaoTeste.h"
#include "JanelaPorTitulo.h"
#include "Mensagem.h"
#include "RegrasImagem.h"
#include "SchemaTables.h"
#include "TRtspPhotoStation.h"
#include "TestDb.h"
#include "TestSupport.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTest>

using namespace velmor;
using namespace velmor::foto;
using namespace velmor::test;

class TstPhotoRtsp : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> banco;
    CameraRtspSim camera;
    QString conexao;

    bool cameras(const QStringList &linhas)
    {
        if (!banco->exec(QStringLiteral("DELETE FROM RTSPPHOTOSTATION")))
            return false;
        for (const QString &l : linhas)
            if (!banco->exec(QStringLiteral("INSERT INTO RTSPPHOTOSTATION (DS_LOCAL_RTS, DS_RTSP_CONNECT_RTS, CD_USUARIO_RTS, "
                                            "TS_CADASTRO_RTS, CD_STATUS_RTS) VALUES (%1, NOW(), 'ATIVO')")
                                 .arg(l)))
                return false;
        return true;
    }
    // A station started on the scenario's database, playing.
    std::unique_ptr<TRtspPhotoStation> estacao(const PastasEstacao &p, quint16 porta, const QString &compactada = "S",
                                               TemposRtsp tempos = TemposRtsp(), const QString &pastaPes = QString())
    {
        auto e = std::make_unique<TRtspPhotoStation>(p.inicio(porta, conexao, compactada, pastaPes), tempos);
        if (!e->iniciar())
            return nullptr;
        e->show();
        return e;
    }

private slots:
    void initTestCase()
    {
        Mensagens::startRecording();
        banco = std::make_unique<TestDatabase>(QStringLiteral("photo_rtsp"));
        QVERIFY2(banco->ok(), qPrintable(banco->error()));
        QVERIFY(banco->exec(schema::createStatement(QStringLiteral("RTSPPHOTOSTATION"))));
        conexao = QStringLiteral("Provider=MSDASQL.1;Persist Security Info=False;User ID=;Data Source=") + banco->dataSource();
        QVERIFY2(camera.iniciar(), qPrintable(camera.erro()));
    }
    void init() { Mensagens::clear(); }

    // One camera (its address with a user and password, which the log never shows) plays at
    // once. A person's photo: fitted into the result box, the Base64 copy gone, and every
    // screen told, the one that asked and the others; the station counts it and waits again.
    void pessoa()
    {
        QString comSenha = camera.endereco();
        comSenha.replace(QStringLiteral("rtsp://"), QStringLiteral("rtsp://admin:Segredo9@"));
        QVERIFY(cameras({QStringLiteral("'Portaria', '%1', 1").arg(comSenha), QStringLiteral("'Garagem', 'rtsp://x', 1")}));
        QVERIFY(banco->exec("UPDATE RTSPPHOTOSTATION SET CD_STATUS_RTS = 'INATIVO' WHERE DS_LOCAL_RTS = 'Garagem'"));
        PastasEstacao p;
        const quint16 porta = portaLivre();
        auto e = estacao(p, porta);
        QVERIFY(e);
        QCOMPARE(e->listaCameras()->count(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(e->fonte()->ativa(), 20000);
        QCOMPARE(e->rotuloStatus()->text(), QStringLiteral("Playing"));
        const QRect tela = QGuiApplication::primaryScreen()->geometry();
        QCOMPARE(e->pos(), QPoint(tela.width() - 400, tela.height() - 100));

        Tela quemPede(porta), outra(porta);
        QTRY_COMPARE(e->servidor()->clientes(), 2);
        QFile b64(p.pes() + QStringLiteral("Base64/70.b64"));
        QVERIFY(b64.open(QIODevice::WriteOnly) && b64.write("x") == 1);
        b64.close();
        quemPede.pedir(QStringLiteral("70"), QStringLiteral("PESSOA"));
        QTRY_COMPARE(e->rotuloEspera()->text(), QStringLiteral("PESSOA"));
        e->btnTirarFoto()->click();
        QImage foto(p.pes() + QStringLiteral("70.jpg"));
        QCOMPARE(foto.size(), kCaixaRtsp);
        QVERIFY(!QFile::exists(p.pes() + QStringLiteral("Base64/70.b64")));
        for (const char *f : {"FotoPadrao.BMP", "FotoPadrao.JPG", "Convertida.JPG"})
            QVERIFY2(QFile::exists(p.temp() + QString::fromLatin1(f)), f);
        QCOMPARE(QImage(p.temp() + QStringLiteral("FotoPadrao.JPG")).size(), QSize(320, 240));
        const QString resposta = Json_0021(QStringLiteral("7"), QStringLiteral("70"), QStringLiteral("PESSOA"),
                                           QStringLiteral("18/12/2026 10:00:00"));
        QTRY_COMPARE(quemPede.recebidas, QStringList{resposta});
        QTRY_COMPARE(outra.recebidas, QStringList{resposta});
        QCOMPARE(e->fotos(), 1);
        QCOMPARE(e->rotuloEspera()->text(), QStringLiteral("Stand By"));
        QVERIFY(e->servidor()->pendente().vazio());
        QVERIFY(Mensagens::recorded().isEmpty());
        const QString log = e->log().join('\n');
        QVERIFY(log.contains(QStringLiteral("com Sucesso!")));
        QVERIFY2(!log.contains(QLatin1String("Segredo9")) && !log.contains(QLatin1String("admin")), qPrintable(log));
        // Without a request the button says so and stores nothing more.
        e->btnTirarFoto()->click();
        QCOMPARE(Mensagens::recorded(), QStringList{QStringLiteral("Clique no botão para solicitar a foto desejada!")});
        QCOMPARE(e->fotos(), 1);
        // "Servidor Desconectar" drops every screen and stops listening; pressed again it listens.
        QCOMPARE(e->btnServidor()->text(), QStringLiteral("Servidor Desconectar"));
        e->btnServidor()->click();
        QCOMPARE(e->btnServidor()->text(), QStringLiteral("Servidor Conectar"));
        QTRY_VERIFY(quemPede.s.state() == QAbstractSocket::UnconnectedState);
        QVERIFY(e->log().last().endsWith(QLatin1String("::Socket Server Desligado")));
        e->btnServidor()->click();
        Tela outraVez(porta);
        QVERIFY(outraVez.s.waitForConnected(5000));
    }

    // Visits with and without an id, at the stream's own size ("N"); the next photo removes
    // VISITA.jpg again; of two requests the second is served; parcels are the webcam's.
    void visitasEPedidos()
    {
        QVERIFY(cameras({QStringLiteral("'Portaria', '%1', 1").arg(camera.endereco())}));
        PastasEstacao p;
        const quint16 porta = portaLivre();
        auto e = estacao(p, porta, QStringLiteral("N"));
        QVERIFY(e);
        QTRY_VERIFY_WITH_TIMEOUT(e->fonte()->ativa(), 20000);
        Tela t(porta);
        t.pedir(QString(), QStringLiteral("VISITA"));
        QTRY_COMPARE(e->rotuloEspera()->text(), QStringLiteral("VISITA"));
        e->btnTirarFoto()->click();
        QCOMPARE(QImage(p.vis() + QStringLiteral("VISITA.jpg")).size(), QSize(320, 240));
        QVERIFY(!QFile::exists(p.temp() + QStringLiteral("Convertida.JPG")));

        t.pedir(QStringLiteral("50001"), QStringLiteral("VISITA"));
        t.pedir(QStringLiteral("50002"), QStringLiteral("VISITA"));
        QTRY_COMPARE(e->servidor()->pendente().id_pessoa, QStringLiteral("50002"));
        e->btnTirarFoto()->click();
        QCOMPARE(QDir(p.vis()).entryList(QDir::Files), QStringList{QStringLiteral("50002.jpg")});
        QTRY_COMPARE(t.recebidas.size(), 2);
        QVERIFY(t.recebidas.at(1).contains(QLatin1String("\"id_pessoa\":\"50002\"")));

        t.pedir(QStringLiteral("12"), QStringLiteral("ENCOMENDA"));
        t.pedir(QStringLiteral("../12"), QStringLiteral("PESSOA"), QStringLiteral("7"));
        QTRY_COMPARE(e->servidor()->pendente().id_pessoa, QStringLiteral("../12"));
        e->btnTirarFoto()->click();
        t.pedir(QStringLiteral("12"), QStringLiteral("ENCOMENDA"));
        QTRY_COMPARE(e->rotuloEspera()->text(), QStringLiteral("ENCOMENDA"));
        e->btnTirarFoto()->click();
        QCOMPARE(Mensagens::recorded(), (QStringList{QStringLiteral("MonitorIndex inválido."),
                                                     QStringLiteral("Tipo de foto ENCOMENDA desconhecida!")}));
        QVERIFY(QDir(p.enc()).entryList(QDir::Files).isEmpty());
        QCOMPARE(QDir(p.pes()).entryList(QDir::Files), QStringList());
        QTest::qWait(200);
        QCOMPARE(t.recebidas.size(), 2);
        QCOMPARE(e->fotos(), 2);
    }

    // A copy that fails answers nobody; a request left alone is dropped by the time-out.
    void falhas()
    {
        QVERIFY(cameras({QStringLiteral("'Portaria', '%1', 1").arg(camera.endereco())}));
        PastasEstacao p;
        const quint16 porta = portaLivre();
        TemposRtsp tempos;
        tempos.pedido = 300;
        auto e = estacao(p, porta, QStringLiteral("S"), tempos, p.raiz.filePath(QStringLiteral("sem_pasta")) + '/');
        QVERIFY(e);
        QTRY_VERIFY_WITH_TIMEOUT(e->fonte()->ativa(), 20000);
        Tela t(porta);
        t.pedir(QStringLiteral("70"), QStringLiteral("PESSOA"));
        QTRY_COMPARE(e->rotuloEspera()->text(), QStringLiteral("PESSOA"));
        e->btnTirarFoto()->click();
        QVERIFY(e->log().last().endsWith(QLatin1String("70.jpg com Erro!")));
        QTest::qWait(200);
        QVERIFY(t.recebidas.isEmpty());
        QCOMPARE(e->fotos(), 0);

        t.pedir(QStringLiteral("71"), QStringLiteral("PESSOA"));
        QTRY_COMPARE(e->rotuloEspera()->text(), QStringLiteral("PESSOA"));
        QTRY_COMPARE_WITH_TIMEOUT(e->rotuloEspera()->text(), QStringLiteral("Stand By"), 5000);
        QVERIFY(e->servidor()->pendente().vazio());
        e->btnTirarFoto()->click();
        QCOMPARE(Mensagens::recorded().last(), QStringLiteral("Clique no botão para solicitar a foto desejada!"));

        // The camera gone: the button says the camera is not active.
        e->fonte()->parar();
        e->btnTirarFoto()->click();
        QCOMPARE(Mensagens::recorded().last(), QStringLiteral("Camera não esta ativa!"));
    }

    // Several cameras: none plays until the operator picks one and presses "Ativar Camera".
    void variasCameras()
    {
        QVERIFY(cameras({QStringLiteral("'Rua', 'rtsp://127.0.0.1:1/nada', 1"),
                         QStringLiteral("'Portaria', ' %1 ', 1").arg(camera.endereco())}));
        PastasEstacao p;
        auto e = estacao(p, portaLivre());
        QVERIFY(e);
        QCOMPARE(e->listaCameras()->count(), 2);
        QCOMPARE(e->listaCameras()->currentText(), QStringLiteral("Rua"));
        QTest::qWait(300);
        QVERIFY(!e->fonte()->ativa());
        e->listaCameras()->setCurrentIndex(1);
        e->btnAtivar()->click();
        QTRY_VERIFY_WITH_TIMEOUT(e->fonte()->ativa(), 20000);
    }

    // No database: the message with the connection string and the program ends.
    void semBanco()
    {
        PastasEstacao p;
        const QString semDsn = QStringLiteral("Provider=MSDASQL.1;Persist Security Info=False;User ID=;Data Source=NaoExiste");
        TRtspPhotoStation e(p.inicio(portaLivre(), semDsn));
        QVERIFY(!e.iniciar());
        QCOMPARE(Mensagens::recorded(),
                 QStringList{QStringLiteral("Não foi possível se conectar ao Banco de Dados conect String = ") + semDsn + '!'});
    }

    // The program itself: with no camera in use it ends at once; with one it holds the lock the
    // screens look for (with its process id) and ends cleanly on SIGTERM, letting it go.
    void programa()
    {
        QTemporaryDir runtime;
        QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        PastasEstacao p;
        const QString exe = QStringLiteral(VELMOR_BIN_DIR "/RtspPhotoStation");
        QVERIFY(banco->exec("UPDATE RTSPPHOTOSTATION SET CD_STATUS_RTS = 'INATIVO'"));
        QProcess semCamera;
        semCamera.setProcessEnvironment(env);
        semCamera.start(exe, {p.inicio(portaLivre(), conexao)});
        QVERIFY(semCamera.waitForFinished(20000));
        QCOMPARE(semCamera.exitCode(), 2);

        QVERIFY(cameras({QStringLiteral("'Portaria', '%1', 1").arg(camera.endereco())}));
        const quint16 porta = portaLivre();
        QProcess st;
        st.setProcessEnvironment(env);
        st.start(exe, {p.inicio(porta, conexao)});
        QVERIFY(st.waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(processoDaJanela(TRtspPhotoStation::kCaption), st.processId(), 20000);
        // It listens once its database and settings are read.
        auto escuta = [porta] {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, porta);
            return s.waitForConnected(500);
        };
        QTRY_VERIFY_WITH_TIMEOUT(escuta(), 20000);
        QVERIFY(fecharJanela(TRtspPhotoStation::kCaption));
        QVERIFY(st.waitForFinished(10000));
        QCOMPARE(st.exitStatus(), QProcess::NormalExit);
        QCOMPARE(st.exitCode(), 0);
        QCOMPARE(processoDaJanela(TRtspPhotoStation::kCaption), 0);
        qunsetenv("XDG_RUNTIME_DIR");
    }
};

QTEST_MAIN(TstPhotoRtsp)
#include "tst_photo_rtsp.moc"
