#include "ControlIdJanela.h"

#include "ControlIdCarga.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

namespace velmor::controlid {

ControlIdJanela::ControlIdJanela(ControlIdCarga &carga, QWidget *parent)
    : LoaderJanela(QStringLiteral("CTI-Carga"), QSize(460, 140), QSize(933, 517), parent)
{
    auto *painel = new QWidget(this);
    auto *linha = new QHBoxLayout(painel);
    linha->setContentsMargins(0, 0, 0, 0);
    auto botao = [&](const QString &caption, QLayout *onde) {
        auto *b = new QPushButton(caption, painel);
        if (onde)
            onde->addWidget(b);
        else
            b->hide();
        return b;
    };
    // The login in use and the terminal's session, read-only: the operator checks them
    // before pressing the session buttons.
    edtUsuarioWeb = new QLineEdit(painel);
    edtUsuarioWeb->setObjectName(QStringLiteral("edtUsuarioWeb"));
    edtUsuarioWeb->setReadOnly(true);
    edtSessao = new QLineEdit(painel);
    edtSessao->setObjectName(QStringLiteral("edtSessao"));
    edtSessao->setReadOnly(true);
    linha->addWidget(new QLabel(QStringLiteral("Usuário :"), painel));
    linha->addWidget(edtUsuarioWeb);
    linha->addWidget(new QLabel(QStringLiteral("Sessão :"), painel));
    linha->addWidget(edtSessao);
    btnValidarSessao = botao(QStringLiteral("Validar Sessão"), linha);
    btnIniciarSessao = botao(QStringLiteral("Iniciar Sessão"), linha);
    btnTerminarSessao = botao(QStringLiteral("Terminar Sessão"), linha);
    btnLimparPessoas = botao(QStringLiteral("Limpar Pessoas"), linha);
    linha->addStretch(1);
    btnGroups = botao(QStringLiteral("Groups"), nullptr);
    btnAccessRules = botao(QStringLiteral("Access Rules"), nullptr);
    btnGroupAccessRules = botao(QStringLiteral("Group Access Rules"), nullptr);
    btnTimeZones = botao(QStringLiteral("Time Zones"), nullptr);
    btnAccessRulesTimeZ = botao(QStringLiteral("Access Rules Time Z"), nullptr);
    btnTimeSpans = botao(QStringLiteral("Time Spans"), nullptr);
    btnPortalAccessRules = botao(QStringLiteral("Portal Access Rules"), nullptr);
    adicionarExpandido(painel);

    connect(&carga, &ControlIdCarga::status, this, &LoaderJanela::showStatus);
    // Read once the loader has finished the step that changed its status (a session check
    // shows its answer before it drops the session).
    connect(&carga, &ControlIdCarga::status, this, [this, &carga] {
        QTimer::singleShot(0, this, [this, &carga] {
            edtUsuarioWeb->setText(carga.usuarioWeb());
            edtSessao->setText(carga.sessao().cidSession);
        });
    });
    connect(&carga, &ControlIdCarga::memo, this, &LoaderJanela::adicionarMemo);
    connect(&carga, &ControlIdCarga::caption, this, &QWidget::setWindowTitle);
    connect(&carga, &ControlIdCarga::posicao, this, [this](int topo) { move(0, topo); });
    connect(&carga, &ControlIdCarga::terminal, this, &LoaderJanela::mostrarTerminal);
    connect(&carga, &ControlIdCarga::progresso, this, &LoaderJanela::progresso);
    connect(&carga, &ControlIdCarga::vermelho, this, &LoaderJanela::vermelho);
    connect(&carga, &ControlIdCarga::encerrar, this, &LoaderJanela::encerrarEm);

    connect(btnValidarSessao, &QPushButton::clicked, &carga, [&carga] { carga.btnValidarSessaoClick(); });
    connect(btnIniciarSessao, &QPushButton::clicked, &carga, [&carga] { carga.btnIniciarSessaoClick(); });
    connect(btnLimparPessoas, &QPushButton::clicked, &carga, [&carga] { carga.btnLimparPessoasClick(); });
    const QList<QPair<QPushButton *, int>> horarios = {
        {btnGroups, ControlIdPasso::EnviarGroups},
        {btnAccessRules, ControlIdPasso::EnviarAccessRules},
        {btnGroupAccessRules, ControlIdPasso::EnviarGroupAccessRules},
        {btnTimeZones, ControlIdPasso::EnviarTimeZones},
        {btnAccessRulesTimeZ, ControlIdPasso::EnviarAccessRuleTimeZones},
        {btnTimeSpans, ControlIdPasso::EnviarTimeSpans},
        {btnPortalAccessRules, ControlIdPasso::EnviarPortalAccessRules},
    };
    for (const auto &[b, passo] : horarios)
        connect(b, &QPushButton::clicked, &carga, [&carga, passo = passo] { carga.btnHorarioClick(passo); });
}

} // namespace velmor::controlid
