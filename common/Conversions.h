#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <span>

// Conversions between the notations credentials and values travel in: card serials in
// hexadecimal and Wiegand form, bytes of device frames, bit fields, event values as text,
// device dates, small JSON texts of the drivers and photos as Base64.
// Hexadecimal output is always in capital letters.
//
// Routines that can fail report it through an optional `bool *ok` out-parameter (or a
// bool result): on failure the result is empty and *ok is false. Nothing here throws.

namespace velmor {

// ---- Card codes --------------------------------------------------------------------
// Wiegand text (8 characters: 3 facility + 5 card digits; any other length: 4 + 5) to the
// 7-digit hexadecimal serial. Empty when a part is not a decimal number.
QString Wieg2Hex(const QString &auxWiegand);
// Hexadecimal serial (fitted to 7 digits) to the 8-digit Wiegand text. "ERRO" when the
// serial is empty or holds a character that is not a hexadecimal digit.
QString Hex2Wieg(const QString &auxSerial);
// As Hex2Wieg, with an empty text in place of "ERRO".
QString Disp_Hex2Dec(const QString &auxHexa);

// ---- Hexadecimal, binary and text --------------------------------------------------
QString Int64ToHex(qint64 Value, qint32 Places);   // exactly Places digits
qint64 H2INT64(const QString &Str);                 // a non-hex character counts as digit 0
qint32 H2I(const QString &s);                       // 0 when empty or not hexadecimal
QString I2H(qint32 i);                              // negative: 8-digit two's complement
quint8 HexStoByte(const QString &val);              // low byte; 0 when not hexadecimal
QString H2S(const QString &s);                      // empty when not hexadecimal
// One character per pair of digits (a last single digit forms its own character).
// A pair that is not hexadecimal: empty text, *ok false.
QString HexToAscii(const QString &s, bool *ok = nullptr);
QString S2H(const QString &s);
QString AsciiToDec(const QString &Str);
QString H2B(const QString &s);                      // empty when not hexadecimal
QString B2H(const QString &s);                      // empty when not binary
qint32 B2I(const QString &s);                       // 0 when not binary
quint8 BoolToBit(bool val);
quint8 GetBitsValue(quint8 val, quint8 bit_mask);
// The low 40 bits of val as 5 bytes, most significant first, and back.
void UidToByteA(qint64 val, std::span<quint8, 5> byte_array);
qint64 ByteAtoUid(std::span<const quint8, 5> byte_array);
// One character per byte up to the first zero byte or max_txt_size bytes.
QString ByteAtoText(const QByteArray &byte_array, qint32 max_txt_size);

// ---- Event values as text ----------------------------------------------------------
QString ESA2Str(const QString &auxESA);
QString MV2Str(const QString &auxESA);
QString Converter_ON_OFF(const QString &aux_S_N);

// ---- Dates -------------------------------------------------------------------------
// "dd/mm/yyyy hh:nn:ss" (also without seconds, or a date alone) to yyyy-mm-ddThh:nn:ss.
// A text that is not a date and time: empty text, *ok false.
QString ConverterDataHoratoISO8601(const QString &dataHoraStr, bool *ok = nullptr);
// Seconds since 1970-01-01 00:00:00 UTC as "dd/mm/yyyy hh:nn:ss", in UTC.
QString unixToDateTimeBrStr(qint64 aUnixTS);
// yyyy-mm-dd?hh:nn:ss to "dd/mm/yyyy hh:nn:ss"; "#ERRO#" when it is not a valid moment.
QString ConvertDateFormat(const QString &InputDateTimeStr);

// ---- Small JSON texts of the device drivers ----------------------------------------
// "a=1&b=&c=x" to {"a":"1","b":"","c":"x"}: every value a string, in the order of the pairs.
QString Gera_Json(const QString &auxString);
// One line per member of the JSON object: prefix + key + TAB + value text (empty for an
// object or array); nested objects keep the prefix, objects inside arrays get two more
// blanks. Empty list for a text that is not JSON; a text holding something other than
// an object: empty list, *ok false.
QStringList ExtractIdentifiersAndValues(const QString &JSONStr, bool *ok = nullptr);

// ---- Photos ------------------------------------------------------------------------
// Base64 (one line) of auxCaminho + id + ".jpg", auxCaminho a photo folder ending in "/".
// id is auxIDPessoa, or auxIDPessoaVisAnt when that is not "0" and the first file does not
// exist. Empty when there is no file. Makes the folder's "Base64" subfolder when missing.
QString GerarFotoParaBase64(const QString &aux_ID_CODIGO_EQP, const QString &auxCaminho,
                            const QString &auxIDPessoa, const QString &auxIDPessoaVisAnt);
// The bitmap Arquivo written as a JPEG of quality 80 to Saida with its extension changed
// to ".jpg". False when it cannot be read or written.
[[nodiscard]] bool ConverterBmpParaJPeg(const QString &Arquivo, const QString &Saida);

} // namespace velmor
