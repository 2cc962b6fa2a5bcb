#include "RegrasImagem.h"

#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QImageReader>
#include <QImageWriter>
#include <QLocale>
#include <QPainter>
#include <QSaveFile>

#include <cmath>
#include <cstdlib>

namespace velmor::foto {

QRect encaixeRetrato(int w, int h, QSize caixa)
{
    const int W = caixa.width();
    const int H = caixa.height();
    double escala = 0;
    if (h == H && w == W)
        escala = 0;
    else if (h >= w && h >= H)
        escala = double(W) / h * 1.2;
    else if (w < h || w < W)
        escala = 0;
    else
        escala = double(H) / w * 1.2;
    int largura = w;
    int altura = h;
    if (escala > 0) {
        // nearbyint rounds halves to even under the default rounding mode.
        largura = int(std::nearbyint(w * escala));
        altura = int(std::nearbyint(h * escala));
    }
    return QRect((W - largura) / 2, (H - altura) / 2, largura, altura);
}

QImage ajustarRetrato(const QImage &origem, QSize caixa)
{
    QImage tela(caixa, QImage::Format_RGB32);
    tela.fill(Qt::white);
    if (origem.isNull())
        return tela;
    const QRect alvo = encaixeRetrato(origem.width(), origem.height(), caixa);
    QPainter p(&tela);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(alvo, origem);
    return tela;
}

QImage recorteFacial(const QImage &quadro)
{
    QImage tela(kRetrato, QImage::Format_RGB32);
    tela.fill(Qt::black);
    QPainter p(&tela);
    p.drawImage(QPoint(kDeslocamentoRecorte, 0), quadro);
    return tela;
}

QImage carimbarDataHora(const QImage &quadro, const QDateTime &momento)
{
    QImage copia = quadro.convertToFormat(QImage::Format_RGB32);
    QPainter p(&copia);
    QFont fonte(QStringLiteral("Arial"));
    fonte.setPointSize(10);
    p.setFont(fonte);
    p.setPen(Qt::white);
    const QFontMetrics m(fonte);
    const int topo = copia.height() - (m.height() + 4);
    // The text's top-left corner goes where the frame's own stamp has it.
    p.drawText(QPoint(4, topo + m.ascent()), QLocale::system().toString(momento, QLocale::ShortFormat));
    return copia;
}

QStringList nomesModos()
{
    return {QStringLiteral("Normal"), QStringLiteral("Inverted"), QStringLiteral("Gray Scale"),
            QStringLiteral("Difference map"), QStringLiteral("Highlighted differences"), QStringLiteral("Surveillance")};
}

void inverter(uint8_t *pixels, int largura, int altura, qsizetype bytesPorLinha)
{
    for (int y = 0; y < altura; ++y) {
        uint8_t *l = pixels + y * bytesPorLinha;
        for (int x = 0; x < largura; ++x) {
            l[4 * x] = uint8_t(255 - l[4 * x]);
            l[4 * x + 1] = uint8_t(255 - l[4 * x + 1]);
            l[4 * x + 2] = uint8_t(255 - l[4 * x + 2]);
        }
    }
}

void tonsDeCinza(uint8_t *pixels, int largura, int altura, qsizetype bytesPorLinha)
{
    for (int y = 0; y < altura; ++y) {
        uint8_t *l = pixels + y * bytesPorLinha;
        for (int x = 0; x < largura; ++x) {
            uint8_t *px = l + 4 * x;
            const auto g = uint8_t((100 * px[0] + 128 * px[1] + 28 * px[2]) / 256);
            px[0] = px[1] = px[2] = g;
        }
    }
}

double mapaDiferenca(const uint8_t *a, const uint8_t *b, uint8_t *saida, int largura, int altura,
                     qsizetype bytesPorLinha)
{
    quint64 soma = 0;
    for (int y = 0; y < altura; ++y) {
        const uint8_t *la = a + y * bytesPorLinha;
        const uint8_t *lb = b + y * bytesPorLinha;
        uint8_t *ls = saida + y * bytesPorLinha;
        std::fill(ls, ls + 4 * qsizetype(largura), uint8_t(0));
        for (int i = 4; i < 4 * (largura - 1); ++i) {
            if ((i & 3) == 3)
                continue;
            const int d = (la[i - 4] + 2 * la[i] + la[i + 4]) - (lb[i - 4] + 2 * lb[i] + lb[i + 4]);
            const int v = std::abs(d) / 4;
            const uint8_t r = v < 48 ? 0 : v >= 112 ? 255 : uint8_t((v - 48) * 4);
            ls[i] = r;
            soma += r;
        }
    }
    const double total = double(largura) * altura * 765.0;
    return total > 0 ? double(soma) / total : 0.0;
}

void destacar(uint8_t *quadro, const uint8_t *mapa, int largura, int altura, qsizetype bytesPorLinha)
{
    // Whole pixels at a time: the three colour bytes ORed, the fourth left as it is.
    for (int y = 0; y < altura; ++y) {
        auto *l = reinterpret_cast<uint32_t *>(quadro + y * bytesPorLinha);
        const auto *m = reinterpret_cast<const uint32_t *>(mapa + y * bytesPorLinha);
        for (int x = 0; x < largura; ++x)
            l[x] |= m[x] & 0x00FFFFFFu;
    }
}

QImage aplicarModo(const QImage &quadro, const QImage &anterior, ModoExibicao modo, double *razao)
{
    if (razao)
        *razao = 0;
    QImage q = quadro.convertToFormat(QImage::Format_RGB32);
    switch (modo) {
    case ModoExibicao::Normal:
        return q;
    case ModoExibicao::Invertido:
        inverter(q.bits(), q.width(), q.height(), q.bytesPerLine());
        return q;
    case ModoExibicao::Cinza:
        tonsDeCinza(q.bits(), q.width(), q.height(), q.bytesPerLine());
        return q;
    case ModoExibicao::MapaDiferenca:
    case ModoExibicao::DiferencasDestacadas:
    case ModoExibicao::Vigilancia: {
        if (anterior.size() != q.size())
            return q;
        const QImage b = anterior.convertToFormat(QImage::Format_RGB32);
        QImage mapa(q.size(), QImage::Format_RGB32);
        const double r = mapaDiferenca(q.constBits(), b.constBits(), mapa.bits(), q.width(), q.height(), q.bytesPerLine());
        if (razao)
            *razao = r;
        if (modo == ModoExibicao::MapaDiferenca)
            return mapa;
        destacar(q.bits(), mapa.constBits(), q.width(), q.height(), q.bytesPerLine());
        return q;
    }
    }
    return q;
}

bool extensaoJpegAceita(const QString &arquivo)
{
    const QString ext = QFileInfo(arquivo).suffix().toUpper();
    return ext == QLatin1String("JPG") || ext == QLatin1String("JPEG");
}

bool jpegCompleto(const QByteArray &bytes)
{
    const auto *d = reinterpret_cast<const uint8_t *>(bytes.constData());
    const qsizetype n = bytes.size();
    if (n < 4 || d[0] != 0xFF || d[1] != 0xD8)
        return false;
    qsizetype i = 2;
    while (i + 1 < n) {
        if (d[i] != 0xFF)
            return false;
        uint8_t marcador = d[i + 1];
        if (marcador == 0xFF) {   // fill byte before a marker
            ++i;
            continue;
        }
        i += 2;
        if (marcador == 0xD9)
            return true;
        if (marcador == 0x01 || (marcador >= 0xD0 && marcador <= 0xD7))
            continue;
        if (i + 1 >= n)
            return false;
        const int tamanho = (d[i] << 8) | d[i + 1];
        if (tamanho < 2 || i + tamanho > n)
            return false;
        i += tamanho;
        if (marcador != 0xDA)
            continue;
        // Entropy-coded data runs to the next marker that is neither a stuffed 0xFF00 nor a
        // restart marker.
        while (i + 1 < n) {
            if (d[i] == 0xFF && d[i + 1] != 0x00 && !(d[i + 1] >= 0xD0 && d[i + 1] <= 0xD7) && d[i + 1] != 0xFF)
                break;
            ++i;
        }
        if (i + 1 >= n)
            return false;
    }
    return false;
}

QImage lerJpeg(const QString &arquivo, QString *erro)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly)) {
        if (erro)
            *erro = f.errorString();
        return {};
    }
    const QByteArray bytes = f.readAll();
    if (!jpegCompleto(bytes)) {
        if (erro)
            *erro = QStringLiteral("JPEG incompleto ou inválido");
        return {};
    }
    QImage img;
    if (!img.loadFromData(bytes, "JPG")) {
        if (erro)
            *erro = QStringLiteral("JPEG ilegível");
        return {};
    }
    return img;
}

bool gravarJpeg(const QImage &imagem, const QString &arquivo, int qualidade, QString *erro)
{
    // Written whole or not at all: a reader never sees half a photo.
    QSaveFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly)) {
        if (erro)
            *erro = f.errorString();
        return false;
    }
    QImageWriter w(&f, "JPG");
    w.setQuality(qualidade);
    if (!w.write(imagem)) {
        if (erro)
            *erro = w.errorString();
        f.cancelWriting();
        return false;
    }
    if (!f.commit()) {
        if (erro)
            *erro = f.errorString();
        return false;
    }
    return true;
}

} // namespace velmor::foto

namespace velmor::foto {

QString converterParaRetrato(const QString &origem, const QString &destino, QImage *retrato)
{
    if (!extensaoJpegAceita(origem))
        return QStringLiteral("Tipo de Arquivo Invalido, apenas Tipo \"jpg\" ou \"jpeg\"");
    const QString falha = QStringLiteral("Erro ao carregar imagem");
    const QImage img = lerJpeg(origem);
    if (img.isNull())
        return falha;
    const QImage r = ajustarRetrato(img, kRetrato);
    if (retrato)
        *retrato = r;
    return gravarJpeg(r, destino) ? QString() : falha;
}

} // namespace velmor::foto
