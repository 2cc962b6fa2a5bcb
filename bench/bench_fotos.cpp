// The photo stations' costs:
//  1. "Tirar Foto" to "0021" at a screen: the RTSP station playing a 1920 × 1080 stream of the
//     GStreamer test camera stores a fitted person's photo (still, BMP, JPEG, fit, copy) and
//     answers; each round times the press until the answer arrives.
//  2. The webcam preview's difference map on a 640 × 480 frame (and the highlighted mode with
//     it), per frame: above 33 ms (30 fps) the preview would skip frames.
//  3. ImageConverter's work on a 12-megapixel JPEG: read, fit and write the portrait.
//
// The first runs on the private test server, reached through the test data source:
//   VELMOR_STATE=<build>/testdb VELMOR_DSN=VelmorTest scripts/db.sh start
//   QT_QPA_PLATFORM=offscreen ODBCSYSINI=<build>/testdb/odbc ODBCINI=<build>/testdb/odbc/odbc.ini \
//   VELMOR_TEST_DSN=VelmorTest <build>/bin/bench_fotos [rounds (20)]
// Without a test server it reports the second only.
#include "BusFraming.h"
#include "CameraRtspSim.h"
#include "Json.h"
#include "RegrasImagem.h"
#include "SchemaTables.h"
#include "TRtspPhotoStation.h"
#include "TestDb.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace velmor;
using namespace velmor::foto;

namespace {

void resumo(const char *nome, std::vector<double> v)
{
    if (v.empty())
        return;
    std::sort(v.begin(), v.end());
    double soma = 0;
    for (double x : v)
        soma += x;
    std::printf("%-44s n=%zu  mean %.2f ms  median %.2f ms  p95 %.2f ms  max %.2f ms\n", nome, v.size(), soma / double(v.size()),
                v[v.size() / 2], v[std::min(v.size() - 1, size_t(double(v.size()) * 0.95))], v.back());
}

bool esperar(const std::function<bool()> &cond, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!cond() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return cond();
}

void mapaDeDiferencas()
{
    QImage a(640, 480, QImage::Format_RGB32), b(640, 480, QImage::Format_RGB32);
    quint32 s = 12345;
    for (QImage *img : {&a, &b})
        for (int y = 0; y < 480; ++y) {
            auto *l = reinterpret_cast<quint32 *>(img->scanLine(y));
            for (int x = 0; x < 640; ++x) {
                s = s * 1664525u + 1013904223u;
                l[x] = s;
            }
        }
    QImage saida(640, 480, QImage::Format_RGB32);
    std::vector<double> soMapa, destacado;
    double r = 0;
    for (int i = 0; i < 300; ++i) {
        QElapsedTimer t;
        t.start();
        r += mapaDiferenca(a.constBits(), b.constBits(), saida.bits(), 640, 480, a.bytesPerLine());
        soMapa.push_back(double(t.nsecsElapsed()) / 1e6);
        t.restart();
        const QImage d = aplicarModo(a, b, ModoExibicao::DiferencasDestacadas, &r);
        destacado.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    resumo("difference map, 640x480 frame", soMapa);
    resumo("highlighted differences (map + OR), 640x480", destacado);
    std::printf("(ratio checksum %.3f)\n", r);
}

void converter12mp()
{
    QTemporaryDir pasta;
    QImage img(4000, 3000, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
    const QString origem = pasta.filePath(QStringLiteral("12mp.jpg"));
    if (!gravarJpeg(img, origem))
        return;
    std::vector<double> tempos;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        if (!converterParaRetrato(origem, pasta.filePath(QStringLiteral("71.jpg"))).isEmpty())
            return;
        tempos.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    resumo("ImageConverter, 12 MP JPEG to the portrait", tempos);
}

void tirarFoto(int rodadas)
{
    test::TestDatabase banco(QStringLiteral("bench_fotos"));
    if (!banco.ok()) {
        std::printf("no test server (%s): photo timing skipped\n", qPrintable(banco.error()));
        return;
    }
    test::CameraRtspSim camera;
    if (!camera.iniciar(QSize(1920, 1080), 30)) {
        std::printf("RTSP test camera did not start: %s\n", qPrintable(camera.erro()));
        return;
    }
    banco.exec(schema::createStatement(QStringLiteral("RTSPPHOTOSTATION")));
    banco.exec(QStringLiteral("INSERT INTO RTSPPHOTOSTATION (DS_LOCAL_RTS, DS_RTSP_CONNECT_RTS, CD_USUARIO_RTS, "
                              "TS_CADASTRO_RTS, CD_STATUS_RTS) VALUES ('Bancada', '%1', 1, NOW(), 'ATIVO')")
                   .arg(camera.endereco()));
    QTemporaryDir pasta;
    QDir().mkpath(pasta.filePath(QStringLiteral("pes/Base64")));
    QTcpServer livre;
    livre.listen(QHostAddress::LocalHost, 0);
    const quint16 porta = livre.serverPort();
    livre.close();
    const QString inicio = Json_0019(QStringLiteral("1"),
                                     QStringLiteral("Provider=MSDASQL.1;User ID=;Data Source=") + banco.dataSource(), "/",
                                     "127.0.0.1", QString::number(porta), pasta.filePath("pes") + '/', pasta.filePath("vis") + '/',
                                     "", "", "S", pasta.filePath("tmp") + '/', "0");
    TRtspPhotoStation estacao(inicio);
    if (!estacao.iniciar() || !esperar([&] { return estacao.fonte()->ativa(); }, 30000)) {
        std::printf("the station did not play the stream\n");
        return;
    }
    QTcpSocket tela;
    BusFraming framing;
    int respostas = 0;
    QObject::connect(&tela, &QTcpSocket::readyRead, [&] { respostas += int(framing.feed(tela.readAll()).size()); });
    tela.connectToHost(QHostAddress::LocalHost, porta);
    if (!tela.waitForConnected(5000))
        return;
    std::vector<double> tempos;
    for (int i = 0; i < rodadas; ++i) {
        tela.write(BusFraming::frame(Json_0020("1", QString::number(100 + i), "PESSOA", "x", "0", "0", "0")));
        if (!esperar([&] { return !estacao.servidor()->pendente().vazio(); }, 5000))
            break;
        const int antes = respostas;
        QElapsedTimer t;
        t.start();
        estacao.btnTirarFoto()->click();
        if (!esperar([&] { return respostas > antes; }, 10000))
            break;
        tempos.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::printf("stream %dx%d\n", estacao.fonte()->tamanhoAtual().width(), estacao.fonte()->tamanhoAtual().height());
    resumo("\"Tirar Foto\" to \"0021\", 1920x1080, fitted", tempos);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int rodadas = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    mapaDeDiferencas();
    converter12mp();
    tirarFoto(rodadas);
    return 0;
}
