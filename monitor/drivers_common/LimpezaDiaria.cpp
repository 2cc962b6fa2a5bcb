#include "LimpezaDiaria.h"

namespace velmor::drivers {

LimpezaDiaria::LimpezaDiaria(QList<int> horas, QObject *parent, int verificacaoMs)
    : QObject(parent), m_horas(std::move(horas))
{
    m_timer.setInterval(verificacaoMs);
    connect(&m_timer, &QTimer::timeout, this, &LimpezaDiaria::verificar);
}

void LimpezaDiaria::verificar()
{
    const QDateTime t = agora();
    if (!m_horas.contains(t.time().hour()) || m_ultima == t.date())
        return;
    m_ultima = t.date();
    emit executar();
}

} // namespace velmor::drivers
