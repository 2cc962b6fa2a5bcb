/*
 * Turns typed values into SQL text, formatted amounts, checked identifiers and filtered strings.
 * SqlForm ties the SQL part together: it drops blank values, gets the joining word from WhereCond
 * and hands the value to DataToSql, ToTimeSql, SqlMonth or FormataValor according to its kind.
 * Text placed between quotes goes through escaped(), while numbers and ready-made timestamps enter
 * bare and must match a pattern first. In SqlForm a refused value gives an empty text, which can
 * be appended without breaking the statement.
 */
#include "Funcoes.h"

#include "Mensagem.h"

#include <QDate>
#include <algorithm>
#include <QRegularExpression>

namespace velmor {

namespace {

// Station short date format: fixed, never the locale.
const QString kDataFormato = QStringLiteral("dd/MM/yyyy");

// Compares code points directly: QChar::isDigit would also accept digits of other scripts, which
// IsCPF could not turn into values by subtracting '0'.
bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool isAsciiLetter(QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool isHexDigit(QChar c)
{
    return isAsciiDigit(c) || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

// A quote or a backslash typed by the operator must not end the literal.
QString escaped(const QString &value)
{
    QString out;
    out.reserve(value.size() + 8);
    for (QChar c : value) {
        // The extra copy goes in first, so d'agua becomes d''agua. A text must be escaped only
        // once, as a second pass would double the doubled characters again.
        if (c == u'\'' || c == u'\\')
            out += c;
        out += c;
    }
    return out;
}

QString quoted(const QString &value) { return u'\'' + escaped(value) + u'\''; }

QString twoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QChar(u'0')); }

// hh:nn typed without seconds gets them, except in the "A" form.
QString withSeconds(const QString &time)
{
    return time.size() == 5 ? time + QStringLiteral(":00") : time;
}

// The value enters the statement without quotes, so the pattern has to cover the whole text. It
// takes "12", "-12.5", "5." and ".5" and refuses "1,5", "1e3" and "+4".
bool isPlainNumber(const QString &value)
{
    static const QRegularExpression re(QStringLiteral("^-?(\\d+\\.?\\d*|\\.\\d+)$"));
    return re.match(value).hasMatch();
}

// The only text a TSTAMP filter takes: a literal as ToTsSql writes it for the dialect.
bool isTimestampLiteral(const QString &value, const QString &banco)
{
    // Checks digits, not the calendar, so the same piece fits both dd/mm and mm/dd order. The year
    // may have any length because ToTsSql writes it without padding.
    static const QString d = QStringLiteral("\\d{2}/\\d{2}/\\d+");
    static const QString t = QStringLiteral("\\d{1,2}:\\d{1,2}:\\d{1,2}");
    static const QRegularExpression m(QStringLiteral("^STR_TO_DATE\\('") + d + u' ' + t
                                      + QStringLiteral("','%d/%m/%Y %H:%i:%S'\\)$"));
    static const QRegularExpression o(QStringLiteral("^TO_DATE\\('") + d + u' ' + t
                                      + QStringLiteral("','DD/MM/YYYY HH24:MI:SS'\\)$"));
    static const QRegularExpression sf(QStringLiteral("^'") + d + u' ' + t + QStringLiteral("'$"));
    static const QRegularExpression a(QStringLiteral("^#") + d + QStringLiteral(" \\d{1,2}\\.\\d{1,2}(\\.\\d{1,2})?#$"));
    if (banco == QStringLiteral("M"))
        return m.match(value).hasMatch();
    if (banco == QStringLiteral("O"))
        return o.match(value).hasMatch();
    if (banco == QStringLiteral("S") || banco == QStringLiteral("F"))
        return sf.match(value).hasMatch();
    if (banco == QStringLiteral("A"))
        return a.match(value).hasMatch();
    return false;
}

// Adds one unit in the last place of a text of decimal digits.
QString incrementDigits(QString digits)
{
    // Works leftwards from the last digit, turning each 9 into 0 and carrying on: "129" gives
    // "130". If the carry passes the first digit a 1 goes in front, so "99" gives "100" and an
    // empty text gives "1".
    int i = digits.size() - 1;
    while (i >= 0) {
        if (digits[i] == u'9') {
            digits[i] = u'0';
            --i;
        } else {
            digits[i] = QChar(digits[i].unicode() + 1);
            return digits;
        }
    }
    return u'1' + digits;
}

// Writes a decimal number given as sign, integer digits and fraction digits with a
// number mask ("#" optional digit, "0" required digit, "." decimal separator).
QString applyMask(bool negative, QString intDigits, QString fracDigits, const QString &mascara,
                  QChar decimalSep)
{
    // The mask is reduced to counts: "###########0.00" gives minInt 1, minDec 2 and maxDec 2. A
    // "#" before the dot sets no limit, so extra integer digits are kept.
    const int dot = mascara.indexOf(u'.');
    const QString intMask = dot < 0 ? mascara : mascara.left(dot);
    const QString decMask = dot < 0 ? QString() : mascara.mid(dot + 1);
    const int minInt = int(intMask.count(u'0'));
    const int minDec = int(decMask.count(u'0'));
    const int maxDec = minDec + int(decMask.count(u'#'));

    if (fracDigits.size() > maxDec) {
        // The first dropped digit alone decides and the sign plays no part, so halves round away
        // from zero: with two decimals 1,005 gives 1.01 and -1,005 gives -1.01.
        const bool roundUp = fracDigits[maxDec] >= u'5';
        fracDigits.truncate(maxDec);
        if (roundUp) {
            // Both parts are joined so that a carry can cross the separator: "9" and "99" become
            // "1000", which is split again maxDec digits from the right into "10" and "00".
            QString all = incrementDigits(intDigits + fracDigits);
            intDigits = all.left(all.size() - maxDec);
            fracDigits = all.right(maxDec);
        }
    }
    while (fracDigits.size() < minDec)
        fracDigits += u'0';
    while (fracDigits.size() > minDec && fracDigits.endsWith(u'0'))
        fracDigits.chop(1);

    while (intDigits.startsWith(u'0'))
        intDigits.remove(0, 1);
    // Leading zeros were stripped first, so the mask alone sets the minimum width: with "0.00",
    // ",5" becomes 0.50 and "007" becomes 7.00.
    while (intDigits.size() < minInt)
        intDigits.prepend(u'0');

    // Tested after rounding, so that -0,001 with two decimals gives 0.00 and not -0.00.
    const bool zero = !(intDigits + fracDigits).contains(QRegularExpression(QStringLiteral("[1-9]")));
    QString out = (negative && !zero) ? QStringLiteral("-") : QString();
    out += intDigits;
    if (!fracDigits.isEmpty())
        out += decimalSep + fracDigits;
    return out;
}

} // namespace

// ---- SQL literals ------------------------------------------------------------------

QString ToTsSql(const QString &auxData, const QString &auxTime, const QString &auxBanco, bool *ok)
{
    // An invalid date is the one case that clears *ok; a "NULL" result for blank input counts as
    // success.
    if (ok)
        *ok = true;
    if (auxData.trimmed().isEmpty() || auxTime.trimmed().isEmpty())
        return QStringLiteral("NULL");
    // The date is parsed and rebuilt from its parts, so 31/02/2024 is refused here; DataToSql
    // makes no such check.
    const QDate data = QDate::fromString(auxData.trimmed(), kDataFormato);
    if (!data.isValid()) {
        if (ok)
            *ok = false;
        return QString();
    }
    const QString dd = twoDigits(data.day());
    const QString mm = twoDigits(data.month());
    const QString yyyy = QString::number(data.year());
    const QString hora = escaped(withSeconds(auxTime));

    if (auxBanco == QStringLiteral("M"))
        return QStringLiteral("STR_TO_DATE('") + dd + u'/' + mm + u'/' + yyyy + u' ' + hora
             + QStringLiteral("','%d/%m/%Y %H:%i:%S')");
    if (auxBanco == QStringLiteral("O"))
        return QStringLiteral("TO_DATE('") + dd + u'/' + mm + u'/' + yyyy + u' ' + hora
             + QStringLiteral("','DD/MM/YYYY HH24:MI:SS')");
    if (auxBanco == QStringLiteral("S") || auxBanco == QStringLiteral("F"))
        return u'\'' + mm + u'/' + dd + u'/' + yyyy + u' ' + hora + u'\'';
    // Starts again from auxTime because this form takes no added seconds: 14:30 becomes 14.30.
    if (auxBanco == QStringLiteral("A"))
        return u'#' + mm + u'/' + dd + u'/' + yyyy + u' ' + escaped(auxTime).replace(u':', u'.') + u'#';
    ShowMessage(QStringLiteral("Banco de dados Inválido!"));
    return QStringLiteral("Null");
}

QString DataToSql(const QString &auxDtSql, const QString &auxBanco)
{
    if (auxDtSql.trimmed().isEmpty())
        return QString();
    if (auxBanco == QStringLiteral("M"))
        return QStringLiteral("STR_TO_DATE(") + quoted(auxDtSql) + QStringLiteral(",'%d/%m/%Y')");
    if (auxBanco == QStringLiteral("O"))
        return QStringLiteral("TO_DATE(") + quoted(auxDtSql) + QStringLiteral(",'DD/MM/YYYY')");
    // Cuts by position: "25/12/2024" gives "12", "25" and "2024", joined as 12/25/2024. Day and
    // month need two digits each, or the cuts fall in the wrong places.
    const QString reordered = auxDtSql.mid(3, 2) + u'/' + auxDtSql.mid(0, 2) + u'/' + auxDtSql.mid(6, 4);
    if (auxBanco == QStringLiteral("S") || auxBanco == QStringLiteral("F"))
        return quoted(reordered);
    if (auxBanco == QStringLiteral("A"))
        return u'#' + escaped(reordered) + u'#';
    return QStringLiteral("''");
}

QString ToTimeSql(const QString &auxTime, const QString &auxBanco)
{
    if (auxTime.trimmed().isEmpty())
        return QStringLiteral("NULL");
    const QString hora = escaped(withSeconds(auxTime));
    if (auxBanco == QStringLiteral("M"))
        return QStringLiteral("STR_TO_DATE('30/12/1899 ") + hora + QStringLiteral("','%d/%m/%Y %H:%i:%S')");
    if (auxBanco == QStringLiteral("O"))
        return QStringLiteral("TO_DATE('30/12/1899 ") + hora + QStringLiteral("','DD/MM/YYYY HH24:MI:SS')");
    if (auxBanco == QStringLiteral("S"))
        return QStringLiteral("convert(varchar,'12/30/1899 ") + hora + QStringLiteral("',108)");
    if (auxBanco == QStringLiteral("A"))
        return u'#' + escaped(auxTime).replace(u':', u'.') + u'#';
    ShowMessage(QStringLiteral("Banco de Dados desconhecido!"));
    return QString();
}

// The single blank returned for an unsupported letter is a marker: SqlForm compares with exactly "
// " and drops the condition, so both must change together. auxField is not escaped and has to be a
// column name from the program.
QString SqlMonth(const QString &auxField, const QString &auxBanco)
{
    if (auxBanco == QStringLiteral("M") || auxBanco == QStringLiteral("A"))
        return QStringLiteral(" Month(") + auxField + QStringLiteral(") ");
    ShowMessage(QStringLiteral("Banco desconhecido ") + auxBanco);
    return QStringLiteral(" ");
}

// " AND " brings its own leading blank but "WHERE " does not, so a statement that has no WHERE yet
// must end in a blank or line break before the first condition is appended.
QString WhereCond(const QString &auxWhere)
{
    return auxWhere.contains(QStringLiteral("WHERE"), Qt::CaseSensitive) ? QStringLiteral(" AND ")
                                                          : QStringLiteral("WHERE ");
}

QString SqlForm(const QString &auxSqlText, const QString &auxTField, const QString &auxCampo,
                const QString &auxTipo, const QString &auxCond, const QString &auxBanco)
{
    static const QStringList kinds{"CHAR", "NUMBER", "DATE", "TSTAMP", "TIME",
                                   "NUMVAL", "NULL", "MONTH", "LIKE"};
    QString tipo = auxTipo.toUpper();
    if (!kinds.contains(tipo)) {
        ShowMessage(QStringLiteral("Parametro Tipo = ") + auxTipo + QStringLiteral(" Inválido!"));
        return QString();
    }
    QString valor = auxCampo;
    // LIKE is handled as CHAR with wildcards: "sol" becomes "%sol%". An empty value stays
    // unwrapped, because "%%" would get past the blank test below and add a filter.
    if (tipo == QStringLiteral("LIKE")) {
        if (!valor.isEmpty())
            valor = u'%' + valor + u'%';
        tipo = QStringLiteral("CHAR");
    }
    const QString trimmed = valor.trimmed();
    if (trimmed.isEmpty() || trimmed.compare(QStringLiteral("NULL"), Qt::CaseInsensitive) == 0)
        return QString();

    // Each refusal below returns an empty text instead of this prefix, so no WHERE or AND is left
    // hanging.
    const QString prefix = WhereCond(auxSqlText);
    if (tipo == QStringLiteral("CHAR")) {
        // A typed * or % switches to Like and auxCond is then ignored: "AB*" with "=" gives Like
        // 'AB%'.
        if (valor.contains(u'*') || valor.contains(u'%'))
            return prefix + auxTField + QStringLiteral(" Like ") + quoted(QString(valor).replace(u'*', u'%'));
        return prefix + auxTField + auxCond + quoted(valor);
    }
    if (tipo == QStringLiteral("NUMBER"))
        return isPlainNumber(trimmed) ? prefix + auxTField + auxCond + trimmed : QString();
    if (tipo == QStringLiteral("NUMVAL")) {
        // A refused amount (message already shown) must not leave "col=" in the statement.
        const QString numero = FormataValor(valor, QStringLiteral("###########0.00"), QString(),
                                            QStringLiteral("0"));
        return numero.isEmpty() ? QString() : prefix + auxTField + auxCond + numero;
    }
    if (tipo == QStringLiteral("DATE")) {
        const QString data = DataToSql(valor, auxBanco);
        return prefix + auxTField + auxCond + data;
    }
    if (tipo == QStringLiteral("TIME")) {
        if (trimmed == QStringLiteral(":59"))
            return QString();
        const QString hora = ToTimeSql(valor, auxBanco);
        return hora.isEmpty() ? QString() : prefix + auxTField + auxCond + hora;
    }
    if (tipo == QStringLiteral("TSTAMP")) {
        // The value goes in as it stands, because quoting a call such as STR_TO_DATE(...) would
        // turn it into plain text. The pattern check therefore takes the place of escaping.
        if (!isTimestampLiteral(trimmed, auxBanco)) {
            qWarning("SqlForm: filtro TSTAMP recusado (não é um literal de ToTsSql): %s",
                     qPrintable(valor));
            return QString();
        }
        return prefix + auxTField + auxCond + trimmed;
    }
    // Here auxCond carries the complete test, for example IS NULL. The value is just a switch:
    // once it is neither blank nor "NULL", its content is not used.
    if (tipo == QStringLiteral("NULL"))
        return prefix + auxTField + u' ' + auxCond;
    // MONTH
    static const QRegularExpression digits(QStringLiteral("^\\d+$"));
    // Checks for digits, not for the range 1 to 12, so "13" is still written into the condition.
    if (!digits.match(trimmed).hasMatch())
        return QString();
    const QString mes = SqlMonth(auxTField, auxBanco);
    if (mes == QStringLiteral(" "))
        return QString();
    return prefix + mes + auxCond + trimmed;
}

// ---- Value formatting --------------------------------------------------------------

QString FormataValor(const QString &vlr, const QString &mascara, const QString &auxEdit,
                     const QString &BrancoOuZero)
{
    const QString texto = vlr.trimmed();
    if (texto.isEmpty())
        return BrancoOuZero == QStringLiteral("0") ? QStringLiteral("0") : QString();

    QString kept;
    bool invalid = false;
    bool virgula = false;
    // Dots are dropped wherever they stand, so "1.234,5" becomes "1234,5" but "1.5" becomes "15":
    // the decimal sign has to be a comma. A second comma, or a minus after the start, makes the
    // amount invalid.
    for (int i = 0; i < texto.size() && !invalid; ++i) {
        const QChar c = texto[i];
        if (isAsciiDigit(c)) {
            kept += c;
        } else if (c == u',') {
            invalid = virgula;
            virgula = true;
            kept += c;
        } else if (c == u'.') {
            continue; // thousands separator
        } else if (c == u'-' && i == 0) {
            kept += c;
        } else {
            invalid = true;
        }
    }
    // More than 20 characters is no amount: refused rather than cut to a different value.
    if (kept.size() > 20)
        invalid = true;

    const int virgulaPos = int(kept.indexOf(u','));
    const bool negative = kept.startsWith(u'-');
    const QString semSinal = negative ? kept.mid(1) : kept;
    const QString intDigits = virgulaPos < 0 ? semSinal : semSinal.left(semSinal.indexOf(u','));
    const QString fracDigits = virgulaPos < 0 ? QString() : semSinal.mid(semSinal.indexOf(u',') + 1);
    if (!invalid && !mascara.isEmpty() && intDigits.isEmpty() && fracDigits.isEmpty())
        invalid = true; // nothing to read as a number

    if (invalid) {
        ShowMessage(QStringLiteral("       Número Inválido !       "));
        return QString();
    }
    // Without a mask the text comes back with its comma, "1.234,5" as "1234,5", which is not the
    // SQL form.
    if (mascara.isEmpty())
        return kept;
    const QChar sep = auxEdit.compare(QStringLiteral("CV"), Qt::CaseInsensitive) == 0 ? u',' : u'.';
    return applyMask(negative, intDigits, fracDigits, mascara, sep);
}

// "123" as NUMBER with size 6 gives "000123"; a longer text loses its left end, so "1234567" gives
// "234567". A size above 40 plus the length of Campo comes out shorter than asked.
QString TamCampo(const QString &Campo, const QString &Tipo, int Tamanho)
{
    const QString tipo = Tipo.toUpper();
    QChar pad;
    if (tipo == QStringLiteral("STRING"))
        pad = u' ';
    else if (tipo == QStringLiteral("NUMBER"))
        pad = u'0';
    else if (tipo == QStringLiteral("ASTER"))
        pad = u'*';
    else {
        ShowMessage(QStringLiteral("Parâmetro ") + Tipo + QStringLiteral(" da função \"TamCampo\" desconhecido!"));
        return Campo;
    }
    // With a negative count right() would return the whole padded text.
    if (Tamanho <= 0)
        return QString();
    return (QString(40, pad) + Campo).right(Tamanho);
}

bool True_False(const QString &auxBoolean)
{
    return auxBoolean.toUpper() == QStringLiteral("TRUE");
}

QString CalcData(const QString &parData)
{
    QString data = parData;
    // Eight characters are read as ddmmaaaa: 25122024 becomes 25/12/2024. A date typed as 1/2/2024
    // also has eight, is cut the same way and then fails the check below.
    if (data.size() == 8)
        data = data.mid(0, 2) + u'/' + data.mid(2, 2) + u'/' + data.mid(4, 4);
    if (!QDate::fromString(data, kDataFormato).isValid()) {
        ShowMessage(QStringLiteral("Data Inválida!, Exemplo de Formato de Data dd/mm/aaaa ou ddmmaaaa."));
        return QString();
    }
    return data;
}

// ---- Checks ------------------------------------------------------------------------

bool IsHexadecimal(const QString &InputStr)
{
    return std::all_of(InputStr.begin(), InputStr.end(), isHexDigit);
}

bool IsAlpha(const QString &Value)
{
    return std::all_of(Value.begin(), Value.end(), isAsciiLetter);
}

bool IsNumber(const QString &S)
{
    return std::all_of(S.begin(), S.end(), isAsciiDigit);
}

// Recomputes both check digits from the first nine. For 00000000191 the first sum is 2 × 1 = 2, so
// the digit is 11 - 2 = 9; the second sum is 3 × 1 + 2 × 9 = 21, which leaves 10, so the digit is
// 1. Punctuation makes the check fail, so strip it with SoNumero beforehand.
bool IsCPF(const QString &pCPF)
{
    if (pCPF.size() != 11 || !IsNumber(pCPF))
        return false;
    // Eleven equal digits would satisfy the arithmetic below, so they are refused first.
    if (pCPF.count(pCPF[0]) == 11)
        return false;
    int c[11];
    for (int i = 0; i < 11; ++i)
        c[i] = pCPF[i].unicode() - u'0';
    // Remainders 0 and 1 would give 11 and 10, which do not fit in one digit, so both become 0.
    auto digito = [](int soma) {
        const int d = 11 - soma % 11;
        return d >= 10 ? 0 : d;
    };
    int s1 = 0;
    for (int i = 0; i < 9; ++i)
        s1 += (10 - i) * c[i];
    const int d1 = digito(s1);
    int s2 = 0;
    for (int i = 0; i < 9; ++i)
        s2 += (11 - i) * c[i];
    s2 += 2 * d1;
    const int d2 = digito(s2);
    return c[9] == d1 && c[10] == d2;
}

// The first pass admits digits and exactly three dots; the second judges the four parts. Zero is
// refused in the first part and accepted in the others, and a leading zero before a non-zero value
// is refused everywhere: "10" passes, "010" does not.
bool IsWrongIP(const QString &ip)
{
    int dots = 0;
    for (QChar c : ip) {
        if (c == u'.') {
            if (++dots > 3)
                return true;
        } else if (!isAsciiDigit(c)) {
            return true;
        }
    }
    if (dots != 3 || ip.startsWith(u'.') || ip.endsWith(u'.'))
        return true;
    const QStringList parts = ip.split(u'.');
    for (int i = 0; i < parts.size(); ++i) {
        const QString &p = parts[i];
        if (p.isEmpty() || (i < 3 && p.size() > 3))
            return true;
        QString significant = p;
        while (significant.startsWith(u'0'))
            significant.remove(0, 1);
        // The length is tested before toInt(), which returns 0 on overflow and would let a very
        // long last part pass the 255 limit.
        if (significant.size() > 3 || significant.toInt() > 255)
            return true;
        const bool zeroValue = significant.isEmpty();
        if (p.startsWith(u'0') && (i == 0 || !zeroValue))
            return true;
    }
    return false;
}

// ---- Text filters ------------------------------------------------------------------

QString SoLetra(const QString &auxString)
{
    QString out;
    for (QChar c : auxString)
        if (isAsciiLetter(c))
            out += c;
    return out;
}

QString SoNumero(const QString &auxString)
{
    QString out;
    for (QChar c : auxString)
        if (isAsciiDigit(c))
            out += c;
    return out;
}

// Upper-casing comes first because lower-case letters lie beyond Z in code order: "ab-12" gives
// "AB12".
QString LimpaNumero(const QString &auxString)
{
    QString out;
    for (QChar c : auxString.toUpper())
        if (c >= u'0' && c <= u'Z')
            out += c;
    return out;
}

QString RemoveInvalidChars(const QString &Input)
{
    QString out;
    for (QChar c : Input)
        if (c == u' ' || isAsciiDigit(c) || isAsciiLetter(c))
            out += c;
    return out;
}

QString RemoverAcentos(const QString &Str)
{
    // In this order; the apostrophe first, so that names never carry a single quote.
    static const char16_t pares[][2] = {
        {u'\'', u'´'}, {u'Á', u'A'}, {u'Â', u'A'}, {u'Ã', u'A'}, {u'Í', u'I'}, {u'Ú', u'U'},
        {u'Õ', u'O'},  {u'Ô', u'O'}, {u'Ó', u'O'}, {u'Ê', u'E'}, {u'É', u'E'}, {u'á', u'a'},
        {u'â', u'a'},  {u'ã', u'a'}, {u'í', u'i'}, {u'ú', u'u'}, {u'õ', u'o'}, {u'ô', u'o'},
        {u'ó', u'o'},  {u'ê', u'e'}, {u'é', u'e'}, {u'ç', u'c'}, {u'Ç', u'C'}, {u'À', u'A'},
        {u'à', u'a'},  {u'ñ', u'n'}, {u'Ñ', u'N'}, {u'Ü', u'U'}, {u'ü', u'u'}, {u'Ö', u'O'},
        {u'ö', u'o'},  {u'Ä', u'A'}, {u'ä', u'a'},
    };
    // Each pair swaps one character for one, so the length stays the same. No replacement
    // character is itself searched for by another pair, so the passes do not affect each other; a
    // new pair has to keep that.
    QString out = Str;
    for (const auto &par : pares)
        out.replace(QChar(par[0]), QChar(par[1]));
    return out;
}

QString ReplaceChars(const QString &S, QChar OldChar, QChar NewChar)
{
    return QString(S).replace(OldChar, NewChar, Qt::CaseSensitive);
}

QString ReplaceAll(const QString &auxString, const QString &auxDe, const QString &auxPara)
{
    // An empty search text must leave here, because replace() would insert auxPara around every
    // character.
    if (auxDe.isEmpty() || auxDe == auxPara || !auxString.contains(auxDe))
        return auxString;
    // QString::replace scans left to right and never rescans the inserted text.
    return QString(auxString).replace(auxDe, auxPara, Qt::CaseSensitive);
}

// The null character is the refusal that KeyHexaValidator tests for with isNull().
QChar KeyHexa(QChar Key)
{
    const char16_t k = Key.unicode();
    if (isHexDigit(Key) || k == 8 || k == 9 || k == 13 || k == 27)
        return Key;
    return QChar(u'\0');
}

} // namespace velmor
