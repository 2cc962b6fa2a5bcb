// Card codes, hexadecimal and dates as devices and operators give them.
// Properties: a Wiegand code and its hexadecimal serial convert into each other; a date and
// time in the operator's form, in ISO form and as seconds since 1970 convert into each other.
#include "ControlIdSession.h"
#include "Conversions.h"
#include "FuzzComum.h"

#include <QDateTime>
#include <QTimeZone>

using namespace velmor;

namespace {

void qualquerTexto(const QString &s, const QByteArray &b, qint64 n)
{
    Wieg2Hex(s);
    Hex2Wieg(s);
    Disp_Hex2Dec(s);
    H2INT64(s);
    H2I(s);
    HexStoByte(s);
    H2S(s);
    bool ok = false;
    HexToAscii(s, &ok);
    S2H(s);
    AsciiToDec(s);
    const QString bin = H2B(s);
    if (!bin.isEmpty())
        FUZZ_CHECK(B2H(bin).compare(s, Qt::CaseInsensitive) == 0, "H2B/B2H of %s", fuzz::utf8(s));
    B2H(s);
    B2I(s);
    ByteAtoText(b, qint32(n % 64));
    ESA2Str(s);
    MV2Str(s);
    ConverterDataHoratoISO8601(s, &ok);
    ConvertDateFormat(s);
    Gera_Json(s);
    ExtractIdentifiersAndValues(s, &ok);
    wiegandToCard(s);
    unixToDateTimeBrStr(n);
    I2H(qint32(n));
    Int64ToHex(n, qint32(quint64(n) % 20));
    quint8 uid[5];
    UidToByteA(n, uid);
    FUZZ_CHECK(ByteAtoUid(uid) == (n & 0xFFFFFFFFFFll));
    GetBitsValue(quint8(n), quint8(n >> 8));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static fuzz::PastaTemporaria pasta;
    FuzzedDataProvider fdp(data, size);
    const qint64 n = fdp.ConsumeIntegral<qint64>();

    // Wiegand 3 + 5 digits to 7 hexadecimal digits and back.
    const int facility = fdp.ConsumeIntegralInRange(0, 999);
    const int cartao = fdp.ConsumeIntegralInRange(0, 65535);
    const QString wieg = QStringLiteral("%1%2").arg(facility, 3, 10, QLatin1Char('0')).arg(cartao, 5, 10, QLatin1Char('0'));
    const QString hex = Wieg2Hex(wieg);
    FUZZ_CHECK(hex.size() == 7, "Wieg2Hex(%s) = %s", fuzz::utf8(wieg), fuzz::utf8(hex));
    FUZZ_CHECK(Hex2Wieg(hex) == wieg, "%s -> %s -> %s", fuzz::utf8(wieg), fuzz::utf8(hex), fuzz::utf8(Hex2Wieg(hex)));
    FUZZ_CHECK(wiegandToCard(wieg.left(3) + QLatin1Char(',') + wieg.mid(3)) == (qint64(facility) << 32) + cartao);

    // A moment in the operator's form, as ISO, and back; and from seconds since 1970.
    const qint64 segundos = fdp.ConsumeIntegralInRange<qint64>(0, 253402300799LL); // up to 9999-12-31
    const QDateTime quando = QDateTime::fromSecsSinceEpoch(segundos, QTimeZone::utc());
    const QString br = unixToDateTimeBrStr(segundos);
    FUZZ_CHECK(br == quando.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
    bool ok = false;
    const QString iso = ConverterDataHoratoISO8601(br, &ok);
    FUZZ_CHECK(ok && iso == quando.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")), "%s -> %s", fuzz::utf8(br),
               fuzz::utf8(iso));
    FUZZ_CHECK(ConvertDateFormat(iso) == br, "%s -> %s", fuzz::utf8(iso), fuzz::utf8(ConvertDateFormat(iso)));
    FUZZ_CHECK(DateTimeToUnixBr(quando.time(), quando.date()) == segundos);

    const std::string resto = fdp.ConsumeRemainingBytesAsString();
    const QByteArray b = QByteArray::fromStdString(resto);
    qualquerTexto(QString::fromUtf8(b), b, n);
    qualquerTexto(QString::fromLatin1(b), b, n);
    return 0;
}
