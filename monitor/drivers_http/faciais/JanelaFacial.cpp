#include "JanelaFacial.h"

#include "BusClient.h"
#include "FiltroBarramento.h"
#include "MonitorContext.h"
#include "OnLineState.h"
#include "RequestQueue.h"
#include "SaidaRegras.h"
#include "SenhasParametros.h"
#include "TarefasFaciais.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velmor::faciais {

namespace {
void pintar(QLabel *l, const QString &cor)
{
    l->setProperty("cor", cor);
    l->setStyleSheet(QStringLiteral("background:%1;border-radius:4px;").arg(cor));
}
} // namespace

JanelaFacial::JanelaFacial(int tag, const QString &titulo, const Opcoes &opcoes, QWidget *parent)
    : DriverFrame(tag, titulo, parent), m_opcoes(opcoes)
{
    resize(673, height());
    auto *topo = new QHBoxLayout;
    m_spidhServer = new QLabel(this);
    m_spidhServer->setObjectName(QStringLiteral("spidhServer"));
    m_spidhServer->setFixedSize(12, 12);
    pintar(m_spidhServer, QStringLiteral("skyblue"));
    m_lbServer = new QLabel(this);
    m_lbServer->setObjectName(QStringLiteral("lbServerOnLine"));
    auto *btnCarga = new QPushButton(QStringLiteral("Carga Total"), this);
    btnCarga->setObjectName(QStringLiteral("btnCargaTotal"));
    auto *btnPendentes = new QPushButton(QStringLiteral("Atualizações Pendentes"), this);
    btnPendentes->setObjectName(QStringLiteral("btnAtualizaPendentes"));
    topo->addWidget(m_spidhServer);
    topo->addWidget(m_lbServer, 1);
    topo->addWidget(btnCarga);
    topo->addWidget(btnPendentes);
    body()->addLayout(topo);

    auto *meio = new QHBoxLayout;
    auto *rolagem = new QScrollArea(this);
    rolagem->setObjectName(QStringLiteral("sbxPanel"));
    rolagem->setWidgetResizable(true);
    rolagem->setFixedWidth(220);
    m_sbxPanel = new QWidget(rolagem);
    m_painel = new QVBoxLayout(m_sbxPanel);
    m_painel->addStretch(1);
    rolagem->setWidget(m_sbxPanel);
    meio->addWidget(rolagem);
    auto *lado = new QVBoxLayout;
    m_botoes = new QHBoxLayout;
    auto *btnLimpar = new QPushButton(QStringLiteral("Limpar"), this);
    btnLimpar->setObjectName(QStringLiteral("btnLimpar"));
    m_botoes->addWidget(btnLimpar);
    lado->addLayout(m_botoes);
    m_memos = new QVBoxLayout;
    m_mmGetRequest = new QPlainTextEdit(this);
    m_mmGetRequest->setObjectName(QStringLiteral("mmGetRequest"));
    m_mmGetRequest->setReadOnly(true);
    m_memos->addWidget(m_mmGetRequest, 1);
    lado->addLayout(m_memos, 1);
    meio->addLayout(lado, 1);
    body()->addLayout(meio, 1);

    connect(btnLimpar, &QPushButton::clicked, this, [this] {
        m_mmGetRequest->clear();
        logList()->clear();
        for (QPlainTextEdit *m : std::as_const(m_limpar))
            m->clear();
    });
    connect(btnCarga, &QPushButton::clicked, this, [this] {
        if (m_tarefas)
            m_tarefas->dist()->Atualizacao_Total_Eqptos();
    });
    connect(btnPendentes, &QPushButton::clicked, this, [this] {
        if (m_tarefas)
            m_tarefas->dist()->Habilitar_Carga_Pessoa();
    });
    m_tmExecutaPing.setInterval(m_opcoes.pingPrimeiroMs);
    connect(&m_tmExecutaPing, &QTimer::timeout, this, &JanelaFacial::tmExecutaPingTimer);
}

JanelaFacial::~JanelaFacial()
{
    m_tmExecutaPing.stop();
    if (RequestQueue *f = requestQueue())
        f->Fechar();
    if (m_tarefas)
        m_tarefas->fechar();
}

RequestQueue *JanelaFacial::fila()
{
    return requestQueue([this](const THttpDadosPtr &t) {
        if (m_tarefas)
            m_tarefas->Processar_Solicitacao(t);
    });
}

void JanelaFacial::ligar(drivers::TarefasFaciais *tarefas)
{
    m_tarefas = tarefas;
    monitor::MonitorContext *ctx = monitor::MonitorContext::instance();
    const QSqlDatabase db = ctx ? ctx->db() : QSqlDatabase::database();
    // The row as read last; it is re-read off this thread when the bus says an access was
    // decided, and the fresh row becomes the monitor's.
    m_tarefas->lerParametro = [](const QString &coluna) {
        monitor::MonitorContext *c = monitor::MonitorContext::instance();
        return c ? c->parametro(coluna) : QString();
    };
    m_tarefas->parametrosLidos = [](const drivers::TarefasFaciais::ParametrosLidos &r) {
        monitor::MonitorContext *c = monitor::MonitorContext::instance();
        if (!c)
            return;
        if (r.ok)
            c->setParametros(r.linha);
        else if (!r.caida)
            c->Parametros();   // a read that fails with the server up: logged, and the program ends
    };
    m_tarefas->senhaWeb = [db] { return lerSenhaParametro(db, SenhaPar::WebEquip); };
    connect(m_tarefas, &drivers::TarefasFaciais::requisicao, this, &JanelaFacial::escrever);
    connect(m_tarefas, &drivers::TarefasFaciais::registro, this, &DriverFrame::Listar_Log);
    connect(m_tarefas, &drivers::TarefasFaciais::terminaisMontados, this, &JanelaFacial::montarPaineis);
    // Red until the next copy of the on-line panel's colours.
    connect(m_tarefas, &drivers::TarefasFaciais::painelVermelho, this, [this](int k) {
        if (QLabel *p = painel(k))
            pintar(p, QStringLiteral("red"));
    });
    connect(m_tarefas, &drivers::TarefasFaciais::servidorMudou, this, [this](bool ouvindo, const QString &rotulo) {
        pintar(m_spidhServer, ouvindo ? QStringLiteral("green") : QStringLiteral("red"));
        m_lbServer->setText(rotulo);
    });

    connectBus();
    connectRules();
    m_saida = new drivers::SaidaRegras(this);
    m_saida->setCliente(rulesClient());
    connect(m_saida, &drivers::SaidaRegras::registro, this, &DriverFrame::Listar_Log);
    m_tarefas->enviarRegras = [this](const QString &m) { return m_saida->enviar(m); };
    drivers::ligarFiltro(busClient(), fila(), m_tarefas->marcaDaJanela().filtro, QStringLiteral("XX"));
    // The event server opens with the first bus connection and stays open afterwards.
    connect(busClient(), &BusClient::connected, m_tarefas, [this] { m_tarefas->abrirServidor(); });

    if (ctx)
        ctx->Parametros();
    m_tarefas->Monta_Equipamentos();
    m_tmExecutaPing.start();
}

void JanelaFacial::escrever(const QString &texto)
{
    if (m_mmGetRequest->blockCount() > 200)
        m_mmGetRequest->clear();
    m_mmGetRequest->appendPlainText(texto);
}

void JanelaFacial::montarPaineis()
{
    qDeleteAll(m_paineis);
    qDeleteAll(m_marcas);
    m_paineis.clear();
    m_marcas.clear();
    for (int k = 1; k <= m_tarefas->quantidade(); ++k) {
        const drivers::TRec_SN &t = m_tarefas->dist()->terminal(k);
        auto *linha = new QHBoxLayout;
        auto *pn = new QLabel(QString::number(k), m_sbxPanel);
        pn->setObjectName(QStringLiteral("Term%1").arg(k, 2, 10, QLatin1Char('0')));
        pn->setFixedSize(30, 15);
        pintar(pn, QStringLiteral("blue"));
        auto *chk = new QCheckBox(t.auxDescricao, m_sbxPanel);
        chk->setObjectName(QStringLiteral("lbTerm%1").arg(k, 2, 10, QLatin1Char('0')));
        chk->setToolTip(t.auxIP + QLatin1Char(':') + t.auxPorta);
        connect(chk, &QCheckBox::toggled, this, [this, k](bool marcado) { m_tarefas->dist()->setMarcado(k, marcado); });
        linha->addWidget(pn);
        linha->addWidget(chk, 1);
        m_painel->insertLayout(m_painel->count() - 1, linha);
        m_paineis.append(pn);
        m_marcas.append(chk);
    }
}

void JanelaFacial::pintarPainel(int k, bool verde)
{
    if (k < 1 || k > m_paineis.size() || !m_tarefas)
        return;
    pintar(m_paineis[k - 1], verde ? QStringLiteral("green") : QStringLiteral("red"));
    m_tarefas->dist()->setVerde(k, verde);
}

void JanelaFacial::tmExecutaPingTimer()
{
    m_tmExecutaPing.setInterval(m_opcoes.pingMs);
    if (!m_tarefas)
        return;
    const online::OnLineState &estado = online::OnLineState::instance();
    for (int i = 1; i <= estado.auxMainCountEqpto(); ++i) {
        const online::OnLineState::Entrada en = estado.entrada(i);
        for (int k = 1; k <= m_paineis.size(); ++k) {
            if (m_tarefas->dist()->terminal(k).auxIP != en.ip)
                continue;
            if (en.cor != online::kCorVerde && en.cor != online::kCorVermelha)
                continue;   // no result yet: the panel stays as it is
            pintarPainel(k, en.cor == online::kCorVerde);
        }
    }
}

} // namespace velmor::faciais
