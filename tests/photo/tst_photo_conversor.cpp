// The image converter over real files: the program started as the screens start it stores
// <folder><code>.jpg with the picture where the fit rule puts it; other types, broken files
// and codes that name another place store nothing; the manual button writes _thumb.JPG.
#include "Mensagem.h"
#include "RegrasImagem.h"
#include "TConversor.h"

#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace velmor;
using namespace velmor::foto;

namespace {
const QColor kCor(20, 90, 220);

// The written portrait shows the picture on `alvo` and white around it: checked a few pixels
// inside and outside each edge that lies within the box (JPEG blurs the edge itself).
void conferirEncaixe(const QImage &r, const QRect &alvo)
{
    QCOMPARE(r.size(), kRetrato);
    const QRect dentro = alvo.intersected(QRect(QPoint(0, 0), kRetrato)).adjusted(3, 3, -3, -3);
    auto perto = [](QColor a, QColor b) {
        return qAbs(a.red() - b.red()) < 24 && qAbs(a.green() - b.green()) < 24 && qAbs(a.blue() - b.blue()) < 24;
    };
    for (const QPoint &p : {dentro.topLeft(), dentro.topRight(), dentro.bottomLeft(), dentro.bottomRight(), dentro.center()})
        QVERIFY2(perto(r.pixelColor(p), kCor), qPrintable(QStringLiteral("dentro %1,%2").arg(p.x()).arg(p.y())));
    const QPoint c = alvo.center();
    QList<QPoint> fora;
    if (alvo.left() > 3)
        fora << QPoint(alvo.left() - 3, c.y());
    if (alvo.right() < kRetrato.width() - 4)
        fora << QPoint(alvo.right() + 3, c.y());
    if (alvo.top() > 3)
        fora << QPoint(c.x(), alvo.top() - 3);
    if (alvo.bottom() < kRetrato.height() - 4)
        fora << QPoint(c.x(), alvo.bottom() + 3);
    for (const QPoint &p : fora)
        QVERIFY2(perto(r.pixelColor(p), Qt::white), qPrintable(QStringLiteral("fora %1,%2").arg(p.x()).arg(p.y())));
}
} // namespace

class TstPhotoConversor : public QObject {
    Q_OBJECT
    QTemporaryDir fontes;
    QString conversor = QStringLiteral(VELMOR_BIN_DIR "/ImageConverter");

    // The test's picture files: JPEGs of a flat colour in the sizes that matter, written by
    // the JPEG encoder as a camera or editor would leave them, and the broken ones.
    void escrever(const QString &nome, QSize tamanho, const char *formato = "JPG")
    {
        QImage img(tamanho, QImage::Format_RGB32);
        img.fill(kCor);
        QImageWriter w(fontes.filePath(nome), formato);
        w.setQuality(92);
        QVERIFY2(w.write(img), qPrintable(w.errorString()));
    }

private slots:
    void initTestCase()
    {
        Mensagens::startRecording();
        escrever(QStringLiteral("352x432.jpg"), {352, 432});
        escrever(QStringLiteral("1280x720.JPG"), {1280, 720});
        escrever(QStringLiteral("480x640.jpg"), {480, 640});
        escrever(QStringLiteral("300x200.jpg"), {300, 200});
        escrever(QStringLiteral("200x300.jpg"), {200, 300});
        escrever(QStringLiteral("retrato.jpeg"), {480, 640});
        escrever(QStringLiteral("12mp.jpg"), {4000, 3000});
        escrever(QStringLiteral("foto.png"), {300, 200}, "PNG");
        escrever(QStringLiteral("png_disfarcado.jpg"), {300, 200}, "PNG");
        QFile inteiro(fontes.filePath(QStringLiteral("1280x720.JPG")));
        QVERIFY(inteiro.open(QIODevice::ReadOnly));
        QFile cortado(fontes.filePath(QStringLiteral("cortado.jpg")));
        QVERIFY(cortado.open(QIODevice::WriteOnly));
        cortado.write(inteiro.readAll().chopped(400));
    }
    void init() { Mensagens::clear(); }

    // The program as the screens start it: source, folder with its separator, code.
    void programa_data()
    {
        QTest::addColumn<QString>("arquivo");
        QTest::addColumn<QRect>("alvo");
        QTest::newRow("tamanho do retrato") << "352x432.jpg" << QRect(0, 0, 352, 432);
        QTest::newRow("larga, cortada dos lados") << "1280x720.JPG" << QRect(-83, 70, 518, 292);
        QTest::newRow("alta") << "480x640.jpg" << QRect(17, 5, 317, 422);
        QTest::newRow("pequena larga") << "300x200.jpg" << QRect(26, 116, 300, 200);
        QTest::newRow("pequena alta") << "200x300.jpg" << QRect(76, 66, 200, 300);
        QTest::newRow("extensão .jpeg") << "retrato.jpeg" << QRect(17, 5, 317, 422);
        QTest::newRow("12 megapixels") << "12mp.jpg" << QRect(-83, 21, 518, 389);
    }
    void programa()
    {
        QFETCH(QString, arquivo);
        QFETCH(QRect, alvo);
        QTemporaryDir destino;
        QProcess p;
        p.start(conversor, {fontes.filePath(arquivo), destino.path() + QLatin1Char('/'), QStringLiteral("71")});
        QVERIFY(p.waitForStarted());
        const QString foto = destino.filePath(QStringLiteral("71.jpg"));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(foto), 15000);
        // Written whole at once: what exists is the finished photo.
        QImage r;
        QVERIFY(r.load(foto, "JPG"));
        conferirEncaixe(r, alvo);
        QCOMPARE(QDir(destino.path()).entryList(QDir::Files), QStringList{QStringLiteral("71.jpg")});
        p.terminate();
        QVERIFY(p.waitForFinished(10000));
    }

    // What is refused stores nothing and tells why; a started conversion still closes.
    void recusas_data()
    {
        QTest::addColumn<QString>("arquivo");
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QString>("mensagem");
        const QString tipo = QStringLiteral("Tipo de Arquivo Invalido, apenas Tipo \"jpg\" ou \"jpeg\"");
        const QString erro = QStringLiteral("Erro ao carregar imagem");
        QTest::newRow("png") << "foto.png" << "72" << tipo;
        QTest::newRow("png com nome de jpg") << "png_disfarcado.jpg" << "72" << erro;
        QTest::newRow("jpeg cortado") << "cortado.jpg" << "72" << erro;
        QTest::newRow("arquivo ausente") << "nao_existe.jpg" << "72" << erro;
        QTest::newRow("código com caminho") << "300x200.jpg" << "../72" << erro;
    }
    void recusas()
    {
        QFETCH(QString, arquivo);
        QFETCH(QString, codigo);
        QFETCH(QString, mensagem);
        QTemporaryDir destino;
        QDir(destino.path()).mkdir(QStringLiteral("sub"));
        TConversor c({fontes.filePath(arquivo), destino.filePath(QStringLiteral("sub")) + QLatin1Char('/'), codigo}, 50);
        QSignalSpy fim(&c, &TConversor::encerrar);
        QVERIFY(!c.iniciar());
        QCOMPARE(Mensagens::recorded(), QStringList{mensagem});
        QVERIFY(fim.wait(5000));
        QCOMPARE(QDir(destino.filePath(QStringLiteral("sub"))).entryList(QDir::Files), QStringList());
        QCOMPARE(QDir(destino.path()).entryList(QDir::Files), QStringList());
    }

    // Without arguments nothing happens until the button: the pick is stored beside itself as
    // <name>_thumb.JPG and shown; the window does not close by itself.
    void manual()
    {
        QTemporaryDir pasta;
        QVERIFY(QFile::copy(fontes.filePath(QStringLiteral("300x200.jpg")), pasta.filePath(QStringLiteral("casa.jpg"))));
        TConversor c({}, 50);
        QVERIFY(!c.iniciar());
        QVERIFY(!c.fechamento().isActive());
        QCOMPARE(c.windowTitle(), QStringLiteral("Conversor de Imagem"));
        c.setEscolherArquivo([&] { return pasta.filePath(QStringLiteral("casa.jpg")); });
        c.btnImagem()->click();
        QImage r;
        QVERIFY(r.load(pasta.filePath(QStringLiteral("casa_thumb.JPG")), "JPG"));
        conferirEncaixe(r, QRect(26, 116, 300, 200));
        QCOMPARE(c.logo()->pixmap().size(), kRetrato);
        QVERIFY(Mensagens::recorded().isEmpty());
    }
};

QTEST_MAIN(TstPhotoConversor)
#include "tst_photo_conversor.moc"
