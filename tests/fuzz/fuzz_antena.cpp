// The Nice antenna's frame cutter and decoders on a byte stream cut at random points.
// Properties: every item cut out is a keep-alive or a frame that passes the check; after the
// line falls silent nothing stays pending; frames the antenna's encoder (the simulator's)
// writes among stray bytes are cut out whole and in order, and a live log decodes to the values
// it was written from; a tag record and a set-up block the monitor writes read back the same.
#include "AntenaFrame.h"
#include "AntenaSim.h"
#include "FuzzComum.h"

using namespace velmor::antena;
using velmor::sim::AntenaSim;

namespace {

QList<Montador::Item> cortar(Montador &m, const QByteArray &stream, FuzzedDataProvider &fdp, bool expirar)
{
    QList<Montador::Item> out;
    QStringList descartes;
    qsizetype pos = 0;
    while (pos < stream.size()) {
        const qsizetype n = fdp.ConsumeIntegralInRange<qsizetype>(1, 64);
        out += m.adicionar(stream.mid(pos, n), &descartes);
        pos += n;
    }
    if (expirar)
        out += m.expirar(&descartes);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider fdp(data, size);
    const int modo = fdp.ConsumeIntegralInRange(0, 2);

    if (modo == 0) {
        const bool expirar = fdp.ConsumeBool();
        const QByteArray stream = QByteArray::fromStdString(fdp.ConsumeRandomLengthString(4096));
        Montador m;
        for (const Montador::Item &i : cortar(m, stream, fdp, expirar)) {
            if (i.keepAlive)
                continue;
            FUZZ_CHECK(CheckWeGoReceivedFrame(i.quadro) >= 0);
            const auto r = lerResposta(i.quadro);
            FUZZ_CHECK(r.has_value());
            QuebraRealtimeLog(r->dados);
            addLogsToList(r->dados);
            lerSetup(r->dados);
        }
        if (expirar)
            FUZZ_CHECK(m.pendentes() == 0);
        JsonToArray(QString::fromLatin1(stream));
        lerRegistro(stream);
        return 0;
    }

    if (modo == 1) {
        const quint8 acesso = fdp.ConsumeIntegralInRange(0, 63);
        const qint64 usuario = fdp.ConsumeIntegralInRange<qint64>(0, (qint64(1) << 40) - 1);
        const QDateTime quando(QDate(fdp.ConsumeIntegralInRange(2000, 2099), fdp.ConsumeIntegralInRange(1, 12),
                                     fdp.ConsumeIntegralInRange(1, 28)),
                               QTime(fdp.ConsumeIntegralInRange(0, 23), fdp.ConsumeIntegralInRange(0, 59),
                                     fdp.ConsumeIntegralInRange(0, 59)));
        const quint8 status = fdp.ConsumeIntegral<quint8>();
        // Stray bytes without the letters that start a frame or a keep-alive.
        QByteArray lixo = QByteArray::fromStdString(fdp.ConsumeRandomLengthString(64));
        lixo.replace('S', '.');
        lixo.replace('K', '.');
        const QByteArray vivo = AntenaSim::logAoVivo(AntenaSim::registroLog(3, acesso, false, quando, usuario));
        const QByteArray outra = AntenaSim::resposta(0x31A, status, QByteArray::fromStdString(fdp.ConsumeRandomLengthString(100)));
        Montador m;
        const QList<Montador::Item> itens = cortar(m, lixo + vivo + "KS" + outra, fdp, false);
        FUZZ_CHECK(itens.size() == 3, "items: %lld", qlonglong(itens.size()));
        FUZZ_CHECK(itens.at(0).quadro == vivo && itens.at(1).keepAlive && itens.at(2).quadro == outra);
        const auto r = QuebraRealtimeLog(lerResposta(vivo)->dados);
        FUZZ_CHECK(r && r->acesso == acesso && r->usuario == usuario);
        FUZZ_CHECK(r->data == quando.toString(QStringLiteral("dd/MM/yyyy")) && r->hora == quando.toString(QStringLiteral("HH:mm:ss")),
                   "%s %s", fuzz::utf8(r->data), fuzz::utf8(r->hora));
        FUZZ_CHECK(lerResposta(outra)->status == status);
        return 0;
    }

    // A tag record and a set-up block as the monitor writes them.
    const qint64 usuario = fdp.ConsumeIntegralInRange<qint64>(0, (qint64(1) << 40) - 1);
    const QString nome = fuzz::texto(fdp, 20);
    const QString codigo = fuzz::texto(fdp, 40);
    const QByteArray r = registroTag(usuario, nome, codigo);
    FUZZ_CHECK(r.size() == 32);
    qint64 lido = 0;
    for (int i = 0; i < 5; ++i)
        lido = (lido << 8) | quint8(r.at(i));
    FUZZ_CHECK(lido == usuario);
    for (int i = 0; i < qMin<qsizetype>(10, nome.size()); ++i)
        FUZZ_CHECK(quint8(r.at(5 + i)) == (nome.at(i).unicode() & 0xFF));
    Setup s;
    s.buzzer = fdp.ConsumeIntegralInRange(0, 4);
    s.wiegandSaida = fdp.ConsumeIntegralInRange(0, 2);
    s.idioma = fdp.ConsumeIntegralInRange(0, 3);
    s.canal = fdp.ConsumeIntegralInRange(0, 3);
    s.memoriaWiegand = fdp.ConsumeIntegralInRange(0, 1);
    s.grupos = fdp.ConsumeBool();
    s.logTempoReal = fdp.ConsumeBool();
    s.buzzerSensor = fdp.ConsumeBool();
    s.enviarNaoCadastrada = fdp.ConsumeBool();
    s.validacao24 = fdp.ConsumeBool();
    s.tempoRele = fdp.ConsumeIntegralInRange(-1, 0);
    s.potencia = fdp.ConsumeIntegralInRange(0, 15);
    const Setup v = lerSetup(gravarSetup(s));
    FUZZ_CHECK(v.buzzer == s.buzzer && v.wiegandSaida == s.wiegandSaida && v.idioma == s.idioma && v.canal == s.canal);
    FUZZ_CHECK(v.memoriaWiegand == s.memoriaWiegand && v.grupos == s.grupos && v.logTempoReal == s.logTempoReal);
    FUZZ_CHECK(v.buzzerSensor == s.buzzerSensor && v.enviarNaoCadastrada == s.enviarNaoCadastrada);
    FUZZ_CHECK(v.validacao24 == s.validacao24 && v.tempoRele == s.tempoRele);
    FUZZ_CHECK(v.potencia == (s.potencia <= 1 ? 0 : s.potencia));
    return 0;
}
