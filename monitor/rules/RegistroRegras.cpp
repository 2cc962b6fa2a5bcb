// The rules engine's window joins the monitor as every driver window does.
#include "BusServer.h"
#include "MonitorContext.h"
#include "RegistroDrivers.h"
#include "VelmorRegra.h"

namespace velmor::monitor {
namespace {

QWidget *criarRegras(int)
{
    MonitorContext *ctx = MonitorContext::instance();
    auto *janela = new regras::VelmorRegra(ctx ? ctx->db() : QSqlDatabase::database());
    if (ctx)
        janela->setTemBravas(ctx->auxTemBravas);
    // Decisions go to the bus server in-process, so none is lost to a bus connection that is down.
    janela->setDifusao([](const QString &m) {
        if (BusServer *s = BusServer::instance())
            s->broadcast(m);
    });
    QObject::connect(janela, &regras::VelmorRegra::solicitaFechamento, janela, [](int tag) {
        if (WindowRegistry *r = WindowRegistry::instance())
            r->requestClose(tag);
    });
    janela->iniciar();
    return janela;
}

} // namespace
} // namespace velmor::monitor

VELMOR_REGISTRAR_DRIVER(Tag::Regras, criarRegras)
