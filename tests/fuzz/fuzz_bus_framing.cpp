// The bus framer fed a stream cut at random points.
// Properties: every message it gives is an accepted word or one whole JSON object; framing its
// messages again (CR LF after each) and cutting that stream anywhere gives the same messages;
// without control words, where the stream is cut changes nothing.
#include "BusFraming.h"
#include "FuzzComum.h"

#include <nlohmann/json.hpp>

using velmor::BusFraming;

namespace {

const QStringList kPalavras = {QStringLiteral("FECHAR"), QStringLiteral("REINICIAR")};

QList<QByteArray> cortado(BusFraming &f, const QByteArray &stream, const std::vector<size_t> &cortes)
{
    QList<QByteArray> out;
    qsizetype pos = 0;
    for (size_t c : cortes) {
        const qsizetype n = qMin(qsizetype(c), stream.size() - pos);
        out += f.feed(stream.mid(pos, n));
        pos += n;
    }
    out += f.feed(stream.mid(pos));
    f.reset();
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static fuzz::PastaTemporaria pasta;
    FuzzedDataProvider fdp(data, size);
    const bool comPalavras = fdp.ConsumeBool();
    std::vector<size_t> cortes;
    for (int n = fdp.ConsumeIntegralInRange(0, 16); n > 0; --n)
        cortes.push_back(fdp.ConsumeIntegralInRange<size_t>(0, 64));
    const QByteArray stream = QByteArray::fromStdString(fdp.ConsumeRemainingBytesAsString());

    BusFraming f(QStringLiteral("Fuzz"), comPalavras ? kPalavras : QStringList());
    const QList<QByteArray> msgs = cortado(f, stream, cortes);
    for (const QByteArray &m : msgs) {
        const bool palavra = comPalavras && kPalavras.contains(QString::fromUtf8(m));
        FUZZ_CHECK(palavra || (m.startsWith('{') && m.endsWith('}')
                               && nlohmann::ordered_json::accept(m.constData(), m.constData() + m.size())),
                   "message: %s", m.left(200).constData());
    }

    // Re-framing gives the same messages, however the new stream is cut.
    QByteArray again;
    for (const QByteArray &m : msgs)
        again += BusFraming::frame(m);
    std::vector<size_t> outros(cortes.rbegin(), cortes.rend());
    BusFraming g(QStringLiteral("Fuzz"), comPalavras ? kPalavras : QStringList());
    FUZZ_CHECK(cortado(g, again, outros) == msgs);

    // A control word is taken when a read ends on it, so only without words does the framing
    // not depend on the reads at all.
    if (!comPalavras) {
        BusFraming inteiro(QStringLiteral("Fuzz"));
        FUZZ_CHECK(cortado(inteiro, stream, {}) == msgs, "%lld vs %lld messages", qlonglong(msgs.size()),
                   qlonglong(cortado(inteiro, stream, {}).size()));
    }
    return 0;
}
