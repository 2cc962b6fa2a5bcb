#include "Conversions.h"

#include "Funcoes.h"

#include <QDate>
#include <QDateTime>
#include <QImage>
#include <QDir>
#include <QFile>
#include <QTime>
#include <bit>
#include <nlohmann/json.hpp>

namespace velmor {

namespace {

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

bool allDigits(const QString &s)
{
    return !s.isEmpty() && IsNumber(s);
}

QString hexUpper(quint64 value) { return QString::number(value, 16).toUpper(); }

// A serial in hexadecimal to its Wiegand text; empty when it is not hexadecimal.
QString hexToWiegand(const QString &serial)
{
    if (serial.isEmpty() || !IsHexadecimal(serial))
        return QString();
    const QString s7 = TamCampo(serial, QStringLiteral("NUMBER"), 7);
    const uint facility = s7.mid(0, 3).toUInt(nullptr, 16);
    const uint card = s7.mid(3, 4).toUInt(nullptr, 16);
    return TamCampo(QString::number(facility), QStringLiteral("NUMBER"), 3)
         + TamCampo(QString::number(card), QStringLiteral("NUMBER"), 5);
}

QString fail(bool *ok)
{
    if (ok)
        *ok = false;
    return QString();
}

} // namespace

// ---- Card codes --------------------------------------------------------------------

QString Wieg2Hex(const QString &auxWiegand)
{
    const bool tresMaisCinco = auxWiegand.size() == 8;
    const QString facility = tresMaisCinco ? auxWiegand.mid(0, 3) : auxWiegand.mid(0, 4);
    const QString card = tresMaisCinco ? auxWiegand.mid(3, 5) : auxWiegand.mid(4, 5);
    if (!allDigits(facility) || !allDigits(card))
        return QString();
    return TamCampo(hexUpper(facility.toULongLong()), QStringLiteral("NUMBER"), 3)
         + TamCampo(hexUpper(card.toULongLong()), QStringLiteral("NUMBER"), 4);
}

QString Hex2Wieg(const QString &auxSerial)
{
    const QString wiegand = hexToWiegand(auxSerial);
    return wiegand.isEmpty() ? QStringLiteral("ERRO") : wiegand;
}

QString Disp_Hex2Dec(const QString &auxHexa)
{
    return hexToWiegand(auxHexa);
}

// ---- Hexadecimal, binary and text --------------------------------------------------

QString Int64ToHex(qint64 Value, qint32 Places)
{
    QString out;
    const quint64 v = quint64(Value);
    for (int i = Places - 1; i >= 0; --i) {
        const uint nibble = i < 16 ? uint((v >> (4 * i)) & 0xF) : 0;
        out += QChar(QStringLiteral("0123456789ABCDEF")[nibble]);
    }
    return out;
}

qint64 H2INT64(const QString &Str)
{
    quint64 acc = 0;
    for (QChar c : Str)
        acc = acc * 16 + quint64(std::max(hexValue(c), 0));
    return qint64(acc);
}

qint32 H2I(const QString &s)
{
    if (s.isEmpty() || !IsHexadecimal(s))
        return 0;
    bool ok = false;
    const uint v = s.toUInt(&ok, 16);
    return ok ? qint32(v) : 0;
}

QString I2H(qint32 i)
{
    return hexUpper(quint32(i));
}

quint8 HexStoByte(const QString &val)
{
    if (val.isEmpty() || !IsHexadecimal(val))
        return 0;
    return quint8(val.right(2).toUInt(nullptr, 16));
}

QString H2S(const QString &s)
{
    if (!IsHexadecimal(s))
        return QString();
    QString hex = s;
    if (hex.size() % 2)
        hex += u'0';
    QString out;
    for (int i = 0; i < hex.size(); i += 2)
        out += QChar(char16_t(hexValue(hex[i]) * 16 + hexValue(hex[i + 1])));
    return out;
}

QString HexToAscii(const QString &s, bool *ok)
{
    if (ok)
        *ok = true;
    QString out;
    for (int i = 0; i < s.size(); i += 2) {
        const QString pair = s.mid(i, 2);
        if (!IsHexadecimal(pair))
            return fail(ok);
        out += QChar(char16_t(pair.toUInt(nullptr, 16)));
    }
    return out;
}

QString S2H(const QString &s)
{
    QString out;
    for (QChar c : s)
        out += QStringLiteral("%1").arg(c.unicode() & 0xFF, 2, 16, QChar(u'0')).toUpper();
    return out;
}

QString AsciiToDec(const QString &Str)
{
    QString out;
    for (QChar c : Str)
        out += QString::number(c.unicode());
    return out;
}

QString H2B(const QString &s)
{
    if (!IsHexadecimal(s))
        return QString();
    QString out;
    for (QChar c : s)
        out += QStringLiteral("%1").arg(hexValue(c), 4, 2, QChar(u'0'));
    return out;
}

QString B2H(const QString &s)
{
    for (QChar c : s)
        if (c != u'0' && c != u'1')
            return QString();
    QString bits = s;
    while (bits.size() % 4)
        bits.prepend(u'0');
    QString out;
    for (int i = 0; i < bits.size(); i += 4)
        out += hexUpper(bits.mid(i, 4).toUInt(nullptr, 2));
    return out;
}

qint32 B2I(const QString &s)
{
    quint32 acc = 0;
    for (QChar c : s) {
        if (c != u'0' && c != u'1')
            return 0;
        acc = (acc << 1) | (c == u'1' ? 1u : 0u);
    }
    return qint32(acc);
}

quint8 BoolToBit(bool val)
{
    return val ? 1 : 0;
}

quint8 GetBitsValue(quint8 val, quint8 bit_mask)
{
    if (bit_mask == 0)
        return 0;
    return quint8((val & bit_mask) >> std::countr_zero(bit_mask));
}

void UidToByteA(qint64 val, std::span<quint8, 5> byte_array)
{
    const quint64 v = quint64(val);
    for (int i = 0; i < 5; ++i)
        byte_array[i] = quint8((v >> (8 * (4 - i))) & 0xFF);
}

qint64 ByteAtoUid(std::span<const quint8, 5> byte_array)
{
    quint64 acc = 0;
    for (quint8 b : byte_array)
        acc = (acc << 8) | b;
    return qint64(acc);
}

QString ByteAtoText(const QByteArray &byte_array, qint32 max_txt_size)
{
    QString out;
    const qsizetype n = std::min<qsizetype>(byte_array.size(), std::max(max_txt_size, 0));
    for (qsizetype i = 0; i < n && byte_array[i] != '\0'; ++i)
        out += QChar(char16_t(uchar(byte_array[i])));
    return out;
}

// ---- Event values as text ----------------------------------------------------------

QString ESA2Str(const QString &auxESA)
{
    if (auxESA == QStringLiteral("E"))
        return QStringLiteral("Entrada");
    if (auxESA == QStringLiteral("S"))
        return QStringLiteral("Saída");
    if (auxESA == QStringLiteral("A"))
        return QStringLiteral("<<--->>");
    return QStringLiteral("Não Identif.");
}

QString MV2Str(const QString &auxESA)
{
    if (auxESA == QStringLiteral("P"))
        return QStringLiteral("Condômino");
    if (auxESA == QStringLiteral("V"))
        return QStringLiteral("Visita");
    if (auxESA == QStringLiteral("L"))
        return QStringLiteral("Manual");
    return QStringLiteral("Não Identif.");
}

QString Converter_ON_OFF(const QString &aux_S_N)
{
    return aux_S_N == QStringLiteral("S") ? QStringLiteral("ON") : QStringLiteral("OFF");
}

// ---- Dates -------------------------------------------------------------------------

QString ConverterDataHoratoISO8601(const QString &dataHoraStr, bool *ok)
{
    if (ok)
        *ok = true;
    // Date and time are read apart, with fixed formats: a local-time gap must not move them.
    const QString texto = dataHoraStr.trimmed();
    const QDate data = QDate::fromString(texto.left(10), QStringLiteral("dd/MM/yyyy"));
    QTime hora(0, 0, 0);
    const QString resto = texto.mid(10);
    if (!resto.isEmpty()) {
        if (!resto.startsWith(u' '))
            return fail(ok);
        const QString h = resto.mid(1);
        hora = QTime::fromString(h, h.size() == 5 ? QStringLiteral("HH:mm") : QStringLiteral("HH:mm:ss"));
    }
    if (!data.isValid() || !hora.isValid())
        return fail(ok);
    return data.toString(QStringLiteral("yyyy-MM-dd")) + u'T' + hora.toString(QStringLiteral("HH:mm:ss"));
}

QString unixToDateTimeBrStr(qint64 aUnixTS)
{
    return QDateTime::fromSecsSinceEpoch(aUnixTS, Qt::UTC).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

QString ConvertDateFormat(const QString &InputDateTimeStr)
{
    const QString &s = InputDateTimeStr;
    const QString parts[6] = {s.mid(0, 4), s.mid(5, 2), s.mid(8, 2), s.mid(11, 2), s.mid(14, 2), s.mid(17, 2)};
    static const int sizes[6] = {4, 2, 2, 2, 2, 2};
    int v[6];
    for (int i = 0; i < 6; ++i) {
        if (parts[i].size() != sizes[i] || !IsNumber(parts[i]))
            return QStringLiteral("#ERRO#");
        v[i] = parts[i].toInt();
    }
    const QDate data(v[0], v[1], v[2]);
    const QTime hora(v[3], v[4], v[5]);
    if (!data.isValid() || !hora.isValid())
        return QStringLiteral("#ERRO#");
    return data.toString(QStringLiteral("dd/MM/yyyy")) + u' ' + hora.toString(QStringLiteral("HH:mm:ss"));
}

// ---- Small JSON texts --------------------------------------------------------------

QString Gera_Json(const QString &auxString)
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    const QStringList pairs = auxString.split(u'&');
    for (const QString &pair : pairs) {
        if (pair.isEmpty())
            continue;
        const qsizetype eq = pair.indexOf(u'=');
        const QString key = eq < 0 ? pair : pair.left(eq);
        const QString value = eq < 0 ? QString() : pair.mid(eq + 1);
        json[key.toStdString()] = value.toStdString();
    }
    return QString::fromStdString(json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

namespace {
using Json = nlohmann::ordered_json;

// Reads the text once, in document order, keeping numbers as the device wrote them
// (36.50 stays 36.50).
class MemberLister : public nlohmann::json_sax<Json> {
public:
    QStringList lines;
    bool notAnObject = false;

    bool null() override { return scalar(QStringLiteral("null")); }
    bool boolean(bool val) override { return scalar(val ? QStringLiteral("true") : QStringLiteral("false")); }
    bool number_integer(number_integer_t val) override { return scalar(QString::number(val)); }
    bool number_unsigned(number_unsigned_t val) override { return scalar(QString::number(val)); }
    bool number_float(number_float_t, const string_t &s) override { return scalar(QString::fromStdString(s)); }
    bool string(string_t &val) override { return scalar(QString::fromStdString(val)); }
    bool binary(binary_t &) override { return true; }
    bool key(string_t &val) override
    {
        m_key = QString::fromStdString(val);
        return true;
    }
    bool start_object(std::size_t) override { return open(true); }
    bool start_array(std::size_t) override { return open(false); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override
    {
        return false;
    }

private:
    struct Frame {
        bool object;
        QString prefix;
    };
    QList<Frame> m_stack;
    QString m_key;

    bool scalar(const QString &text)
    {
        if (m_stack.isEmpty())
            notAnObject = true;
        else if (m_stack.last().object)
            lines << m_stack.last().prefix + m_key + u'\t' + text;
        return true;
    }
    bool open(bool object)
    {
        if (m_stack.isEmpty()) {
            notAnObject = notAnObject || !object;
            m_stack << Frame{object, QString()};
            return true;
        }
        const Frame &parent = m_stack.last();
        if (parent.object)
            lines << parent.prefix + m_key + u'\t';
        // Objects inside arrays get two more blanks in front of their keys.
        m_stack << Frame{object, object ? parent.prefix : QStringLiteral("  ") + parent.prefix};
        return true;
    }
    bool close()
    {
        if (!m_stack.isEmpty())
            m_stack.removeLast();
        return true;
    }
};
} // namespace

QStringList ExtractIdentifiersAndValues(const QString &JSONStr, bool *ok)
{
    if (ok)
        *ok = true;
    MemberLister lister;
    const std::string text = JSONStr.toStdString();
    if (!Json::sax_parse(text, &lister))
        return {}; // not JSON: an empty list
    if (lister.notAnObject) {
        if (ok)
            *ok = false;
        return {};
    }
    return lister.lines;
}

// ---- Photos ------------------------------------------------------------------------

QString GerarFotoParaBase64(const QString &aux_ID_CODIGO_EQP, const QString &auxCaminho,
                            const QString &auxIDPessoa, const QString &auxIDPessoaVisAnt)
{
    // The conversion is in memory: simultaneous conversions for terminals share nothing.
    Q_UNUSED(aux_ID_CODIGO_EQP);
    QString pasta = auxCaminho;
    if (pasta.isEmpty())
        return QString();
    if (!pasta.endsWith(u'/'))
        pasta += u'/';
    QDir dir(pasta);
    if (dir.exists() && !dir.exists(QStringLiteral("Base64")))
        dir.mkdir(QStringLiteral("Base64"));

    // Ids become file names: nothing that leaves the photo folder.
    auto arquivo = [&](const QString &id) {
        if (id.isEmpty() || id.contains(u'/') || id == QStringLiteral(".") || id == QStringLiteral(".."))
            return QString();
        return pasta + id + QStringLiteral(".jpg");
    };
    QString caminho = arquivo(auxIDPessoa);
    if ((caminho.isEmpty() || !QFile::exists(caminho)) && auxIDPessoaVisAnt != QStringLiteral("0"))
        caminho = arquivo(auxIDPessoaVisAnt);
    if (caminho.isEmpty())
        return QString();
    QFile foto(caminho);
    if (!foto.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLatin1(foto.readAll().toBase64());
}

bool ConverterBmpParaJPeg(const QString &Arquivo, const QString &Saida)
{
    QImage imagem;
    if (!imagem.load(Arquivo))
        return false;
    const qsizetype barra = Saida.lastIndexOf(u'/');
    const qsizetype ponto = Saida.lastIndexOf(u'.');
    const QString destino = (ponto > barra ? Saida.left(ponto) : Saida) + QStringLiteral(".jpg");
    return imagem.save(destino, "JPG", 80);
}

} // namespace velmor
