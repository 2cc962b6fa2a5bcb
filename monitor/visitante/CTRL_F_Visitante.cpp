#include "CTRL_F_Visitante.h"

#include "BusClient.h"
#include "MonitorContext.h"
#include "PainelVisitante.h"
#include "SincronizadorVisitante.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace velmor::monitor {

CTRL_F_Visitante::CTRL_F_Visitante(const visitantes::TemposVisitante &tempos, QWidget *parent)
    : DriverFrame(Tag::Visitante, QStringLiteral("Velmor Controlador Visitante"), parent)
{
    MonitorContext *ctx = MonitorContext::instance();
    const bool bravas = ctx && ctx->auxTemBravas;
    m_sinc = new visitantes::SincronizadorVisitante(ctx ? ctx->db() : QSqlDatabase::database(), QStringLiteral("SERVER"),
                                                    bravas, tempos, this);
    m_sinc->iniciar();
    m_painel = new visitantes::PainelVisitante(m_sinc, this);
    m_painel->InicializarComLocal(QStringLiteral("SERVER"));
    body()->addWidget(m_painel);
    connect(m_painel->btnClose(), &QPushButton::clicked, this, &DriverFrame::requestClose);
    connectBus();
    connect(busClient(), &BusClient::messageReceived, m_sinc, &visitantes::SincronizadorVisitante::receberBarramento);
}

CTRL_F_Visitante::~CTRL_F_Visitante() { m_sinc->fechar(); }

QWidget *createVisitanteWindow(int) { return new CTRL_F_Visitante(visitantes::TemposVisitante()); }

} // namespace velmor::monitor
