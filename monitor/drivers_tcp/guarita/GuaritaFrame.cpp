/*
 * Translates between the module's byte frames and the driver's values, keeping no state beyond
 * each assembler's pending bytes. Incoming bytes pass through the assembler, which releases a
 * frame only when its length and checksum agree; the decoders then read it by position, counting
 * from 1. Outgoing commands are built as hexadecimal text, with no checksum, and become wire bytes
 * in montarQuadro. The device record is written and read with the same 39-byte layout, so a change
 * to one side must be matched in the other. Builders signal refused input with an empty text or
 * nullopt.
 */
#include "GuaritaFrame.h"

#include "Conversions.h"
#include "Funcoes.h"

#include <QDateTime>
#include <QHash>

namespace velmor::guarita {

namespace {
QString hexByte(quint8 b)
{
    return QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
}

std::optional<QByteArray> paresHex(const QString &texto)
{
    // Works pair by pair and gives up at the first bad one, so a caller never receives a partly
    // converted text. An empty text is valid here and yields no bytes.
    QByteArray bytes;
    bytes.reserve(texto.size() / 2);
    for (qsizetype i = 0; i + 1 < texto.size(); i += 2) {
        bool ok = false;
        const uint v = texto.mid(i, 2).toUInt(&ok, 16);
        if (!ok)
            return std::nullopt;
        bytes.append(char(v));
    }
    // An odd last digit is not a byte: such a text is refused whole.
    if (texto.size() % 2)
        return std::nullopt;
    return bytes;
}

// The hexadecimal text of a byte taken as decimal digits (the module's clock).
QString bcd(const Bytes &b, int k) { return b.B(k); }
} // namespace

quint8 somaBytes(const QByteArray &bytes, qsizetype n)
{
    quint8 soma = 0;
    // The cast keeps the low eight bits at each step: FF + 02 gives 01. An n beyond the array
    // stops at its end.
    for (qsizetype i = 0; i < n && i < bytes.size(); ++i)
        soma = quint8(soma + quint8(bytes[i]));
    return soma;
}

std::optional<QString> CheckSum(const QString &auxHexa)
{
    // Fewer than four digits returns "00" before the pairs are examined, so even a short text that
    // is not hexadecimal gets a result.
    if (auxHexa.size() < 4)
        return QStringLiteral("00");
    const auto bytes = paresHex(auxHexa);
    if (!bytes)
        return std::nullopt;
    return hexByte(somaBytes(*bytes, bytes->size()));
}

std::optional<QByteArray> montarQuadro(const QString &semChecksum)
{
    auto bytes = paresHex(semChecksum);
    if (!bytes || bytes->isEmpty())
        return std::nullopt;
    // The size is tested before the append, so the sum covers the command bytes alone. "0026"
    // becomes 00 26 26, while a single byte such as "26" gets a zero checksum.
    bytes->append(char(bytes->size() < 2 ? 0 : somaBytes(*bytes, bytes->size())));
    return bytes;
}

qint64 hex2dec(const QString &hexa)
{
    bool ok = false;
    const qint64 v = hexa.toLongLong(&ok, 16);
    // Zero stands both for a real zero and for a text that did not convert; callers needing the
    // difference must check the text first.
    return ok ? v : 0;
}

QString Bytes::B(int k) const
{
    // Positions count from 1, hence the k - 1 below. Outside the frame the result is empty, so
    // hex() over a range running past the end gives a shorter text instead of padding.
    if (k < 1 || k > m_raw.size())
        return QString();
    return hexByte(quint8(m_raw[k - 1]));
}

QString Bytes::hex(int from, int to) const
{
    QString s;
    for (int k = from; k <= to; ++k)
        s += B(k);
    return s;
}

// The length counts the leading 00, the command and the checksum: a length of 3, as for 01, means
// 00 01 01 with no data. Any port other than 1 uses the second table. A command missing here is
// treated by the assembler as a corrupt start, so a new report needs its entry before it can be
// received.
int tamanhoQuadro(int porta, quint8 comando)
{
    if (porta == 1) {
        switch (comando) {
        case 0x01: case 0x02: case 0x09: case 0x0B: case 0x18: return 3;
        case 0x03: return 43;
        case 0x04: return 20;
        case 0x0A: return 35;
        case 0x14: case 0x1D: return 4;
        case 0x19: return 16;
        case 0x26: return 8;
        case 0x2A: return 11;
        case 0x43: return 5;
        case 0x2E: return 10;
        default: return 0;
        }
    }
    switch (comando) {
    case 0x07: return 5;
    case 0x45: return 1017;
    case 0x46: return 42;
    case 0x15: return 3;
    case 0x16: return 11;
    default: return 0;
    }
}

QList<QByteArray> Montador::adicionar(const QByteArray &bytes, QStringList *descartes)
{
    m_buffer.append(bytes);
    return cortar(descartes, false);
}

QList<QByteArray> Montador::expirar(QStringList *descartes)
{
    return cortar(descartes, true);
}

// Each turn of the loop either removes at least one byte or leaves, which is what makes it end. On
// port 1, FF 00 01 01 drops FF, then finds command 01 with length 3 and sum 01, and returns 00 01
// 01. With expirando set, the two waiting exits become drops, so the buffer ends empty.
QList<QByteArray> Montador::cortar(QStringList *descartes, bool expirando)
{
    QList<QByteArray> quadros;
    QByteArray lixo;
    // Skipped bytes are gathered so that a run of them gives one log text rather than one each.
    auto descartar = [&] {
        lixo.append(m_buffer.at(0));
        m_buffer.remove(0, 1);
    };
    auto registrarLixo = [&] {
        if (!lixo.isEmpty() && descartes)
            descartes->append(QStringLiteral("Bytes descartados (%1): %2")
                                  .arg(lixo.size())
                                  .arg(QString::fromLatin1(lixo.toHex(' ').toUpper())));
        lixo.clear();
    };
    while (!m_buffer.isEmpty()) {
        if (m_buffer.at(0) != 0) {
            descartar();
            continue;
        }
        if (m_buffer.size() < 2) {
            if (!expirando)
                break;
            descartar();
            continue;
        }
        // Reading byte 1 is possible only because the check above ensured two bytes.
        const int tam = tamanhoQuadro(m_porta, quint8(m_buffer.at(1)));
        if (tam == 0) {
            descartar();
            continue;
        }
        // A plausible start that is still short stays in the buffer for the next read. When
        // expiring, only its first byte goes, since a whole frame may lie behind a false start.
        if (m_buffer.size() < tam) {
            if (!expirando)
                break;
            descartar();
            continue;
        }
        // On a mismatch one byte is dropped, not tam bytes: the supposed length came from a
        // possibly false command byte, and a real frame may begin inside that stretch.
        if (somaBytes(m_buffer, tam - 1) != quint8(m_buffer.at(tam - 1))) {
            if (descartes)
                descartes->append(QStringLiteral("Quadro %1 com checksum inválido descartado!")
                                      .arg(hexByte(quint8(m_buffer.at(1)))));
            descartar();
            continue;
        }
        // Logs the garbage before the frame is taken, which also keeps separate runs of skipped
        // bytes from merging into one text.
        registrarLixo();
        quadros.append(m_buffer.left(tam));
        m_buffer.remove(0, tam);
    }
    registrarLixo();
    return quadros;
}

EventoAcesso decodificarEvento(const Bytes &b)
{
    EventoAcesso e;
    e.tipo = b.v(4) >> 4;
    e.receptor = b.v(14) >> 4;
    // Kind 5 leaves serialHex empty. For receiver 1 the low nibble of byte 4 is the serial's first
    // digit: 1A 12 34 56 gives "A123456". Receiver 3 with low nibble 5 instead reads bytes 6 and 7
    // as one number in decimal, so 01 2C gives "0300".
    if (e.tipo != 5) {
        const int baixo = b.v(4) & 0x0F;
        if (e.receptor == 1)
            e.serialHex = QString::number(baixo, 16).toUpper() + b.hex(5, 7);
        else if (e.receptor == 3 && baixo == 5)
            e.serialHex = QStringLiteral("%1").arg((int(b.v(6)) << 8) | b.v(7), 4, 10, QLatin1Char('0'));
        else
            e.serialHex = b.hex(5, 7);
    }
    // Clock bytes hold decimal digits in their nibbles, so their hexadecimal text is already the
    // date: 25 in byte 13 becomes "/2025". Converting them to numbers first would turn 25 into 37.
    e.data = bcd(b, 11) + QLatin1Char('/') + bcd(b, 12) + QStringLiteral("/20") + bcd(b, 13);
    e.hora = bcd(b, 8) + QLatin1Char(':') + bcd(b, 9) + QLatin1Char(':') + bcd(b, 10);
    // The CAN address and relay are counted from zero in the frame and from one in the driver. The
    // relay occupies bits 4 and 5 of byte 18.
    e.can = (b.v(14) & 0x0F) + 1;
    e.rele = ((b.v(18) >> 4) & 0x03) + 1;
    return e;
}

EventoTeclado decodificarTeclado(const Bytes &b)
{
    EventoTeclado t;
    // The two digits are read as decimal; a byte with a letter in it, such as 0A, fails to convert
    // and gives 0.
    t.receptor = b.B(3).toInt();
    t.rele = (b.v(4) >> 4) + 1;
    t.can = (b.v(4) & 0x0F) + 1;
    t.codigo = b.hex(5, 9);
    t.data = bcd(b, 10) + QLatin1Char('/') + bcd(b, 11) + QStringLiteral("/20") + bcd(b, 12);
    t.hora = bcd(b, 13) + QLatin1Char(':') + bcd(b, 14) + QLatin1Char(':') + bcd(b, 15);
    return t;
}

CartaoNaoCadastrado decodificarCartao(const Bytes &b)
{
    CartaoNaoCadastrado c;
    c.receptor = b.B(3).toInt();
    c.can = b.v(4) + 1;
    c.rele = (b.v(9) & 0x03) + 1;
    // Receiver 1 uses just the low digit of byte 5 ahead of bytes 6 to 8, giving seven digits; the
    // other serials have six.
    if (c.receptor == 1)
        c.serialHex = b.B(5).mid(1) + b.hex(6, 8);
    else if (c.receptor == 5)
        c.serialHex = QStringLiteral("???");
    else
        c.serialHex = b.hex(6, 8);
    return c;
}

QString comandoRele(int tipoDispositivo, int can, int rele)
{
    // Only the CAN address is shifted to start at zero. Type 3, CAN 1, relay 2 gives
    // "000D03000200"; CAN 0 becomes -1 and is refused with an empty text.
    const int partes[] = {tipoDispositivo, can - 1, rele};
    QString s = QStringLiteral("000D");
    for (int p : partes) {
        if (p < 0 || p > 99)
            return QString();
        s += QStringLiteral("%1").arg(p, 2, 10, QLatin1Char('0'));
    }
    return s + QStringLiteral("00");
}

QString comandoDataHora(const QDateTime &agora)
{
    // Upper-case MM is the month and lower-case mm the minutes. 9 March 2025, 14:05:07 gives
    // "000B090325140507", each pair read by the module as decimal digits.
    return QStringLiteral("000B") + agora.toString(QStringLiteral("ddMMyyHHmmss"));
}

QString Retorna_Nome_Dispositivo(const QString &auxVar, const QString &)
{
    switch (auxVar.toInt()) {
    case 1: return QStringLiteral("CONTROLE");
    case 2: return QStringLiteral("TAG ATIVO");
    case 3: return QStringLiteral("CARTAO");
    case 4: return QStringLiteral("CATRACA");
    case 5: return QStringLiteral("BIOMETRIA LINEAR");
    case 6: return QStringLiteral("TAG PASSIVO");
    default: return QStringLiteral("Não Implementado!");
    }
}

const QStringList &tabelaBlocos()
{
    static const QStringList t = [] {
        QStringList l;
        // The position is the block code stored in the record: 0 is "A", 25 is "Z", 26 is "1" and
        // 255 is "230".
        for (int i = 0; i < 256; ++i)
            l << (i < 26 ? QString(QChar('A' + i)) : QString::number(i - 25));
        return l;
    }();
    return t;
}

int Retorna_Bloco(const QString &auxBloco)
{
    const QStringList &t = tabelaBlocos();
    for (int i = int(t.size()) - 1; i >= 0; --i)
        if (t.at(i) == auxBloco)
            return i;
    // Code 0 is also the real code of "A", so an unknown block cannot be told apart from it.
    return 0;
}

QString Retorna_Codigo_Dispositivo(const QString &auxVar)
{
    // Two names share code 3, so the digit alone does not lead back to the name. The fallback text
    // is not a digit and fails codigoDispositivoValido, which callers can use to stop it.
    static const QHash<QString, QString> codigos = {
        {QStringLiteral("CONTROLE"), QStringLiteral("1")},    {QStringLiteral("TAG ATIVO"), QStringLiteral("2")},
        {QStringLiteral("CARTAO"), QStringLiteral("3")},      {QStringLiteral("TECLADO U/S"), QStringLiteral("3")},
        {QStringLiteral("CATRACA"), QStringLiteral("4")},     {QStringLiteral("BIOMETRIA LINEAR"), QStringLiteral("5")},
        {QStringLiteral("TAG PASSIVO"), QStringLiteral("6")}};
    return codigos.value(auxVar, QStringLiteral("Não Implementado!"));
}

bool codigoDispositivoValido(const QString &tipo)
{
    return tipo.size() == 1 && tipo.at(0) >= QLatin1Char('1') && tipo.at(0) <= QLatin1Char('7');
}

namespace {
QString serialDoRegistro(const QString &dispositivo, const QString &tipo)
{
    // Kind 6 codes are already hexadecimal; the others go through Wieg2Hex. Zeros on the left
    // guarantee the seven digits that the record takes apart.
    QString serial = tipo == QLatin1String("6") ? dispositivo.toUpper() : Wieg2Hex(dispositivo);
    while (serial.size() < 7)
        serial.prepend(QLatin1Char('0'));
    return serial;
}

// Each character as the two digits of its low byte, blank-filled to n characters.
QString textoHex(const QString &texto, int n)
{
    QString s;
    // The final true also cuts longer texts, so the field has exactly n bytes and the fields after
    // it keep their positions.
    const QString t = texto.leftJustified(n, QLatin1Char(' '), true);
    for (QChar c : t)
        s += hexByte(quint8(c.unicode() & 0xFF));
    return s;
}
} // namespace

QString registroDispositivo(const DadosRegistro &d)
{
    const QString serial = serialDoRegistro(d.dispositivo, d.tipo);
    QString r;
    // This is the low nibble of byte 1. For kind 1 it carries the serial's first digit, and the
    // remaining six follow in bytes 2 to 4: "A123456" starts the record with 1A 12 34 56. The kind
    // must hold a digit, or every later field shifts by half a byte.
    const QString baixo = d.tipo == QLatin1String("5") || d.tipo == QLatin1String("7") ? QStringLiteral("3")
                          : d.tipo == QLatin1String("1")                                  ? serial.left(1)
                                                                                          : QStringLiteral("0");
    r += d.tipo.left(1) + baixo;
    r += serial.right(6);
    r += QStringLiteral("0000");
    // The unit is split into two decimal halves, one byte each: 1203 becomes 12 and 03, written 0C
    // 03. decodificarRegistro joins them as 12 x 100 + 3. Negative units are written as 0.
    const QString unidade = QStringLiteral("%1").arg(qMax(0, d.unidade), 4, 10, QLatin1Char('0')).left(4);
    r += hexByte(quint8(unidade.left(2).toInt())) + hexByte(quint8(unidade.mid(2, 2).toInt()));
    r += hexByte(quint8(d.bloco)) + QStringLiteral("00");
    QString bits;
    bool valido = true;
    // Runs from receiver 8 down so that receiver 1 lands in the last bit: routes 1, 0, 1 give
    // "00000101". Missing entries count as "0", but a single entry that is neither digit clears
    // the whole byte, leaving no receiver enabled.
    for (int n = 8; n >= 1; --n) {
        const QString v = n <= d.rotas.size() ? d.rotas.at(n - 1) : QStringLiteral("0");
        if (v != QLatin1String("0") && v != QLatin1String("1"))
            valido = false;
        bits += v;
    }
    r += hexByte(valido ? quint8(B2I(bits)) : 0);
    // Accents are removed before the conversion because the field holds one byte per character.
    r += textoHex(RemoveInvalidChars(RemoverAcentos(d.nome)), 18);
    r += QStringLiteral("00") + hexByte(quint8(d.fabricante)) + hexByte(quint8(d.cor));
    r += textoHex(d.placa, 7);
    return r.toUpper();
}

QString comandoGravarDispositivo(const QString &tipoAtualizacao, const DadosRegistro &d)
{
    if (tipoAtualizacao == QLatin1String("INCLUIR"))
        return QStringLiteral("004300") + registroDispositivo(d);
    if (tipoAtualizacao == QLatin1String("ATUALIZAR"))
        return QStringLiteral("004301") + registroDispositivo(d);
    // An empty text is the refusal; montarQuadro rejects it too, so no frame can be built from it.
    return QString();
}

QString comandoApagarDispositivo(const QString &dispositivo, const QString &tipo)
{
    const QString codigo = tipo == QLatin1String("6") ? dispositivo.toUpper() : Wieg2Hex(dispositivo);
    QString r = tipo.left(1) + TamCampo(codigo, QStringLiteral("NUMBER"), 7);
    // The kind digit and seven code digits fill 4 bytes; 35 more zero pairs complete the 39.
    while (r.size() < 78)
        r += QStringLiteral("00");
    return QStringLiteral("004304") + r;
}

QString comandoRestoreDispositivos()
{
    return QStringLiteral("004302") + QString(78, QLatin1Char('F'));
}

std::optional<RegistroLido> decodificarRegistro(const QByteArray &registro)
{
    // With the exact size assured, none of the positions read below can fall outside the record
    // and pass as zero.
    if (registro.size() != 39)
        return std::nullopt;
    const Bytes b(registro);
    RegistroLido r;
    r.tipo = b.v(1) >> 4;
    // Kind 3 covers two names; these two byte values select the visitor one, which otherwise would
    // show as CARTAO.
    const bool visitante = r.tipo == 3 && b.v(5) == 0x56 && b.v(6) == 0x49;
    static const QStringList nomes = {QString(), QStringLiteral("CONTROLE"), QStringLiteral("TAG ATIVO"),
                                      QStringLiteral("CARTAO"), QString(), QStringLiteral("BIOMETRIA"),
                                      QStringLiteral("TAG PASSIVO"), QStringLiteral("SENHA")};
    // A nibble can reach 15 but the list stops at 7, hence the bounds test before at().
    r.tipoNome = visitante ? QStringLiteral("CT VISITANTE") : r.tipo < nomes.size() ? nomes.at(r.tipo) : QString();
    if (r.tipo == 1)
        r.codigo = QString::number(b.v(1) & 0x0F, 16).toUpper() + b.hex(2, 4);
    else if (r.tipo == 5)
        r.codigo = QStringLiteral("???");
    else
        r.codigo = b.hex(2, 4);
    r.wiegand = Hex2Wieg(r.codigo);
    for (int k = 12; k <= 29; ++k)
        r.nome += QChar(b.v(k));
    r.unidade = QString::number(int(b.v(7)) * 100 + b.v(8));
    // Reverses tabelaBlocos: byte 25 gives "Z" and byte 26 gives "1".
    r.bloco = b.v(9) <= 25 ? QString(QChar('A' + b.v(9))) : QString::number(b.v(9) - 25);
    // Byte 05 gives "00000101", meaning receivers 1 and 3, in the same order as the writer.
    r.receptores = QStringLiteral("%1").arg(b.v(11), 8, 2, QLatin1Char('0'));
    r.contador = r.tipo == 1   ? b.hex(5, 6)
                 : r.tipo == 5 ? QStringLiteral("%1").arg((int(b.v(5)) << 8) | b.v(6), 4, 10, QLatin1Char('0'))
                               : QStringLiteral("???");
    // Byte 30 is shared: bits 4 to 6 go here and the low nibble to the battery, shown only for
    // kinds 1 and 2.
    r.ultAcionamento = QString::number((b.v(30) >> 4) & 0x07);
    r.bateria = r.tipo == 1 || r.tipo == 2 ? QString::number(b.v(30) & 0x0F) : QStringLiteral("???");
    r.fabricante = b.v(31);
    r.cor = b.v(32);
    r.semVeiculo = r.fabricante == 0x1F;
    if (!r.semVeiculo)
        for (int k = 33; k <= 39; ++k)
            r.placa += QChar(b.v(k));
    return r;
}

QString comandoGravarLabel(int n, const QString &label)
{
    // Eight characters are always sent, so a shorter label overwrites the rest of an older one
    // with blanks.
    return QStringLiteral("001500") + hexByte(quint8(n)) + textoHex(label, 8);
}

QString comandoLerLabel(int n)
{
    return QStringLiteral("001600") + hexByte(quint8(n));
}

namespace {
QString escaparJson(const QString &texto)
{
    QString e;
    for (QChar c : texto) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            e += QLatin1Char('\\');
        if (c.unicode() < 0x20)
            e += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            e += c;
    }
    return e;
}
} // namespace

QString itemLabel(const QString &label)
{
    // The # marks are added after escaping, so they stay plain delimiters. The label A"B gives
    // {#label#:#A\"B#}.
    return QStringLiteral("{#label#:#") + escaparJson(label) + QStringLiteral("#}");
}

QString parteLabels(const QStringList &itens)
{
    // This is a second layer of escaping over the one in itemLabel: \" inside an item becomes \\\"
    // here. Reading the outer string removes one layer and leaves the items escaped for their own
    // parse.
    return QLatin1Char('"') + escaparJson(itens.join(QLatin1Char(','))) + QLatin1Char('"');
}

} // namespace velmor::guarita
