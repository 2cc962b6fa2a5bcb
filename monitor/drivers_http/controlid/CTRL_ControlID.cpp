#include "CTRL_ControlID.h"
#include "ConfControlID.h"

#include "BusClient.h"
#include "FiltroBarramento.h"
#include "Funcoes.h"
#include "MonitorContext.h"
#include "RequestQueue.h"
#include "SaidaRegras.h"
#include "SenhasParametros.h"
#include "ServidorEventos.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace velmor::controlid {

namespace {
std::function<QWidget *(VelmorControlID *)> &configurador()
{
    static std::function<QWidget *(VelmorControlID *)> f;
    return f;
}

QPlainTextEdit *memo(QWidget *parent, const QString &nome)
{
    auto *m = new QPlainTextEdit(parent);
    m->setObjectName(nome);
    m->setReadOnly(true);
    return m;
}

void pintar(QLabel *l, const QString &cor)
{
    l->setProperty("cor", cor);
    l->setStyleSheet(QStringLiteral("background:%1;border-radius:6px;").arg(cor));
}
} // namespace

void VelmorControlID::setConfigurador(std::function<QWidget *(VelmorControlID *)> fabrica)
{
    configurador() = std::move(fabrica);
}

VelmorControlID::VelmorControlID(int tag, QWidget *parent, const ControlIdTasks::Intervalos *intervalos)
    : DriverFrame(tag, QStringLiteral("VelmorControlID"), parent)
{
    monitor::MonitorContext *ctx = monitor::MonitorContext::instance();
    const QSqlDatabase db = ctx ? ctx->db() : QSqlDatabase::database();

    auto lamp = [this](const QString &nome) {
        auto *l = new QLabel(this);
        l->setObjectName(nome);
        l->setFixedSize(12, 12);
        pintar(l, QStringLiteral("red"));
        return l;
    };
    auto *topo = new QGridLayout;
    m_spRegras = lamp(QStringLiteral("spMonitorRegras"));
    m_spOff = lamp(QStringLiteral("spHTTP_Off"));
    m_spOn = lamp(QStringLiteral("spHTTP_On"));
    m_lbOff = new QLabel(QStringLiteral("Server Http Off Line"), this);
    m_lbOn = new QLabel(QStringLiteral("Server Http On Line"), this);
    topo->addWidget(m_spRegras, 0, 0);
    topo->addWidget(new QLabel(QStringLiteral("Server Regras"), this), 0, 1);
    topo->addWidget(m_spOff, 1, 0);
    topo->addWidget(m_lbOff, 1, 1);
    topo->addWidget(m_spOn, 2, 0);
    topo->addWidget(m_lbOn, 2, 1);
    body()->addLayout(topo);

    auto *meio = new QHBoxLayout;
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("sbxPanel"));
    m_sbxPanel = new QWidget(scroll);
    m_paineis = new QVBoxLayout(m_sbxPanel);
    m_paineis->addStretch(1);
    scroll->setWidget(m_sbxPanel);
    scroll->setWidgetResizable(true);
    scroll->setFixedWidth(200);
    meio->addWidget(scroll);
    auto *botoes = new QVBoxLayout;
    auto *btnConfig = new QPushButton(QStringLiteral("Configurações"), this);
    auto *btnMonta = new QPushButton(QStringLiteral("Monta Equipamento"), this);
    auto *btnWeb = new QPushButton(QStringLiteral("Abre WebPage"), this);
    auto *btnExtracao = new QPushButton(QStringLiteral("Extração eventos OFF Line"), this);
    auto *btnLimpa = new QPushButton(QStringLiteral("Limpa"), this);
    m_chkLog = new QCheckBox(QStringLiteral("Gerar Log"), this);
    m_chkLog->setObjectName(QStringLiteral("chkLog"));
    m_chkLog->setChecked(true);
    for (QWidget *w : std::initializer_list<QWidget *>{btnConfig, btnMonta, btnWeb, btnExtracao, btnLimpa, m_chkLog})
        botoes->addWidget(w);
    botoes->addStretch(1);
    meio->addLayout(botoes);
    body()->addLayout(meio);

    auto *abas = new QTabWidget(this);
    auto *pLogs = new QWidget(abas);
    auto *ll = new QGridLayout(pLogs);
    m_mmLog = memo(pLogs, QStringLiteral("mmLogControlID"));
    m_mmOff = memo(pLogs, QStringLiteral("mmExecucaoOffLine"));
    m_mmOn = memo(pLogs, QStringLiteral("mmExecucaoOnLine"));
    m_mmPassos = memo(pLogs, QStringLiteral("mmPassos"));
    ll->addWidget(m_mmLog, 0, 0, 1, 3);
    ll->addWidget(new QLabel(QStringLiteral("Eventos Off Line"), pLogs), 1, 0);
    ll->addWidget(new QLabel(QStringLiteral("Eventos On Line"), pLogs), 1, 1);
    ll->addWidget(new QLabel(QStringLiteral("Execução"), pLogs), 1, 2);
    ll->addWidget(m_mmOff, 2, 0);
    ll->addWidget(m_mmOn, 2, 1);
    ll->addWidget(m_mmPassos, 2, 2);
    abas->addTab(pLogs, QStringLiteral("Logs Execução"));
    auto *pOff = new QWidget(abas);
    auto *lo = new QVBoxLayout(pOff);
    lo->addWidget(new QLabel(QStringLiteral("Integração de Eventos Já Ocorridos"), pOff));
    const QStringList colunas = {QStringLiteral("#"), QStringLiteral("time"), QStringLiteral("event"),
                                 QStringLiteral("device_id"), QStringLiteral("identifier_id"), QStringLiteral("user_id"),
                                 QStringLiteral("portal_id"), QStringLiteral("identification_rule_id"),
                                 QStringLiteral("card"), QStringLiteral("Pânico"), QStringLiteral("id_codigo_eqp"),
                                 QStringLiteral("id_codigo_dsp"), QStringLiteral("E/S/X")};
    m_lvLogs = new QTreeWidget(pOff);
    m_lvLogs->setObjectName(QStringLiteral("lv_access_logs"));
    m_lvLogs->setHeaderLabels(colunas);
    m_lvLogs->setRootIsDecorated(false);
    m_lvAlarmes = new QTreeWidget(pOff);
    m_lvAlarmes->setObjectName(QStringLiteral("lv_access_Alarm_logs"));
    m_lvAlarmes->setHeaderLabels(colunas.mid(0, 9));
    m_lvAlarmes->setRootIsDecorated(false);
    m_edtTotLogs = new QLineEdit(QStringLiteral("0"), pOff);
    m_edtTotLogs->setObjectName(QStringLiteral("edtTotLogs"));
    m_edtTotLogs->setReadOnly(true);
    m_edtTotAlarmes = new QLineEdit(QStringLiteral("0"), pOff);
    m_edtTotAlarmes->setObjectName(QStringLiteral("edtTotAlarmLogs"));
    m_edtTotAlarmes->setReadOnly(true);
    m_gg = new QProgressBar(pOff);
    m_gg->setObjectName(QStringLiteral("ggIntegracao"));
    lo->addWidget(m_lvLogs, 2);
    lo->addWidget(m_edtTotLogs);
    lo->addWidget(m_lvAlarmes, 1);
    lo->addWidget(m_edtTotAlarmes);
    lo->addWidget(m_gg);
    abas->addTab(pOff, QStringLiteral("Eventos Off Line"));
    abas->setCurrentIndex(0);
    body()->addWidget(abas, 1);

    // The logic, on the frame's queue and connections.
    RequestQueue *fila = requestQueue([this](const THttpDadosPtr &t) {
        if (m_tarefas)
            m_tarefas->Processar_Solicitacao(t);
    });
    m_tarefas = intervalos ? new ControlIdTasks(db, fila, *intervalos, this) : new ControlIdTasks(db, fila, this);
    connectBus();
    connectRules();
    m_saida = new drivers::SaidaRegras(this);
    m_saida->setCliente(rulesClient());
    connect(m_saida, &drivers::SaidaRegras::registro, this, &VelmorControlID::Show_Status);
    m_tarefas->enviarRegras = [this](const QString &m) { return m_saida->enviar(m); };
    m_tarefas->enviarBarramento = [this](const QString &m) {
        if (!busClient() || !busClient()->send(m)) {
            Show_Status(QStringLiteral("Erro ao enviar mensagem ao Servidor Monitor"));
            return false;
        }
        return true;
    };
    m_tarefas->lerParametro = [](const QString &coluna) {
        monitor::MonitorContext *c = monitor::MonitorContext::instance();
        return c ? c->parametroAtual(coluna) : QString();
    };
    m_tarefas->senhaWeb = [db] { return lerSenhaParametro(db, SenhaPar::WebEquip); };
    drivers::ligarFiltro(busClient(), fila, cm_Filtro, QStringLiteral("A"));
    connect(rulesClient(), &BusClient::connected, this, [this] { pintar(m_spRegras, QStringLiteral("green")); });
    connect(rulesClient(), &BusClient::disconnected, this, [this] { pintar(m_spRegras, QStringLiteral("red")); });

    connect(m_tarefas, &ControlIdTasks::status, this, &VelmorControlID::Show_Status);
    connect(m_tarefas, &ControlIdTasks::execucaoOff, this, &VelmorControlID::Show_Execucao_Off);
    connect(m_tarefas, &ControlIdTasks::execucaoOn, this, &VelmorControlID::Show_Execucao_On);
    connect(m_tarefas, &ControlIdTasks::passos, this, &VelmorControlID::Show_Passos);
    connect(m_tarefas, &ControlIdTasks::listaMontada, this, &VelmorControlID::montarPaineis);
    connect(m_tarefas, &ControlIdTasks::corTerminal, this, [this](int k, bool verde) {
        if (k >= 1 && k <= m_pn.size())
            pintar(m_pn[k - 1], verde ? QStringLiteral("green") : QStringLiteral("red"));
    });
    connect(m_tarefas, &ControlIdTasks::servidorMudou, this, [this](bool online, bool ativo, quint16 porta) {
        pintar(online ? m_spOn : m_spOff, ativo ? QStringLiteral("green") : QStringLiteral("red"));
        (online ? m_lbOn : m_lbOff)
            ->setText((online ? QStringLiteral("Server Http On Line : ") : QStringLiteral("Server Http Off Line : "))
                      + QString::number(porta));
    });
    connect(m_tarefas, &ControlIdTasks::limparLogs, m_lvLogs, &QTreeWidget::clear);
    connect(m_tarefas, &ControlIdTasks::limparAlarmes, m_lvAlarmes, &QTreeWidget::clear);
    connect(m_tarefas, &ControlIdTasks::linhaLog, this, [this](const QStringList &c) {
        // Never more than a page on screen.
        if (m_lvLogs->topLevelItemCount() >= 100)
            m_lvLogs->clear();
        m_lvLogs->addTopLevelItem(new QTreeWidgetItem(c));
        m_gg->setValue(m_lvLogs->topLevelItemCount());
    });
    connect(m_tarefas, &ControlIdTasks::linhaAlarme, this,
            [this](const QStringList &c) { m_lvAlarmes->addTopLevelItem(new QTreeWidgetItem(c)); });
    connect(m_tarefas, &ControlIdTasks::totalLogs, this, [this](int n) {
        m_edtTotLogs->setText(QString::number(n));
        m_gg->setMaximum(qMax(1, n));
    });
    connect(m_tarefas, &ControlIdTasks::totalAlarmes, this, [this](int n) { m_edtTotAlarmes->setText(QString::number(n)); });

    connect(btnConfig, &QPushButton::clicked, this, &VelmorControlID::abrirConfigurador);
    connect(btnMonta, &QPushButton::clicked, this, [this] {
        m_mmLog->clear();
        m_tarefas->adicionar(QStringLiteral("ENCERRA"), 212);
    });
    connect(btnWeb, &QPushButton::clicked, this, [this] {
        ControlIdLink *l = m_tarefas->link();
        for (int k = 1; k <= m_chk.size() && k <= l->quantidade(); ++k)
            if (m_chk[k - 1]->isChecked() && l->verde(k))
                QDesktopServices::openUrl(QUrl(QStringLiteral("http://%1:%2").arg(l->terminal(k).ip, l->terminal(k).porta)));
    });
    connect(btnExtracao, &QPushButton::clicked, this, [this] { m_tarefas->iniciarExtracao(4000); });
    connect(btnLimpa, &QPushButton::clicked, this, [this] {
        for (QPlainTextEdit *m : {m_mmLog, m_mmOff, m_mmOn, m_mmPassos})
            m->clear();
        m_lvLogs->clear();
        m_lvAlarmes->clear();
    });

    m_tarefas->iniciar();
}

VelmorControlID::~VelmorControlID()
{
    if (RequestQueue *f = requestQueue())
        f->Fechar();
    if (m_tarefas)
        m_tarefas->fechar();
    delete m_configurador;
}

void VelmorControlID::abrirConfigurador()
{
    if (m_configurador) {
        delete m_configurador;
        return;
    }
    if (configurador()) {
        m_configurador = configurador()(this);
        return;
    }
    monitor::MonitorContext *ctx = monitor::MonitorContext::instance();
    auto *conf = new TConf_F_ControlID(this, ctx ? ctx->db() : QSqlDatabase::database(), m_tarefas);
    m_configurador = conf;
    conf->show();
}

void VelmorControlID::liberarConfigurador()
{
    m_auxProgramFree = QStringLiteral("CONFIG_CTRLID");
    if (!m_tmDestroyForm) {
        m_tmDestroyForm = new QTimer(this);
        m_tmDestroyForm->setSingleShot(true);
        m_tmDestroyForm->setInterval(0);
        connect(m_tmDestroyForm, &QTimer::timeout, this, [this] {
            if (m_auxProgramFree != QLatin1String("CONFIG_CTRLID"))
                return;
            m_auxProgramFree.clear();
            delete m_configurador;
            show();
        });
    }
    m_tmDestroyForm->start();
}

void VelmorControlID::montarPaineis()
{
    qDeleteAll(m_pn);
    qDeleteAll(m_chk);
    m_pn.clear();
    m_chk.clear();
    ControlIdLink *l = m_tarefas->link();
    for (int k = 1; k <= l->quantidade(); ++k) {
        const ControlIdLink::Terminal &t = l->terminal(k);
        auto *linha = new QHBoxLayout;
        auto *pn = new QLabel(QString::number(k), m_sbxPanel);
        pn->setObjectName(QStringLiteral("Term%1").arg(k, 2, 10, QLatin1Char('0')));
        pn->setFixedSize(30, 15);
        pn->setToolTip(t.descricao);
        pintar(pn, QStringLiteral("green"));
        auto *chk = new QCheckBox(t.descricao, m_sbxPanel);
        chk->setObjectName(QStringLiteral("lbTerm%1").arg(k, 2, 10, QLatin1Char('0')));
        chk->setToolTip(t.ip + QLatin1Char(':') + t.porta);
        linha->addWidget(pn);
        linha->addWidget(chk, 1);
        m_paineis->insertLayout(m_paineis->count() - 1, linha);
        m_pn.append(pn);
        m_chk.append(chk);
    }
}

void VelmorControlID::escrever(QPlainTextEdit *m, int &contador, const QString &texto, bool sempre)
{
    if (!sempre && !m_chkLog->isChecked())
        return;
    if (m->blockCount() > 100)
        m->clear();
    ++contador;
    m->appendPlainText(TamCampo(QString::number(contador), QStringLiteral("NUMBER"), 3) + QStringLiteral(" - ") + texto);
}

void VelmorControlID::Show_Status(const QString &texto)
{
    escrever(m_mmLog, m_contShow, texto, false);
}

void VelmorControlID::Show_Execucao_Off(const QString &texto)
{
    escrever(m_mmOff, m_contShow, texto, false);
}

void VelmorControlID::Show_Execucao_On(const QString &texto)
{
    escrever(m_mmOn, m_contShow, texto, false);
}

void VelmorControlID::Show_Passos(const QString &texto)
{
    escrever(m_mmPassos, m_contPassos, texto, true);
}

QWidget *createControlIdWindow(int tag)
{
    return new VelmorControlID(tag);
}

} // namespace velmor::controlid
