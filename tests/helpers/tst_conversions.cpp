// Card codes, hexadecimal/binary helpers, event texts, device dates, the drivers' small
// JSON texts and the photo conversions.
#include "Conversions.h"
#include "Mensagem.h"

#include <QImage>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QTemporaryDir>
#include <QtTest>

using namespace velmor;

// Checks the conversion helpers by calling them with fixed inputs and comparing the exact text,
// number or file that comes back. Qt Test calls a _data function to fill a table, then runs the
// test function of the same name once per row, where QFETCH reads the columns by name. The shared
// state is the message recorder: init restarts it before a row, and cleanup demands that it is
// still empty afterwards. The photo tests work on real files in a temporary folder that is deleted
// when the test returns.
class TstConversions : public QObject {
    Q_OBJECT

    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        // QVERIFY returns from writeFile alone when it fails: the test is marked as failed, but
        // the calling test goes on with its next statement.
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The file is flushed and closed when f goes out of scope, so the caller can read it right
        // after the call.
        f.write(bytes);
    }

private slots:
    void init() { Mensagens::startRecording(); }
    void cleanup() { QVERIFY(Mensagens::recorded().isEmpty()); } // nothing here shows a box

    // ---- Card codes ----

    void wieg2Hex_data()
    {
        QTest::addColumn<QString>("wiegand");
        QTest::addColumn<QString>("hex");
        // The last five digits are the card and the digits before them the facility: 987 is 3DB
        // and 65432 is FF98, joined as three plus four hex digits.
        QTest::newRow("3+5") << "98765432" << "3DBFF98";
        QTest::newRow("4+5") << "098765432" << "3DBFF98";
        // 99999 is 1869F, five digits where four fit, so 869F stays behind the facility 001.
        QTest::newRow("card above 65535 loses its first digit") << "00199999" << "001869F";
        QTest::newRow("small values padded") << "00100001" << "0010001";
        QTest::newRow("not decimal") << "12a45678" << "";
        QTest::newRow("sign") << "-1234567" << "";
        // Four digits cannot fill the five-digit card part, so the result is empty instead of a
        // padded code.
        QTest::newRow("no card part") << "1234" << "";
        QTest::newRow("empty") << "" << "";
    }
    void wieg2Hex()
    {
        QFETCH(QString, wiegand);
        QFETCH(QString, hex);
        QCOMPARE(Wieg2Hex(wiegand), hex);
    }

    void hex2Wieg_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("wiegand");
        QTest::addColumn<QString>("dispHex2Dec");
        // The reverse split: the last four hex digits are the card, the ones before them the
        // facility. 3DB gives 987 and FF98 gives 65432.
        QTest::newRow("round trip") << "3DBFF98" << "98765432" << "98765432";
        QTest::newRow("small letters") << "3dbff98" << "98765432" << "98765432";
        // Padded to 001A2B3 first: facility 001 is 1, card A2B3 is 41651, written as three plus
        // five decimal digits.
        QTest::newRow("five digits padded") << "1A2B3" << "00141651" << "00141651";
        // FFF is 4095, and its last three digits, 095, are kept so that the code stays eight
        // digits long.
        QTest::newRow("facility above 999") << "FFF0000" << "09500000" << "09500000";
        QTest::newRow("seven digits") << "1A2B3C4" << "41846020" << "41846020";
        // The leading 1 is dropped; 234 gives 564 and 5678 gives 22136.
        QTest::newRow("longer keeps last 7") << "12345678" << "56422136" << "56422136";
        // The two functions agree on good serials and differ on bad ones: Hex2Wieg answers ERRO,
        // Disp_Hex2Dec an empty text.
        QTest::newRow("non-hex is an error, not a zero") << "3DBFG98" << "ERRO" << "";
        QTest::newRow("blank") << " 3DBFF98" << "ERRO" << "";
        QTest::newRow("empty") << "" << "ERRO" << "";
    }
    void hex2Wieg()
    {
        QFETCH(QString, serial);
        QFETCH(QString, wiegand);
        QFETCH(QString, dispHex2Dec);
        QCOMPARE(Hex2Wieg(serial), wiegand);
        QCOMPARE(Disp_Hex2Dec(serial), dispHex2Dec);
    }

    // ---- Hexadecimal, binary and text ----

    void hexNumbers()
    {
        QCOMPARE(Int64ToHex(255, 4), QString("00FF"));
        // The width is exact, not a minimum: higher digits are cut off, and a width of 0 leaves
        // nothing.
        QCOMPARE(Int64ToHex(Q_INT64_C(0x123456789), 4), QString("6789"));
        QCOMPARE(Int64ToHex(-1, 16), QString(16, 'F'));
        QCOMPARE(Int64ToHex(Q_INT64_C(0x0ABCDEF012345678), 16), QString("0ABCDEF012345678"));
        QCOMPARE(Int64ToHex(5, 0), QString());

        QCOMPARE(H2INT64("ff"), Q_INT64_C(255));
        QCOMPARE(H2INT64("1G"), Q_INT64_C(16)); // a non-hex character is a zero digit in its place
        QCOMPARE(H2INT64("7FFFFFFFFFFFFFFF"), std::numeric_limits<qint64>::max());
        // Sixteen digits fill all 64 bits, so the top bit becomes the sign and the value reads as
        // -1.
        QCOMPARE(H2INT64("FFFFFFFFFFFFFFFF"), Q_INT64_C(-1));
        QCOMPARE(H2INT64(""), Q_INT64_C(0));

        QCOMPARE(H2I("FF"), 255);
        QCOMPARE(H2I("ffffffff"), -1);
        QCOMPARE(H2I(""), 0);
        QCOMPARE(H2I("XZ"), 0);
        // Unlike H2INT64, one bad character makes the whole result 0; the x is not skipped to give
        // 31.
        QCOMPARE(H2I("0x1F"), 0);
        QCOMPARE(H2I("100000000"), 0); // more than 32 bits

        QCOMPARE(I2H(255), QString("FF"));
        QCOMPARE(I2H(0), QString("0"));
        // Negative numbers appear as their 32-bit two's complement, eight digits long, while
        // positive ones get no padding.
        QCOMPARE(I2H(-1), QString("FFFFFFFF"));
        QCOMPARE(I2H(-2), QString("FFFFFFFE"));

        // 1FF is 511, too large for a byte; its low eight bits are 255.
        QCOMPARE(HexStoByte("1FF"), quint8(255));
        QCOMPARE(HexStoByte("7"), quint8(7));
        QCOMPARE(HexStoByte("ZZ"), quint8(0));
        QCOMPARE(HexStoByte(""), quint8(0));
    }

    void hexText()
    {
        // A lone digit counts as the high half of a byte: 4 is read as 40, which is 64. HexToAscii
        // below treats its odd last digit as the low half.
        QCOMPARE(H2S("4"), QString(QChar(64)));
        QCOMPARE(H2S("4G"), QString());
        QCOMPARE(H2S("414243"), QString("ABC"));
        QCOMPARE(H2S("ff"), QString(QChar(0xFF)));

        bool ok = false;
        // 41 gives A, and the single 4 left over becomes the character with code 4, not 64.
        QCOMPARE(HexToAscii("414", &ok), QString("A") + QChar(4));
        QVERIFY(ok);
        // One bad digit discards the whole text, including the valid 41 before it, and ok tells
        // this apart from an empty input.
        QCOMPARE(HexToAscii("414Z", &ok), QString());
        QVERIFY(!ok);
        QCOMPARE(HexToAscii(""), QString());

        QCOMPARE(S2H("AB"), QString("4142"));
        QCOMPARE(S2H(QString(QChar(0x1FF))), QString("FF")); // low byte only
        // The decimal codes 65 and 66 are joined without a separator.
        QCOMPARE(AsciiToDec("AB"), QString("6566"));
        QCOMPARE(AsciiToDec("\n"), QString("10"));
    }

    void binary()
    {
        // Each hex digit becomes four bits with its leading zeros kept: a is 1010, 5 is 0101.
        QCOMPARE(H2B("a5"), QString("10100101"));
        QCOMPARE(H2B("0F"), QString("00001111"));
        QCOMPARE(H2B("G"), QString());
        QCOMPARE(B2H("101"), QString("5"));
        // Nine bits are grouped from the right as 1, 1111 and 1111, and the incomplete group on
        // the left still gives a digit.
        QCOMPARE(B2H("111111111"), QString("1FF"));
        QCOMPARE(B2H("102"), QString());
        QCOMPARE(B2H(""), QString());
        QCOMPARE(B2I("101"), 5);
        // B2I answers 0 for bad text, the same as for a real zero; B2H answers an empty text
        // instead.
        QCOMPARE(B2I("12"), 0);
        QCOMPARE(B2I(""), 0);
        QCOMPARE(BoolToBit(true), quint8(1));
        QCOMPARE(BoolToBit(false), quint8(0));
        // The masked bits are shifted down to the mask's lowest set bit: 00110000 moves four
        // places and gives 11.
        QCOMPARE(GetBitsValue(0b10110000, 0b00110000), quint8(0b11));
        QCOMPARE(GetBitsValue(0x80, 0x80), quint8(1));
        // The mask 00001010 starts at bit 1. The shift is by one place, so the gap between its two
        // bits stays and the result is 101.
        QCOMPARE(GetBitsValue(0xFF, 0x0A), quint8(0b101));
        // An empty mask has no lowest bit to shift to and must still end with 0.
        QCOMPARE(GetBitsValue(0xFF, 0), quint8(0));
    }

    void uidBytes()
    {
        std::array<quint8, 5> bytes{};
        // The most significant byte goes first, so index 0 holds 0x12.
        UidToByteA(Q_INT64_C(0x123456789A), bytes);
        QCOMPARE(bytes, (std::array<quint8, 5>{0x12, 0x34, 0x56, 0x78, 0x9A}));
        QCOMPARE(ByteAtoUid(bytes), Q_INT64_C(0x123456789A));
        // The array still holds the previous UID, so the leading zero bytes have to be written
        // too.
        UidToByteA(Q_INT64_C(0x7FFF00000000FF01), bytes); // only the low 40 bits travel
        QCOMPARE(ByteAtoUid(bytes), Q_INT64_C(0x000000FF01));

        // The length is given because the literal holds a zero byte. Reading stops at that byte,
        // and the limit of 10 may exceed the six bytes present.
        QCOMPARE(ByteAtoText(QByteArray("ABC\0DE", 6), 10), QString("ABC"));
        QCOMPARE(ByteAtoText(QByteArray("ABCDE"), 3), QString("ABC"));
        QCOMPARE(ByteAtoText(QByteArray("\xE9t\xE9"), 3), QString("été")); // one character per byte
        QCOMPARE(ByteAtoText(QByteArray("AB"), -1), QString());
    }

    void eventTexts()
    {
        QCOMPARE(ESA2Str("E"), QString("Entrada"));
        QCOMPARE(ESA2Str("S"), QString("Saída"));
        QCOMPARE(ESA2Str("A"), QString("<<--->>"));
        // Letters are matched in their exact case, so a small e falls through to the text for
        // unknown codes.
        QCOMPARE(ESA2Str("e"), QString("Não Identif."));
        QCOMPARE(MV2Str("P"), QString("Condômino"));
        QCOMPARE(MV2Str("V"), QString("Visita"));
        QCOMPARE(MV2Str("L"), QString("Manual"));
        QCOMPARE(MV2Str(""), QString("Não Identif."));
        QCOMPARE(Converter_ON_OFF("S"), QString("ON"));
        QCOMPARE(Converter_ON_OFF("N"), QString("OFF"));
        QCOMPARE(Converter_ON_OFF("s"), QString("OFF"));
    }

    // ---- Dates ----

    void iso8601_data()
    {
        QTest::addColumn<QString>("entrada");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("date and time") << "05/03/2026 14:30:09" << "2026-03-05T14:30:09";
        QTest::newRow("without seconds") << "05/03/2026 14:30" << "2026-03-05T14:30:00";
        QTest::newRow("date alone") << "05/03/2026" << "2026-03-05T00:00:00";
        QTest::newRow("impossible date") << "31/02/2026 10:00:00" << "";
        QTest::newRow("impossible time") << "05/03/2026 25:00:00" << "";
        QTest::newRow("other layout") << "2026-03-05 14:30:00" << "";
        QTest::newRow("empty") << "" << "";
    }
    void iso8601()
    {
        QFETCH(QString, entrada);
        QFETCH(QString, esperado);
        // Starts as the opposite of the expected flag, so a function that never sets ok fails the
        // row.
        bool ok = esperado.isEmpty();
        QCOMPARE(ConverterDataHoratoISO8601(entrada, &ok), esperado);
        QCOMPARE(ok, !esperado.isEmpty());
    }

    void unixTime()
    {
        // Taken as UTC whatever the station's zone.
        const QByteArray tz = qgetenv("TZ");
        // A zone three hours behind UTC exposes any use of local time: the epoch would then show
        // as 31/12/1969 21:00:00.
        qputenv("TZ", "America/Sao_Paulo");
        QCOMPARE(unixToDateTimeBrStr(0), QString("01/01/1970 00:00:00"));
        QCOMPARE(unixToDateTimeBrStr(Q_INT64_C(1772721000)), QString("05/03/2026 14:30:00"));
        qputenv("TZ", tz);
    }

    void convertDateFormat_data()
    {
        QTest::addColumn<QString>("entrada");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("T separator") << "2026-03-05T14:30:00" << "05/03/2026 14:30:00";
        QTest::newRow("blank separator") << "2024-01-02 10:11:12" << "02/01/2024 10:11:12";
        // The clock time is copied as written, with no shift for the offset: 14:30 stays 14:30.
        QTest::newRow("zone after seconds ignored") << "2026-03-05T14:30:00-03:00" << "05/03/2026 14:30:00";
        QTest::newRow("month 13") << "2026-13-05T14:30:00" << "#ERRO#";
        QTest::newRow("30 February") << "2026-02-30T00:00:00" << "#ERRO#";
        QTest::newRow("hour 24") << "2026-03-05T24:00:00" << "#ERRO#";
        QTest::newRow("letter in minutes") << "2026-03-05T14:3a:00" << "#ERRO#";
        // A plain integer parse would accept -3, so the characters have to be digits.
        QTest::newRow("sign in a part") << "2026-03-05T14:-3:00" << "#ERRO#";
        // A missing time is an error here, whereas ConverterDataHoratoISO8601 fills in midnight.
        QTest::newRow("date alone") << "2026-03-05" << "#ERRO#";
        QTest::newRow("empty") << "" << "#ERRO#";
    }
    void convertDateFormat()
    {
        QFETCH(QString, entrada);
        QFETCH(QString, esperado);
        QCOMPARE(ConvertDateFormat(entrada), esperado);
    }

    // ---- JSON texts ----

    void geraJson_data()
    {
        QTest::addColumn<QString>("pares");
        QTest::addColumn<QString>("json");
        QTest::newRow("plain") << "a=1&b=&c=x" << "{\"a\":\"1\",\"b\":\"\",\"c\":\"x\"}";
        // The pairs keep their input order; a QJsonObject would sort the keys and put alfa first.
        QTest::newRow("order of the pairs") << "zeta=1&alfa=2" << "{\"zeta\":\"1\",\"alfa\":\"2\"}";
        // The split is at the first = of a pair, so later ones belong to the value.
        QTest::newRow("value holding =") << "x=a=b" << "{\"x\":\"a=b\"}";
        QTest::newRow("no = at all") << "flag" << "{\"flag\":\"\"}";
        QTest::newRow("quote escaped, still JSON") << "k=say \"hi\"\\" << "{\"k\":\"say \\\"hi\\\"\\\\\"}";
        QTest::newRow("accents kept") << "nome=João" << "{\"nome\":\"João\"}";
        QTest::newRow("empty") << "" << "{}";
    }
    void geraJson()
    {
        QFETCH(QString, pares);
        QFETCH(QString, json);
        const QString result = Gera_Json(pares);
        QCOMPARE(result, json);
        QJsonParseError error;
        // Parsing the result proves the escaping independently of the expected text in the row.
        QJsonDocument::fromJson(result.toUtf8(), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
    }

    void extractIdentifiers()
    {
        bool ok = false;
        // 36.50 and 2.5e0 must come back in the same spelling, which a trip through a double would
        // lose.
        const QString json = "{\"a\":\"x\",\"n\":5,\"t\":36.50,\"o\":{\"b\":true,\"z\":null},"
                             "\"arr\":[{\"c\":\"1\"},7,[{\"d\":2.5e0}]],\"e\":\"\"}";
        // An entry is name, tab, value. Objects and arrays give an entry with an empty value,
        // followed by their members. Names are indented by two blanks per enclosing array, so d,
        // inside two arrays, gets four. The bare 7 has no name and gives no entry.
        QCOMPARE(ExtractIdentifiersAndValues(json, &ok),
                 (QStringList{"a\tx", "n\t5", "t\t36.50", "o\t", "b\ttrue", "z\tnull", "arr\t", "  c\t1",
                              "    d\t2.5e0", "e\t"}));
        QVERIFY(ok);

        QVERIFY(ExtractIdentifiersAndValues("{\"a\":", &ok).isEmpty());
        QVERIFY(ok); // not JSON: an empty list, no error
        QVERIFY(ExtractIdentifiersAndValues("[{\"a\":1}]", &ok).isEmpty());
        QVERIFY(!ok); // an array instead of an object is an error for the caller
        QVERIFY(ExtractIdentifiersAndValues("\"texto\"", &ok).isEmpty());
        QVERIFY(!ok);
        // Two objects in a row are not one JSON document, so this counts as broken text and not as
        // a wrong top-level type.
        QVERIFY(ExtractIdentifiersAndValues("{\"a\":1}{\"b\":2}", &ok).isEmpty());
        QVERIFY(ok);
    }

    // ---- Photos ----

    void fotoBase64()
    {
        QTemporaryDir dir;
        const QString pasta = dir.path() + "/Pessoas/";
        QVERIFY(QDir().mkpath(pasta));
        // The explicit length carries the zero byte, where a plain literal would end, so the photo
        // has to be encoded as raw bytes.
        const QByteArray foto12("\xFF\xD8\xFF\xE0 foto 12 \x00\x01", 16);
        const QByteArray foto7("\xFF\xD8 foto 7 anterior");
        writeFile(pasta + "12.jpg", foto12);
        writeFile(pasta + "7.jpg", foto7);

        QCOMPARE(GerarFotoParaBase64("3", pasta, "12", "0"), QString::fromLatin1(foto12.toBase64()));
        QVERIFY(QDir(pasta + "Base64").exists());
        // Own photo first; the previous registration only when the first is missing.
        QCOMPARE(GerarFotoParaBase64("3", pasta, "12", "7"), QString::fromLatin1(foto12.toBase64()));
        QCOMPARE(GerarFotoParaBase64("3", pasta, "99", "7"), QString::fromLatin1(foto7.toBase64()));
        QCOMPARE(GerarFotoParaBase64("3", pasta, "99", "0"), QString());
        // This path would lead back to the existing 12.jpg, so the empty result shows that the
        // name itself is refused.
        QCOMPARE(GerarFotoParaBase64("3", pasta, "../Pessoas/12", "0"), QString());
        // The subfolder is created but stays empty: the encoded text is returned, not left on
        // disk.
        QVERIFY(QDir(pasta + "Base64").entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
        QCOMPARE(QDir(pasta).entryList(QDir::Files).size(), 2); // no temporary file left
    }

    void fotoBase64MakesSubfolderWithoutPhoto()
    {
        QTemporaryDir dir;
        const QString pasta = dir.path() + "/";
        QCOMPARE(GerarFotoParaBase64("1", pasta, "5", "0"), QString());
        QVERIFY(QDir(pasta + "Base64").exists());
        // Base64 is created inside an existing folder, but a missing photo folder is not created
        // along the way.
        QCOMPARE(GerarFotoParaBase64("1", dir.path() + "/naoexiste/", "5", "0"), QString());
        QVERIFY(!QDir(dir.path() + "/naoexiste").exists());
    }

    void bmpParaJpeg()
    {
        QTemporaryDir dir;
        QImage bmp(16, 8, QImage::Format_RGB32);
        bmp.fill(Qt::red);
        const QString origem = dir.filePath("camera.bmp");
        QVERIFY(bmp.save(origem, "BMP"));

        // The output extension is replaced: asking for saida.bmp writes saida.jpg and nothing
        // under the requested name.
        QVERIFY(ConverterBmpParaJPeg(origem, dir.filePath("saida.bmp")));
        QImageReader reader(dir.filePath("saida.jpg"));
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        QCOMPARE(reader.size(), QSize(16, 8));
        QVERIFY(!QFile::exists(dir.filePath("saida.bmp")));

        // Without an extension to replace, .jpg is appended.
        QVERIFY(ConverterBmpParaJPeg(origem, dir.filePath("semextensao")));
        QVERIFY(QFile::exists(dir.filePath("semextensao.jpg")));

        QVERIFY(!ConverterBmpParaJPeg(dir.filePath("nao.bmp"), dir.filePath("x.jpg")));
        // The file exists and starts with the BMP signature, so the failure has to come from
        // decoding it.
        writeFile(dir.filePath("corrompido.bmp"), "BM not really");
        QVERIFY(!ConverterBmpParaJPeg(dir.filePath("corrompido.bmp"), dir.filePath("y.jpg")));
        // Missing output folders are not created; the conversion reports failure.
        QVERIFY(!ConverterBmpParaJPeg(origem, dir.filePath("sem/pasta/z.jpg")));
    }
};

// Runs without a GUI application, so no display is needed. The moc file is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TstConversions)
#include "tst_conversions.moc"
