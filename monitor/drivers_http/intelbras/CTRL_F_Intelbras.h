#pragma once
#include "ItbTasks.h"
#include "JanelaFacial.h"

class QPlainTextEdit;

namespace velmor::intelbras {

// The Intelbras window: the shared face-terminal window with the activity memo and the
// note on how the terminals' event server is set.
class CTRL_F_Intelbras : public faciais::JanelaFacial {
    Q_OBJECT
public:
    explicit CTRL_F_Intelbras(int tag = 7, QWidget *parent = nullptr, const Opcoes &opcoes = Opcoes());
    ItbTasks *tarefas() const { return m_tarefas; }
    QPlainTextEdit *mmAtividade() const { return m_mmAtividade; }

private:
    ItbTasks *m_tarefas = nullptr;
    QPlainTextEdit *m_mmAtividade = nullptr;
};

QWidget *createIntelbrasWindow(int tag);

} // namespace velmor::intelbras
