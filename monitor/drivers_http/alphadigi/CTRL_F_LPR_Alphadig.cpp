#include "CTRL_F_LPR_Alphadig.h"

#include "BusClient.h"
#include "MonitorContext.h"
#include "SaidaRegras.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

namespace velmor::alphadigi {

namespace {
void pintar(QLabel *l, const QString &cor)
{
    l->setProperty("cor", cor);
    l->setStyleSheet(QStringLiteral("background:%1;border-radius:4px;").arg(cor));
}

// The fixed panic of the test button.
const nlohmann::ordered_json kPanico{{"json", "0036"}, {"client", "A"},       {"id_pessoa", "1"},
                                     {"id_equip", "12"}, {"id_tp_disp", "11"}, {"rele", "1"}};

} // namespace

CTRL_F_LPR_Alphadig::CTRL_F_LPR_Alphadig(int tag, QWidget *parent)
    : DriverFrame(tag, QStringLiteral("Velmor Controlador Alphadig LPR"), parent)
{
    resize(673, height());
    monitor::MonitorContext *ctx = monitor::MonitorContext::instance();
    const QSqlDatabase db = ctx ? ctx->db() : QSqlDatabase::database();
    m_tarefas = new AlphaTasks(db, this);

    auto *abas = new QTabWidget(this);
    auto *principal = new QWidget(abas);
    auto *execucao = new QWidget(abas);
    abas->addTab(principal, QStringLiteral("Principal"));
    abas->addTab(execucao, QStringLiteral("Execução"));
    body()->addWidget(abas, 1);

    auto *lp = new QVBoxLayout(principal);
    auto *topo = new QHBoxLayout;
    m_spidhServer = new QLabel(principal);
    m_spidhServer->setObjectName(QStringLiteral("spidhServer"));
    m_spidhServer->setFixedSize(12, 12);
    pintar(m_spidhServer, QStringLiteral("blue"));
    m_lbServer = new QLabel(principal);
    m_lbServer->setObjectName(QStringLiteral("lbServerZKOnLine"));
    auto *limpar = new QPushButton(QStringLiteral("Limpar"), principal);
    limpar->setObjectName(QStringLiteral("btnLimpar"));
    topo->addWidget(m_spidhServer);
    topo->addWidget(m_lbServer, 1);
    topo->addWidget(limpar);
    lp->addLayout(topo);
    auto *meio = new QHBoxLayout;
    auto *rolagem = new QScrollArea(principal);
    rolagem->setObjectName(QStringLiteral("sbxPanel"));
    rolagem->setWidgetResizable(true);
    rolagem->setFixedWidth(180);
    m_sbxPanel = new QWidget(rolagem);
    m_painel = new QVBoxLayout(m_sbxPanel);
    m_painel->addStretch(1);
    rolagem->setWidget(m_sbxPanel);
    meio->addWidget(rolagem);
    m_mmGetRequest = new QPlainTextEdit(principal);
    m_mmGetRequest->setObjectName(QStringLiteral("mmGetRequest"));
    m_mmGetRequest->setReadOnly(true);
    meio->addWidget(m_mmGetRequest, 1);
    lp->addLayout(meio, 1);

    auto *le = new QVBoxLayout(execucao);
    auto *botoes = new QHBoxLayout;
    auto *limparExec = new QPushButton(QStringLiteral("Limpar"), execucao);
    limparExec->setObjectName(QStringLiteral("btnLimparExecucao"));
    auto *panico = new QPushButton(QStringLiteral("Panico"), execucao);
    panico->setObjectName(QStringLiteral("btnPanico"));
    botoes->addWidget(limparExec);
    botoes->addWidget(panico);
    botoes->addStretch(1);
    le->addLayout(botoes);
    m_mmEventos = new QPlainTextEdit(execucao);
    m_mmEventos->setObjectName(QStringLiteral("mmEventos"));
    m_mmEventos->setReadOnly(true);
    le->addWidget(m_mmEventos, 1);

    connect(limpar, &QPushButton::clicked, this, [this] {
        logList()->clear();
        m_mmGetRequest->clear();
        m_mmEventos->clear();
    });
    connect(limparExec, &QPushButton::clicked, m_mmEventos, &QPlainTextEdit::clear);
    connect(panico, &QPushButton::clicked, this, [this] {
        if (busClient())
            busClient()->send(QString::fromStdString(kPanico.dump()));
    });
    connect(m_tarefas, &AlphaTasks::requisicao, this, &CTRL_F_LPR_Alphadig::escrever);
    connect(m_tarefas, &AlphaTasks::evento, m_mmEventos, &QPlainTextEdit::appendPlainText);
    connect(m_tarefas, &AlphaTasks::eventoNovo, m_mmEventos, &QPlainTextEdit::clear);
    connect(m_tarefas, &AlphaTasks::registro, this, &DriverFrame::Listar_Log);
    connect(m_tarefas, &AlphaTasks::camerasMontadas, this, &CTRL_F_LPR_Alphadig::montarPaineis);
    connect(m_tarefas, &AlphaTasks::servidorMudou, this, [this](bool ouvindo, const QString &rotulo) {
        pintar(m_spidhServer, ouvindo ? QStringLiteral("green") : QStringLiteral("red"));
        m_lbServer->setText(rotulo);
    });

    // The bus connection carries nothing for this window but the panic button's message.
    connectBus();
    connectRules();
    m_saida = new drivers::SaidaRegras(this);
    m_saida->setCliente(rulesClient());
    connect(m_saida, &drivers::SaidaRegras::registro, this, &DriverFrame::Listar_Log);
    m_tarefas->enviarRegras = [this](const QString &m) { return m_saida->enviar(m); };

    if (ctx && ctx->Parametros())
        m_tarefas->Abrindo_Servidor_AlphadigLPR(ctx->parametro(QStringLiteral("CD_PORTA_HTTP_ALPHADIG_LPR_PAR")));
    m_tarefas->Monta_Equipamentos();
}

void CTRL_F_LPR_Alphadig::escrever(const QString &texto)
{
    if (m_mmGetRequest->blockCount() > 200)
        m_mmGetRequest->clear();
    m_mmGetRequest->appendPlainText(texto);
}

void CTRL_F_LPR_Alphadig::montarPaineis()
{
    qDeleteAll(m_paineis);
    qDeleteAll(m_marcas);
    m_paineis.clear();
    m_marcas.clear();
    for (int k = 1; k <= m_tarefas->quantidade(); ++k) {
        auto *linha = new QHBoxLayout;
        auto *pn = new QLabel(QString::number(k), m_sbxPanel);
        pn->setObjectName(QStringLiteral("Term%1").arg(k, 2, 10, QLatin1Char('0')));
        pn->setFixedSize(30, 15);
        pintar(pn, QStringLiteral("blue"));
        auto *chk = new QCheckBox(m_tarefas->camera(k).descricao, m_sbxPanel);
        chk->setObjectName(QStringLiteral("lbTerm%1").arg(k, 2, 10, QLatin1Char('0')));
        linha->addWidget(pn);
        linha->addWidget(chk, 1);
        m_painel->insertLayout(m_painel->count() - 1, linha);
        m_paineis.append(pn);
        m_marcas.append(chk);
    }
}

QWidget *createAlphadigWindow(int tag)
{
    return new CTRL_F_LPR_Alphadig(tag);
}

} // namespace velmor::alphadigi
