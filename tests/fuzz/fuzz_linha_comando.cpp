// The command-line form of a message (every double quote written as '#'): any argument read
// back is safe to read, and a builder's message through ParaLinhaComando and DeLinhaComando
// reads back to the same values.
#include "FuzzComum.h"
#include "Json.h"

using namespace velmor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static fuzz::PastaTemporaria pasta;
    FuzzedDataProvider fdp(data, size);
    if (fdp.ConsumeBool()) {
        // An argument as another program may have written it.
        const QString chave = fuzz::texto(fdp, 24);
        const QString arg = DeLinhaComando(fuzz::textoResto(fdp));
        Pega_Execucao(QString(), arg, chave);
        Pega_Execucao(QString(), arg, QStringLiteral("json"));
        Validacao_IsValidJSON(arg);
        return 0;
    }

    const QString client = fuzz::texto(fdp, 8);
    const QString tipo = fuzz::texto(fdp, 16), caption = fuzz::texto(fdp), equipo = fuzz::texto(fdp, 16);
    const QString seq = fuzz::texto(fdp, 16);
    const QString ip = fuzz::textoResto(fdp);

    const QString linha = ParaLinhaComando(Json_0023(client, tipo, caption, equipo, seq, ip));
    FUZZ_CHECK(!linha.contains(QLatin1Char('"')));
    const CamposJson j(DeLinhaComando(linha));
    FUZZ_CHECK(j.valor(QStringLiteral("json")) == QLatin1String("0023"));
    FUZZ_CHECK(j.valor(QStringLiteral("client")) == client);
    FUZZ_CHECK(j.valor(QStringLiteral("tp_atualiza")) == tipo);
    FUZZ_CHECK(j.valor(QStringLiteral("caption")) == caption, "caption: %s", fuzz::utf8(caption));
    FUZZ_CHECK(j.valor(QStringLiteral("id_equipo")) == equipo);
    FUZZ_CHECK(j.valor(QStringLiteral("seq_carga")) == seq);
    FUZZ_CHECK(j.valor(QStringLiteral("ip_notin")) == ip);

    // The photo station's command line comes already in that form.
    const QString foto = Json_0019(client, caption, ip, tipo, equipo, seq, caption, ip, tipo, equipo, seq, caption);
    FUZZ_CHECK(!foto.contains(QLatin1Char('"')));
    const CamposJson f(DeLinhaComando(foto));
    FUZZ_CHECK(f.valor(QStringLiteral("dir_app")) == ip && f.valor(QStringLiteral("mon_principal")) == caption);
    return 0;
}
