// The picture inside a Hikvision capture answer, and the rule that only a whole JPEG ever
// replaces a photo.
#include "CapturaFacial.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace velmor;

namespace {
// Makes n bytes that resemble a JPEG only at the ends: FF D8 first, FF D9 last, 'x' between. n
// must be at least 4, since with fewer the two markers overlap or fall outside the array.
QByteArray foto(int n)
{
    QByteArray b(n, 'x');
    b[0] = char(0xFF);
    b[1] = char(0xD8);
    b[n - 2] = char(0xFF);
    b[n - 1] = char(0xD9);
    return b;
}
// Wraps one part as boundary line, headers, blank line and body. The closing "--limite--" is left
// to the caller, and only the first row adds it.
QByteArray parte(const QByteArray &cabecalho, const QByteArray &corpo)
{
    return "--limite\r\n" + cabecalho + "\r\n\r\n" + corpo + "\r\n";
}
} // namespace

// Feeds hand-built multipart answers to the static jpegHikvision(), then checks on a real
// directory that gravarFoto() keeps the old file when the new body is refused.
class TstRegistryCaptura : public QObject {
    Q_OBJECT
private slots:
    void hikvision_data()
    {
        QTest::addColumn<QByteArray>("corpo");
        QTest::addColumn<QByteArray>("esperado");
        QTest::addColumn<QString>("erro");
        const QByteArray f = foto(5000);
        const QByteArray xml = "<CaptureFaceData><faceDataUrl/></CaptureFaceData>";
        QTest::newRow("duas partes") << parte("Content-Type: application/xml\r\nContent-Length:" + QByteArray::number(xml.size()), xml)
                                            + parte("Content-Type: image/jpeg\r\nContent-Length:5000", f) + "--limite--\r\n"
                                     << f << QString();
        // The second part holds a whole JPEG, yet the third part's length without a number makes
        // the expected result an empty picture with the retry message.
        QTest::newRow("terceira sem número")
            << parte("Content-Length:10", "0123456789") + parte("Content-Length:5000", f) + parte("Content-Length: ", "")
            << QByteArray() << "Foto não capturada mude sua posição em frente a facial, tente novamente!";
        QTest::newRow("sem Content-Length") << QByteArray("--limite\r\n\r\nnada\r\n") << QByteArray()
                                            << "Foto não recebida. Verifique o enquadramento correto da Pessoa na silueta exibida na Facial!";
        // One space after the colon is enough for a refusal: the same 5000 bytes pass in the first
        // row, where the header has none.
        QTest::newRow("espaço depois dos dois pontos") << parte("Content-Length: 5000", f) << QByteArray()
                                                       << "Foto não capturada mude sua posição em frente a facial, tente novamente!";
        // The header promises 5000 bytes but only 100 of the picture follow.
        QTest::newRow("corpo curto") << parte("Content-Length:5000", f.left(100)) << QByteArray()
                                     << "Foto não capturada mude sua posição em frente a facial, tente novamente!";
        QTest::newRow("zero") << parte("Content-Length:0", QByteArray()) << QByteArray()
                              << "Foto não capturada mude sua posição em frente a facial, tente novamente!";
    }
    void hikvision()
    {
        QFETCH(QByteArray, corpo);
        QFETCH(QByteArray, esperado);
        QFETCH(QString, erro);
        QString e;
        QCOMPARE(CapturaFacial::jpegHikvision(corpo, &e), esperado);
        QCOMPARE(e, erro);
    }

    // A body that is no whole JPEG never touches the photo.
    void gravarFoto()
    {
        QTemporaryDir d;
        const QString destino = d.filePath("7.jpg");
        QVERIFY(CapturaFacial::gravarFoto(foto(300), destino));
        // Three kinds of bad body: text, a JPEG cut at 200 of its 300 bytes so that the end marker
        // is gone, and nothing at all.
        for (const QByteArray &ruim : {QByteArray("<html>erro</html>"), foto(300).left(200), QByteArray()})
            QVERIFY(!CapturaFacial::gravarFoto(ruim, destino));
        QFile f(destino);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), foto(300));
        // Listing the directory also catches any extra file that a good or a refused store might
        // leave beside the photo.
        QCOMPARE(QDir(d.path()).entryList(QDir::Files), QStringList{"7.jpg"});
    }
};

QTEST_GUILESS_MAIN(TstRegistryCaptura)
#include "tst_registry_captura.moc"
