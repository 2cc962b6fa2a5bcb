#include "JanelaVelmor.h"
#include "VelmorMain.h"

#include <QCloseEvent>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTimer>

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

void JanelaVelmor::alternarEstilo(const QSize &tamanhoLivre, int esperaMs)
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget())) {
        m_sub = sub;
        QWidget *frame = sub->mdiArea() ? sub->mdiArea()->window() : nullptr;
        sub->showNormal();
        const QSize tamanho = size();
        sub->setWidget(nullptr);
        sub->hide();
        // A window of its own, still owned by the frame.
        setParent(frame, Qt::Window);
        resize(tamanho);
        showNormal();
    } else if (m_sub) {
        m_sub->setWidget(this);
        show();
        if (tamanhoLivre.isValid())
            m_sub->showMaximized();
        else
            m_sub->showNormal();
    } else {
        return;
    }
    centrarPainel();
    if (!tamanhoLivre.isValid())
        return;
    QTimer::singleShot(esperaMs, this, [this, tamanhoLivre] {
        if (!isWindow()) {
            if (m_sub)
                m_sub->showMaximized();
            return;
        }
        showNormal();
        const QRect tela = screen() ? screen()->geometry() : QRect(0, 0, tamanhoLivre.width(), tamanhoLivre.height());
        setGeometry((tela.width() - tamanhoLivre.width()) / 2, (tela.height() - tamanhoLivre.height()) / 2,
                    tamanhoLivre.width(), tamanhoLivre.height());
    });
}

void JanelaVelmor::setPainelCentrado(const QSize &painel)
{
    m_painel = painel;
    centrarPainel();
}

void JanelaVelmor::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    centrarPainel();
}

void JanelaVelmor::centrarPainel()
{
    if (!m_painel.isValid())
        return;
    if (isWindow()) {
        setContentsMargins(0, 0, 0, 0);
        return;
    }
    // The content starts at the top. Only the width leaves a margin each side, and never more
    // than the content can spare: a margin that raised the window's minimum would make the
    // window larger, and its margin with it, without end.
    int largura = m_painel.width();
    if (QLayout *l = layout())
        largura = qMax(largura, l->minimumSize().width());
    const int esquerda = width() <= largura ? 0 : (width() - largura) / 2;
    setContentsMargins(esquerda, 0, esquerda, 0);
}

} // namespace velmor
