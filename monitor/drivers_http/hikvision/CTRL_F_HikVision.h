#pragma once
#include "HikTasks.h"
#include "JanelaFacial.h"

namespace velmor::hikvision {

// The Hikvision window: the shared face-terminal window with the three terminal commands.
class CTRL_F_HikVision : public faciais::JanelaFacial {
    Q_OBJECT
public:
    explicit CTRL_F_HikVision(int tag = 6, QWidget *parent = nullptr, const Opcoes &opcoes = Opcoes());
    HikTasks *tarefas() const { return m_tarefas; }

private:
    HikTasks *m_tarefas = nullptr;
};

QWidget *createHikvisionWindow(int tag);

} // namespace velmor::hikvision
