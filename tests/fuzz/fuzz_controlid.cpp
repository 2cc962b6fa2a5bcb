// The Control iD terminal's answers as the shared client reads them: whether the answer counts
// as done, the body as an object, the session of a login answer, the body as a log line.
// Property: a session the terminal gives as a text is read back as that text.
#include "ControlIdSession.h"
#include "FuzzComum.h"

using namespace velmor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static fuzz::PastaTemporaria pasta;
    FuzzedDataProvider fdp(data, size);
    ControlIdResposta r;
    r.passo = fdp.ConsumeIntegral<int>();
    r.status = fdp.PickValueInArray({200, 200, 401, 500, 0});
    r.contentType = fdp.ConsumeBool() ? QStringLiteral("application/json") : fuzz::texto(fdp, 40);
    const bool login = fdp.ConsumeBool();
    const QString sessao = fuzz::texto(fdp, 40);
    r.corpo = QByteArray::fromStdString(fdp.ConsumeRemainingBytesAsString());

    r.ok();
    r.json();
    const auto j = r.objeto();
    FUZZ_CHECK(j.is_null() || j.is_object());
    ControlIdSession::sessaoDaResposta(r);
    ControlIdCorpo::paraLog(r.corpo, int(r.passo % 1000));
    if (!j.is_null() && !r.corpo.contains('\0')) {
        // Every password of a body in JSON is masked in its log line. (The JSON reader stops
        // at a NUL byte, so a body holding one may carry anything after it.)
        const QString log = ControlIdCorpo::paraLog(r.corpo, 0);
        const QString marca = QStringLiteral("\"password\":\"");
        for (qsizetype i = log.indexOf(marca); i >= 0; i = log.indexOf(marca, i + 1))
            FUZZ_CHECK(log.mid(i + marca.size(), 4) == QLatin1String("***\""), "log: %s", fuzz::utf8(log.left(300)));
    }

    if (login) {
        // A login answer as the terminal writes it, the session among other members.
        ControlIdCorpo::Json a = ControlIdCorpo::Json::object();
        a["session"] = sessao.toStdString();
        a["outro"] = r.corpo.left(64).toStdString();
        const std::string texto = a.dump(-1, ' ', false, ControlIdCorpo::Json::error_handler_t::replace);
        ControlIdResposta l;
        l.status = 200;
        l.contentType = QStringLiteral("application/json");
        l.corpo = QByteArray::fromStdString(texto);
        FUZZ_CHECK(l.ok());
        FUZZ_CHECK(ControlIdSession::sessaoDaResposta(l) == sessao, "session [%s]", fuzz::utf8(sessao));
    }
    return 0;
}
