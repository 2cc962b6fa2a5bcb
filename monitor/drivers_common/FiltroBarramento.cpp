#include "FiltroBarramento.h"

#include "BusClient.h"
#include "Json.h"
#include "RequestQueue.h"

namespace velmor::drivers {

bool aceitaMensagem(const QString &filtro, const QString &mensagem, QString *codigo)
{
    const QString c = Pega_Execucao(QString(), mensagem, QStringLiteral("json"));
    if (codigo)
        *codigo = c;
    if (c == cm_Json_Erro || c.isEmpty())
        return false;
    return filtro.split(QLatin1Char('|'), Qt::SkipEmptyParts).contains(c);
}

void ligarFiltro(BusClient *bus, RequestQueue *fila, const QString &filtro, const QString &client,
                 std::function<void(const QString &)> registrar)
{
    if (!bus || !fila)
        return;
    QObject::connect(bus, &BusClient::messageReceived, fila, [fila, filtro, client, registrar](const QString &m) {
        if (!aceitaMensagem(filtro, m))
            return;
        fila->Adicionar(m, 999, QStringLiteral("NULL"), QStringLiteral("NULL"), 3, true, 1, client);
        if (registrar)
            registrar(m);
    });
}

} // namespace velmor::drivers
