/*
 * Translates a 32-byte configuration block, two display lines and a list of labels between
 * hexadecimal or JSON-like text and the strings a screen shows. One table from campos() gives the
 * byte, bit position, width and kind of each column; itens(), decodificar() and codificar() all
 * walk it, so a layout change is made there once. Decoding turns a code into its item text, and
 * encoding reads the code back from the front of that text, so the wording after the code never
 * reaches the block. The label functions are separate: juntarLabels() builds the numbered list
 * that blocos() and receptores() then slice by position. Nothing is kept between calls except the
 * table.
 */
#include "GuaritaBloco.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace velmor {

namespace {

using Itens = QList<QPair<QString, QString>>;

const Itens kOnOff{{QStringLiteral("0"), QStringLiteral("00-OFF")}, {QStringLiteral("1"), QStringLiteral("01-ON")}};
// The opposite sense of kOnOff: a set bit means the buzzer is off. The digits still equal the raw
// bit, so encoding needs no inversion.
const Itens kBuzzer{{QStringLiteral("0"), QStringLiteral("00-ON")}, {QStringLiteral("1"), QStringLiteral("01-OFF")}};

GuaritaBloco::Campo bit(const char *coluna, int byte, int pos)
{
    return {QString::fromLatin1(coluna), byte, pos, 1, GuaritaBloco::Tipo::Bit, kOnOff};
}
GuaritaBloco::Campo numero(const char *coluna, int byte, GuaritaBloco::Tipo tipo = GuaritaBloco::Tipo::Numero)
{
    return {QString::fromLatin1(coluna), byte, 1, 8, tipo, {}};
}

// Together the entries cover each bit of bytes 1 to 32 exactly once. Keep it so when editing:
// codificar() ORs the fields into zeroed bytes, so two overlapping entries would mix their values.
// Positions count from the most significant bit, which makes position 1 the mask 0x80 and position
// 8 the mask 0x01.
QList<GuaritaBloco::Campo> montarCampos()
{
    using T = GuaritaBloco::Tipo;
    QList<GuaritaBloco::Campo> c;
    c << GuaritaBloco::Campo{QString(), 1, 1, 1, T::Zero, {}};
    c << GuaritaBloco::Campo{QStringLiteral("DS_ROTULO_UNIDADE_GCF"), 1, 2, 3, T::Codigo,
                             {{"000", "000-Acesso"}, {"001", "001-Apto"}, {"010", "010-Bloco"}, {"011", "011-Casa"},
                              {"100", "100-Lote"}, {"101", "101-Quadra"}, {"110", "110-Sala"}, {"111", "111-Unidade"}}};
    c << bit("IC_BIP_DUP_PASS_GCF", 1, 5);
    c << GuaritaBloco::Campo{QStringLiteral("DS_BAUDRATE_CAN_GCF"), 1, 6, 2, T::Codigo,
                             {{"00", "00-> 250 Kbps"}, {"01", "01-> 125 Kbps"}, {"10", "10-> 6,25Kbps"},
                              {"11", "11-> 20  Kbps"}}};
    c << GuaritaBloco::Campo{QStringLiteral("IC_BUZZER_GUAR_GCF"), 1, 8, 1, T::Buzzer, kBuzzer};
    // Array order is bit order: the first name takes the most significant bit of byte 2 and the
    // last the least significant, so reordering the names moves the settings to other bits.
    const char *voz[] = {"IC_MOD_VOZ_BATERIA_GCF", "IC_MOD_VOZ_ALARMES_GCF", "IC_MOD_VOZ_PLACA_GCF",
                         "IC_MOD_VOZ_COR_GCF",     "IC_MOD_VOZ_MARCA_GCF",   "IC_MOD_VOZ_ROT2_GCF",
                         "IC_MOD_VOZ_ROT1_GCF",    "IC_MOD_VOZ_ROT1_2_GCF"};
    for (int i = 0; i < 8; ++i)
        c << bit(voz[i], 2, i + 1);
    c << GuaritaBloco::Campo{QStringLiteral("DS_REENTRADA_GCF"), 3, 1, 2, T::Codigo,
                             {{"00", "00-OFF"}, {"01", "01-Sem Validacao"}, {"10", "10-Com Validacao"}}};
    c << bit("IC_SOBREPOR_ACIO_GCF", 3, 3);
    c << bit("IC_MOD_VOZ_PORTEIRO_GCF", 3, 4);
    c << GuaritaBloco::Campo{QStringLiteral("DS_ROTULO_BLOCO_GCF"), 3, 5, 4, T::Codigo,
                             {{"0001", "0001-Apto"}, {"0010", "0010-Bloco"}, {"0011", "0011-Casa"},
                              {"0100", "0100-Lote"}, {"0101", "0101-Quadra"}, {"0110", "0110-Sala"},
                              {"0111", "0111-Unidade"}, {"1000", "1000-Lbe Bloco"}}};
    c << numero("DS_TEMPO_TECLAS_GCF", 4, T::NumeroOff);
    c << GuaritaBloco::Campo{QStringLiteral("DS_FILT_EVENTOS_EXT_GCF"), 5, 1, 2, T::Codigo,
                             {{"00", "00-Nivel 1"}, {"01", "01-Nivel 2"}, {"10", "10-Nivel 3"}}};
    const char *panico[] = {"IC_PANICO_B4_GCF", "IC_PANICO_B3_GCF", "IC_PANICO_B2_GCF",
                            "IC_PANICO_B1_GCF", "IC_DESP_PORT_SILEN_GCF", "IC_PANICO_SILEN_GCF"};
    // Positions 1 and 2 of byte 5 belong to the event filter above, so these six flags start at
    // position 3 and end at 8.
    for (int i = 0; i < 6; ++i)
        c << bit(panico[i], 5, i + 3);
    c << numero("DS_NUM_LOGS_GCF", 6);
    c << numero("DS_TEMPO_LOGS_GCF", 7, T::NumeroOff);
    c << numero("CD_CONTADOR_GCF", 8, T::HexPuro);
    c << numero("DS_TEMPO_DESP_PORT_GCF", 9);
    c << numero("DS_HORA_INICIO_GCF", 10, T::HexPuro);
    c << numero("DS_HORA_FIM_GCF", 11, T::HexPuro);
    c << numero("DS_TEMPO_RELE_PORTEIRO_GCF", 12);
    c << numero("DS_TEMPO_RELE_PANICO_GCF", 13);
    c << GuaritaBloco::Campo{QStringLiteral("DS_VEL_PORTA_SERIAL_GCF"), 14, 1, 8, T::Serial,
                             {{"00", "00-> 9.500   Bps"}, {"01", "01-> 19.200  Bps"}, {"02", "02-> 115.200 Bps"}}};
    for (int k = 1; k <= 6; ++k) {
        // Each of the six keys takes three consecutive bytes: type, device number, output. Key 1
        // starts at byte 15 and key 6 at 15 + 3 * 5 = 30, so its output falls in byte 32, the last
        // of the block.
        const int b = 15 + 3 * (k - 1);
        c << GuaritaBloco::Campo{QStringLiteral("DS_TC%1_TIPO_DISP_GCF").arg(k), b, 1, 8, T::TipoTecla,
                                 {{"01", "01-Controle"}, {"02", "02-Tag Ativo"}, {"03", "03-Cartao"},
                                  {"04", "04-Catraca"}, {"05", "05-Biometria"}, {"06", "06-Tag Passivo"},
                                  {"07", "07-Teclado"}}};
        c << GuaritaBloco::Campo{QStringLiteral("DS_TC%1_NUM_DISP_GCF").arg(k), b + 1, 1, 8, T::NumDisp, {}};
        c << GuaritaBloco::Campo{QStringLiteral("DS_TC%1_NUM_SAIDA_GCF").arg(k), b + 2, 1, 8, T::Numero, {}};
    }
    return c;
}

QString doisDigitos(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }
QString invalido(const QString &codigo) { return codigo + QStringLiteral("-Inválido"); }

// The list text of a code, or the code marked invalid when the list has no entry for it.
QString textoDoCodigo(const GuaritaBloco::Campo &c, const QString &chave)
{
    for (const auto &i : c.itens)
        if (i.first == chave)
            return i.second;
    // Keeping the code in front lets an unlisted value be written back: "11" for DS_REENTRADA_GCF
    // becomes "11-Inválido", whose leading digits encode to 3 again.
    return invalido(chave);
}

// The digits a held text starts with ("05", "00-OFF", "1000-Lb Bloco", "120").
QString digitosIniciais(const QString &texto)
{
    int n = 0;
    while (n < texto.size() && texto.at(n).isDigit())
        ++n;
    return texto.left(n);
}

} // namespace

const QList<GuaritaBloco::Campo> &GuaritaBloco::campos()
{
    // Built on the first call and shared afterwards. The build copies kOnOff and kBuzzer, which
    // are themselves set up at program start, so campos() must not be called from the initializer
    // of a global in another source file.
    static const QList<Campo> c = montarCampos();
    return c;
}

QStringList GuaritaBloco::itens(const QString &coluna)
{
    // Stays empty for a column name that is not in the table.
    QStringList l;
    auto faixa = [&l](int de, int ate, int passo = 1) {
        for (int v = de; v <= ate; v += passo)
            l << doisDigitos(v);
    };
    for (const Campo &c : campos()) {
        if (c.coluna != coluna)
            continue;
        switch (c.tipo) {
        case Tipo::Zero:
            break;
        case Tipo::Codigo:
        case Tipo::Bit:
        case Tipo::Buzzer:
            for (const auto &i : c.itens)
                l << i.second;
            // Replaces the final entry, so code 1000 has to remain last in the table's list. Both
            // wordings start with 1000 and encode to the same four bits.
            if (coluna == QLatin1String("DS_ROTULO_BLOCO_GCF"))
                l.last() = QStringLiteral("1000-Lb Bloco");
            break;
        case Tipo::Serial:
            l << QStringLiteral("00-> 9.600   Bps") << c.itens.at(1).second << c.itens.at(2).second;
            break;
        case Tipo::TipoTecla:
            // Code 0 has no table entry; this text equals what decodificar() produces for it, so a
            // held zero matches an offered choice.
            l << QStringLiteral("00-Inválido");
            for (const auto &i : c.itens)
                l << i.second;
            break;
        case Tipo::NumeroOff:
            l << QStringLiteral("00-OFF");
            faixa(1, 30);
            break;
        case Tipo::HexPuro:
            // The hours look decimal but are written as hex digits: "23" becomes byte 0x23, not
            // 0x17. The counter therefore needs all 256 hex texts, in upper case as decodificar()
            // holds them.
            if (coluna == QLatin1String("CD_CONTADOR_GCF"))
                for (int v = 0; v <= 255; ++v)
                    l << QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper();
            else
                faixa(0, 23);
            break;
        case Tipo::Numero:
        case Tipo::NumDisp:
            if (coluna == QLatin1String("DS_TEMPO_DESP_PORT_GCF"))
                faixa(0, 45, 15);
            else if (coluna.startsWith(QLatin1String("DS_TEMPO_RELE")))
                faixa(0, 30);
            else
                faixa(0, 99);
            break;
        }
    }
    return l;
}

bool GuaritaBloco::decodificar(const QString &dados0006, Linha &linha)
{
    for (const Campo &c : campos()) {
        if (c.tipo == Tipo::Zero)
            continue;
        // Block byte n is byte n + 1 of the text counted from its command byte.
        bool ok = false;
        // Two bytes precede the block, so block byte 1 starts at character 4 and byte 32 at
        // character 66. Neither those two bytes nor the checksum is examined; the caller must pass
        // a "0006" text.
        const int v = dados0006.mid((c.byte + 1) * 2, 2).toInt(&ok, 16);
        // A text cut in the middle of a byte leaves one digit, which would still parse as a
        // number; the length test rejects it.
        if (!ok || dados0006.mid((c.byte + 1) * 2, 2).size() != 2)
            return false;
        // Shifts the field down to bit 0 and masks off its neighbours. For the unit label
        // (position 2, 3 bits) in byte 0x26 the shift is 8 - 4 = 4, giving 2, masked with 7:
        // "010", shown as "010-Bloco".
        const int campo = (v >> (8 - (c.posicao + c.bits - 1))) & ((1 << c.bits) - 1);
        QString texto;
        switch (c.tipo) {
        case Tipo::Zero:
            break;
        case Tipo::Bit:
        case Tipo::Buzzer:
        case Tipo::Codigo:
            // Padded to the field's width because the table keys are binary digits of that length:
            // 1 in a four-bit field must become "0001" to be found.
            texto = textoDoCodigo(c, QStringLiteral("%1").arg(campo, c.bits, 2, QLatin1Char('0')));
            break;
        case Tipo::Serial:
        case Tipo::TipoTecla:
            texto = textoDoCodigo(c, doisDigitos(v));
            break;
        case Tipo::Numero:
            texto = doisDigitos(v);
            break;
        case Tipo::NumeroOff:
            texto = v == 0 ? QStringLiteral("00-OFF") : doisDigitos(v);
            break;
        case Tipo::HexPuro:
            texto = dados0006.mid((c.byte + 1) * 2, 2).toUpper();
            break;
        case Tipo::NumDisp:
            texto = doisDigitos(v + 1);
            break;
        }
        linha[c.coluna] = texto;
    }
    return true;
}

bool GuaritaBloco::codificar(const Linha &linha, QString *quadro, QString *erro)
{
    // Starts at zero so that fields sharing a byte can be ORed in one after another, and so that
    // the reserved first bit is written as 0.
    QByteArray bloco(32, '\0');
    for (const Campo &c : campos()) {
        if (c.tipo == Tipo::Zero)
            continue;
        const QString texto = linha.value(c.coluna).trimmed();
        const QString digitos = digitosIniciais(texto);
        bool ok = !digitos.isEmpty();
        int v = 0;
        switch (c.tipo) {
        case Tipo::Zero:
            break;
        case Tipo::Bit:
        case Tipo::Buzzer:
            // The flag is the second character of its text.
            ok = texto.size() >= 2 && (texto.at(1) == QLatin1Char('0') || texto.at(1) == QLatin1Char('1'));
            v = ok ? texto.at(1).digitValue() : 0;
            break;
        case Tipo::Codigo:
            v = digitos.toInt(&ok, 2);
            // A code wider than its field would spill into the neighbouring bits once shifted.
            ok = ok && v < (1 << c.bits);
            break;
        case Tipo::HexPuro:
            v = texto.toInt(&ok, 16);
            ok = ok && texto.size() <= 2;
            break;
        case Tipo::NumDisp:
            v = digitos.toInt(&ok) - 1;
            // "00" gives -1 and is written as FF. Reading FF back yields "256", which encodes to
            // 255 again, while "01" stands for byte 0.
            if (ok && v < 0)
                v = 0xFF;
            break;
        default:
            v = digitos.toInt(&ok);
            break;
        }
        // A missing or empty column ends here too, since its conversion fails. *quadro is assigned
        // only after the last column, so it keeps its old value on failure.
        if (!ok || v < 0 || v > 0xFF) {
            if (erro)
                *erro = c.coluna;
            return false;
        }
        // The inverse of the shift in decodificar(): the CAN rate at position 6 with 2 bits moves
        // by 8 - 7 = 1, so "10" adds 0x04 to byte 1.
        const int desloca = 8 - (c.posicao + c.bits - 1);
        bloco[c.byte - 1] = char(quint8(bloco.at(c.byte - 1)) | (v << desloca));
    }
    *quadro = QStringLiteral("0009") + QString::fromLatin1(bloco.toHex().toUpper());
    return true;
}

bool GuaritaBloco::decodificarLinhas(const QString &dados0008, QString *linha1, QString *linha2)
{
    const QByteArray b = QByteArray::fromHex(dados0008.toLatin1());
    if (dados0008.size() < 80 || b.size() < 40)
        return false;
    *linha1 = QString::fromLatin1(b.mid(2, 18));
    *linha2 = QString::fromLatin1(b.mid(22, 18));
    return true;
}

QString GuaritaBloco::codificarLinha(int numero, const QString &texto)
{
    const QByteArray l = texto.leftJustified(20, QLatin1Char(' '), true).toLatin1();
    return (numero == 1 ? QStringLiteral("0001") : QStringLiteral("0002")) + QString::fromLatin1(l.toHex().toUpper());
}

bool GuaritaBloco::juntarLabels(const QStringList &partes, QStringList *lista)
{
    QStringList p;
    // Each part holds list elements without the outer brackets. Blank parts are dropped, as they
    // would leave a doubled comma that fails to parse; if all are blank, the result is "INICIO"
    // and "FIM" alone.
    for (const QString &parte : partes)
        if (!parte.trimmed().isEmpty())
            p << QString(parte).replace(QLatin1Char('#'), QLatin1Char('"'));
    const QByteArray texto = (QLatin1Char('[') + p.join(QLatin1Char(',')) + QLatin1Char(']')).toUtf8();
    QJsonParseError e;
    const QJsonDocument doc = QJsonDocument::fromJson(texto, &e);
    if (e.error != QJsonParseError::NoError || !doc.isArray())
        return false;
    lista->clear();
    *lista << QStringLiteral("INICIO");
    // An element without a "label" text still adds an empty entry, so the later labels keep their
    // positions.
    for (const QJsonValue &v : doc.array())
        *lista << v.toObject().value(QStringLiteral("label")).toString();
    *lista << QStringLiteral("FIM");
    return true;
}

QList<QPair<QString, QString>> GuaritaBloco::blocos(const QStringList &lista)
{
    QList<QPair<QString, QString>> r;
    // Because "INICIO" fills entry 0, label n sits at index n. The bound size() - 1 keeps "FIM"
    // from being taken as a name when the list is short; missing labels come out empty.
    for (int n = 1; n <= 26; ++n)
        r.append({QString(QChar(u'A' + n - 1)), n < lista.size() - 1 ? lista.at(n) : QString()});
    return r;
}

QList<GuaritaBloco::Receptor> GuaritaBloco::receptores(const QStringList &lista)
{
    auto label = [&lista](int n) { return n < lista.size() - 1 ? lista.at(n) : QString(); };
    QList<Receptor> r;
    int id = 27;
    // The id runs on across the groups: "RF 1" is 27, "TA 1" is 27 + 8 * 5 = 67, and "TP 8" is 182
    // with its outputs at 183 to 186. Changing the group order would attach names to the wrong
    // receivers.
    for (const char *grupo : {"RF", "TA", "CT", "TP"})
        for (int k = 1; k <= 8; ++k, id += 5) {
            Receptor x{id, QStringLiteral("Receptor %1 %2").arg(QLatin1String(grupo)).arg(k), label(id), {}};
            for (int s = 1; s <= 4; ++s)
                x.saidas << label(id + s);
            r << x;
        }
    return r;
}

} // namespace velmor
