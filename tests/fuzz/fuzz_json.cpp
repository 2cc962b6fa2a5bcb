// The bus message reader (Pega_Execucao, CamposJson), the validity check and the double-event
// splitter on any text; and the builders: a value written by a Json_<code> builder reads back
// unchanged.
#include "FuzzComum.h"
#include "Json.h"

using namespace velmor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static fuzz::PastaTemporaria pasta;
    pasta.talvezLimpar();
    FuzzedDataProvider fdp(data, size);
    const int modo = fdp.ConsumeIntegralInRange(0, 2);

    if (modo == 0) {
        // A received text and a key, as a receiver reads them.
        const QString chave = fuzz::texto(fdp, 40);
        const QString msg = fuzz::textoResto(fdp);
        const QString v = Pega_Execucao(QStringLiteral("Fuzz"), msg, chave);
        const CamposJson campos(msg);
        FUZZ_CHECK(campos.valor(chave) == v);
        campos.valor(QStringLiteral("json"));
        campos.valor(QStringLiteral("a.b.0.c"));
        Validacao_IsValidJSON(msg);

        // The splitter returns the first of two joined objects, or the text without CR LF.
        const QString s = Validacao_Valida_Duplo_Evento(QStringLiteral("Fuzz"), msg);
        QString semCrLf = msg;
        semCrLf.remove(QStringLiteral("\r\n"));
        if (s != semCrLf) {
            FUZZ_CHECK(msg.toUtf8().startsWith(s.toUtf8()));
            FUZZ_CHECK(s.endsWith(QLatin1Char('}')));
        }
        const QByteArray b = msg.toUtf8();
        const qsizetype inicio = b.indexOf('{');
        const qsizetype fim = fimDoObjetoJson(b, inicio);
        FUZZ_CHECK(fim < 0 || (fim > inicio && b.at(fim) == '}'));
        return 0;
    }

    if (modo == 1) {
        // Texts of any content come back as the same texts.
        const QString client = fuzz::texto(fdp, 8);
        const QString a = fuzz::texto(fdp), b = fuzz::texto(fdp), c = fuzz::texto(fdp);
        const QString d = fuzz::textoResto(fdp);
        const QString m32 = Json_0032(client, d);
        FUZZ_CHECK(Pega_Execucao(QString(), m32, QStringLiteral("json")) == QLatin1String("0032"));
        FUZZ_CHECK(Pega_Execucao(QString(), m32, QStringLiteral("client")) == client);
        FUZZ_CHECK(Pega_Execucao(QString(), m32, QStringLiteral("dados")) == d, "dados: %s", fuzz::utf8(d));
        FUZZ_CHECK(Validacao_IsValidJSON(m32));
        FUZZ_CHECK(Validacao_Valida_Duplo_Evento(QString(), m32 + QStringLiteral("\r\n")) == m32);

        const QString m17 = Json_0017(client, a, b, c, d, a, b, c);
        const CamposJson l(m17);
        FUZZ_CHECK(l.valor(QStringLiteral("cod_disp")) == a && l.valor(QStringLiteral("id_visita")) == b
                   && l.valor(QStringLiteral("id_equip")) == c && l.valor(QStringLiteral("rele")) == d
                   && l.valor(QStringLiteral("horaevento")) == c);

        const QString m38 = Json_0038(client, a, b, QStringList{c, d});
        FUZZ_CHECK(Pega_Execucao(QString(), m38, QStringLiteral("erros.0")) == c);
        FUZZ_CHECK(Pega_Execucao(QString(), m38, QStringLiteral("erros.1")) == d);

        const QString m27 = Json_0027(client, a, b, {QStringList{c, d}});
        FUZZ_CHECK(Pega_Execucao(QString(), m27, QStringLiteral("dispositivos.0.sr")) == d);
        return 0;
    }

    // Values the builders write bare (JSON when the caller's text is JSON): whatever the
    // caller passes, the message stays one valid object.
    const QString client = fuzz::texto(fdp, 8);
    const QString parte = fuzz::texto(fdp, 8);
    const QString bare = fuzz::textoResto(fdp);
    for (const QString &m : {Json_0010(client, bare), Json_0012(client, bare, parte),
                             Json_0011(client, bare, parte), Json_0038(client, parte, parte, bare),
                             Json_0001(bare, parte, bare, bare, parte, parte, parte, bare, parte, parte, parte)}) {
        FUZZ_CHECK(Validacao_IsValidJSON(m), "message: %s", fuzz::utf8(m.left(300)));
        Pega_Execucao(QString(), m, QStringLiteral("dados"));
    }
    return 0;
}
