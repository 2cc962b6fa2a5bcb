#include "CTRL_F_Bravas.h"

#include "MonitorContext.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmor::bravas {

CTRL_F_Bravas::CTRL_F_Bravas(int tag, QWidget *parent, const Opcoes &opcoes)
    : JanelaFacial(tag, QStringLiteral("Velmor Controlador Bravas"), opcoes, parent)
{
    sonda.pingTimeoutSec = 2;
    m_sondas = new QObject(this);
    monitor::MonitorContext *ctx = monitor::MonitorContext::instance();
    const QSqlDatabase db = ctx ? ctx->db() : QSqlDatabase::database();
    m_tarefas = new BravasTasks(db, fila(), this);

    auto *btnAcessos = new QPushButton(QStringLiteral("Carregar Acessos"), this);
    btnAcessos->setObjectName(QStringLiteral("btnCarregarAcessos"));
    auto *todos = new QCheckBox(QStringLiteral("Exibir todos Eventos"), this);
    todos->setObjectName(QStringLiteral("chbExibirTodosEventos"));
    botoes()->addWidget(btnAcessos);
    botoes()->addWidget(todos);
    m_mmJson = new QPlainTextEdit(this);
    m_mmJson->setObjectName(QStringLiteral("mmJson"));
    m_mmJson->setReadOnly(true);
    memos()->addWidget(m_mmJson);
    adicionarMemo(m_mmJson);
    connect(btnAcessos, &QPushButton::clicked, m_tarefas, [this] { m_tarefas->Carregar_Acessos(); });
    connect(m_tarefas, &BravasTasks::jsonEvento, this, [this](const QStringList &linhas) {
        m_mmJson->clear();
        for (const QString &l : linhas)
            m_mmJson->appendPlainText(l);
    });
    ligar(m_tarefas);
}

CTRL_F_Bravas::~CTRL_F_Bravas()
{
    // A ping still running ends here, while the panels it would paint still exist; its answer
    // is not heard.
    delete m_sondas;
    m_sondas = nullptr;
}

void CTRL_F_Bravas::tmExecutaPingTimer()
{
    // Each controller is pinged on its own; one that does not answer holds back nobody, and a
    // ping still running is not asked again.
    QPointer<CTRL_F_Bravas> self(this);
    for (int k = 1; k <= m_tarefas->quantidade(); ++k) {
        if (m_pingando.contains(k))
            continue;
        const QString ip = m_tarefas->dist()->terminal(k).auxIP;
        if (ip.isEmpty())
            continue;
        m_pingando.insert(k);
        online::probeAddress(ip, m_sondas, [self, k](bool respondeu) {
            if (!self)
                return;
            self->m_pingando.remove(k);
            self->pintarPainel(k, respondeu);
        }, sonda);
    }
}

QWidget *createBravasWindow(int tag)
{
    return new CTRL_F_Bravas(tag);
}

} // namespace velmor::bravas
