#pragma once
#include <QChar>
#include <QString>

// SQL text helpers, value formatting, checks of typed values and text filters.
//
// Routines that can fail on bad input report it through an optional `bool *ok`
// out-parameter: on failure the result is the empty text and *ok is false. They never
// throw, so a bad value typed by the operator or sent by a device cannot end a caller.
// Messages to the operator go through velmor::ShowMessage.

namespace velmor {

// ---- SQL literals ------------------------------------------------------------------
// Dialect letters: "M" (MySQL, the one the system uses), "O", "S", "F", "A".
// Every text placed inside quotes has each single quote and each backslash doubled.

// Date and time literal. auxData is dd/mm/yyyy (fixed format), auxTime hh:nn or hh:nn:ss.
// Either text empty: "NULL". A date that is not valid: empty text, *ok false.
// Unknown letter: shows "Banco de dados Inválido!" and returns "Null".
QString ToTsSql(const QString &auxData, const QString &auxTime, const QString &auxBanco,
                bool *ok = nullptr);
// Date literal from a text laid out dd/mm/yyyy (fixed positions). Blank: empty text.
// Unknown letter: "''".
QString DataToSql(const QString &auxDtSql, const QString &auxBanco);
// Time literal (on 30/12/1899 where the dialect needs a date). An empty time gives "NULL".
// Unknown letter (and "F"): shows "Banco de Dados desconhecido!" and returns an empty text.
QString ToTimeSql(const QString &auxTime, const QString &auxBanco);
// " Month(" + field + ") " for "M" and "A"; otherwise shows "Banco desconhecido " + letter
// and returns " ".
QString SqlMonth(const QString &auxField, const QString &auxBanco);
// " AND " when the statement already holds "WHERE" (exact capitals), otherwise "WHERE ".
QString WhereCond(const QString &auxWhere);

// One filter condition of a search screen, to be appended to auxSqlText. auxTField and
// auxCond are program constants (column and operator); auxCampo is the typed value.
// Kinds: CHAR, NUMBER, DATE, TSTAMP, TIME, NUMVAL, NULL, MONTH, LIKE. Empty text when
// the value is blank or "NULL", or when it cannot be written safely for its kind
// (a NUMBER or MONTH value that is not a plain number, a NUMVAL that is not an amount,
// a TSTAMP that is not a literal made by ToTsSql).
QString SqlForm(const QString &auxSqlText, const QString &auxTField, const QString &auxCampo,
                const QString &auxTipo, const QString &auxCond, const QString &auxBanco);

// ---- Value formatting --------------------------------------------------------------
// Amount typed in Brazilian notation (1.234,5) checked and formatted with a mask such as
// "###########0.00". The decimal separator is "." (the SQL form) unless auxEdit is "CV".
// Empty vlr: "0" when BrancoOuZero is "0", else empty. A bad amount shows
// "       Número Inválido !       " and returns an empty text.
QString FormataValor(const QString &vlr, const QString &mascara, const QString &auxEdit,
                     const QString &BrancoOuZero);
// Right-aligns Campo to Tamanho characters: 40 pad characters in front, the last Tamanho
// kept. Tipo "STRING" pads with blanks, "NUMBER" with "0", "ASTER" with "*".
QString TamCampo(const QString &Campo, const QString &Tipo, int Tamanho);
// Rights and switches stored as "True"/"False".
bool True_False(const QString &auxBoolean);
// A typed date, dd/mm/aaaa or ddmmaaaa, returned as dd/mm/aaaa; empty (with a message)
// when it is not a valid date.
QString CalcData(const QString &parData);

// ---- Checks of typed values --------------------------------------------------------
bool IsHexadecimal(const QString &InputStr);   // 0-9 A-F a-f; the empty text passes
bool IsAlpha(const QString &Value);            // A-Z a-z; the empty text passes
bool IsNumber(const QString &S);               // 0-9; the empty text passes
bool IsCPF(const QString &pCPF);
bool IsWrongIP(const QString &ip);             // true when NOT a valid dotted IPv4 address

// ---- Text filters ------------------------------------------------------------------
QString SoLetra(const QString &auxString);
QString SoNumero(const QString &auxString);
QString LimpaNumero(const QString &auxString);
QString RemoveInvalidChars(const QString &Input);
QString RemoverAcentos(const QString &Str);
QString ReplaceChars(const QString &S, QChar OldChar, QChar NewChar);
QString ReplaceAll(const QString &auxString, const QString &auxDe, const QString &auxPara);
// The key itself for 0-9, A-F, a-f, Backspace, Tab, Enter and Esc; the null character
// (key swallowed) otherwise. KeyHexaValidator (FuncoesJanela.h) puts it on edit fields.
QChar KeyHexa(QChar Key);

} // namespace velmor
