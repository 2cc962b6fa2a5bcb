#include "CTRL_F_Intelbras.h"

#include "MonitorContext.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace velmor::intelbras {

CTRL_F_Intelbras::CTRL_F_Intelbras(int tag, QWidget *parent, const Opcoes &opcoes)
    : JanelaFacial(tag, QStringLiteral("Velmor Controlador Intelbras"), opcoes, parent)
{
    monitor::MonitorContext *ctx = monitor::MonitorContext::instance();
    const QSqlDatabase db = ctx ? ctx->db() : QSqlDatabase::database();
    m_tarefas = new ItbTasks(db, fila(), opcoes.prazoComandoMs, this);

    auto *todos = new QCheckBox(QStringLiteral("Exibir todos Eventos"), this);
    todos->setObjectName(QStringLiteral("chbExibirTodosEventos"));
    auto *stop = new QCheckBox(QStringLiteral("Stop Ping"), this);
    stop->setObjectName(QStringLiteral("ckbStopPing"));
    botoes()->addWidget(todos);
    botoes()->addWidget(stop);
    auto *nota = new QLabel(QStringLiteral("Atenção : Para atualizar o servidor de eventos basta enviar uma pessoa "
                                           "através do cadastro de dispositivos."),
                            this);
    nota->setWordWrap(true);
    memos()->insertWidget(0, nota);
    m_mmAtividade = new QPlainTextEdit(this);
    m_mmAtividade->setObjectName(QStringLiteral("mmAtividade"));
    m_mmAtividade->setReadOnly(true);
    memos()->addWidget(m_mmAtividade);
    adicionarMemo(m_mmAtividade);
    connect(m_tarefas, &ItbTasks::atividade, this, [this](const QString &t) {
        if (m_mmAtividade->blockCount() > 50)
            m_mmAtividade->clear();
        m_mmAtividade->appendPlainText(t);
    });
    ligar(m_tarefas);
}

QWidget *createIntelbrasWindow(int tag)
{
    return new CTRL_F_Intelbras(tag);
}

} // namespace velmor::intelbras
