#pragma once
#include "JanelaVelmor.h"

namespace velmor::visitantes {
class PainelVisitante;
class SincronizadorVisitante;
}

namespace velmor {

// The visitor synchroniser of the management program (tag 45, location "LOCAL"). Orders "0037"
// come from the visitor screen through setParametro; the notices "0041" and "0038" go, queued
// and in order, to the main window's setReceive_Parametro, which hands them to the visitor
// screen while it is open. The bus plays no part here.
class CTRL_F_Visitante : public JanelaVelmor {
    Q_OBJECT
public:
    static constexpr int kTag = 45;
    explicit CTRL_F_Visitante(QWidget *parent = nullptr);
    ~CTRL_F_Visitante() override;

    // Receive_Parametro: an order "0037"; every text written is queued, the same one twice too.
    void setParametro(const QString &value) override;
    void InicializarComLocal(const QString &local) override;

    visitantes::SincronizadorVisitante *sincronizador() const { return m_sinc; }
    visitantes::PainelVisitante *painel() const { return m_painel; }

protected:
    void aoFechar() override;

private:
    visitantes::SincronizadorVisitante *m_sinc;
    visitantes::PainelVisitante *m_painel;
};

} // namespace velmor
