/*
 * Tests the functions that build the numbered JSON messages, the reader that takes single values
 * out of them, the validity check, the splitting of joined messages and the conversion to and from
 * the command-line form. One table pairs a code with a call to its builder, and two tests run over
 * it: one compares the built text with a golden string, the other feeds in awkward characters and
 * reads the values back. Builders whose golden text needs special arguments get hand-written rows
 * instead. The remaining tests build their inputs mostly with the same builders, so a change in a
 * builder's output can fail reader tests too.
 */
#include "GravaLog.h"
#include "Json.h"
#include "JsonEntrada.h"
#include "TestSupport.h"

#include <QtTest>

#include <functional>
#include <nlohmann/json.hpp>

using namespace velmor;

namespace {

using Builder = std::function<QString(const QStringList &)>;

// One row of the builder table. The lambda in build hides the differing parameter counts behind a
// single list, so the tests can loop over builders of 1 to 31 parameters.
struct Code {
    // Doubles as the test row name and as the value expected under the key "json" when the message
    // is read back.
    const char *code;
    // Must equal the number of list entries the lambda indexes: the argument lists are made
    // exactly this long, so a smaller number would make a[i] run past the end.
    int params;
    Builder build;
    // Null keeps the code out of the table-driven golden rows; goldenPlain_data() then adds rows
    // for it by hand. The read-back test still covers it.
    const char *golden; // for the arguments "a1", "a2", ... (bare ones as the golden row says)
};

// Every builder, fed through a list of arguments in its parameter order.
const QList<Code> &codes()
{
    // Built once, on the first call, and kept until the program ends. That is why
    // awkwardValuesReadBack() may hold a plain pointer to an element.
    static const QList<Code> list = {
        {"0001", 11,
         [](const QStringList &a) {
             // The builder writes id_equip, id_dispositivo and rele without quotes when they hold
             // numbers, so arguments like "a6" would not show its normal output; the golden rows
             // use real-looking values instead.
             return Json_0001(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10]);
         },
         nullptr},
        {"0002", 31,
         [](const QStringList &a) {
             // All 31 arguments have the same type, so the compiler cannot notice two swapped
             // ones. Only the golden row for 0002, where a1 to a31 are matched to their keys,
             // would show it.
             return Json_0002(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11], a[12],
                              a[13], a[14], a[15], a[16], a[17], a[18], a[19], a[20], a[21], a[22], a[23], a[24],
                              a[25], a[26], a[27], a[28], a[29], a[30]);
         },
         nullptr},
        {"0003", 2, [](const QStringList &a) { return Json_0003(a[0], a[1]); },
         R"({"json":"0003","client":"a1","progsol":"a2"})"},
        {"0003A", 1, [](const QStringList &a) { return Json_0003A(a[0]); }, R"({"json":"0003A","client":"a1"})"},
        {"0003B", 1, [](const QStringList &a) { return Json_0003B(a[0]); }, R"({"json":"0003B","client":"a1"})"},
        {"0004", 1, [](const QStringList &a) { return Json_0004(a[0]); }, R"({"json":"0004","client":"a1"})"},
        {"0005", 2, [](const QStringList &a) { return Json_0005(a[0], a[1]); },
         R"({"json":"0005","client":"a1","dados":"a2"})"},
        {"0006", 2, [](const QStringList &a) { return Json_0006(a[0], a[1]); },
         R"({"json":"0006","client":"a1","dados":"a2"})"},
        {"0007", 2, [](const QStringList &a) { return Json_0007(a[0], a[1]); },
         R"({"json":"0007","client":"a1","dados":"a2"})"},
        {"0008", 2, [](const QStringList &a) { return Json_0008(a[0], a[1]); },
         R"({"json":"0008","client":"a1","dados":"a2"})"},
        {"0009", 3, [](const QStringList &a) { return Json_0009(a[0], a[1], a[2]); }, nullptr},
        {"0010", 2, [](const QStringList &a) { return Json_0010(a[0], a[1]); }, nullptr},
        {"0011", 3, [](const QStringList &a) { return Json_0011(a[0], a[1], a[2]); }, nullptr},
        {"0012", 3, [](const QStringList &a) { return Json_0012(a[0], a[1], a[2]); }, nullptr},
        {"0013", 2, [](const QStringList &a) { return Json_0013(a[0], a[1]); },
         R"({"json":"0013","client":"a1","dados":"a2"})"},
        {"0014", 2, [](const QStringList &a) { return Json_0014(a[0], a[1]); },
         R"({"json":"0014","client":"a1","dados":"a2"})"},
        {"0015", 2, [](const QStringList &a) { return Json_0015(a[0], a[1]); },
         R"({"json":"0015","client":"a1","dados":"a2"})"},
        {"0016", 3, [](const QStringList &a) { return Json_0016(a[0], a[1], a[2]); }, nullptr},
        {"0017", 8, [](const QStringList &a) { return Json_0017(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]); },
         R"({"json":"0017","client":"a1","cod_disp":"a2","id_visita":"a3","id_equip":"a4","rele":"a5",)"
         R"("ic_eqp_on_line":"a6","dataevento":"a7","horaevento":"a8"})"},
        {"0018", 10,
         [](const QStringList &a) { return Json_0018(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9]); },
         R"({"json":"0018","client":"a1","id_pessoa":"a2","tp_pessoa":"a3","id_disp":"a4","id_equip":"a5",)"
         R"("id_equip_tp":"a6","critica":"a8","rele":"a7","valida_on_off":"A9","datahoraevt":"a10"})"},
        {"0019", 12,
         [](const QStringList &a) {
             // This builder returns the command-line form, with '#' where JSON has a double quote.
             // The golden text is therefore not JSON, and readers must pass the message through
             // DeLinhaComando() first.
             return Json_0019(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11]);
         },
         "{#json#:#0019#,#client#:#a1#,#connectionstr#:#a2#,#dir_app#:#a3#,#ip_server#:#a4#,"
         "#porta_server#:#a5#,#foto_pes#:#a6#,#foto_vis#:#a7#,#foto_car#:#a8#,#foto_enc#:#a9#,"
         "#compactada#:#a10#,#dirtemp#:#a11#,#mon_principal#:#a12#}"},
        {"0020", 7, [](const QStringList &a) { return Json_0020(a[0], a[1], a[2], a[3], a[4], a[5], a[6]); },
         R"({"json":"0020","client":"a1","id_pessoa":"a2","tp_foto":"a3","data_hora":"a4","pos_left":"a5",)"
         R"("pos_top":"a6","mon_principal":"a7"})"},
        {"0021", 4, [](const QStringList &a) { return Json_0021(a[0], a[1], a[2], a[3]); },
         R"({"json":"0021","client":"a1","id_pessoa":"a2","tp_foto":"a3","data_hora":"a4"})"},
        {"0022", 14,
         [](const QStringList &a) {
             // The client is the fixed text "A" here, so the first argument lands in exibe_monitor
             // and not in client as in most of the other rows.
             return Json_0022(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11], a[12], a[13]);
         },
         R"({"json":"0022","client":"A","exibe_monitor":"a1","evento":"a2","id_pessoa":"a3","id_equip":"a4",)"
         R"("id_dispositivo":"a5","serial":"a6","data":"a7","hora":"a8","rele":"a9","tp_pessoa":"a10",)"
         R"("id_evento":"a11","cat_1leitor":"a12","atua_pessoa_es":"a13","atua_visita_es":"a14"})"},
        {"0023", 6, [](const QStringList &a) { return Json_0023(a[0], a[1], a[2], a[3], a[4], a[5]); },
         R"({"json":"0023","client":"a1","tp_atualiza":"a2","caption":"a3","id_equipo":"a4","seq_carga":"a5",)"
         R"("ip_notin":"a6"})"},
        {"0024", 6, [](const QStringList &a) { return Json_0024(a[0], a[1], a[2], a[3], a[4], a[5]); },
         R"({"json":"0024","client":"a1","id_equipo":"a2","rele":"a3","cd_tp_equipo":"a4",)"
         R"("id_codigo_ctl_eqt":"a5","ic_catr_inv":"a6"})"},
        {"0025", 2, [](const QStringList &a) { return Json_0025(a[0], a[1]); },
         R"({"json":"0025","client":"a1","dispositivo":"a2"})"},
        {"0026", 2, [](const QStringList &a) { return Json_0026(a[0], a[1]); },
         R"({"json":"0026","client":"a1","dados":"a2"})"},
        {"0028", 2, [](const QStringList &a) { return Json_0028(a[0], a[1]); },
         R"({"json":"0028","client":"a1","dados":"a2"})"},
        {"0029", 2, [](const QStringList &a) { return Json_0029(a[0], a[1]); },
         R"({"json":"0029","client":"a1","dados":"a2"})"},
        {"0030", 2, [](const QStringList &a) { return Json_0030(a[0], a[1]); },
         R"({"json":"0030","client":"a1","dados":"a2"})"},
        {"0031", 3, [](const QStringList &a) { return Json_0031(a[0], a[1], a[2]); },
         R"({"json":"0031","client":"a1","eqpto":"a2","color":"a3"})"},
        {"0032", 2, [](const QStringList &a) { return Json_0032(a[0], a[1]); },
         R"({"json":"0032","client":"a1","dados":"a2"})"},
        {"0033", 2, [](const QStringList &a) { return Json_0033(a[0], a[1]); },
         R"({"json":"0033","client":"a1","dados":"a2"})"},
        {"0034", 2, [](const QStringList &a) { return Json_0034(a[0], a[1]); },
         R"({"json":"0034","client":"a1","dados":"a2"})"},
        {"0035", 2, [](const QStringList &a) { return Json_0035(a[0], a[1]); },
         R"({"json":"0035","client":"a1","dispositivo":"a2"})"},
        {"0036", 6, [](const QStringList &a) { return Json_0036(a[0], a[1], a[2], a[3], a[4], a[5]); },
         R"({"json":"0036","client":"a1","id_pessoa":"a2","id_equip":"a3","id_tp_disp":"a4","id_disp":"a6",)"
         R"("rele":"a5"})"},
        {"0037", 4, [](const QStringList &a) { return Json_0037(a[0], a[1], a[2], a[3]); },
         R"({"json":"0037","client":"a1","id_pessoa":"a2","tipo_atua":"a3","id_bve":"a4"})"},
        {"0038", 4, [](const QStringList &a) { return Json_0038(a[0], a[1], a[2], a[3]); }, nullptr},
        {"0039", 1, [](const QStringList &a) { return Json_0039(a[0]); },
         R"({"json":"0039","client":"a1","status":"OCUPADO"})"},
        {"0040", 2, [](const QStringList &a) { return Json_0040(a[0], a[1]); },
         R"({"json":"0040","client":"a1","ipfacial":"a2"})"},
        {"0041", 2, [](const QStringList &a) { return Json_0041(a[0], a[1]); },
         R"({"json":"0041","client":"a1","status":"a2"})"},
        {"0042", 2, [](const QStringList &a) { return Json_0042(a[0], a[1]); },
         R"({"json":"0042","client":"a1","tag":"a2"})"},
        {"0043", 6, [](const QStringList &a) { return Json_0043(a[0], a[1], a[2], a[3], a[4], a[5]); },
         R"({"json":"0043","client":"a1","usuario":"a2","id_codigo_eqt":"a3","id_codigo_eqp":"a4",)"
         R"("id_codigo_ctl_eqt":"a5","rele":"a6"})"},
        {"0045", 2, [](const QStringList &a) { return Json_0045(a[0], a[1]); },
         R"({"json":"0045","client":"a1","retornohbeat":"a2"})"},
        {"0046", 6, [](const QStringList &a) { return Json_0046(a[0], a[1], a[2], a[3], a[4], a[5]); },
         R"({"json":"0046","client":"a1","id_equipo":"a2","ip_equipo":"a3","porta_equipo":"a4","rele":"a5",)"
         R"("cd_tp_equipo":"a6"})"},
        {"0047", 3, [](const QStringList &a) { return Json_0047(a[0], a[1], a[2]); },
         R"({"json":"0047","client":"a1","ip":"a2","color":"a3"})"},
        {"0048", 2, [](const QStringList &a) { return Json_0048(a[0], a[1]); },
         R"({"json":"0048","client":"a1","dados":"a2"})"},
        {"0049", 6, [](const QStringList &a) { return Json_0049(a[0], a[1], a[2], a[3], a[4], a[5]); },
         R"({"json":"0049","client":"a1","tipotag":"a2","dataevento":"a3","horaevento":"a4","id_ip":"a5",)"
         R"("id_codigo_dsp":"a6"})"},
        {"0050", 4, [](const QStringList &a) { return Json_0050(a[0], a[1], a[2], a[3]); },
         R"({"json":"0050","client":"a1","dados":"a2","timeout":"a3","jsonretorno":"a4"})"},
        {"0097", 3, [](const QStringList &a) { return Json_0097(a[0], a[1], a[2]); },
         R"({"json":"0097","client":"a1","dados":"a2","clientBusy":"a3"})"},
        {"0098", 4, [](const QStringList &a) { return Json_0098(a[0], a[1], a[2], a[3]); },
         R"({"json":"0098","client":"a1","dados":"a2","erro":"a3","jsonretorno":"a4"})"},
        {"0099", 4, [](const QStringList &a) { return Json_0099(a[0], a[1], a[2], a[3]); },
         R"({"json":"0099","client":"a1","dados":"a2","timeout":"a3","jsonretorno":"a4"})"},
    };
    // The order of the goldens follows the output, not the parameters: 0018 writes critica (a8)
    // before rele (a7), and 0036 writes id_disp (a6) before rele (a5).
    return list;
}

QStringList plainArgs(int n)
{
    // The texts count from 1 while the list counts from 0: plainArgs(3) gives a1, a2, a3, and a[0]
    // is "a1". A number in a golden string is thus the parameter's position.
    QStringList a;
    for (int i = 1; i <= n; ++i)
        a << QStringLiteral("a%1").arg(i);
    return a;
}

// Every value of a flat message, read back with the reader the receivers use.
QStringList readBack(const QString &message)
{
    QStringList values;
    // parse() throws on invalid text, so callers check the message first. The ordered variant
    // keeps the keys in the order they were written.
    const auto j = nlohmann::ordered_json::parse(message.toStdString());
    // The parsed object supplies only the key names; the values come from Pega_Execucao(), so that
    // the reader is tested together with the builder.
    for (auto it = j.begin(); it != j.end(); ++it)
        values << Pega_Execucao("tst", message, QString::fromStdString(it.key()));
    return values;
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row; a slot without such a partner runs once.
class TstJson : public QObject {
    Q_OBJECT

private slots:
    void goldenPlain_data()
    {
        // The column names and types must match the QFETCH lines in goldenPlain(), since they are
        // looked up by name at run time.
        QTest::addColumn<QString>("built");
        QTest::addColumn<QString>("expected");
        // The builders run here, while the table is being filled, so the rows already hold
        // finished messages and the test itself only compares.
        for (const Code &c : codes()) {
            if (c.golden)
                QTest::newRow(c.code) << c.build(plainArgs(c.params)) << QString::fromUtf8(c.golden);
        }
        // Codes with bare values, with the values their callers pass.
        QTest::newRow("0001") << Json_0001("0", "12", "5", "77", "12345678", "01/02/2026", "10:11:12", "2", "OK", "", "")
                              << R"({"json":"0001","controlador":"GUARITA","client":"A","evento":"0","id_pessoa":"12",)"
                                 R"("id_equip":5,"id_dispositivo":77,"serial":"12345678","data":"01/02/2026",)"
                                 R"("hora":"10:11:12","rele":2,"id_evento":"null","pre_critica":"OK",)"
                                 R"("rele_eqp_troca":"","id_equip_origem":""})";
        // No bare values here, only one argument used twice: a12 fills both ds_posicao_eqp and
        // ds_posicao_eqp_str, which the table's plain pattern would not make obvious.
        QStringList a2 = plainArgs(31);
        QTest::newRow("0002")
            << Json_0002(a2[0], a2[1], a2[2], a2[3], a2[4], a2[5], a2[6], a2[7], a2[8], a2[9], a2[10], a2[11], a2[12],
                         a2[13], a2[14], a2[15], a2[16], a2[17], a2[18], a2[19], a2[20], a2[21], a2[22], a2[23],
                         a2[24], a2[25], a2[26], a2[27], a2[28], a2[29], a2[30])
            << R"({"json":"0002","client":"A","cd_critica":"a1","ds_critica":"a2","cd_critica_cor":"a3",)"
               R"("id_codigo_eqp":"a4","id_codigo_eqt_eqp":"a5","evento_rele":"a6","cd_status_pes":"a7",)"
               R"("nm_pessoa_pes":"a8","tp_acesso_es_eqp_str":"a9","tp_acesso_es_eqp":"a10",)"
               R"("ds_equipamento_eqp":"a11","ds_posicao_eqp":"a12","ds_posicao_eqp_str":"a12",)"
               R"("evento_hora":"a13","id_codigo_uni":"a14","cd_unidade1_pes":"a15","cd_unidade2_pes":"a16",)"
               R"("cd_unidade3_pes":"a17","evento_cd_tp_pessoa":"a18","evento_tp_pessoa":"a19",)"
               R"("cd_placa_vei":"a20","ds_fabricante_fbv":"a21","ds_modelo_mdv":"a22","ds_cor_cor":"a23",)"
               R"("qt_vagas_uni":"a24","id_codigo_pes":"a25","id_codigo_foto_vis":"a26","evento_serial":"a27",)"
               R"("id_eqp_troca":"a28","valida_on_off":"a29","ic_cat_invert":"a30","ic_rele_secundario_eqp":"a31"})";
        // dados is passed as finished JSON, so the caller supplies the quotes. The builder must
        // not add a second pair or escape the given one.
        QTest::newRow("0009") << Json_0009("1", "\"<SOLICITAR LABEL>\"", "1")
                              << R"({"json":"0009","client":"1","dados":"<SOLICITAR LABEL>","parte":"1"})";
        // The same bare parameter can carry an array, which must arrive as an array and not as a
        // quoted text.
        QTest::newRow("0010") << Json_0010("1", "[\"p1\",\"p2\"]")
                              << R"({"json":"0010","client":"1","dados":["p1","p2"]})";
        // The two kinds side by side: timeout goes in bare as 30, while dados is an ordinary text
        // that the builder quotes itself.
        QTest::newRow("0011") << Json_0011("1", "30", "<EXECUTANDO>")
                              << R"({"json":"0011","client":"1","timeout":30,"dados":"<EXECUTANDO>"})";
        QTest::newRow("0012") << Json_0012("1", "\"01;Portaria\"", "2")
                              << R"({"json":"0012","client":"1","dados":"01;Portaria","parte":"2"})";
        QTest::newRow("0016") << Json_0016("1", "\"<ATUALIZAR LABEL>\"", "0")
                              << R"({"json":"0016","client":"1","dados":"<ATUALIZAR LABEL>","parte":"0"})";
        // The errors come as quoted items joined by commas, without brackets: "e1","e2" becomes
        // ["e1","e2"].
        QTest::newRow("0038 errors") << Json_0038("3", "50012", "NOK", "\"e1\",\"e2\"")
                                     << R"({"json":"0038","client":"3","id_pessoa":"50012","status":"NOK","erros":["e1","e2"]})";
        // No errors must still give an empty array, so that the key is present and keeps its type.
        QTest::newRow("0038 none") << Json_0038("3", "50012", "OK", "")
                                   << R"({"json":"0038","client":"3","id_pessoa":"50012","status":"OK","erros":[]})";
        // The overload for a QStringList takes raw texts and does the quoting and escaping itself:
        // sem "foto" becomes one item with its inner quotes escaped.
        QTest::newRow("0038 list") << Json_0038("3", "50012", "NOK", QStringList{"sem \"foto\""})
                                   << "{\"json\":\"0038\",\"client\":\"3\",\"id_pessoa\":\"50012\",\"status\":\"NOK\","
                                      "\"erros\":[\"sem \\\"foto\\\"\"]}";
        // An empty bare value stays readable; text that is no JSON goes in as a string.
        QTest::newRow("0001 empty bare")
            << Json_0001("0", "0", "", "", "ABC", "", "", "", "PD", "", "")
            << R"({"json":"0001","controlador":"GUARITA","client":"A","evento":"0","id_pessoa":"0",)"
               R"("id_equip":"","id_dispositivo":"","serial":"ABC","data":"","hora":"","rele":"","id_evento":"null",)"
               R"("pre_critica":"PD","rele_eqp_troca":"","id_equip_origem":""})";
        // "trinta" is no JSON value, so it is quoted; written bare it would make the whole message
        // unreadable.
        QTest::newRow("0011 text timeout") << Json_0011("1", "trinta", "x")
                                           << R"({"json":"0011","client":"1","timeout":"trinta","dados":"x"})";
        // Without brackets and quotes, p1,p2 cannot be parsed, so it becomes one text and not a
        // list of two.
        QTest::newRow("0010 not an array") << Json_0010("1", "p1,p2") << R"({"json":"0010","client":"1","dados":"p1,p2"})";
    }

    void goldenPlain()
    {
        QFETCH(QString, built);
        QFETCH(QString, expected);
        // The whole text is compared, so key order, quoting and the absence of blanks count as
        // well as the values.
        QCOMPARE(built, expected);
    }

    // A value holding a double quote, a backslash, accents and '#' still gives valid JSON that
    // reads back to the same value, for every parameter of every builder.
    void awkwardValuesReadBack_data()
    {
        // A row carries only the code, and the test looks up the builder by it, which keeps the
        // lambda out of the test data.
        QTest::addColumn<QString>("code");
        for (const Code &c : codes())
            QTest::newRow(c.code) << QString::fromLatin1(c.code);
    }

    void awkwardValuesReadBack()
    {
        QFETCH(QString, code);
        const Code *c = nullptr;
        for (const Code &x : codes())
            if (code == QLatin1String(x.code))
                c = &x;
        // Stops the test if the lookup found nothing; without it the next lines would dereference
        // a null pointer.
        QVERIFY(c);
        QStringList args;
        // The running number makes the values of one message distinct, so a lost or doubled
        // argument cannot hide behind an equal neighbour.
        for (int i = 0; i < c->params; ++i)
            args << QStringLiteral("Jo\"ão \\ Ça#%1 ü").arg(i);
        // None of these texts is valid JSON, so parameters normally written bare take the quoted
        // path here too.
        QString message = c->build(args);
        if (code == "0019")
            message = DeLinhaComando(message);
        // Checked before readBack(), whose parse would throw on a broken message and hide the text
        // that caused it.
        QVERIFY2(Validacao_IsValidJSON(message), qPrintable(message));
        QCOMPARE(Pega_Execucao("tst", message, "json"), code);
        const QStringList values = readBack(message);
        // Looks for a value anywhere in the message and not at position i, because builders
        // reorder parameters and add fixed fields. Whether a value sits under the right key is
        // left to the golden rows.
        for (int i = 0; i < args.size(); ++i) {
            QString expected = args[i];
            // The ninth argument of 0018, valida_on_off, is written in upper case, as the golden
            // "A9" shows.
            if (code == "0018" && i == 8)
                expected = expected.toUpper();
            // The reader returns an array as its JSON text, so the expected value is the dump of a
            // one-item array, with the quote and backslash escaped.
            if (code == "0038" && i == 3) // the errors: not JSON, kept as one item
                expected = QString::fromStdString(nlohmann::ordered_json::array({args[i].toStdString()}).dump());
            QVERIFY2(values.contains(expected), qPrintable(code + ": " + args[i] + " in " + message));
        }
    }

    void decisionCarries34Keys()
    {
        QStringList a = plainArgs(31);
        const QString m = Json_0002(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11], a[12],
                                    a[13], a[14], a[15], a[16], a[17], a[18], a[19], a[20], a[21], a[22], a[23],
                                    a[24], a[25], a[26], a[27], a[28], a[29], a[30]);
        // 34 is 31 parameters plus json, client and the second copy of a12. Parsing merges equal
        // keys, so a key written twice would lower the count and fail here.
        QCOMPARE(int(nlohmann::ordered_json::parse(m.toStdString()).size()), 34);
    }

    void pegaExecucao_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        // This is {"json":"0004","client":"1"}; its client differs from the "A" used in the joined
        // rows, which shows which object was read.
        const QString m0004 = Json_0004("1");
        QTest::newRow("code with CR LF") << m0004 + "\r\n" << "json" << "0004";
        // The reader takes the first object and ignores what follows, unlike
        // Validacao_IsValidJSON(), which refuses two joined messages.
        QTest::newRow("first of two joined") << Json_0031("A", "3", "clRed") + m0004 << "json" << "0031";
        QTest::newRow("second object ignored") << Json_0031("A", "3", "clRed") + m0004 << "client" << "A";
        QTest::newRow("leading blanks") << "  \r\n" + m0004 << "client" << "1";
        // An empty value gives an empty text, while a missing key gives "#ERRO#", so callers can
        // tell the two apart.
        QTest::newRow("empty string") << Json_0001("0", "", "5", "7", "", "", "", "1", "OK", "", "") << "id_pessoa" << "";
        QTest::newRow("absent key") << m0004 << "dados" << "#ERRO#";
        // Numbers come back as text, so a caller sees no difference between 15 and "15".
        QTest::newRow("bare number") << Json_0001("0", "", "15", "7", "", "", "", "1", "OK", "", "") << "id_equip" << "15";
        QTest::newRow("not JSON") << "SERVER_ON" << "json" << "#ERRO#";
        QTest::newRow("empty text") << "" << "json" << "#ERRO#";
        // Valid JSON, but it has no keys to look up, so the answer is the same as for unreadable
        // text.
        QTest::newRow("array") << "[1,2]" << "json" << "#ERRO#";
        // The first ten characters are {"json":"0, so the value is cut in the middle and no
        // partial result may come back.
        QTest::newRow("cut short") << m0004.left(10) << "json" << "#ERRO#";
        // The comma before the closing brace makes the object invalid, so even the readable key in
        // front of it is refused.
        QTest::newRow("broken object") << R"({"json":"0004",})" << "json" << "#ERRO#";
        // The value contains }{ after a quote; an end of object searched for by characters alone
        // would cut the message there.
        QTest::newRow("quote in value") << Json_0025("1", "a\"b}{c") << "dispositivo" << "a\"b}{c";
        QTest::newRow("accents") << Json_0025("1", "São José") << "dispositivo" << "São José";
        const QString nested = R"({"ipAddress":"10.0.0.5","AccessControllerEvent":{"majorEventType":5,)"
                               R"("subEventType":75,"name":"Zé","list":[{"a":"x"}]},"dotted.key":"d"})";
        // A dot steps into a nested object: first AccessControllerEvent, then majorEventType,
        // whose number 5 comes back as text.
        QTest::newRow("dotted path") << nested << "AccessControllerEvent.majorEventType" << "5";
        QTest::newRow("dotted path text") << nested << "AccessControllerEvent.name" << "Zé";
        // A number in the path is an index into an array, counted from 0: list, then item 0, then
        // its key a.
        QTest::newRow("dotted path into array") << nested << "AccessControllerEvent.list.0.a" << "x";
        QTest::newRow("dotted path missing") << nested << "AccessControllerEvent.minor" << "#ERRO#";
        // The path goes on below a text, where there is nothing to step into; this must end as a
        // missing key and not as an exception.
        QTest::newRow("dotted path through text") << nested << "ipAddress.x" << "#ERRO#";
        // A key that itself contains a dot must still be found by its full name, although no
        // object called "dotted" exists.
        QTest::newRow("key with a dot") << nested << "dotted.key" << "d";
        // A value that is itself a structure comes back as compact JSON text, which the caller can
        // parse again.
        QTest::newRow("object value") << nested << "AccessControllerEvent.list" << R"([{"a":"x"}])";
        // A present null gives the text "null", which keeps it apart from the "#ERRO#" of an
        // absent key.
        QTest::newRow("literal") << R"({"a":true,"b":null})" << "b" << "null";
    }

    void pegaExecucao()
    {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QCOMPARE(Pega_Execucao("tst", text, key), expected);
    }

    void deepNesting()
    {
        // A peer's line of brackets must not exhaust the reader's stack: reading a value
        // writes it out, and that recurses once per level.
        auto nested = [](int levels) {
            // The brackets sit inside the object, so the total depth is levels + 1: nested(2)
            // gives {"json":"0032","dados":[[]]}.
            return QString(R"({"json":"0032","dados":)") + QString(levels, '[') + QString(levels, ']') + '}';
        };
        // With the enclosing object this is exactly kProfundidadeJsonMaxima levels, which must
        // still be accepted.
        QCOMPARE(Pega_Execucao("tst", nested(kProfundidadeJsonMaxima - 1), "json"), QString("0032"));
        // Counts an opening and a closing bracket per level, so the value has come back whole and
        // not shortened.
        QCOMPARE(Pega_Execucao("tst", nested(kProfundidadeJsonMaxima - 1), "dados").size(),
                 2 * (kProfundidadeJsonMaxima - 1));
        // Far over the limit. The whole message is then refused: even "json", which stands before
        // the deep part, gives "#ERRO#" when read through CamposJson.
        const QString deep = nested(1000000);
        QCOMPARE(Pega_Execucao("tst", deep, "dados"), QString("#ERRO#"));
        QCOMPARE(CamposJson(deep).valor("json"), QString("#ERRO#"));
        // Brackets inside a text are no nesting.
        QCOMPARE(Pega_Execucao("tst", Json_0032("A", QString(100000, '[')), "dados"), QString(100000, '['));
        // A bare value the caller passes is written as a text when it nests too deep.
        const QString bare = QString(100000, '[') + QString(100000, ']');
        // The text that comes back is the same 200,000 characters, so falling back to a quoted
        // value loses nothing.
        QCOMPARE(Pega_Execucao("tst", Json_0010("A", bare), "dados"), bare);
    }

    void isValidJson_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        const QString m = Json_0004("1");
        // Blanks and line ends around the message are accepted, but exactly one object or array
        // must stand between them.
        QTest::newRow("message and CR LF") << m + "\r\n" << true;
        QTest::newRow("surrounding blanks") << " \t" + m + " " << true;
        QTest::newRow("empty array") << "[]" << true;
        QTest::newRow("two messages with CR LF") << m + "\r\n" + m + "\r\n" << false;
        QTest::newRow("two joined") << m + m << false;
        // A text or a number on its own is valid JSON by the standard, yet it is refused here
        // because a message must be an object or an array.
        QTest::newRow("quoted text") << "\"0004\"" << false;
        QTest::newRow("number") << "12" << false;
        QTest::newRow("empty") << "" << false;
        // Only the final brace is missing, the smallest cut a partly received message can have.
        QTest::newRow("cut short") << m.left(m.size() - 1) << false;
    }

    void isValidJson()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(Validacao_IsValidJSON(text), valid);
    }

    void duploEvento()
    {
        // The home is created before the log is reset and started, and as the first local object
        // it is destroyed last. The checks below read the log's file, so the log has to be running
        // before the first call.
        test::TempHome home;
        AppLog::resetForTests();
        QVERIFY(AppLog::start());
        const QString a = Json_0031("A", "3", "clRed");
        const QString b = Json_0004("1");

        // Two messages separated by CR LF: joined, nothing logged.
        QCOMPARE(Validacao_Valida_Duplo_Evento("cadpes", a + "\r\n" + b + "\r\n"), a + b);
        QVERIFY(!QFile::exists(AppLog::filePath()) || !test::readTextFile(AppLog::filePath()).contains("Json Erro"));

        // A "}{" inside a value is no joint.
        const QString inside = Json_0025("1", "x}{y");
        // The value holds the two characters that mark a joint between objects, so a plain search
        // for them would cut this message in half.
        QCOMPARE(Validacao_Valida_Duplo_Evento("cadpes", inside), inside);

        // Two objects joined: the first one, and the whole text in the log.
        QCOMPARE(Validacao_Valida_Duplo_Evento("cadpes", a + b), a);
        // Read only after the joined call, because that call is what writes the entry.
        const QString log = test::readTextFile(AppLog::filePath());
        QVERIFY2(log.contains("\"dmValidacoes->cadpes\" \"BgRdew\" \"Json Erro "), qPrintable(log));
        // The logged message appears without its double quotes, so they are removed from the
        // expected text too: {"json":"0004","client":"1"} is looked for as {json:0004,client:1}.
        QString withoutQuotes = a + b;
        withoutQuotes.remove('"');
        QVERIFY(log.contains(withoutQuotes));
    }

    void commandLineRoundTrip_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << "Carga_Pessoa_CTI";
        // '#' stands for the double quote in the command-line form, so one that belongs to a value
        // must be told apart from a delimiter on the way back.
        QTest::newRow("hash") << "sala #3";
        QTest::newRow("hash and quote") << "a#\"b\"#";
        // The backslashes next to '#' and at the end check that escaping of the two characters
        // does not mix, and that the closing delimiter is not swallowed.
        QTest::newRow("backslash before hash") << "C:\\dir\\#x\\";
        // The value holds the six characters of a JSON escape for '#' as plain text; they must
        // come back as they are, while the real '#' after them survives as well.
        QTest::newRow("escape look-alike") << "\\u0023 #";
        QTest::newRow("accents") << "Condomínio São João";
    }

    void commandLineRoundTrip()
    {
        QFETCH(QString, value);
        // The tested value is the third parameter, caption, with other fields on both sides, so a
        // delimiter taken wrongly would also upset its neighbours.
        const QString order = Json_0023("A", "TOTAL", value, "05", "1", "");
        const QString arg = ParaLinhaComando(order);
        // A double quote left over would clash with the quoting of command-line arguments.
        QVERIFY(!arg.contains('"'));
        QVERIFY(arg.startsWith("{#json#:#0023#,#client#:#"));
        const QString back = DeLinhaComando(arg);
        QVERIFY(Validacao_IsValidJSON(back));
        QCOMPARE(Pega_Execucao("tst", back, "caption"), value);
        // A neighbouring field checks that the rest of the message is intact; "05" also keeps its
        // leading zero because it is a text.
        QCOMPARE(Pega_Execucao("tst", back, "id_equipo"), QString("05"));

        // Json_0019() already returns the command-line form, so ParaLinhaComando() is not applied;
        // the value travels as dir_app, the third parameter.
        const QString photo = Json_0019("1", "Provider=MSDASQL.1;Data Source=velmor", value, "127.0.0.1", "2001",
                                        "/f/", "/v/", "/c/", "/e/", "S", "/tmp/", "N");
        QVERIFY(photo.startsWith("{#json#:#0019#,#client#:#"));
        QCOMPARE(Pega_Execucao("tst", DeLinhaComando(photo), "dir_app"), value);
    }
};

// Supplies a main() with a core application and no GUI, so the tests run without a display. The
// moc include after it is needed because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_GUILESS_MAIN(TstJson)
#include "tst_json.moc"
