// The event and message pop-ups offscreen: their argument lists checked on the window
// (texts, photo, close timer, flashing colour and beeps, position after the rise), and the
// real programs ending by themselves.
#include "OrdalMensagem.h"
#include "Velmor_F_Monitor.h"

#include <QDir>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace velmor::popup;

namespace {

const QColor kVermelho(255, 0, 0);
const QColor kRoxo(0x80, 0, 0x80);
// Fast rise and flashing; the steps and their number stay those of the programs.
const Intervalos kRapido{ 1, 40 };

QColor corEm(QWidget &w, const QPoint &p)
{
    return w.grab().toImage().pixelColor(p);
}

} // namespace

class TstPopups : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void evento_data();
    void evento();
    void eventoAlarmeCobreTudoMenosOEvento();
    void eventoFechaAposOTempo();
    void mensagem_data();
    void mensagem();
    void mensagemAlarmeAtrasDosControles();
    void mensagemFechamento();
    void duasMensagensSobemDoMesmoLugar();
    void programasTerminamSozinhos();

private:
    QTemporaryDir m_dir;
    QString m_foto;
    QList<Bipe> m_bipes;
};

void TstPopups::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QImage img(200, 240, QImage::Format_RGB32);
    img.fill(QColor(10, 200, 30));
    m_foto = m_dir.filePath("4711.jpg");
    QVERIFY(img.save(m_foto, "JPG"));
    // A real picture that is named only ".JPG", and a file that is no picture.
    QVERIFY(img.save(m_dir.filePath(".JPG"), "JPG"));
    QFile lixo(m_dir.filePath("lixo.jpg"));
    QVERIFY(lixo.open(QIODevice::WriteOnly));
    lixo.write("not a picture");
    lixo.close();
    QDir::setCurrent(m_dir.path());
    CartaoPopup::setBipe([this](Bipe b) { m_bipes << b; });
}

void TstPopups::init()
{
    m_bipes.clear();
}

void TstPopups::cleanupTestCase()
{
    CartaoPopup::setBipe({});
}

void TstPopups::evento_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("fechaSozinho");
    QTest::addColumn<int>("intervaloMs");
    QTest::addColumn<QString>("segundos");
    QTest::addColumn<QColor>("alarme");
    QTest::addColumn<bool>("foto");

    const QString foto = m_dir.filePath("4711.jpg");
    QTest::newRow("red alarm, closes after 10 s")
        << QStringList{ "S", "2", "PÂNICO", foto, "Maria Conceição", "101 A", "Portaria", "10" } << true << 10000
        << "10 Seg" << kVermelho << true;
    QTest::newRow("purple alarm")
        << QStringList{ "S", "3", "FORA DE HORÁRIO", foto, "João", "202 B", "Garagem", "7" } << true << 7000
        << "7 Seg" << kRoxo << true;
    QTest::newRow("colour 1, stays until Fechar")
        << QStringList{ "N", "1", "LIBERADO", foto, "Ana", "303", "Hall", "10" } << false << 10000 << "10 Seg"
        << QColor() << true;
    QTest::newRow("colour 4 no alarm")
        << QStringList{ "S", "4", "BOTOEIRA", foto, "", "", "Portão", "3" } << true << 3000 << "3 Seg" << QColor()
        << true;
    QTest::newRow("time not a number gives 5 s")
        << QStringList{ "S", "1", "LIBERADO", foto, "Ana", "303", "Hall", "dez" } << true << 5000 << "dez Seg"
        << QColor() << true;
    QTest::newRow("empty time gives 5 s")
        << QStringList{ "S", "1", "LIBERADO", foto, "Ana", "303", "Hall", "" } << true << 5000 << " Seg" << QColor()
        << true;
    QTest::newRow("photo argument only .JPG, though such a file exists")
        << QStringList{ "S", "2", "PÂNICO", ".JPG", "Ana", "303", "Hall", "10" } << true << 10000 << "10 Seg"
        << kVermelho << false;
    QTest::newRow("photo missing")
        << QStringList{ "S", "1", "LIBERADO", m_dir.filePath("9999.JPG"), "Ana", "303", "Hall", "10" } << true
        << 10000 << "10 Seg" << QColor() << false;
    QTest::newRow("photo file is no picture")
        << QStringList{ "S", "1", "LIBERADO", m_dir.filePath("lixo.jpg"), "Ana", "303", "Hall", "10" } << true
        << 10000 << "10 Seg" << QColor() << false;
    QTest::newRow("missing arguments") << QStringList{} << false << 5000 << " Seg" << QColor() << false;
    QTest::newRow("only the first three")
        << QStringList{ "S", "2", "PÂNICO" } << true << 5000 << " Seg" << kVermelho << false;
}

void TstPopups::evento()
{
    QFETCH(QStringList, args);
    QFETCH(bool, fechaSozinho);
    QFETCH(int, intervaloMs);
    QFETCH(QString, segundos);
    QFETCH(QColor, alarme);
    QFETCH(bool, foto);

    Velmor_F_Monitor w(ArgumentosEvento::deLinhaDeComando(QStringList{ "EventScreen" } + args), kRapido);
    QSignalSpy subiu(&w, &CartaoPopup::subidaConcluida);
    w.show();

    QCOMPARE(w.windowTitle(), QString("V"));
    QCOMPARE(w.size(), QSize(491, 214));
    QVERIFY(w.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(w.windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(w.pnEvento->text(), args.value(2));
    QCOMPARE(w.lbNome->text(), args.value(4));
    QCOMPARE(w.lbUnidade->text(), args.value(5));
    QCOMPARE(w.lbLocal->text(), args.value(6));
    QCOMPARE(w.lbTimeMon->text(), segundos);
    QCOMPARE(w.lbTimeMon->isVisible(), fechaSozinho);
    QCOMPARE(w.tmMensagem.isActive(), fechaSozinho);
    QCOMPARE(w.tmMensagem.interval(), intervaloMs);
    QCOMPARE(w.fotoCarregada(), foto);
    if (foto)
        QCOMPARE(w.Image1->pixmap().toImage().pixelColor(70, 70).green() > 150, true);
    QVERIFY(w.focusWidget() == nullptr);
    QCOMPARE(w.SpeedButton1->focusPolicy(), Qt::NoFocus);

    // The card starts 70 pixels above the bottom edge at the left, and rises 190 pixels.
    const QSize tela = tamanhoTela();
    QVERIFY(subiu.wait(5000));
    QCOMPARE(w.contadorSubida(), 190);
    QCOMPARE(w.pos(), QPoint(0, tela.height() - 260));

    if (alarme.isValid()) {
        QVERIFY(w.shpAlerta->isVisible());
        QCOMPARE(w.shpAlerta->geometry(), w.rect());
        QTRY_VERIFY_WITH_TIMEOUT(w.shpAlerta->solida(), 2000);
        QCOMPARE(w.shpAlerta->cor(), alarme);
        QTRY_VERIFY_WITH_TIMEOUT(!w.shpAlerta->solida(), 2000);
        QTRY_VERIFY_WITH_TIMEOUT(w.shpAlerta->solida(), 2000);
        // One start beep, then the information beep at every turn to the colour.
        QVERIFY(m_bipes.size() >= 3);
        QCOMPARE(m_bipes.first(), Bipe::Padrao);
        for (int i = 1; i < m_bipes.size(); ++i)
            QCOMPARE(m_bipes.at(i), Bipe::Informacao);
    } else {
        QVERIFY(!w.shpAlerta->isVisible());
        QVERIFY(!w.tmPisca.isActive());
        QCOMPARE(m_bipes, QList<Bipe>{ Bipe::Padrao });
    }
}

void TstPopups::eventoAlarmeCobreTudoMenosOEvento()
{
    const QStringList args{ "EventScreen", "N", "2", "PÂNICO", m_foto, "Maria", "101", "Portaria", "10" };
    Velmor_F_Monitor w(ArgumentosEvento::deLinhaDeComando(args), kRapido);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTRY_VERIFY_WITH_TIMEOUT(w.shpAlerta->solida(), 2000);
    // Solid, the colour hides the photo, the name frame and the button; the event stays.
    QCOMPARE(corEm(w, w.Image1->geometry().center()), kVermelho);
    QCOMPARE(corEm(w, w.quadro->geometry().center()), kVermelho);
    QCOMPARE(corEm(w, w.SpeedButton1->geometry().center()), kVermelho);
    QVERIFY(corEm(w, w.pnEvento->geometry().topLeft() + QPoint(3, 3)) != kVermelho);
    QTRY_VERIFY_WITH_TIMEOUT(!w.shpAlerta->solida(), 2000);
    QVERIFY(corEm(w, w.Image1->geometry().center()).green() > 150);
    // "Fechar" works whatever the shape shows.
    QTest::mouseClick(w.SpeedButton1, Qt::LeftButton);
    QVERIFY(!w.isVisible());
}

void TstPopups::eventoFechaAposOTempo()
{
    const QStringList args{ "EventScreen", "S", "1", "LIBERADO", m_foto, "Ana", "303", "Hall", "1" };
    Velmor_F_Monitor w(ArgumentosEvento::deLinhaDeComando(args), kRapido);
    w.show();
    QElapsedTimer t;
    t.start();
    QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 5000);
    QVERIFY(t.elapsed() >= 900);
}

void TstPopups::mensagem_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("fechaSozinho");
    QTest::addColumn<bool>("pisca");
    QTest::addColumn<QString>("texto");

    const QString alerta = "ResetPark -->> oghtre - Erro Sql INSERT INTO LOG_RESET_VAGA";
    QTest::newRow("closes after two minutes, flashes") << QStringList{ "S", "S", alerta } << true << true << alerta;
    QTest::newRow("stays, no flashing") << QStringList{ "N", "N", "Texto com ção" } << false << false << "Texto com ção";
    QTest::newRow("flag other than S") << QStringList{ "s", "sim", "x" } << false << false << "x";
    QTest::newRow("missing arguments") << QStringList{} << false << false << "";
}

void TstPopups::mensagem()
{
    QFETCH(QStringList, args);
    QFETCH(bool, fechaSozinho);
    QFETCH(bool, pisca);
    QFETCH(QString, texto);

    OrdalMensagem w(QStringList{ "MessageScreen" } + args, kRapido);
    QSignalSpy subiu(&w, &CartaoPopup::subidaConcluida);
    w.show();
    QCOMPARE(w.windowTitle(), QString("OrdalMensagem"));
    QCOMPARE(w.size(), QSize(477, 269));
    QCOMPARE(w.Label1->text(), QString("MENSAGEM"));
    QCOMPARE(w.mmMensagem->toPlainText(), texto);
    QVERIFY(w.mmMensagem->isReadOnly());
    QCOMPARE(w.tmMensagem.isActive(), fechaSozinho);
    QCOMPARE(w.tmMensagem.interval(), OrdalMensagem::kFechamentoMs);

    // Bottom-right corner, 70 pixels above the edge, then 270 pixels up.
    const QSize tela = tamanhoTela();
    QVERIFY(subiu.wait(5000));
    QCOMPARE(w.pos(), QPoint(tela.width() - 477, tela.height() - 340));

    QCOMPARE(w.shpAlerta->isVisible(), pisca);
    if (pisca) {
        QTRY_VERIFY_WITH_TIMEOUT(w.shpAlerta->solida(), 2000);
        QCOMPARE(w.shpAlerta->cor(), kVermelho);
        QTRY_VERIFY_WITH_TIMEOUT(!w.shpAlerta->solida(), 2000);
        QTRY_VERIFY_WITH_TIMEOUT(w.shpAlerta->solida(), 2000);
    }
    // The error beep at the start, and no beep while flashing.
    QCOMPARE(m_bipes, QList<Bipe>{ Bipe::Erro });
}

void TstPopups::mensagemAlarmeAtrasDosControles()
{
    OrdalMensagem w({ "MessageScreen", "N", "S", "Alerta" }, kRapido);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTRY_VERIFY_WITH_TIMEOUT(w.shpAlerta->solida(), 2000);
    QCOMPARE(corEm(w, QPoint(10, 10)), kVermelho);
    QVERIFY(corEm(w, w.mmMensagem->geometry().center()) != kVermelho);
    QVERIFY(corEm(w, w.btnFechaMensagem->geometry().center()) != kVermelho);
}

void TstPopups::mensagemFechamento()
{
    {
        OrdalMensagem w({ "MessageScreen", "S", "N", "fecha sozinha" }, kRapido, 300);
        w.show();
        QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 5000);
    }
    {
        OrdalMensagem w({ "MessageScreen", "N", "S", "fica" }, kRapido, 300);
        w.show();
        QVERIFY(!w.tmMensagem.isActive());
        QTest::mouseClick(w.btnFechaMensagem, Qt::LeftButton);
        QVERIFY(!w.isVisible());
    }
}

void TstPopups::duasMensagensSobemDoMesmoLugar()
{
    OrdalMensagem a({ "MessageScreen", "N", "N", "primeira" }, kRapido);
    a.show();
    OrdalMensagem b({ "MessageScreen", "N", "N", "segunda" }, kRapido);
    QSignalSpy subiuB(&b, &CartaoPopup::subidaConcluida);
    b.show();
    QVERIFY(subiuB.wait(5000));
    QTRY_VERIFY(!a.subindo());
    QCOMPARE(a.pos(), b.pos());
}

void TstPopups::programasTerminamSozinhos()
{
    // The real EventScreen closes itself after the display time.
    QProcess evento;
    evento.start(QStringLiteral(VELMOR_BIN_DIR "/EventScreen"),
                 { "S", "2", "PÂNICO", m_foto, "Maria", "101", "Portaria", "1" });
    QVERIFY(evento.waitForStarted(5000));
    QVERIFY2(evento.waitForFinished(10000), "EventScreen still open after its time");
    QCOMPARE(evento.exitStatus(), QProcess::NormalExit);
    QCOMPARE(evento.exitCode(), 0);

    // Without any display the message pop-up ends at once instead of failing.
    QProcess mensagem;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *v : { "QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY" })
        env.remove(QString::fromLatin1(v));
    mensagem.setProcessEnvironment(env);
    mensagem.start(QStringLiteral(VELMOR_BIN_DIR "/MessageScreen"), { "N", "S", "sem tela" });
    QVERIFY(mensagem.waitForFinished(10000));
    QCOMPARE(mensagem.exitStatus(), QProcess::NormalExit);
    QCOMPARE(mensagem.exitCode(), 0);
}

QTEST_MAIN(TstPopups)
#include "tst_popups.moc"
