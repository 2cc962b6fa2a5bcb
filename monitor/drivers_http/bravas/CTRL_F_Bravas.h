#pragma once
#include "BravasTasks.h"
#include "EquipmentProbe.h"
#include "JanelaFacial.h"

#include <QSet>

class QPlainTextEdit;

namespace velmor::bravas {

// The Bravas window: the shared push-terminal window with the controllers' panels (painted by
// an asynchronous ping of each controller every 10 s), the JSON memo of the last event and the
// "Carregar Acessos" button.
class CTRL_F_Bravas : public faciais::JanelaFacial {
    Q_OBJECT
public:
    static Opcoes opcoesPadrao() { return Opcoes{10000, 10000, BravasClient::kTimeoutDriver}; }
    explicit CTRL_F_Bravas(int tag = 9, QWidget *parent = nullptr, const Opcoes &opcoes = opcoesPadrao());
    ~CTRL_F_Bravas() override;
    BravasTasks *tarefas() const { return m_tarefas; }
    QPlainTextEdit *mmJson() const { return m_mmJson; }

    // How a controller is pinged (tests point it at a stand-in program).
    online::ProbeSettings sonda;

    void tmExecutaPingTimer() override;

private:
    BravasTasks *m_tarefas = nullptr;
    QPlainTextEdit *m_mmJson = nullptr;
    QSet<int> m_pingando;
    // The pings in progress belong to this object, which goes first when the window closes.
    QObject *m_sondas = nullptr;
};

QWidget *createBravasWindow(int tag);

} // namespace velmor::bravas
