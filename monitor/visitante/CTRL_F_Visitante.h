#pragma once
#include "DriverFrame.h"
#include "WindowRegistry.h"

namespace velmor::visitantes {
class PainelVisitante;
class SincronizadorVisitante;
struct TemposVisitante;
}

namespace velmor::monitor {

// The visitor synchroniser of the device monitor (tag 8, location "SERVER"): orders "0037"
// come from the bus (the rules engine sends them when a visitor leaves); its notices are not
// needed here and go nowhere. With a Bravas controller enabled, it serves only controllers.
class CTRL_F_Visitante : public DriverFrame {
    Q_OBJECT
public:
    CTRL_F_Visitante(const visitantes::TemposVisitante &tempos, QWidget *parent = nullptr);
    ~CTRL_F_Visitante() override;

    visitantes::SincronizadorVisitante *sincronizador() const { return m_sinc; }
    visitantes::PainelVisitante *painel() const { return m_painel; }

private:
    visitantes::SincronizadorVisitante *m_sinc;
    visitantes::PainelVisitante *m_painel;
};

QWidget *createVisitanteWindow(int tag);

} // namespace velmor::monitor
