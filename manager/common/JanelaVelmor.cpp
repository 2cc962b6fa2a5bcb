#include "JanelaVelmor.h"
#include "VelmorMain.h"

#include <QCloseEvent>

namespace velmor {

JanelaVelmor::JanelaVelmor(int tag, QWidget *parent)
    : QWidget(parent), m_tag(tag)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
}

void JanelaVelmor::Encerra_Programa()
{
    if (m_pedido)
        return;
    m_pedido = true;
    aoFechar();
    if (MainWindowServices *form = VelmorForm())
        form->solicitarFechamento(m_tag);
}

void JanelaVelmor::showEvent(QShowEvent *event)
{
    m_pedido = false;
    QWidget::showEvent(event);
}

void JanelaVelmor::closeEvent(QCloseEvent *event)
{
    if (m_liberado) {
        event->accept();
        return;
    }
    // The frame's close only asks; the main window destroys the window afterwards.
    event->ignore();
    Encerra_Programa();
}

} // namespace velmor
