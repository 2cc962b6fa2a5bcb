#pragma once
#include "AlphaTasks.h"
#include "DriverFrame.h"

#include <QList>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QVBoxLayout;

namespace velmor::drivers {
class SaidaRegras;
}

namespace velmor::alphadigi {

// The plate-camera window: the camera server's lamp, one panel and check box per camera, the
// request and event memos, "Limpar" and "Panico". It takes no bus message; the plate events
// go to the rules server.
class CTRL_F_LPR_Alphadig : public monitor::DriverFrame {
    Q_OBJECT
public:
    explicit CTRL_F_LPR_Alphadig(int tag = 10, QWidget *parent = nullptr);

    AlphaTasks *tarefas() const { return m_tarefas; }
    QPlainTextEdit *mmGetRequest() const { return m_mmGetRequest; }
    QPlainTextEdit *mmEventos() const { return m_mmEventos; }
    QLabel *lampadaServidor() const { return m_spidhServer; }
    QLabel *rotuloServidor() const { return m_lbServer; }
    QLabel *painel(int k) const { return m_paineis.value(k - 1); }

private:
    void montarPaineis();
    void escrever(const QString &texto);

    AlphaTasks *m_tarefas = nullptr;
    drivers::SaidaRegras *m_saida = nullptr;
    QLabel *m_spidhServer = nullptr, *m_lbServer = nullptr;
    QWidget *m_sbxPanel = nullptr;
    QVBoxLayout *m_painel = nullptr;
    QPlainTextEdit *m_mmGetRequest = nullptr, *m_mmEventos = nullptr;
    QList<QLabel *> m_paineis;
    QList<QCheckBox *> m_marcas;
};

QWidget *createAlphadigWindow(int tag);

} // namespace velmor::alphadigi
