// The webcam station: the camera list rules as tables, then the station itself on a stream
// address (the RTSP test camera) in place of a device: the stamped crop stored for each kind
// with its suffix, the request kept for another press, and what it refuses.
#include "CameraRtspSim.h"
#include "EstacaoTeste.h"
#include "JanelaPorTitulo.h"
#include "Mensagem.h"
#include "Paths.h"
#include "RegrasWebcam.h"
#include "TForm_Main.h"
#include "TestSupport.h"

#include <QComboBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTest>

using namespace velmor;
using namespace velmor::foto;
using namespace velmor::test;

namespace {
bool perto(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) < 40 && qAbs(qGreen(a) - qGreen(b)) < 40 && qAbs(qBlue(a) - qBlue(b)) < 40;
}
} // namespace

class TstPhotoWebcam : public QObject {
    Q_OBJECT
    CameraRtspSim camera;
    QTemporaryDir pastaPrograma;

    void configurar(const QString &videoSize)
    {
        QFile ini(pastaPrograma.filePath("ConfigWebcamHik.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write("[ConfigWebcamHik]\nVideo_Size=" + videoSize.toUtf8() + "\n");
        QFile cfg(pastaPrograma.filePath("VelmorConfig.ini"));
        QVERIFY(cfg.open(QIODevice::WriteOnly | QIODevice::Truncate));
        cfg.write("[VelmorConfig]\nDrvWebCam=" + camera.endereco().toUtf8() + "\n");
    }
    static TemposWebcam curtos()
    {
        TemposWebcam t;
        t.iniciarVideo = 10;
        t.resolucao = 50;
        return t;
    }

private slots:
    void initTestCase()
    {
        Mensagens::startRecording();
        setProgramDirOverride(pastaPrograma.path());
        QVERIFY2(camera.iniciar(QSize(640, 480)), qPrintable(camera.erro()));
    }
    void cleanupTestCase() { setProgramDirOverride(QString()); }
    void init() { Mensagens::clear(); }

    void listaDeCameras_data()
    {
        QTest::addColumn<QStringList>("dispositivos");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QStringList>("visiveis");
        QTest::addColumn<int>("escolhida");
        QTest::newRow("OBS entre duas") << QStringList{"USB2.0 Camera", "OBS Virtual Camera", "HD Webcam"} << "HD Webcam"
                                       << QStringList{"USB2.0 Camera", "HD Webcam"} << 1;
        QTest::newRow("nome ausente: a primeira") << QStringList{"obs virtual cam", "HD Webcam"} << "USB2.0 Camera"
                                                 << QStringList{"HD Webcam"} << 0;
        QTest::newRow("só a virtual") << QStringList{"OBS Virtual Camera"} << "" << QStringList{} << -1;
    }
    void listaDeCameras()
    {
        QFETCH(QStringList, dispositivos);
        QFETCH(QString, nome);
        QFETCH(QStringList, visiveis);
        QFETCH(int, escolhida);
        QCOMPARE(camerasVisiveis(dispositivos), visiveis);
        QCOMPARE(cameraInicial(visiveis, nome), escolhida);
    }

    void tamanhos_data()
    {
        QTest::addColumn<QString>("videoSize");
        QTest::addColumn<QStringList>("oferecidos");
        QTest::addColumn<QSize>("tamanho");
        QTest::addColumn<int>("indice");
        QTest::addColumn<int>("alturaJanela");
        QTest::newRow("o primeiro é o pedido") << "640*480" << QStringList{"640*480", "1280*720"} << QSize(640, 480) << 0 << 574;
        QTest::newRow("640*360 mais adiante") << "640*360 (16:9)" << QStringList{"1280*720", "640*480", "640*360"}
                                               << QSize(640, 360) << 2 << 454;
        QTest::newRow("outro texto vale 640x480") << "800*600" << QStringList{"800*600"} << QSize(640, 480) << -1 << 574;
        QTest::newRow("câmera sem o tamanho") << "" << QStringList{"1920*1080"} << QSize(640, 480) << -1 << 574;
    }
    void tamanhos()
    {
        QFETCH(QString, videoSize);
        QFETCH(QStringList, oferecidos);
        QFETCH(QSize, tamanho);
        QFETCH(int, indice);
        QFETCH(int, alturaJanela);
        QCOMPARE(tamanhoVideo(videoSize), tamanho);
        QCOMPARE(tamanhoSuportado(oferecidos, tamanho), indice);
        QCOMPARE(medidasJanela(tamanho).altura, alturaJanela);
        QCOMPARE(medidasJanela(tamanho).alturaAlta, alturaJanela + 140);
    }

    // The four kinds stored with their suffixes from one stamped frame's crop; "Foto" again
    // for the same request stores and answers again; without a request it says so.
    void fotos()
    {
        configurar(QStringLiteral("640*480"));
        PastasEstacao p;
        const quint16 porta = portaLivre();
        TForm_Main e(p.inicio(porta), curtos());
        e.show();
        e.iniciar();
        QCOMPARE(e.listaCameras()->currentText(), camera.endereco());
        QTRY_VERIFY_WITH_TIMEOUT(e.fonte() && e.fonte()->ativa(), 20000);
        QTRY_COMPARE(e.rotuloVideo()->text(), QStringLiteral("Tamanho do Video 640 x 480"));
        QVERIFY(!e.btnIniciar()->isEnabled());
        e.btnFoto()->click();
        QCOMPARE(Mensagens::recorded(), QStringList{QStringLiteral("Não existe solicitação de foto pendente!")});

        Tela t(porta);
        struct Caso { const char *id, *tipo; QString arquivo; };
        const QList<Caso> casos{{"70", "PESSOA", p.pes() + "70.jpg"},
                                {"50001", "VISITA", p.vis() + "50001.jpg"},
                                {"12", "ENCOMENDA", p.enc() + "12E.jpg"},
                                {"12", "RETIRADA", p.enc() + "12R.jpg"}};
        int respostas = 0;
        for (const Caso &c : casos) {
            t.pedir(QString::fromLatin1(c.id), QString::fromLatin1(c.tipo));
            QTRY_COMPARE(e.servidor()->pendente().tp_foto, QString::fromLatin1(c.tipo));
            e.btnFoto()->click();
            QVERIFY2(QFile::exists(c.arquivo), qPrintable(c.arquivo));
            ++respostas;
            QTRY_COMPARE(t.recebidas.size(), respostas);
            QCOMPARE(t.recebidas.last(), Json_0021("7", c.id, c.tipo, "18/12/2026 10:00:00"));
        }
        // The stored crop is columns 140 to 491 of the stamped frame.
        const QImage quadro(p.temp() + "FOTOGRAFIA.jpg");
        const QImage facial(p.enc() + "12R.jpg");
        QCOMPARE(quadro.size(), QSize(640, 480));
        QVERIFY(QImage(p.temp() + "FOTOGRAFIA.bmp").size() == QSize(640, 480));
        QCOMPARE(facial.size(), kRetrato);
        for (const QPoint &pt : {QPoint(10, 10), QPoint(200, 100), QPoint(340, 300), QPoint(100, 420)})
            QVERIFY2(perto(facial.pixel(pt), quadro.pixel(pt + QPoint(140, 0))), qPrintable(QString::number(pt.x())));

        // The request stays: a second press stores and answers once more.
        QFile::remove(p.enc() + "12R.jpg");
        e.btnFoto()->click();
        QVERIFY(QFile::exists(p.enc() + "12R.jpg"));
        QTRY_COMPARE(t.recebidas.size(), 5);
        QCOMPARE(e.fotos(), 5);
        QCOMPARE(Mensagens::recorded().size(), 1);
    }

    // Refusals: an unknown kind is told and an id that is no number stores nothing; neither
    // is answered, nor is a person's photo that could not be copied.
    void recusas()
    {
        configurar(QStringLiteral("640*480"));
        PastasEstacao p;
        const quint16 porta = portaLivre();
        const QString semPasta = p.raiz.filePath(QStringLiteral("sem_pasta")) + '/';
        TForm_Main e(Json_0019("7", "", "/", "127.0.0.1", QString::number(porta), semPasta, p.vis(), "", p.enc(), "S",
                               p.temp(), "0"),
                     curtos());
        e.iniciar();
        QTRY_VERIFY_WITH_TIMEOUT(e.fonte() && e.fonte()->ativa(), 20000);
        Tela t(porta);
        t.pedir("3", "VEICULO");
        QTRY_COMPARE(e.servidor()->pendente().tp_foto, QStringLiteral("VEICULO"));
        e.btnFoto()->click();
        QCOMPARE(Mensagens::recorded(), QStringList{QStringLiteral("Tipo de foto VEICULO desconhecida!")});
        t.pedir("12/../../x", "ENCOMENDA");
        QTRY_COMPARE(e.servidor()->pendente().tp_foto, QStringLiteral("ENCOMENDA"));
        e.btnFoto()->click();
        QVERIFY(QDir(p.enc()).entryList(QDir::Files).isEmpty());
        t.pedir("70", "PESSOA");
        QTRY_COMPARE(e.servidor()->pendente().tp_foto, QStringLiteral("PESSOA"));
        e.btnFoto()->click();
        QVERIFY(e.log().last().endsWith(semPasta + QStringLiteral("70.jpg com Erro!")));
        QTest::qWait(200);
        QVERIFY(t.recebidas.isEmpty());
        QCOMPARE(e.fotos(), 0);
    }

    // A size the camera does not offer is told once the video runs; a port in use is told at
    // start.
    void avisos()
    {
        configurar(QStringLiteral("640*360"));
        PastasEstacao p;
        QTcpServer ocupada;
        QVERIFY(ocupada.listen(QHostAddress::LocalHost, 0));
        TForm_Main e(p.inicio(ocupada.serverPort()), curtos());
        e.iniciar();
        QTRY_VERIFY_WITH_TIMEOUT(e.fonte() && e.fonte()->ativa(), 20000);
        QTRY_COMPARE(Mensagens::recorded().size(), 2);
        QCOMPARE(Mensagens::recorded(),
                 (QStringList{QStringLiteral("Verifique se não existe outro Aplicativo Fotos Web Aberto ou a porta %1 esta "
                                             "sendo usada por outro programa!")
                                  .arg(ocupada.serverPort()),
                              QStringLiteral("Resolução 640*360 não encontrada na Câmera, adquira uma Webcam mais atualizada!")}));
    }

    // The program holds the lock the screens look for, with its process id, even with no
    // camera; SIGTERM ends it cleanly and lets the lock go.
    void programa()
    {
        QTemporaryDir runtime;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        PastasEstacao p;
        QProcess st;
        st.setProcessEnvironment(env);
        st.start(QStringLiteral(VELMOR_BIN_DIR "/WebcamPhotoStation"), {p.inicio(portaLivre())});
        QVERIFY(st.waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(processoDaJanela(TForm_Main::kCaption), st.processId(), 20000);
        QVERIFY(fecharJanela(TForm_Main::kCaption));
        QVERIFY(st.waitForFinished(10000));
        QCOMPARE(st.exitStatus(), QProcess::NormalExit);
        QCOMPARE(st.exitCode(), 0);
        QCOMPARE(processoDaJanela(TForm_Main::kCaption), 0);
        qunsetenv("XDG_RUNTIME_DIR");
    }
};

QTEST_MAIN(TstPhotoWebcam)
#include "tst_photo_webcam.moc"
