// The Guarita module's frame cutter and decoders on a byte stream cut at random points.
// Properties: every frame cut out has its command's length and a right checksum; a report the
// module's encoder (the simulator's) writes, dropped among stray bytes, is cut out and decodes
// to the values it was written from; a device record written by the monitor reads back the same.
#include "FuzzComum.h"
#include "GuaritaFrame.h"
#include "GuaritaSim.h"

#include <QDateTime>

using namespace velmor::guarita;
using velmor::sim::GuaritaSim;

namespace {

QList<QByteArray> cortar(Montador &m, const QByteArray &stream, FuzzedDataProvider &fdp, bool expirar)
{
    QList<QByteArray> out;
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

void conferir(int porta, const QByteArray &q)
{
    FUZZ_CHECK(q.size() >= 2 && q.at(0) == 0);
    FUZZ_CHECK(q.size() == tamanhoQuadro(porta, quint8(q.at(1))));
    FUZZ_CHECK(somaBytes(q, q.size() - 1) == quint8(q.back()));
    const Bytes b(q);
    switch (quint8(q.at(1))) {
    case 0x04: decodificarEvento(b); break;
    case 0x19: decodificarTeclado(b); break;
    case 0x2E: decodificarCartao(b); break;
    case 0x03: decodificarRegistro(q.mid(2, 39)); break;
    default: break;
    }
}

QString hexDigitos(FuzzedDataProvider &fdp, int n)
{
    QString s;
    for (int i = 0; i < n; ++i)
        s += QStringLiteral("0123456789ABCDEF").at(fdp.ConsumeIntegralInRange(0, 15));
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static fuzz::PastaTemporaria pasta;
    FuzzedDataProvider fdp(data, size);
    const int modo = fdp.ConsumeIntegralInRange(0, 2);

    if (modo == 0) {
        // Any stream on either port.
        const int porta = fdp.ConsumeBool() ? 1 : 2;
        const bool expirar = fdp.ConsumeBool();
        const QByteArray stream = QByteArray::fromStdString(fdp.ConsumeRandomLengthString(4096));
        Montador m(porta);
        for (const QByteArray &q : cortar(m, stream, fdp, expirar))
            conferir(porta, q);
        if (expirar)
            FUZZ_CHECK(m.pendentes() == 0);
        decodificarRegistro(stream.left(39));
        CheckSum(QString::fromLatin1(stream));
        montarQuadro(QString::fromLatin1(stream));
        return 0;
    }

    if (modo == 1) {
        // An access event, a keypad code and an unregistered card among stray bytes.
        const int tipo = fdp.ConsumeIntegralInRange(0, 15);
        const int receptor = fdp.ConsumeIntegralInRange(0, 9);
        const int can = fdp.ConsumeIntegralInRange(1, 16);
        const int rele = fdp.ConsumeIntegralInRange(1, 4);
        const QString serial = hexDigitos(fdp, 7);
        const QString codigo = hexDigitos(fdp, 10);
        const QString serial8 = hexDigitos(fdp, 8);
        const QDateTime quando(QDate(fdp.ConsumeIntegralInRange(2000, 2099), fdp.ConsumeIntegralInRange(1, 12),
                                     fdp.ConsumeIntegralInRange(1, 28)),
                               QTime(fdp.ConsumeIntegralInRange(0, 23), fdp.ConsumeIntegralInRange(0, 59),
                                     fdp.ConsumeIntegralInRange(0, 59)));
        // Stray bytes without a 00 cannot start a frame that would swallow the reports.
        QByteArray lixo = QByteArray::fromStdString(fdp.ConsumeRandomLengthString(64));
        lixo.replace('\0', '\xFF');
        const QByteArray evento = GuaritaSim::quadroEvento(tipo, receptor, can, serial, rele, quando);
        const QByteArray teclado = GuaritaSim::quadroTeclado(receptor, can, rele, codigo, quando);
        const QByteArray cartao = GuaritaSim::quadroCartao(receptor, can, serial8, rele);

        Montador m(1);
        const QList<QByteArray> qs = cortar(m, lixo + evento + teclado + cartao, fdp, false);
        FUZZ_CHECK(qs.size() >= 3);
        FUZZ_CHECK(qs.at(qs.size() - 3) == evento && qs.at(qs.size() - 2) == teclado && qs.last() == cartao,
                   "frames: %lld", qlonglong(qs.size()));

        const QString data = quando.toString(QStringLiteral("dd/MM/yyyy"));
        const QString hora = quando.toString(QStringLiteral("HH:mm:ss"));
        const EventoAcesso e = decodificarEvento(Bytes(evento));
        FUZZ_CHECK(e.tipo == tipo && e.receptor == receptor && e.can == can && e.rele == rele);
        FUZZ_CHECK(e.data == data && e.hora == hora, "%s %s", fuzz::utf8(e.data), fuzz::utf8(e.hora));
        if (tipo != 5 && receptor == 1)
            FUZZ_CHECK(e.serialHex == serial);
        else if (tipo != 5 && receptor != 3)
            FUZZ_CHECK(e.serialHex == serial.mid(1));

        const EventoTeclado t = decodificarTeclado(Bytes(teclado));
        FUZZ_CHECK(t.receptor == receptor && t.can == can && t.rele == rele && t.codigo == codigo);
        FUZZ_CHECK(t.data == data && t.hora == hora);

        const CartaoNaoCadastrado c = decodificarCartao(Bytes(cartao));
        FUZZ_CHECK(c.receptor == receptor && c.can == can && c.rele == rele);
        if (receptor == 1)
            FUZZ_CHECK(c.serialHex == serial8.mid(1));
        else if (receptor != 5)
            FUZZ_CHECK(c.serialHex == serial8.mid(2));
        return 0;
    }

    // A device record as the monitor writes it reads back with the same values.
    DadosRegistro d;
    d.tipo = QString::number(fdp.ConsumeIntegralInRange(1, 7));
    d.dispositivo = d.tipo == QLatin1String("6") ? hexDigitos(fdp, 7) : fuzz::texto(fdp, 10);
    d.unidade = fdp.ConsumeIntegralInRange(0, 9999);
    d.bloco = fdp.ConsumeIntegralInRange(0, 255);
    d.fabricante = fdp.ConsumeIntegralInRange(0, 255);
    d.cor = fdp.ConsumeIntegralInRange(0, 255);
    for (int i = 0; i < 8; ++i)
        d.rotas << (fdp.ConsumeBool() ? QStringLiteral("1") : QStringLiteral("0"));
    d.nome = fuzz::texto(fdp, 24);
    d.placa = fuzz::textoResto(fdp);
    const QString hex = registroDispositivo(d);
    FUZZ_CHECK(hex.size() == 78, "record of %lld digits: %s", qlonglong(hex.size()), fuzz::utf8(hex));
    const auto r = decodificarRegistro(QByteArray::fromHex(hex.toLatin1()));
    FUZZ_CHECK(r.has_value());
    FUZZ_CHECK(r->tipo == d.tipo.toInt());
    FUZZ_CHECK(r->unidade == QString::number(d.unidade), "unit %d read %s", d.unidade, fuzz::utf8(r->unidade));
    FUZZ_CHECK(r->bloco == tabelaBlocos().at(d.bloco));
    FUZZ_CHECK(r->fabricante == d.fabricante && r->cor == d.cor);
    QString rotas;
    for (int n = 8; n >= 1; --n)
        rotas += d.rotas.at(n - 1);
    FUZZ_CHECK(r->receptores == rotas);
    if (d.fabricante != 0x1F) {
        QString placa;
        for (QChar ch : d.placa.leftJustified(7, QLatin1Char(' '), true))
            placa += QChar(ch.unicode() & 0xFF);
        FUZZ_CHECK(r->placa == placa, "plate [%s] read [%s]", fuzz::utf8(d.placa), fuzz::utf8(r->placa));
    }
    const auto cmd = montarQuadro(comandoGravarDispositivo(QStringLiteral("INCLUIR"), d));
    FUZZ_CHECK(cmd.has_value() && cmd->size() == 3 + 39 + 1);
    return 0;
}
