#include "SaidaRegras.h"

#include "BusClient.h"
#include "Json.h"

namespace velmor::drivers {

SaidaRegras::SaidaRegras(QObject *parent, int validadePedidoMs) : QObject(parent), m_validadeMs(validadePedidoMs)
{
    m_relogio.start();
}

void SaidaRegras::setCliente(BusClient *cliente)
{
    m_cliente = cliente;
    if (cliente)
        connect(cliente, &BusClient::connected, this, &SaidaRegras::esvaziar);
}

bool SaidaRegras::enviar(const QString &mensagem)
{
    if (m_fila.isEmpty() && m_cliente && m_cliente->isConnected() && m_cliente->send(mensagem))
        return true;
    const QString codigo = Pega_Execucao(QString(), mensagem, QStringLiteral("json"));
    const bool pedido = codigo == QLatin1String("0001") || codigo == QLatin1String("0017");
    if (m_fila.size() >= kMaximo) {
        emit registro(QStringLiteral("Fila de envio ao Servidor de Regras cheia, descartado: ") + m_fila.first().texto);
        m_fila.removeFirst();
    }
    m_fila.append({mensagem, m_relogio.elapsed(), pedido});
    esvaziar();
    return false;
}

void SaidaRegras::esvaziar()
{
    while (!m_fila.isEmpty() && m_cliente && m_cliente->isConnected()) {
        const Item item = m_fila.first();
        if (item.pedido && m_relogio.elapsed() - item.criadoMs > m_validadeMs) {
            emit registro(QStringLiteral("Pedido de decisão vencido, descartado: ") + item.texto);
            m_fila.removeFirst();
            continue;
        }
        if (!m_cliente->send(item.texto))
            return;
        m_fila.removeFirst();
    }
}

} // namespace velmor::drivers
