// The picture rules: where the portrait fit puts a picture, the webcam crop and stamp, the
// preview modes' pixel rules, and telling a whole JPEG from one cut short.
#include "RegrasImagem.h"

#include <QBuffer>
#include <QImageWriter>
#include <QTest>

using namespace velmor::foto;

class TstPhotoImagem : public QObject {
    Q_OBJECT

    static QByteArray jpeg(const QImage &img, bool progressivo = false)
    {
        QByteArray b;
        QBuffer buf(&b);
        buf.open(QIODevice::WriteOnly);
        QImageWriter w(&buf, "JPG");
        w.setProgressiveScanWrite(progressivo);
        w.write(img);
        return b;
    }
    // A frame of w × 1 pixels given as B, G, R triples (the fourth byte is set to 0).
    static QImage linha(const QList<std::array<int, 3>> &px)
    {
        QImage img(int(px.size()), 1, QImage::Format_RGB32);
        uchar *d = img.bits();
        for (int i = 0; i < px.size(); ++i) {
            d[4 * i] = uchar(px[i][0]);
            d[4 * i + 1] = uchar(px[i][1]);
            d[4 * i + 2] = uchar(px[i][2]);
            d[4 * i + 3] = 0;
        }
        return img;
    }

private slots:
    // The five cases of the fit, in the order they are tried, with the worked examples.
    void encaixe_data()
    {
        QTest::addColumn<QSize>("imagem");
        QTest::addColumn<QSize>("caixa");
        QTest::addColumn<QRect>("esperado");
        const QSize R = kRetrato;
        QTest::newRow("1 tamanho da caixa") << QSize(352, 432) << R << QRect(0, 0, 352, 432);
        QTest::newRow("2 alta 480x640") << QSize(480, 640) << R << QRect(17, 5, 317, 422);
        QTest::newRow("2 quadrada maior que a caixa") << QSize(432, 432) << R << QRect(-35, 5, 422, 422);
        QTest::newRow("2 alta de 12 MP") << QSize(3000, 4000) << R << QRect(17, 5, 317, 422);
        QTest::newRow("3 alta menor que a caixa") << QSize(200, 300) << R << QRect(76, 66, 200, 300);
        QTest::newRow("4 larga e estreita 300x200") << QSize(300, 200) << R << QRect(26, 116, 300, 200);
        QTest::newRow("4 larga, quase a caixa") << QSize(351, 100) << R << QRect(0, 166, 351, 100);
        QTest::newRow("5 larga 1280x720") << QSize(1280, 720) << R << QRect(-83, 70, 518, 292);
        QTest::newRow("5 larga 1920x1080") << QSize(1920, 1080) << R << QRect(-83, 70, 518, 292);
        QTest::newRow("5 a largura da caixa") << QSize(352, 300) << R << QRect(-83, -5, 518, 442);
        QTest::newRow("caixa RTSP 1920x1080") << QSize(1920, 1080) << kCaixaRtsp << QRect(-83, 70, 516, 290);
    }
    void encaixe()
    {
        QFETCH(QSize, imagem);
        QFETCH(QSize, caixa);
        QFETCH(QRect, esperado);
        QCOMPARE(encaixeRetrato(imagem.width(), imagem.height(), caixa), esperado);
    }

    // The fitted canvas has exactly the box's size; the picture covers its rectangle and the
    // rest is white.
    void ajuste()
    {
        QImage img(300, 200, QImage::Format_RGB32);
        img.fill(QColor(200, 0, 0));
        const QImage r = ajustarRetrato(img);
        QCOMPARE(r.size(), kRetrato);
        QCOMPARE(r.pixelColor(26, 116), QColor(200, 0, 0));
        QCOMPARE(r.pixelColor(325, 315), QColor(200, 0, 0));
        QCOMPARE(r.pixelColor(25, 116), QColor(Qt::white));
        QCOMPARE(r.pixelColor(26, 316), QColor(Qt::white));
    }

    // The crop takes columns 140 to 491 of the frame; rows below a 360-high frame stay black.
    void recorte_data()
    {
        QTest::addColumn<int>("altura");
        QTest::newRow("640x480") << 480;
        QTest::newRow("640x360") << 360;
    }
    void recorte()
    {
        QFETCH(int, altura);
        QImage q(640, altura, QImage::Format_RGB32);
        for (int x = 0; x < 640; ++x)
            for (int y = 0; y < altura; ++y)
                q.setPixel(x, y, qRgb(x % 256, x / 256, 100));
        const QImage r = recorteFacial(q);
        QCOMPARE(r.size(), QSize(352, 432));
        QCOMPARE(r.pixel(0, 0), q.pixel(140, 0));
        QCOMPARE(r.pixel(351, 359), q.pixel(491, 359));
        QCOMPARE(r.pixel(351, 431), altura > 431 ? q.pixel(491, 431) : qRgb(0, 0, 0));
    }

    // The stamp writes at the bottom-left only.
    void carimbo()
    {
        QImage q(320, 240, QImage::Format_RGB32);
        q.fill(QColor(10, 20, 30));
        const QImage c = carimbarDataHora(q, QDateTime(QDate(2026, 12, 18), QTime(10, 20, 30)));
        QCOMPARE(c.size(), q.size());
        QCOMPARE(c.copy(0, 0, 320, 200), q.copy(0, 0, 320, 200));
        QVERIFY(c.copy(0, 200, 200, 40) != q.copy(0, 200, 200, 40));
        QCOMPARE(c.copy(0, 200, 4, 40), q.copy(0, 200, 4, 40));
    }

    void inverterECinza()
    {
        QImage q = linha({{0, 128, 255}, {10, 20, 30}});
        inverter(q.bits(), q.width(), 1, q.bytesPerLine());
        QCOMPARE(q, linha({{255, 127, 0}, {245, 235, 225}}));
        // (100 × 10 + 128 × 20 + 28 × 30) / 256 = 17; (100 × 255 + 128 × 255 + 28 × 255) / 256 = 255.
        q = linha({{10, 20, 30}, {255, 255, 255}});
        tonsDeCinza(q.bits(), q.width(), 1, q.bytesPerLine());
        QCOMPARE(q, linha({{17, 17, 17}, {255, 255, 255}}));
        QCOMPARE(q.constBits()[3], uchar(0));
    }

    // Only the middle pixel's blue byte differs by delta, so d = 2 × delta and |d| / 4 = delta / 2:
    // below 48 nothing, from 112 full, between (v − 48) × 4. The edge pixels stay 0.
    void mapa_data()
    {
        QTest::addColumn<int>("delta");
        QTest::addColumn<int>("byte");
        QTest::newRow("47 -> 0") << 95 << 0;
        QTest::newRow("48 -> 0") << 96 << 0;
        QTest::newRow("49 -> 4") << 98 << 4;
        QTest::newRow("111 -> 252") << 222 << 252;
        QTest::newRow("112 -> 255") << 224 << 255;
        QTest::newRow("negativa") << -224 << 255;
    }
    void mapa()
    {
        QFETCH(int, delta);
        QFETCH(int, byte);
        const int base = delta < 0 ? 240 : 10;
        const QImage b = linha({{base, 0, 0}, {base, 0, 0}, {base, 0, 0}});
        const QImage a = linha({{base, 0, 0}, {base + delta, 0, 0}, {base, 0, 0}});
        QImage saida(3, 1, QImage::Format_RGB32);
        const double razao = mapaDiferenca(a.constBits(), b.constBits(), saida.bits(), 3, 1, a.bytesPerLine());
        QCOMPARE(saida, linha({{0, 0, 0}, {byte, 0, 0}, {0, 0, 0}}));
        QCOMPARE(razao, byte / (3.0 * 765.0));
        // Laid over the frame: each byte ORed with the map.
        QImage destacado = aplicarModo(a, b, ModoExibicao::DiferencasDestacadas);
        QCOMPARE(destacado.constBits()[4], uchar((base + delta) | byte));
        QCOMPARE(aplicarModo(a, QImage(), ModoExibicao::MapaDiferenca), a);
    }

    // A whole JPEG, baseline or progressive, is complete; cut anywhere it is not.
    void jpegInteiro()
    {
        QImage img(64, 48, QImage::Format_RGB32);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                img.setPixel(x, y, qRgb(x * 4, y * 5, (x * y) % 256));
        for (bool progressivo : {false, true}) {
            const QByteArray b = jpeg(img, progressivo);
            QVERIFY(jpegCompleto(b));
            QVERIFY(jpegCompleto(b + "lixo depois do fim"));
            for (qsizetype n : {qsizetype(2), b.size() / 3, b.size() / 2, b.size() - 2})
                QVERIFY2(!jpegCompleto(b.left(n)), qPrintable(QString::number(n)));
        }
        QVERIFY(!jpegCompleto(QByteArray("\x89PNG\r\n\x1a\n", 8)));
        QVERIFY(extensaoJpegAceita(QStringLiteral("/a/b.jpeg")));
        QVERIFY(extensaoJpegAceita(QStringLiteral("b.JpG")));
        QVERIFY(!extensaoJpegAceita(QStringLiteral("b.png")));
        QVERIFY(!extensaoJpegAceita(QStringLiteral("jpg")));
    }
};

QTEST_MAIN(TstPhotoImagem)
#include "tst_photo_imagem.moc"
