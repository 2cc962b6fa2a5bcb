#include "OnLineState.h"

namespace velmor::online {

OnLineState &OnLineState::instance()
{
    static OnLineState state;
    return state;
}

void OnLineState::reset(const QList<Entrada> &entradas, bool temServidor)
{
    m_entradas = entradas;
    if (m_entradas.isEmpty())
        m_entradas.append(Entrada{});
    m_temServidor = temServidor;
    emit recriado();
}

int OnLineState::corDoEndereco(const QString &ip) const
{
    for (int i = 1; i < m_entradas.size(); ++i)
        if (m_entradas[i].ip == ip)
            return m_entradas[i].cor;
    return -1;
}

int OnLineState::registrar(const QString &ip, int cor)
{
    for (int i = m_temServidor ? 0 : 1; i < m_entradas.size(); ++i) {
        if (m_entradas[i].ip == ip) {
            m_entradas[i].cor = cor;
            emit mudou(i);
            return i;
        }
    }
    return -1;
}

} // namespace velmor::online
