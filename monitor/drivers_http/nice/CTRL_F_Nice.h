#pragma once
#include "JanelaFacial.h"
#include "NiceTasks.h"

class QLabel;

namespace velmor::nicefacial {

// The Nice face window: the shared face-terminal window with the face of the last
// verification beside the request memo.
class CTRL_F_Nice : public faciais::JanelaFacial {
    Q_OBJECT
public:
    explicit CTRL_F_Nice(int tag = 11, QWidget *parent = nullptr, const Opcoes &opcoes = Opcoes());
    NiceTasks *tarefas() const { return m_tarefas; }
    QLabel *imgParse() const { return m_imgParse; }

private:
    NiceTasks *m_tarefas = nullptr;
    QLabel *m_imgParse = nullptr;
};

QWidget *createNiceWindow(int tag);

} // namespace velmor::nicefacial
