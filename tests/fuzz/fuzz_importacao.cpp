// Rows pasted from a spreadsheet and rows written as CSV: every pasted row kept has the width
// asked for and stands whole in the pasted text; a CSV line read back with the quoting rules
// gives the same fields, whatever the values hold (separators, quotes, line ends).
#include "FuzzComum.h"
#include "ImportacaoColagem.h"
#include "SaidasExportacao.h"

using namespace velmor;

namespace {
// The fields of CSV text with ";" and double quotes, as a spreadsheet reads it.
QList<QStringList> lerCsv(const QString &t)
{
    QList<QStringList> linhas;
    QStringList campos;
    QString campo;
    bool aspas = false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (aspas) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < t.size() && t.at(i + 1) == QLatin1Char('"')) {
                    campo += c;
                    ++i;
                } else {
                    aspas = false;
                }
            } else {
                campo += c;
            }
        } else if (c == QLatin1Char('"')) {
            aspas = true;
        } else if (c == QLatin1Char(';')) {
            campos << campo;
            campo.clear();
        } else if (c == QLatin1Char('\r') && i + 1 < t.size() && t.at(i + 1) == QLatin1Char('\n')) {
            campos << campo;
            linhas << campos;
            campos.clear();
            campo.clear();
            ++i;
        } else {
            campo += c;
        }
    }
    return linhas;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider fdp(data, size);
    if (fdp.ConsumeBool()) {
        const int largura = fdp.ConsumeIntegralInRange(1, 60);
        const QString texto = fuzz::textoResto(fdp);
        for (const QStringList &l : linhasColadas(texto, largura)) {
            FUZZ_CHECK(l.size() == largura);
            FUZZ_CHECK(texto.contains(l.join(QLatin1Char('\t'))));
        }
        return 0;
    }
    ResultadoExportacao r;
    const int colunas = fdp.ConsumeIntegralInRange(1, 6);
    for (int c = 0; c < colunas; ++c)
        r.campos << QStringLiteral("C%1").arg(c);
    const int linhas = fdp.ConsumeIntegralInRange(0, 8);
    for (int l = 0; l < linhas; ++l) {
        QStringList row;
        for (int c = 0; c < colunas; ++c)
            row << fuzz::texto(fdp, 16);
        r.linhas << row;
    }
    const QList<QStringList> lidas = lerCsv(QString::fromUtf8(textoCsv(r)));
    FUZZ_CHECK(lidas.size() == linhas + 1, "%d lines for %d rows", int(lidas.size()), linhas);
    FUZZ_CHECK(lidas.first() == r.campos);
    for (int l = 0; l < linhas; ++l)
        FUZZ_CHECK(lidas.at(l + 1) == r.linhas.at(l), "row %d", l);
    return 0;
}
