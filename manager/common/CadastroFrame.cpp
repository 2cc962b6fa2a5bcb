#include "CadastroFrame.h"

#include "Funcoes.h"
#include "VelmorMain.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace velmor {

CadastroFrame::CadastroFrame(int tag, const QString &botaoMenu, const QString &titulo, QWidget *parent)
    : JanelaVelmor(tag, parent), m_botaoMenu(botaoMenu)
{
    setWindowTitle(titulo);
    auto *layout = new QVBoxLayout(this);
    auto *barra = new QHBoxLayout;
    m_consultar = new QPushButton(QStringLiteral("Consultar"), this);
    m_incluir = new QPushButton(QStringLiteral("Incluir"), this);
    m_excluir = new QPushButton(QStringLiteral("Excluir"), this);
    m_alterar = new QPushButton(QStringLiteral("Alterar"), this);
    m_cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    m_confirma = new QPushButton(QStringLiteral("Confirma"), this);
    m_saida = new QPushButton(QStringLiteral("Saída"), this);
    for (QPushButton *b : {m_consultar, m_incluir, m_excluir, m_alterar, m_cancelar, m_confirma, m_saida})
        barra->addWidget(b);
    barra->addStretch(1);
    layout->addLayout(barra);
    m_barra = barra;
    m_conteudo = new QVBoxLayout;
    layout->addLayout(m_conteudo, 1);
    m_progresso = new QProgressBar(this);
    m_progresso->setRange(0, 20);
    m_progresso->setValue(0);
    layout->addWidget(m_progresso);

    m_timerProgresso = new QTimer(this);
    m_timerProgresso->setInterval(60);
    connect(m_timerProgresso, &QTimer::timeout, this, [this] {
        m_progresso->setValue(m_progresso->value() + 1);
        if (m_progresso->value() >= 20) {
            m_timerProgresso->stop();
            aposProgresso();
        }
    });

    connect(m_consultar, &QPushButton::clicked, this, [this] { Consultar(); });
    connect(m_incluir, &QPushButton::clicked, this, [this] { Incluir(); });
    connect(m_excluir, &QPushButton::clicked, this, [this] { Excluir(); });
    connect(m_alterar, &QPushButton::clicked, this, [this] { Alterar(); });
    connect(m_cancelar, &QPushButton::clicked, this, [this] { Cancelar(); });
    connect(m_confirma, &QPushButton::clicked, this, [this] { Confirma(); });
    connect(m_saida, &QPushButton::clicked, this, [this] { Encerra_Programa(); });
}

void CadastroFrame::setPassoProgressoMs(int ms) { m_timerProgresso->setInterval(ms); }

void CadastroFrame::aplicarDireitos()
{
    QSqlDatabase db = VelmorForm() ? VelmorForm()->dbConexao() : QSqlDatabase();
    m_direitos = Valida_PrivilegioProg(m_botaoMenu, db, VelmorMain::auxGrupoUsu);
    m_incluir->setVisible(True_False(m_direitos.auxIncluir));
    m_alterar->setVisible(True_False(m_direitos.auxAlterar));
    m_excluir->setVisible(True_False(m_direitos.auxExcluir));
    m_consultar->setVisible(True_False(m_direitos.auxConsultar));
}

void CadastroFrame::modoNavegacao()
{
    m_editando = false;
    for (QPushButton *b : {m_consultar, m_incluir, m_excluir, m_alterar})
        b->setEnabled(true);
    habilitarCampos(false);
    m_progresso->setValue(0);
    m_cancelar->setFocus();
}

void CadastroFrame::modoEdicao()
{
    m_editando = true;
    for (QPushButton *b : {m_consultar, m_incluir, m_excluir, m_alterar})
        b->setEnabled(false);
    habilitarCampos(true);
}

void CadastroFrame::rodarProgresso()
{
    m_progresso->setValue(0);
    m_timerProgresso->start();
}

} // namespace velmor
