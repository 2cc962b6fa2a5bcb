#include "CTRL_F_ZKTeco.h"

#include "BusClient.h"
#include "FiltroBarramento.h"
#include "InstallSettings.h"
#include "Json.h"
#include "MonitorContext.h"
#include "RequestQueue.h"
#include "SaidaRegras.h"
#include "SenhasParametros.h"
#include "WindowRegistry.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace velmor::zkteco {

namespace {
QPlainTextEdit *novoMemo(QWidget *pai, const QString &nome)
{
    auto *m = new QPlainTextEdit(pai);
    m->setObjectName(nome);
    m->setReadOnly(true);
    m->setMaximumBlockCount(500);
    return m;
}

void pintar(QLabel *l, const QString &cor)
{
    l->setProperty("cor", cor);
    l->setStyleSheet(QStringLiteral("background:%1;border:2px inset gray;").arg(cor));
}
} // namespace

CTRL_F_ZKTeco::CTRL_F_ZKTeco(int tag, QWidget *parent, const Opcoes *opcoes)
    : DriverFrame(tag, QStringLiteral("Velmor Controlador ZKTeco"), parent)
{
    setToolTip(QStringLiteral("WaitPort"));
    resize(673, height());
    monitor::MonitorContext *ctx = monitor::MonitorContext::instance();
    const QSqlDatabase db = ctx ? ctx->db() : QSqlDatabase::database();

    auto *abas = new QTabWidget(this);
    // First tab: server lamp, terminals, progress, buttons and the request memo.
    auto *principal = new QWidget(abas);
    auto *lp = new QVBoxLayout(principal);
    auto *topo = new QHBoxLayout;
    m_spidhServer = new QLabel(principal);
    m_spidhServer->setObjectName(QStringLiteral("spidhServer"));
    m_spidhServer->setFixedSize(12, 12);
    pintar(m_spidhServer, QStringLiteral("skyblue"));
    m_lbServer = new QLabel(QStringLiteral("Server ZK On Line"), principal);
    m_lbServer->setObjectName(QStringLiteral("lbServerZKOnLine"));
    auto *btnCarga = new QPushButton(QStringLiteral("Carga Total"), principal);
    btnCarga->setObjectName(QStringLiteral("btnCargaTotal"));
    auto *btnPendentes = new QPushButton(QStringLiteral("Atualizações Pendentes"), principal);
    btnPendentes->setObjectName(QStringLiteral("btnAtualizaPendentes"));
    topo->addWidget(m_spidhServer);
    topo->addWidget(m_lbServer, 1);
    topo->addWidget(btnCarga);
    topo->addWidget(btnPendentes);
    lp->addLayout(topo);
    auto *rolagem = new QScrollArea(principal);
    rolagem->setObjectName(QStringLiteral("sbxPanel"));
    rolagem->setWidgetResizable(true);
    m_sbxPanel = new QWidget(rolagem);
    m_painel = new QVBoxLayout(m_sbxPanel);
    m_painel->setSpacing(1);
    rolagem->setWidget(m_sbxPanel);
    lp->addWidget(rolagem, 1);
    m_lbProgress = new QLabel(principal);
    m_lbProgress->setObjectName(QStringLiteral("lbProgress"));
    m_ggProgress = new QProgressBar(principal);
    m_ggProgress->setObjectName(QStringLiteral("ggProgress"));
    lp->addWidget(m_lbProgress);
    lp->addWidget(m_ggProgress);
    m_memos.insert(QStringLiteral("mmGetRequest"), novoMemo(principal, QStringLiteral("mmGetRequest")));
    lp->addWidget(m_memos.value(QStringLiteral("mmGetRequest")), 1);
    abas->addTab(principal, QStringLiteral("Controlador"));

    // Second tab "Execução": diagnostic memos and the test buttons.
    auto *exec = new QWidget(abas);
    auto *le = new QGridLayout(exec);
    const QStringList rotulos = {QStringLiteral("/iclock/cdata"),   QStringLiteral("/iclock/registry"),
                                 QStringLiteral("/iclock/push"),    QStringLiteral("/iclock/img"),
                                 QStringLiteral("/iclock/getrequest"), QStringLiteral("DoneWithPost"),
                                 QStringLiteral("Outros"),          QStringLiteral("Eventos On Line"),
                                 QStringLiteral("Memo1"),           QStringLiteral("Memo2"),
                                 QStringLiteral("Memo3")};
    for (int i = 0; i < rotulos.size(); ++i) {
        le->addWidget(new QLabel(rotulos[i], exec), (i / 4) * 2, i % 4);
        auto *m = novoMemo(exec, rotulos[i]);
        m_memos.insert(rotulos[i], m);
        le->addWidget(m, (i / 4) * 2 + 1, i % 4);
    }
    auto *botoes = new QHBoxLayout;
    auto *btnC = new QPushButton(QStringLiteral("C"), exec);
    auto *btnTeste = new QPushButton(QStringLiteral("Teste"), exec);
    auto *btnLimpar = new QPushButton(QStringLiteral("Limpar"), exec);
    auto *btnPanico = new QPushButton(QStringLiteral("Panico"), exec);
    m_edtTeste = new QLineEdit(QStringLiteral("C:9999999:GET OPTIONS IDCardStyle"), exec);
    m_edtTeste->setObjectName(QStringLiteral("edtTesteComandoPush"));
    for (QWidget *w : std::initializer_list<QWidget *>{btnC, btnTeste, btnLimpar, btnPanico, m_edtTeste})
        botoes->addWidget(w);
    le->addLayout(botoes, 6, 0, 1, 4);
    abas->addTab(exec, QStringLiteral("Execução"));
    abas->setCurrentIndex(0);
    body()->addWidget(abas, 1);

    // The logic, on the frame's queue and connections.
    RequestQueue *fila = requestQueue([this](const THttpDadosPtr &t) {
        if (m_tarefas)
            m_tarefas->Processar_Solicitacao(t);
    });
    m_tarefas = new ZkTasks(db, fila, opcoes ? opcoes->tarefas : ZkTasks::Intervalos{}, this);
    bool fusoOk = false;
    const int fuso = installSetting(Instalacao::FusoHorario, QStringLiteral("-180")).toInt(&fusoOk);
    m_tarefas->fusoMinutos = fusoOk ? fuso : -180;
    m_tarefas->lerParametro = [](const QString &coluna) {
        monitor::MonitorContext *c = monitor::MonitorContext::instance();
        return c ? c->parametroAtual(coluna) : QString();
    };
    m_tarefas->senhaLocal = [db] { return lerSenhaParametro(db, SenhaPar::LocalEquip); };
    connectBus();
    connectRules();
    m_saida = new drivers::SaidaRegras(this);
    m_saida->setCliente(rulesClient());
    connect(m_saida, &drivers::SaidaRegras::registro, this, &DriverFrame::Listar_Log);
    m_tarefas->enviarRegras = [this](const QString &m) { return m_saida->enviar(m); };
    m_tarefas->enviarBarramento = [this](const QString &m) {
        if (!busClient() || !busClient()->send(m)) {
            Listar_Log(QStringLiteral("Erro ao enviar Frame Monitor"));
            return false;
        }
        return true;
    };
    drivers::ligarFiltro(busClient(), fila, cm_Filtro, QString(), [this](const QString &m) { Listar_Log(m); });
    connect(rulesClient(), &BusClient::connected, this, [this] { Listar_Log(QStringLiteral("Client Regras Conectado")); });
    connect(rulesClient(), &BusClient::disconnected, this,
            [this] { Listar_Log(QStringLiteral("Client Regras Desconectado!")); });
    // The window asks the main window for its server ports at every bus tick while the bus
    // is down, and once more at each connection.
    connect(busClient(), &BusClient::tick, this, &CTRL_F_ZKTeco::registrarJanela);
    connect(busClient(), &BusClient::connected, this, &CTRL_F_ZKTeco::registrarJanela);
    connect(this, &DriverFrame::windowMessage, m_tarefas, &ZkTasks::HandleCustomMessage);

    connect(m_tarefas, &ZkTasks::registro, this, &DriverFrame::Listar_Log);
    connect(m_tarefas, &ZkTasks::requisicao, this, [this](const QString &t) {
        QPlainTextEdit *m = m_memos.value(QStringLiteral("mmGetRequest"));
        if (m->blockCount() > 25)
            m->clear();
        m->appendPlainText(t);
    });
    connect(m_tarefas, &ZkTasks::memo, this, [this](const QString &nome, const QString &t) {
        if (QPlainTextEdit *m = m_memos.value(nome))
            m->appendPlainText(t);
    });
    connect(m_tarefas, &ZkTasks::lampada, this, [this](int k, const QString &cor) {
        if (QLabel *l = m_lampadas.value(k))
            pintar(l, cor);
    });
    connect(m_tarefas, &ZkTasks::servidorMudou, this, [this](quint16 porta, bool ouvindo) {
        pintar(m_spidhServer, ouvindo ? QStringLiteral("green") : QStringLiteral("red"));
        if (ouvindo) {
            QStringList ps;
            for (quint16 p : m_tarefas->portas())
                ps << QString::number(p);
            m_lbServer->setText(QStringLiteral("Server ZK On Line : ") + ps.join(QLatin1Char(',')));
            setWindowTitle(QStringLiteral("Velmor Controlador ZKTeco - ") + QString::number(porta));
        }
    });
    connect(m_tarefas, &ZkTasks::progresso, this, [this](const QString &rotulo, int valor, int maximo) {
        m_lbProgress->setText(rotulo);
        m_ggProgress->setMaximum(qMax(1, maximo));
        m_ggProgress->setValue(valor);
    });
    connect(m_tarefas, &ZkTasks::terminaisMontados, this, &CTRL_F_ZKTeco::montarPainel);
    connect(m_tarefas->dist(), &drivers::DistribuicaoTerminais::marcadosMudaram, this, [this] {
        for (int k = 1; k < m_marcas.size(); ++k)
            m_marcas[k]->setChecked(m_tarefas->dist()->terminal(k).marcado);
    });

    connect(btnCarga, &QPushButton::clicked, this, [this] { m_tarefas->dist()->Atualizacao_Total_Eqptos(); });
    connect(btnPendentes, &QPushButton::clicked, this, [this] { m_tarefas->dist()->Habilitar_Carga_Pessoa(); });
    connect(btnC, &QPushButton::clicked, this, [this] { m_tarefas->Atualizando_Data_Hora(); });
    connect(btnTeste, &QPushButton::clicked, this, [this] { m_tarefas->Teste(m_edtTeste->text()); });
    connect(btnPanico, &QPushButton::clicked, this, [this] { m_tarefas->Panico(); });
    connect(btnLimpar, &QPushButton::clicked, this, [this] {
        for (const char *n : {"/iclock/getrequest", "DoneWithPost", "Outros", "Eventos On Line", "Memo2", "Memo3"})
            m_memos.value(QLatin1String(n))->clear();
    });

    m_tarefas->Monta_Equipamentos();
}

CTRL_F_ZKTeco::~CTRL_F_ZKTeco()
{
    if (RequestQueue *f = requestQueue())
        f->Fechar();
    if (m_tarefas)
        m_tarefas->fechar();
}

void CTRL_F_ZKTeco::registrarJanela()
{
    monitor::WindowRegistry *reg = monitor::WindowRegistry::instance();
    qulonglong handle = 0;
    for (const QWidget *w = this; w && reg && !(handle = reg->handleOf(w)); w = w->parentWidget()) {
    }
    sendToMain(Json_0032(QStringLiteral("A"), QString::number(handle)));
}

void CTRL_F_ZKTeco::montarPainel()
{
    for (QLabel *l : std::as_const(m_lampadas))
        if (l)
            delete l->parentWidget();
    m_lampadas = {nullptr};
    m_marcas = {nullptr};
    drivers::DistribuicaoTerminais *d = m_tarefas->dist();
    for (int k = 1; k <= d->auxRecCountEqpto(); ++k) {
        const QString nn = QStringLiteral("%1").arg(k, 2, 10, QLatin1Char('0'));
        auto *linha = new QWidget(m_sbxPanel);
        auto *h = new QHBoxLayout(linha);
        h->setContentsMargins(5, 0, 0, 0);
        auto *l = new QLabel(QString::number(k), linha);
        l->setObjectName(QStringLiteral("Term") + nn);
        l->setFixedSize(30, 15);
        l->setAlignment(Qt::AlignCenter);
        pintar(l, QStringLiteral("blue"));
        auto *c = new QCheckBox(d->terminal(k).auxDescricao, linha);
        c->setObjectName(QStringLiteral("lbTerm") + nn);
        c->setFixedHeight(15);
        c->setMinimumWidth(120);
        connect(c, &QCheckBox::toggled, this, [d, k](bool v) { d->setMarcado(k, v); });
        h->addWidget(l);
        h->addWidget(c, 1);
        m_painel->addWidget(linha);
        m_lampadas << l;
        m_marcas << c;
    }
    m_painel->addStretch(1);
}

QWidget *createZkTecoWindow(int tag)
{
    return new CTRL_F_ZKTeco(tag);
}

} // namespace velmor::zkteco
