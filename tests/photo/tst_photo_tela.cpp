// The person screen with the real photo programs in the installation folder: an imported
// file goes through the real ImageConverter and the screen shows the fitted portrait.
#include "CameraRtspSim.h"
#include "CanalFotos.h"
#include "JanelaPorTitulo.h"
#include "LoaderCenario.h"
#include "MonitorFixture.h"
#include "RegrasImagem.h"
#include "ShellFixture.h"
#include "TCadPessoas.h"

#include <QPushButton>

#include <csignal>

using namespace velmor;
using namespace velmor::test;

// The running processes of a program file.
static QList<qint64> processosDe(const QString &programa)
{
    QList<qint64> pids;
    const QString alvo = QFileInfo(programa).canonicalFilePath();
    for (const QString &d : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs))
        if (d.toLongLong() > 0 && QFileInfo(QStringLiteral("/proc/%1/exe").arg(d)).symLinkTarget() == alvo)
            pids << d.toLongLong();
    return pids;
}

class TstPhotoTela : public QObject {
    Q_OBJECT
    std::unique_ptr<LoaderCenario> c;
    QTemporaryDir pastaPrograma;
    std::unique_ptr<TVelmorForm> form;

    TCadPessoas *abrir()
    {
        form->abrirJanela(3);
        return qobject_cast<TCadPessoas *>(form->janela(3));
    }
    bool selecionar(TCadPessoas *p, int id)
    {
        p->btnConsultar()->click();
        p->btnExecutar()->click();
        for (int i = 0; i < p->linhas(); ++i)
            if (p->valor(i, "ID_CODIGO_PES") == QString::number(id)) {
                p->setLinhaAtual(i);
                return true;
            }
        return false;
    }

private slots:
    void initTestCase()
    {
        Mensagens::startRecording();
        c = std::make_unique<LoaderCenario>(QStringLiteral("photo_tela"));
        QVERIFY2(c->ok(), qPrintable(c->erro()));
        QVERIFY(c->sql(QStringLiteral("UPDATE PARAMETROS SET CD_PORTA_SERVIDOR_PAR = %1, CD_PORTA_REGRAS_PAR = %2, "
                                      "CD_IP_SERVIDOR_PAR = '127.0.0.1', IC_IP_FIXO_PAR = 'S', IC_CTRL_VISITANTE_PAR = 'N'")
                           .arg(freePort())
                           .arg(freePort())));
        QVERIFY(c->sql("INSERT INTO PARENTESCO (ID_CODIGO_PRT, DS_PARENTESCO_PRT, CD_STATUS_PRT) VALUES (1, 'TITULAR', 'ATIVO')"));
        setProgramDirOverride(pastaPrograma.path());
        QVERIFY(ShellStation::writeConfigIn(pastaPrograma.path(), c->banco().dataSource()));
        form = std::make_unique<TVelmorForm>(ShellStation::temposCurtos());
        QVERIFY(form->iniciar());
        form->show();
        VelmorMain::auxUsuario = 4;
        VelmorMain::auxGrupoUsu = 1;
        QVERIFY(c->limpar());
    }
    void cleanup()
    {
        for (const QString &caption : {EstacaoFoto::kWebcam, EstacaoFoto::kRtsp})
            if (fecharJanela(caption))
                QTRY_VERIFY_WITH_TIMEOUT(!EstacaoFoto::rodando(caption), 10000);
    }
    void cleanupTestCase()
    {
        form.reset();
        setProgramDirOverride(QString());
    }

    // The screen hands the converter the file, the people's folder and the id; the converter
    // stores <id>.jpg fitted into the portrait, and the screen shows that very picture.
    void importarComConversor()
    {
        QVERIFY(c->pessoa(71, "LAURA") && c->sql("UPDATE PESSOA SET CD_TIPO_PES = 'C', ID_CODIGO_PRT_PES = 1"));
        const QString conversor = installPath(QStringLiteral("ImageConverter"));
        QFile::remove(conversor);
        QVERIFY(QFile::copy(QStringLiteral(VELMOR_BIN_DIR "/ImageConverter"), conversor));
        // Long enough for the converter to start and write under a loaded machine.
        TCadPessoas::temposPadrao().mostrarImportada = 5000;
        TCadPessoas *p = abrir();
        QVERIFY(p);
        QVERIFY(selecionar(p, 71));
        QTemporaryDir origem;
        QImage img(1280, 720, QImage::Format_RGB32);
        img.fill(QColor(200, 30, 60));
        QVERIFY(img.save(origem.filePath("paisagem.JPG"), "JPG"));
        p->setEscolherArquivo([&origem] { return origem.filePath("paisagem.JPG"); });
        Mensagens::clear();
        p->btnImportar()->click();
        const QString arquivo = c->pastaFotos() + QStringLiteral("71.jpg");
        QTRY_VERIFY_WITH_TIMEOUT(!p->foto()->pixmap().isNull(), 15000);
        const QImage gravada(arquivo);
        QCOMPARE(gravada.size(), foto::kRetrato);
        // Cut at the sides, white above and below the 292 rows of the picture.
        QVERIFY(qAbs(gravada.pixelColor(176, 216).red() - 200) < 20);
        QCOMPARE(gravada.pixelColor(176, 30).lightness() > 240, true);
        QCOMPARE(p->foto()->pixmap().toImage(), gravada.convertToFormat(p->foto()->pixmap().toImage().format()));
        QVERIFY2(Mensagens::recorded().isEmpty(), qPrintable(Mensagens::recorded().join('\n')));
        form->FechaJanelas(3);
        // The converter would stay 10 s more: the one this test's screen started is ended.
        for (qint64 pid : processosDe(conversor))
            ::kill(pid_t(pid), SIGTERM);
        QTRY_VERIFY_WITH_TIMEOUT(processosDe(conversor).isEmpty(), 10000);
    }

    // The real stations started by the screen's buttons from the "0019" it builds: the RTSP
    // station opens the database through the screen's connection string (it would end without
    // its camera row) and the channel comes up on its port; the webcam button closes it and
    // starts the webcam station, which the channel reaches in turn.
    void estacoesReais()
    {
        CameraRtspSim camera;
        QVERIFY2(camera.iniciar(), qPrintable(camera.erro()));
        QVERIFY(c->sql(QStringLiteral("DELETE FROM RTSPPHOTOSTATION")));
        QVERIFY(c->sql(QStringLiteral("INSERT INTO RTSPPHOTOSTATION (DS_LOCAL_RTS, DS_RTSP_CONNECT_RTS, CD_USUARIO_RTS, "
                                      "TS_CADASTRO_RTS, CD_STATUS_RTS) VALUES ('Portaria', '%1', 1, NOW(), 'ATIVO')")
                           .arg(camera.endereco())));
        QVERIFY(c->sql(QStringLiteral("UPDATE PARAMETROS SET CD_PORTA_FOTOS_PAR = %1").arg(freePort())));
        for (const char *nome : {"WebcamPhotoStation", "RtspPhotoStation"}) {
            QFile::remove(installPath(QString::fromLatin1(nome)));
            QVERIFY(QFile::copy(QStringLiteral(VELMOR_BIN_DIR "/") + QString::fromLatin1(nome), installPath(QString::fromLatin1(nome))));
        }
        TCadPessoas::temposPadrao().iniciarEstacao = 300;
        TCadPessoas *p = abrir();
        QVERIFY(p);
        p->btnRtsp()->click();
        QTRY_VERIFY_WITH_TIMEOUT(EstacaoFoto::rodando(EstacaoFoto::kRtsp), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(p->canalFotos()->conectado(), 20000);
        p->btnWebCam()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!EstacaoFoto::rodando(EstacaoFoto::kRtsp), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(EstacaoFoto::rodando(EstacaoFoto::kWebcam), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(p->canalFotos()->conectado(), 20000);
        form->FechaJanelas(3);
    }
};

QTEST_MAIN(TstPhotoTela)
#include "tst_photo_tela.moc"
