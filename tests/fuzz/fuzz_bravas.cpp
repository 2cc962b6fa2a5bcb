// What the Bravas controllers send: a pushed event as the driver reads it, and the answers the
// client reads (biometric status, access names).
// Properties: an event is valid only with one of the eight event names, and then carries its
// credential type; a critique is one of the known ones; access names written by a controller
// are read back exactly.
#include "BravasClient.h"
#include "BravasCodec.h"
#include "FuzzComum.h"

#include <QSet>

using namespace velmor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider fdp(data, size);
    const QString rele = fuzz::texto(fdp, 4);
    const std::string nome = fdp.ConsumeRandomLengthString(40);
    const QByteArray corpo = QByteArray::fromStdString(fdp.ConsumeRemainingBytesAsString());

    const bravas::EventoBravas e = bravas::lerEvento(QString::fromUtf8(corpo));
    FUZZ_CHECK(!e.valido || (e.objeto && !e.tipo.isEmpty()), "event [%s]", fuzz::utf8(e.nomeEvento));
    FUZZ_CHECK(e.date.indexOf(QLatin1Char('-')) < 0);
    const bravas::Envio s = bravas::decidirEnvio(e.type, e.result, e.tipo);
    const bravas::Critica c = bravas::criticar(e.type, s.result, e.info, e.nome, rele);
    static const QSet<QString> criticas{QString(), QStringLiteral("OK"), QStringLiteral("AR"), QStringLiteral("PA"),
                                        QStringLiteral("AV"), QStringLiteral("FH"), QStringLiteral("DD"),
                                        QStringLiteral("PB"), QStringLiteral("OF")};
    FUZZ_CHECK(criticas.contains(c.critica), "critique [%s]", fuzz::utf8(c.critica));
    bravas::tipoPessoa(e.userUuid);

    statusBiometria(corpo);
    bool ok = false;
    acessosBravas(corpo, &ok);

    // A controller's own answer with a name taken from the input.
    const QString acesso = QString::fromUtf8(nome.data(), qsizetype(nome.size()));
    const QByteArray resposta = "{\"config\":{\"accesses\":[" + BravasCorpo::texto(acesso) + "]}}";
    const QStringList lidos = acessosBravas(resposta, &ok);
    FUZZ_CHECK(ok && lidos.size() == 1, "answer %s", resposta.constData());
    FUZZ_CHECK(lidos.first() == acesso, "name [%s] read as [%s]", fuzz::utf8(acesso), fuzz::utf8(lidos.first()));
    return 0;
}
