#include "CTRL_F_Nice.h"

#include "MonitorContext.h"

#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace velmor::nicefacial {

CTRL_F_Nice::CTRL_F_Nice(int tag, QWidget *parent, const Opcoes &opcoes)
    : JanelaFacial(tag, QStringLiteral("Velmor Controlador Nice"), opcoes, parent)
{
    monitor::MonitorContext *ctx = monitor::MonitorContext::instance();
    const QSqlDatabase db = ctx ? ctx->db() : QSqlDatabase::database();
    m_tarefas = new NiceTasks(db, fila(), opcoes.prazoComandoMs, this);

    m_imgParse = new QLabel(this);
    m_imgParse->setObjectName(QStringLiteral("imgParse"));
    m_imgParse->setFixedSize(160, 200);
    m_imgParse->setScaledContents(true);
    memos()->addWidget(m_imgParse);
    connect(m_tarefas, &NiceTasks::rosto, this, [this](const QByteArray &jpeg) {
        QPixmap p;
        if (jpeg.isEmpty() || !p.loadFromData(jpeg, "JPG"))
            m_imgParse->clear();
        else
            m_imgParse->setPixmap(p);
    });
    ligar(m_tarefas);
}

QWidget *createNiceWindow(int tag)
{
    return new CTRL_F_Nice(tag);
}

} // namespace velmor::nicefacial
