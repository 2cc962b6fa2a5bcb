#include "CTRL_F_HikVision.h"

#include "MonitorContext.h"
#include "TerminalHttp.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QPushButton>

namespace velmor::hikvision {

CTRL_F_HikVision::CTRL_F_HikVision(int tag, QWidget *parent, const Opcoes &opcoes)
    : JanelaFacial(tag, QStringLiteral("Velmor Controlador Hikvision"), opcoes, parent)
{
    monitor::MonitorContext *ctx = monitor::MonitorContext::instance();
    const QSqlDatabase db = ctx ? ctx->db() : QSqlDatabase::database();
    m_tarefas = new HikTasks(db, fila(), opcoes.prazoComandoMs, this);
    m_tarefas->fusoMinutos = fusoHorarioMinutos();
    m_tarefas->abrirUrl = [](const QUrl &url) { QDesktopServices::openUrl(url); };

    const QList<QPair<QString, QString>> comandos{{QStringLiteral("Configura Hora"), QStringLiteral("HORA")},
                                                  {QStringLiteral("Configura Host"), QStringLiteral("HOST")},
                                                  {QStringLiteral("Abre WebPage"), QStringLiteral("WEB")}};
    for (const auto &[rotulo, comando] : comandos) {
        auto *b = new QPushButton(rotulo, this);
        b->setObjectName(QStringLiteral("btn") + comando);
        botoes()->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, c = comando] { m_tarefas->comandoMarcados(c); });
    }
    // Shown as the terminals' windows always had it; it changes nothing.
    auto *todos = new QCheckBox(QStringLiteral("Exibir todos Eventos"), this);
    todos->setObjectName(QStringLiteral("chbExibirTodosEventos"));
    botoes()->addWidget(todos);
    ligar(m_tarefas);
}

QWidget *createHikvisionWindow(int tag)
{
    return new CTRL_F_HikVision(tag);
}

} // namespace velmor::hikvision
