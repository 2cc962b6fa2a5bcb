// SQL literals, filter conditions, value formatting, checks of typed values and text filters.
#include "Funcoes.h"
#include "Mensagem.h"

#include <QtTest>

using namespace velmor;

namespace {
// The M timestamp literal is used in both directions: as the text ToTsSql must produce and as the
// value SqlForm must accept for TSTAMP. Changing the format in one of them breaks the other's
// rows.
const QString kTs = QStringLiteral("STR_TO_DATE('05/03/2026 14:30:00','%d/%m/%Y %H:%i:%S')");
}

// Checks the SQL text builders, value formatters, validators and text filters against exact
// results. Table-driven tests take their rows from the _data function of the same name. Many
// helpers report bad input through a message box as well as through their result, so init restarts
// the recorder before a row and the tests of those helpers compare the recorded texts too. The SQL
// tests build on one another: SqlForm's expected conditions contain the literals and the WHERE or
// AND prefixes that the earlier tests check separately.
class TstFuncoes : public QObject {
    Q_OBJECT

private slots:
    // The tests compare the whole recorded list, so a row must not inherit messages from the one
    // before it.
    void init() { Mensagens::startRecording(); }

    // ---- SQL literals ----

    void toTsSql_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("hora");
        QTest::addColumn<QString>("banco");
        QTest::addColumn<QString>("esperado");
        // The ok flag and the messages are separate channels: an impossible date clears ok
        // silently, while an unknown database letter shows a message and leaves ok true.
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("mensagens");
        const QStringList none;
        // A time of the form hh:nn is completed with :00, because the format string in the literal
        // expects seconds.
        QTest::newRow("M hh:nn gets seconds") << "05/03/2026" << "14:30" << "M" << kTs << true << none;
        QTest::newRow("O") << "05/03/2026" << "14:30:15" << "O"
                           << "TO_DATE('05/03/2026 14:30:15','DD/MM/YYYY HH24:MI:SS')" << true << none;
        // S and F take a plain quoted text with the month first, so 05/03 becomes 03/05.
        QTest::newRow("S month first") << "05/03/2026" << "14:30" << "S" << "'03/05/2026 14:30:00'" << true << none;
        QTest::newRow("F") << "05/03/2026" << "14:30:15" << "F" << "'03/05/2026 14:30:15'" << true << none;
        // A is delimited by # and uses dots in the time. It is the one letter here that does not
        // get the seconds added.
        QTest::newRow("A keeps hh:nn, dots") << "05/03/2026" << "14:30" << "A" << "#03/05/2026 14.30#" << true << none;
        QTest::newRow("A with seconds") << "05/03/2026" << "14:30:15" << "A" << "#03/05/2026 14.30.15#" << true << none;
        // If either half is missing the result is the bare word NULL, without quotes, ready to be
        // placed in a statement.
        QTest::newRow("empty time") << "05/03/2026" << "" << "M" << "NULL" << true << none;
        QTest::newRow("empty date") << "" << "14:30" << "M" << "NULL" << true << none;
        QTest::newRow("unknown letter") << "05/03/2026" << "14:30" << "X" << "Null" << true
                                        << QStringList{"Banco de dados Inválido!"};
        QTest::newRow("impossible date is an error") << "31/02/2026" << "14:30" << "M" << "" << false << none;
        QTest::newRow("not the fixed format") << "2026-03-05" << "14:30" << "M" << "" << false << none;
        // The time is not validated, so its quotes are doubled and the whole text stays inside the
        // literal. It is not of the form hh:nn either, so no seconds are added.
        QTest::newRow("quote in the time is doubled")
            << "05/03/2026" << "14:30') OR ('1" << "M"
            << "STR_TO_DATE('05/03/2026 14:30'') OR (''1','%d/%m/%Y %H:%i:%S')" << true << none;
    }
    void toTsSql()
    {
        QFETCH(QString, data);
        QFETCH(QString, hora);
        QFETCH(QString, banco);
        QFETCH(QString, esperado);
        QFETCH(bool, ok);
        QFETCH(QStringList, mensagens);
        // Starts as the opposite of the expected flag, so a ToTsSql that leaves it untouched fails
        // the row.
        bool resultadoOk = !ok;
        QCOMPARE(ToTsSql(data, hora, banco, &resultadoOk), esperado);
        QCOMPARE(resultadoOk, ok);
        QCOMPARE(Mensagens::recorded(), mensagens);
    }

    void dataToSql_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("banco");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("M") << "05/03/2026" << "M" << "STR_TO_DATE('05/03/2026','%d/%m/%Y')";
        QTest::newRow("O") << "05/03/2026" << "O" << "TO_DATE('05/03/2026','DD/MM/YYYY')";
        QTest::newRow("S reordered") << "05/03/2026" << "S" << "'03/05/2026'";
        QTest::newRow("F reordered") << "05/03/2026" << "F" << "'03/05/2026'";
        QTest::newRow("A") << "05/03/2026" << "A" << "#03/05/2026#";
        // An unknown letter gives an empty quoted literal and no message, unlike in ToTsSql.
        QTest::newRow("unknown letter") << "05/03/2026" << "Z" << "''";
        // A blank date gives an empty text, not NULL, so the caller has to handle the missing
        // value itself.
        QTest::newRow("blank") << "   " << "M" << "";
        // The input ends in one quote and one backslash, and both are doubled. DataToSql does not
        // check the date: it wraps whatever it gets.
        QTest::newRow("quote and backslash doubled") << "05/03/2026'\\" << "M"
                                                     << "STR_TO_DATE('05/03/2026''\\\\','%d/%m/%Y')";
    }
    void dataToSql()
    {
        QFETCH(QString, data);
        QFETCH(QString, banco);
        QFETCH(QString, esperado);
        QCOMPARE(DataToSql(data, banco), esperado);
        QVERIFY(Mensagens::recorded().isEmpty());
    }

    void toTimeSql_data()
    {
        QTest::addColumn<QString>("hora");
        QTest::addColumn<QString>("banco");
        QTest::addColumn<QString>("esperado");
        QTest::addColumn<QStringList>("mensagens");
        const QStringList none;
        // A time alone is stored as a full timestamp on the base day 30/12/1899, with the seconds
        // added.
        QTest::newRow("M") << "08:15" << "M" << "STR_TO_DATE('30/12/1899 08:15:00','%d/%m/%Y %H:%i:%S')" << none;
        QTest::newRow("O") << "08:15:09" << "O" << "TO_DATE('30/12/1899 08:15:09','DD/MM/YYYY HH24:MI:SS')" << none;
        // The base day is written month first for this letter, as 12/30/1899.
        QTest::newRow("S") << "08:15" << "S" << "convert(varchar,'12/30/1899 08:15:00',108)" << none;
        // A takes the time without the base day, again with a dot and without added seconds.
        QTest::newRow("A") << "08:15" << "A" << "#08.15#" << none;
        // F is a valid letter for ToTsSql and DataToSql but is reported as unknown here.
        QTest::newRow("F has no time form") << "08:15" << "F" << "" << QStringList{"Banco de Dados desconhecido!"};
        QTest::newRow("unknown") << "08:15" << "Q" << "" << QStringList{"Banco de Dados desconhecido!"};
        QTest::newRow("empty time") << "" << "M" << "NULL" << none;
    }
    void toTimeSql()
    {
        QFETCH(QString, hora);
        QFETCH(QString, banco);
        QFETCH(QString, esperado);
        QFETCH(QStringList, mensagens);
        QCOMPARE(ToTimeSql(hora, banco), esperado);
        QCOMPARE(Mensagens::recorded(), mensagens);
    }

    void sqlMonthAndWhereCond()
    {
        QCOMPARE(SqlMonth("TS_EVENTO_PAS", "M"), QString(" Month(TS_EVENTO_PAS) "));
        QCOMPARE(SqlMonth("TS_EVENTO_PAS", "A"), QString(" Month(TS_EVENTO_PAS) "));
        QVERIFY(Mensagens::recorded().isEmpty());
        // The unsupported letter leaves a single blank in place of the expression, and the message
        // is the sole sign of the problem.
        QCOMPARE(SqlMonth("TS_EVENTO_PAS", "O"), QString(" "));
        QCOMPARE(Mensagens::recorded(), QStringList{"Banco desconhecido O"});

        QCOMPARE(WhereCond("SELECT * FROM PESSOA WHERE ID_CODIGO_PES > 0"), QString(" AND "));
        // The search for WHERE is case-sensitive: a statement with a small where counts as having
        // none, so callers must write the keyword in capitals.
        QCOMPARE(WhereCond("SELECT * FROM PESSOA where ID_CODIGO_PES > 0"), QString("WHERE "));
        // WHERE comes without a leading blank while AND has one, so the statement before it must
        // bring its own separator.
        QCOMPARE(WhereCond(""), QString("WHERE "));
    }

    void sqlForm_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("cond");
        QTest::addColumn<QString>("esperado");
        QTest::addColumn<QStringList>("mensagens");
        // The two statements select the prefix: sel has no WHERE and gets one, selW already has it
        // and gets AND.
        const QString sel = "SELECT * FROM PESSOA";
        const QString selW = "SELECT * FROM PESSOA WHERE CD_STATUS_PES = 'ATIVO'";
        const QStringList none;
        const QString nm = "NM_PESSOA_PES";
        // LIKE puts % on both sides of the value and ignores the operator passed in cond.
        QTest::newRow("LIKE after WHERE") << selW << nm << "ana" << "LIKE" << "=" << " AND NM_PESSOA_PES Like '%ana%'" << none;
        // For CHAR, a * in the value is turned into % and the operator is replaced by Like;
        // without a wildcard the operator is used as given.
        QTest::newRow("CHAR star becomes Like") << sel << nm << "an*a" << "CHAR" << "=" << "WHERE NM_PESSOA_PES Like 'an%a'" << none;
        QTest::newRow("CHAR percent") << sel << nm << "an%" << "CHAR" << "=" << "WHERE NM_PESSOA_PES Like 'an%'" << none;
        // The kind is matched in any case.
        QTest::newRow("CHAR operator") << sel << nm << "ana" << "char" << ">=" << "WHERE NM_PESSOA_PES>='ana'" << none;
        // An empty result means no condition at all, without even the WHERE, so the statement
        // stays valid when a filter field is blank.
        QTest::newRow("CHAR blanks") << sel << nm << "   " << "CHAR" << "=" << "" << none;
        QTest::newRow("CHAR null small letters") << sel << nm << "null" << "CHAR" << "=" << "" << none;
        // LIKE searches for blanks literally, whereas CHAR treats them as an empty field.
        QTest::newRow("LIKE blanks kept") << sel << nm << "  " << "LIKE" << "=" << "WHERE NM_PESSOA_PES Like '%  %'" << none;
        QTest::newRow("LIKE empty") << sel << nm << "" << "LIKE" << "=" << "" << none;
        QTest::newRow("quote and backslash doubled") << sel << nm << "D'Ávila\\" << "CHAR" << "="
                                                     << "WHERE NM_PESSOA_PES='D''Ávila\\\\'" << none;
        // Both steps apply to one value: the quote is doubled and the star becomes %, giving O''%.
        QTest::newRow("quote inside Like") << sel << nm << "O'*" << "CHAR" << "="
                                           << "WHERE NM_PESSOA_PES Like 'O''%'" << none;
        // The value is written without quotes, so the blanks around it are removed first.
        QTest::newRow("NUMBER trimmed") << sel << "ID_CODIGO_PES" << " 42 " << "NUMBER" << "=" << "WHERE ID_CODIGO_PES=42" << none;
        QTest::newRow("NUMBER decimal") << sel << "QT_VAGAS_UNI" << "-1.5" << "NUMBER" << "<" << "WHERE QT_VAGAS_UNI<-1.5" << none;
        // An unquoted value has to be a plain number; anything else gives no condition and no
        // message.
        QTest::newRow("NUMBER injection refused") << sel << "ID_CODIGO_PES" << "1 OR 1=1" << "NUMBER" << "=" << "" << none;
        QTest::newRow("NUMBER two points") << sel << "ID_CODIGO_PES" << "1.2.3" << "NUMBER" << "=" << "" << none;
        // The amount is converted to SQL form first: the dot is dropped, the comma becomes a point
        // and two decimals are filled in, so 1.234,5 is 1234.50.
        QTest::newRow("NUMVAL") << sel << "VL_TAXA" << "1.234,5" << "NUMVAL" << ">=" << "WHERE VL_TAXA>=1234.50" << none;
        // The message is the one FormataValor shows for a bad amount.
        QTest::newRow("NUMVAL bad amount") << sel << "VL_TAXA" << "1,2,3" << "NUMVAL" << "=" << ""
                                           << QStringList{"       Número Inválido !       "};
        QTest::newRow("DATE") << sel << "DT_NASC_PES" << "05/03/2026" << "DATE" << ">="
                              << "WHERE DT_NASC_PES>=STR_TO_DATE('05/03/2026','%d/%m/%Y')" << none;
        QTest::newRow("TIME") << sel << "HR_INICIO" << "08:15" << "TIME" << "="
                              << "WHERE HR_INICIO=STR_TO_DATE('30/12/1899 08:15:00','%d/%m/%Y %H:%i:%S')" << none;
        // A time field without digits before the colon counts as not filled in.
        QTest::newRow("TIME empty field") << sel << "HR_INICIO" << " :59" << "TIME" << "=" << "" << none;
        QTest::newRow("TSTAMP literal") << selW << "TS_EVENTO_PAS" << kTs << "TSTAMP" << ">="
                                        << " AND TS_EVENTO_PAS>=" + kTs << none;
        // The value goes in without quoting, so it must already have the shape of a timestamp
        // literal such as kTs.
        QTest::newRow("TSTAMP not a literal refused") << sel << "TS_EVENTO_PAS" << "NOW()) OR (1=1" << "TSTAMP" << ">="
                                                      << "" << none;
        // The value is ignored; cond carries the whole test and is separated from the field by a
        // blank.
        QTest::newRow("NULL kind") << sel << "TS_SAIDA_VIS" << "x" << "NULL" << "IS NULL" << "WHERE TS_SAIDA_VIS IS NULL" << none;
        // The double blank is expected: the WHERE prefix ends with one and SqlMonth's text begins
        // with another.
        QTest::newRow("MONTH") << sel << "TS_EVENTO_PAS" << "3" << "MONTH" << "=" << "WHERE  Month(TS_EVENTO_PAS) =3" << none;
        QTest::newRow("MONTH not a number") << sel << "TS_EVENTO_PAS" << "3x" << "MONTH" << "=" << "" << none;
        QTest::newRow("unknown kind") << sel << nm << "ana" << "TEXTO" << "=" << ""
                                      << QStringList{"Parametro Tipo = TEXTO Inválido!"};
    }
    void sqlForm()
    {
        QFETCH(QString, sql);
        QFETCH(QString, campo);
        QFETCH(QString, valor);
        QFETCH(QString, tipo);
        QFETCH(QString, cond);
        QFETCH(QString, esperado);
        QFETCH(QStringList, mensagens);
        // The database letter is fixed at M, so the date and time rows expect that syntax.
        QCOMPARE(SqlForm(sql, campo, valor, tipo, cond, "M"), esperado);
        QCOMPARE(Mensagens::recorded(), mensagens);
    }

    // ---- Value formatting ----

    void formataValor_data()
    {
        QTest::addColumn<QString>("vlr");
        QTest::addColumn<QString>("mascara");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("brancoOuZero");
        QTest::addColumn<QString>("esperado");
        QTest::addColumn<bool>("invalido");
        // Twelve integer places with at least one digit shown, and exactly two decimals.
        const QString m = "###########0.00";
        // Dots group thousands and are dropped; the comma is the decimal sign and becomes a point:
        // 1.234,5 gives 1234.5, then 1234.50 by the mask.
        QTest::newRow("SQL form") << "1.234,5" << m << "" << "0" << "1234.50" << false;
        // CV, in any case, keeps the comma as the decimal sign, for display instead of SQL.
        QTest::newRow("CV keeps comma") << "1.234,5" << m << "CV" << "0" << "1234,50" << false;
        QTest::newRow("cv any case") << "1.234,5" << m << "cv" << "0" << "1234,50" << false;
        QTest::newRow("two commas") << "12,3,4" << m << "" << "0" << "" << true;
        QTest::newRow("letter") << "12a" << m << "" << "0" << "" << true;
        QTest::newRow("minus not first") << "5-3" << m << "" << "0" << "" << true;
        QTest::newRow("only a comma") << "," << m << "" << "0" << "" << true;
        QTest::newRow("too long is refused, not cut") << "123456789012345678901" << m << "" << "0" << "" << true;
        // For an empty amount the fourth argument selects between 0 and an empty text. The mask is
        // not applied, so the result is 0 and not 0.00.
        QTest::newRow("empty zero") << "" << m << "" << "0" << "0" << false;
        QTest::newRow("empty blank") << "" << m << "" << "" << "" << false;
        // Rounding works on the size of the number and then puts the sign back: 12.345 rounds up
        // to 12.35, giving -12.35.
        QTest::newRow("negative rounds half up") << "-12,345" << m << "" << "0" << "-12.35" << false;
        // The rounded-up decimals carry through every nine: 9999999.995 becomes 10000000.00.
        QTest::newRow("carry into integer") << "9.999.999,995" << m << "" << "0" << "10000000.00" << false;
        QTest::newRow("leading comma") << ",5" << m << "" << "0" << "0.50" << false;
        // -0.001 rounds to zero, and a zero result loses its minus sign.
        QTest::newRow("minus zero") << "-0,001" << m << "" << "0" << "0.00" << false;
        // Without a mask the dots still go, but the comma stays and nothing is rounded or filled
        // up.
        QTest::newRow("no mask keeps characters") << "1.234,5" << "" << "" << "0" << "1234,5" << false;
        // A # after the point shows a digit when it is needed, so the trailing zero of 3,10
        // disappears.
        QTest::newRow("optional decimals") << "3,10" << "0.##" << "" << "0" << "3.1" << false;
        QTest::newRow("no decimals in mask") << "3,6" << "0" << "" << "0" << "4" << false;
    }
    void formataValor()
    {
        QFETCH(QString, vlr);
        QFETCH(QString, mascara);
        QFETCH(QString, edit);
        QFETCH(QString, brancoOuZero);
        QFETCH(QString, esperado);
        QFETCH(bool, invalido);
        QCOMPARE(FormataValor(vlr, mascara, edit, brancoOuZero), esperado);
        // An invalid amount must give the message as well as the empty text, because an empty
        // input may also return an empty text.
        QCOMPARE(Mensagens::recorded(),
                 invalido ? QStringList{"       Número Inválido !       "} : QStringList{});
    }

    void tamCampo_data()
    {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<int>("tamanho");
        QTest::addColumn<QString>("esperado");
        // The field is filled on the left up to the width: NUMBER uses zeros, STRING blanks and
        // ASTER asterisks.
        QTest::newRow("zero padded") << "7" << "NUMBER" << 2 << "07";
        // Too long a value keeps its right end: 98765 at width 3 is 765.
        QTest::newRow("long loses its first characters") << "98765" << "NUMBER" << 3 << "765";
        QTest::newRow("string small letters") << "ab" << "string" << 4 << "  ab";
        QTest::newRow("aster") << "x" << "ASTER" << 3 << "**x";
        // At most 40 fill characters are added, so a width of 50 gives 42 characters here, not 50.
        QTest::newRow("wider than 40 pad") << "ab" << "NUMBER" << 50 << QString(40, '0') + "ab";
        QTest::newRow("width zero") << "ab" << "NUMBER" << 0 << "";
    }
    void tamCampo()
    {
        QFETCH(QString, campo);
        QFETCH(QString, tipo);
        QFETCH(int, tamanho);
        QFETCH(QString, esperado);
        QCOMPARE(TamCampo(campo, tipo, tamanho), esperado);
        QVERIFY(Mensagens::recorded().isEmpty());
    }

    void tamCampoUnknownKind()
    {
        // With an unknown kind the value comes back unchanged, neither filled nor cut to the
        // width.
        QCOMPARE(TamCampo("ab", "ZERO", 5), QString("ab"));
        QCOMPARE(Mensagens::recorded(), QStringList{"Parâmetro ZERO da função \"TamCampo\" desconhecido!"});
    }

    void trueFalse()
    {
        QVERIFY(True_False("True"));
        QVERIFY(True_False("TRUE"));
        QVERIFY(True_False("true"));
        QVERIFY(!True_False("False"));
        QVERIFY(!True_False(""));
        // The text is compared in any case but not trimmed, and whatever is not the word true
        // counts as false.
        QVERIFY(!True_False(" True"));
    }

    void calcData_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("esperado");
        // Eight digits are split as two, two and four, and the slashes are inserted.
        QTest::newRow("ddmmaaaa") << "05032026" << "05/03/2026";
        QTest::newRow("slashed") << "05/03/2026" << "05/03/2026";
        QTest::newRow("leap day") << "29022024" << "29/02/2024";
        QTest::newRow("31 February") << "31022026" << "";
        // 2026 is not divisible by four, so February ends on the 28th.
        QTest::newRow("29 February of a common year") << "29/02/2026" << "";
        // Day and month need two digits each; a shorter form is not completed.
        QTest::newRow("no leading zeros") << "5/3/2026" << "";
        QTest::newRow("empty") << "" << "";
    }
    void calcData()
    {
        QFETCH(QString, texto);
        QFETCH(QString, esperado);
        QCOMPARE(CalcData(texto), esperado);
        // An empty text is reported like any other invalid date, so callers with an optional field
        // must test for it first.
        QCOMPARE(Mensagens::recorded(),
                 esperado.isEmpty()
                     ? QStringList{"Data Inválida!, Exemplo de Formato de Data dd/mm/aaaa ou ddmmaaaa."}
                     : QStringList{});
    }

    // ---- Checks ----

    void isWrongIP_data()
    {
        QTest::addColumn<QString>("ip");
        // The sense is inverted: true means that the address is wrong.
        QTest::addColumn<bool>("errado");
        QTest::newRow("valid") << "192.168.0.10" << false;
        // A part made of zeros alone passes even with two digits, while 01 below is refused for
        // its leading zero.
        QTest::newRow("zero value part") << "192.168.0.00" << false;
        QTest::newRow("255") << "10.255.255.255" << false;
        QTest::newRow("above 255") << "192.168.0.256" << true;
        QTest::newRow("empty part") << "192.168..1" << true;
        QTest::newRow("trailing dot") << "192.168.0.1." << true;
        QTest::newRow("leading dot") << ".192.168.0" << true;
        QTest::newRow("leading zero") << "192.168.01.1" << true;
        // The first part has a stricter rule than the others: it may not be zero.
        QTest::newRow("first part zero") << "0.0.0.0" << true;
        QTest::newRow("first part leading zero") << "010.1.1.1" << true;
        QTest::newRow("two dots") << "192.168.1" << true;
        QTest::newRow("letter") << "192.168.a.1" << true;
        QTest::newRow("blank") << "192.168.0.1 " << true;
        QTest::newRow("part too long") << "1921.68.0.1" << true;
        // The last part does not fit in 64 bits and must be refused, not wrapped to a small
        // number.
        QTest::newRow("huge last part") << "1.1.1.99999999999999999999" << true;
        QTest::newRow("empty") << "" << true;
    }
    void isWrongIP()
    {
        QFETCH(QString, ip);
        QFETCH(bool, errado);
        QCOMPARE(IsWrongIP(ip), errado);
    }

    void isCPF_data()
    {
        QTest::addColumn<QString>("cpf");
        QTest::addColumn<bool>("valido");
        // The first nine digits times the weights 10 to 2 add up to 295, which leaves 9 modulo 11,
        // and 11 - 9 = 2. With that 2 included and weights 11 to 2 the sum is 347, which leaves 6,
        // and 11 - 6 = 5. Hence the ending 25.
        QTest::newRow("valid") << "52998224725" << true;
        // The weighted sum is 298, which leaves 1, and 11 - 1 = 10. Ten is not a single digit, so
        // the check digit is 0.
        QTest::newRow("first digit from remainder 10") << "82595293605" << true;
        // The sum 209 is a multiple of 11, so 11 - 0 = 11, which also becomes 0.
        QTest::newRow("first digit from remainder 11") << "18170098505" << true;
        QTest::newRow("wrong second digit") << "52998224724" << false;
        QTest::newRow("wrong first digit") << "52998224715" << false;
        // Eleven equal digits satisfy the check arithmetic, so they need a rule of their own: for
        // ones the sums 54 and 65 both leave 10, giving 1.
        QTest::newRow("eleven equal digits") << "11111111111" << false;
        QTest::newRow("zeros") << "00000000000" << false;
        // Punctuation is not stripped, so callers must pass the eleven digits alone.
        QTest::newRow("punctuated") << "529.982.247-25" << false;
        QTest::newRow("short") << "5299822472" << false;
        QTest::newRow("letter") << "5299822472a" << false;
    }
    void isCPF()
    {
        QFETCH(QString, cpf);
        QFETCH(bool, valido);
        QCOMPARE(IsCPF(cpf), valido);
    }

    void characterClasses()
    {
        QVERIFY(IsHexadecimal("09afAF"));
        // An empty text passes the three class checks, as it holds no wrong character; callers
        // that need a value must test for emptiness too.
        QVERIFY(IsHexadecimal(""));
        QVERIFY(!IsHexadecimal("0x1F"));
        QVERIFY(IsAlpha("abcXYZ"));
        QVERIFY(IsAlpha(""));
        // Letters with accents are not part of the accepted alphabet.
        QVERIFY(!IsAlpha("João"));
        QVERIFY(!IsAlpha("ab c"));
        QVERIFY(IsNumber("0123456789"));
        QVERIFY(IsNumber(""));
        QVERIFY(!IsNumber("-1"));
        QVERIFY(!IsNumber("١")); // an Arabic-Indic digit is no digit here
    }

    // ---- Text filters ----

    void filters()
    {
        // Accented letters are removed, not replaced by their plain form: ç and ã vanish from
        // Ação.
        QCOMPARE(SoLetra("Ação 1-b"), QString("Aob"));
        QCOMPARE(SoNumero("(11) 9.876-5"), QString("1198765"));
        QCOMPARE(LimpaNumero("a-b:c?"), QString("AB:C?"));
        // Letters are raised to capitals, and the signs whose codes lie between 9 and A stay; the
        // blank and the é are dropped.
        QCOMPARE(LimpaNumero("1;2<=>@x é"), QString("1;2<=>@X"));
        // Blanks survive one by one, so the double blank is not reduced.
        QCOMPARE(RemoveInvalidChars("Jo@o  d'A_1ç"), QString("Joo  dA1"));
        QCOMPARE(ReplaceChars("a.b.c", '.', ','), QString("a,b,c"));
        QCOMPARE(ReplaceChars("A.a", 'a', 'x'), QString("A.x"));
    }

    void removerAcentos_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("esperado");
        // The apostrophe is not removed but becomes an acute accent sign, which does not end an
        // SQL text.
        QTest::newRow("apostrophe") << "D'Ávila" << "D´Avila";
        // The replacement is one character for one, so the length of the text does not change.
        QTest::newRow("capitals") << "ÁÂÃÍÚÕÔÓÊÉÇÀÑÜÖÄ" << "AAAIUOOOEECANUOA";
        QTest::newRow("small") << "áâãíúõôóêéçàñüöä" << "aaaiuoooeecanuoa";
        // The table holds À but not È, Ì or Ò in their small forms, so it is a fixed list and not
        // a general removal of accents.
        QTest::newRow("outside the table unchanged") << "èìò ÿ x" << "èìò ÿ x";
    }
    void removerAcentos()
    {
        QFETCH(QString, texto);
        QFETCH(QString, esperado);
        QCOMPARE(RemoverAcentos(texto), esperado);
    }

    void replaceAll_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("de");
        QTest::addColumn<QString>("para");
        QTest::addColumn<QString>("esperado");
        // The search goes on behind the inserted text. Rescanning it would find the new a again
        // and never end.
        QTest::newRow("no rescan") << "banana" << "a" << "aa" << "baanaanaa";
        QTest::newRow("longer pattern") << "a--b--c" << "--" << "-" << "a-b-c";
        QTest::newRow("case-sensitive") << "Aa" << "a" << "b" << "Ab";
        // An empty pattern would match at every position, so the text is returned as it is.
        QTest::newRow("empty from") << "banana" << "" << "x" << "banana";
        QTest::newRow("same") << "banana" << "a" << "a" << "banana";
        QTest::newRow("absent") << "banana" << "z" << "y" << "banana";
        QTest::newRow("to nothing") << "b-a-n" << "-" << "" << "ban";
    }
    void replaceAll()
    {
        QFETCH(QString, texto);
        QFETCH(QString, de);
        QFETCH(QString, para);
        QFETCH(QString, esperado);
        QCOMPARE(ReplaceAll(texto, de, para), esperado);
    }

    void keyHexa()
    {
        // Accepted keys come back unchanged, in the same case. Backspace, tab, return and escape
        // pass with the hex digits so that editing and leaving a field still work.
        for (QChar c : QStringLiteral("0123456789abcdefABCDEF\b\t\r\x1b"))
            QCOMPARE(KeyHexa(c), c);
        // A refused key becomes the null character. The line feed is refused although the carriage
        // return passes.
        for (QChar c : QStringLiteral("gG -x\n."))
            QCOMPARE(KeyHexa(c), QChar(u'\0'));
    }
};

// No GUI application is created, so the message texts are checked through the recorder without a
// display.
QTEST_GUILESS_MAIN(TstFuncoes)
#include "tst_funcoes.moc"
