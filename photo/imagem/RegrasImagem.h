#pragma once
#include <QDateTime>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>

namespace velmor::foto {

// The portrait every photo of a person or visitor has.
inline constexpr QSize kRetrato{352, 432};
// The result box of the RTSP station, into which its stills are fitted.
inline constexpr QSize kCaixaRtsp{350, 430};
// JPEG quality of the pictures the photo programs write.
inline constexpr int kQualidadeJpeg = 90;
// JPEG quality of a still turned from its bitmap into a JPEG.
inline constexpr int kQualidadeBmpParaJpeg = 80;

// Where a picture of w × h lands in a box of caixa:
//  1. the box's own size: as it is, centred (at 0, 0);
//  2. at least as tall as wide and at least as tall as the box: scaled by box width / h × 1.2;
//  3. taller than wide (but shorter than the box): as it is, centred;
//  4. narrower than the box: as it is, centred;
//  5. otherwise (wide): scaled by box height / w × 1.2.
// Scaled sizes round half to even; offsets are (box − size) / 2 dropping the fraction (toward
// zero), so a picture larger than the box starts left of or above it and is cut there.
QRect encaixeRetrato(int w, int h, QSize caixa = kRetrato);

// The picture drawn by the fit rule on a new canvas of exactly the box's size; the parts the
// picture does not cover are white.
QImage ajustarRetrato(const QImage &origem, QSize caixa = kRetrato);

// The webcam's portrait: the frame drawn with its left edge at x = −140 on a 352 × 432
// canvas, so a 640-pixel frame gives its columns 140 to 491 and its top 432 rows; rows the
// frame does not reach stay black.
inline constexpr int kDeslocamentoRecorte = -140;
QImage recorteFacial(const QImage &quadro);

// A copy of the frame with the moment written at its bottom-left corner (4 pixels from the
// left, the height of a "W" plus 4 above the bottom) in a 10-point sans font, no background.
QImage carimbarDataHora(const QImage &quadro, const QDateTime &momento);

// ---- Preview modes: pixel rules over 32-bit frames (B, G, R, X bytes per pixel) ----------
enum class ModoExibicao { Normal, Invertido, Cinza, MapaDiferenca, DiferencasDestacadas, Vigilancia };
// The captions of the "Display mode" list, in the enum's order.
QStringList nomesModos();

// Every colour byte v becomes 255 − v (the fourth byte of each pixel is left).
void inverter(uint8_t *pixels, int largura, int altura, qsizetype bytesPorLinha);
// Each pixel's three colour bytes become (100 × B + 128 × G + 28 × R) / 256.
void tonsDeCinza(uint8_t *pixels, int largura, int altura, qsizetype bytesPorLinha);
// The difference between the frame a and the previous frame b into saida (all three of the
// same size and stride): per colour byte of a row, from the second pixel to the one before
// last, d = (a[i−4] + 2·a[i] + a[i+4]) − (same over b) over the neighbouring pixels' byte of
// the same colour; |d| / 4 below 48 gives 0, 112 or more gives 255, between (|d|/4 − 48) × 4.
// Other bytes of saida become 0. Returns the difference ratio: the sum of the bytes over
// width × height × 765.
double mapaDiferenca(const uint8_t *a, const uint8_t *b, uint8_t *saida, int largura, int altura,
                     qsizetype bytesPorLinha);
// The difference map laid over the frame (bitwise OR of each byte).
void destacar(uint8_t *quadro, const uint8_t *mapa, int largura, int altura, qsizetype bytesPorLinha);
// Above this ratio the surveillance mode keeps a snapshot.
inline constexpr double kLimiarVigilancia = 0.0003;

// The frame as the chosen mode shows it; anterior is the previous frame (for the difference
// modes; an empty or differently sized one shows the frame as it is) and razao receives the
// difference ratio (0 for the other modes).
QImage aplicarModo(const QImage &quadro, const QImage &anterior, ModoExibicao modo, double *razao = nullptr);

// ---- Files ------------------------------------------------------------------------------
// True when the extension, upper-cased, is ".JPG" or ".JPEG".
bool extensaoJpegAceita(const QString &arquivo);
// True when the bytes are a whole JPEG stream: it starts with SOI and its segments and scans
// run to an EOI marker before the end. A file cut short decodes without error into a picture
// with a grey bottom, so the reader must look for itself.
bool jpegCompleto(const QByteArray &bytes);
// Reads a whole JPEG file; an empty image (and the reason in erro) when it is missing, cut
// short or does not decode.
QImage lerJpeg(const QString &arquivo, QString *erro = nullptr);
// Writes the picture as JPEG at the given quality; false (and the reason) when it cannot.
bool gravarJpeg(const QImage &imagem, const QString &arquivo, int qualidade = kQualidadeJpeg, QString *erro = nullptr);

} // namespace velmor::foto

namespace velmor::foto {

// A chosen picture fitted into the portrait and written as a JPEG: the source must be a
// whole JPEG file named ".jpg" or ".jpeg". Returns "" on success, else the operator's
// message: "Tipo de Arquivo Invalido, apenas Tipo "jpg" ou "jpeg"" for another type and
// "Erro ao carregar imagem" for any failure to read, draw or write (nothing is written then).
// retrato receives the fitted picture.
QString converterParaRetrato(const QString &origem, const QString &destino, QImage *retrato = nullptr);

} // namespace velmor::foto
