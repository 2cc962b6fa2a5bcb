#include "CTRL_F_Antena_Nice.h"

#include "BusClient.h"
#include "LoteJanela.h"
#include "Mensagem.h"
#include "MonitorContext.h"
#include "RequestQueue.h"
#include "SaidaRegras.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace velmor::antena {

namespace {
QPlainTextEdit *memo(QWidget *parent, const QString &nome)
{
    auto *m = new QPlainTextEdit(parent);
    m->setObjectName(nome);
    m->setReadOnly(true);
    return m;
}

QComboBox *lista(QWidget *parent, const QString &nome, const QStringList &itens, int inicial = 0)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(nome);
    c->addItems(itens);
    c->setCurrentIndex(inicial);
    return c;
}

QString corCss(const QString &cor)
{
    return cor == QLatin1String("green") ? QStringLiteral("#008000") : cor;
}

const QString kForaDaRede = QStringLiteral("Equipamento fora da rede!");
} // namespace

CTRL_F_Antena_Nice::CTRL_F_Antena_Nice(int tag, QWidget *parent, const AntenaTasks::Intervalos *intervalos)
    : DriverFrame(tag, QStringLiteral("Velmor Conexões Socket"), parent)
{
    resize(673, height());
    monitor::MonitorContext *ctx = monitor::MonitorContext::instance();
    const QSqlDatabase db = ctx ? ctx->db() : QSqlDatabase::database();

    m_abas = new QTabWidget(this);
    auto *principal = new QWidget(m_abas);
    auto *lp = new QHBoxLayout(principal);
    auto *rolagem = new QScrollArea(principal);
    rolagem->setObjectName(QStringLiteral("sbxPanel"));
    auto *caixa = new QWidget(rolagem);
    m_paineis = new QVBoxLayout(caixa);
    m_paineis->setSpacing(1);
    m_paineis->addStretch(1);
    rolagem->setWidget(caixa);
    rolagem->setWidgetResizable(true);
    rolagem->setFixedWidth(180);
    lp->addWidget(rolagem);
    auto *direita = new QVBoxLayout;
    m_mmRequisicao = memo(principal, QStringLiteral("mmRequisicao"));
    m_mmLog = memo(principal, QStringLiteral("mmLog"));
    m_loteRequisicao = new MemoLote(m_mmRequisicao, 500, this);
    m_loteLog = new MemoLote(m_mmLog, 500, this);
    direita->addWidget(m_mmRequisicao, 1);
    direita->addWidget(m_mmLog, 1);
    auto *botoes = new QHBoxLayout;
    m_cxKaRespOn = new QCheckBox(QStringLiteral("Keep Alive response *"), principal);
    m_cxKaRespOn->setObjectName(QStringLiteral("cxKaRespOn"));
    m_cxKaRespOn->setChecked(true);
    auto *btnDataHora = new QPushButton(QStringLiteral("data e hora"), principal);
    auto *btnSeguranca = new QPushButton(QStringLiteral("Limpeza de Segurança"), principal);
    btnSeguranca->setObjectName(QStringLiteral("btnSeguranca"));
    btnSeguranca->setToolTip(QStringLiteral("Excluir dispositivos já excluídos"));
    botoes->addWidget(m_cxKaRespOn);
    botoes->addWidget(btnDataHora);
    botoes->addWidget(btnSeguranca);
    direita->addLayout(botoes);
    lp->addLayout(direita, 1);
    m_abas->addTab(principal, QStringLiteral("Principal"));

    auto *logs = new QWidget(m_abas);
    montarLogs(logs);
    m_abas->addTab(logs, QStringLiteral("Logs Off Line"));
    auto *setup = new QWidget(m_abas);
    montarSetup(setup);
    m_abas->addTab(setup, QStringLiteral("Configurações básicas"));
    m_abas->setCurrentIndex(0);
    body()->addWidget(m_abas, 1);
    connect(m_abas, &QTabWidget::currentChanged, this, &CTRL_F_Antena_Nice::PageControl1Change);

    // The logic, on the frame's queue and connections.
    RequestQueue *fila = requestQueue([this](const THttpDadosPtr &t) {
        if (m_tarefas)
            m_tarefas->Processar_Solicitacao(t);
    });
    m_tarefas = intervalos ? new AntenaTasks(db, fila, *intervalos, this) : new AntenaTasks(db, fila, this);
    connectBus();
    connectRules();
    m_saida = new drivers::SaidaRegras(this);
    m_saida->setCliente(rulesClient());
    connect(m_saida, &drivers::SaidaRegras::registro, this, &CTRL_F_Antena_Nice::Listar_Logs);
    m_tarefas->enviarRegras = [this](const QString &m) { return m_saida->enviar(m); };
    connect(busClient(), &BusClient::messageReceived, m_tarefas, &AntenaTasks::receberMensagem);
    connect(m_tarefas, &AntenaTasks::registro, this, &CTRL_F_Antena_Nice::Listar_Logs);
    connect(m_tarefas, &AntenaTasks::requisicao, this, &CTRL_F_Antena_Nice::EscreveMemo);
    connect(m_tarefas, &AntenaTasks::memo1, this, [this](const QString &t) { m_loteMemo1->adicionar(t); });
    connect(m_tarefas, &AntenaTasks::logsMudaram, this, &CTRL_F_Antena_Nice::mostrarLogs);
    connect(m_tarefas, &AntenaTasks::setupLido, this, [this](int, const Setup &s) {
        mostrarSetup(s);
        unsetCursor();
    });
    connect(m_cxKaRespOn, &QCheckBox::toggled, this, [this](bool b) { m_tarefas->link()->respostaKeepAlive = b; });
    connect(m_tarefas->link(), &AntenaLink::corMudou, this, [this](int k, const QString &cor) {
        if (k >= 1 && k <= m_pn.size())
            m_pn.at(k - 1)->setStyleSheet(QStringLiteral("background:%1;").arg(corCss(cor)));
        if (cor != QLatin1String("green"))
            raise();
    });
    connect(btnDataHora, &QPushButton::clicked, this, [this] { m_tarefas->Atualizacao_Data_Hora(1); });
    connect(btnSeguranca, &QPushButton::clicked, this, [this] { m_tarefas->Limpeza_Seguranca(); });

    m_tarefas->iniciar();
    montarPaineis();
}

CTRL_F_Antena_Nice::~CTRL_F_Antena_Nice()
{
    if (RequestQueue *f = requestQueue())
        f->Fechar();
    if (m_tarefas)
        m_tarefas->fechar();
}

void CTRL_F_Antena_Nice::montarPaineis()
{
    for (int k = 1; k <= m_tarefas->quantidade(); ++k) {
        const AntenaDados::Antena &a = m_tarefas->antena(k);
        const QString n = QStringLiteral("%1").arg(k, 2, 10, QLatin1Char('0'));
        auto *linha = new QHBoxLayout;
        auto *pn = new QFrame(this);
        pn->setObjectName(QStringLiteral("Term") + n);
        pn->setFixedSize(30, 15);
        pn->setFrameShape(QFrame::Panel);
        pn->setFrameShadow(QFrame::Sunken);
        pn->setLineWidth(2);
        pn->setStyleSheet(QStringLiteral("background:%1;").arg(corCss(m_tarefas->link()->cor(k))));
        auto *rotulo = new QLabel(QString::number(k), pn);
        rotulo->setFont(QFont(QStringLiteral("Tahoma"), 5));
        auto *chk = new QCheckBox(a.descricao, this);
        chk->setObjectName(QStringLiteral("lbTerm") + n);
        chk->setFixedSize(120, 15);
        chk->setFont(QFont(QStringLiteral("Tahoma"), 7));
        chk->setToolTip(a.ip + QLatin1Char(':') + QString::number(a.porta));
        linha->addWidget(pn);
        linha->addWidget(chk);
        m_paineis->insertLayout(m_paineis->count() - 1, linha);
        m_pn.append(pn);
    }
}

void CTRL_F_Antena_Nice::montarLogs(QWidget *aba)
{
    auto *l = new QVBoxLayout(aba);
    auto *topo = new QHBoxLayout;
    m_cbEqp1 = new QComboBox(aba);
    m_cbEqp1->setObjectName(QStringLiteral("cbID_CODIGO_EQP_1"));
    auto *btn = new QPushButton(QStringLiteral("Download logs"), aba);
    topo->addWidget(m_cbEqp1, 1);
    topo->addWidget(btn);
    l->addLayout(topo);
    m_lvLogs = new QTableWidget(0, 7, aba);
    m_lvLogs->setObjectName(QStringLiteral("lvLogs"));
    m_lvLogs->setHorizontalHeaderLabels({QStringLiteral("#"), QStringLiteral("Log type"), QStringLiteral("Access type"),
                                         QStringLiteral("Date"), QStringLiteral("Time"), QStringLiteral("User ID"),
                                         QStringLiteral("Read mark")});
    l->addWidget(m_lvLogs, 2);
    m_memo1 = memo(aba, QStringLiteral("Memo1"));
    m_loteMemo1 = new MemoLote(m_memo1, 500, this);
    l->addWidget(m_memo1, 1);
    connect(btn, &QPushButton::clicked, this, [this] {
        const int k = antenaEscolhida(m_cbEqp1);
        if (k > 0) {
            setCursor(Qt::WaitCursor);
            m_tarefas->Carregar_logs_OffLine(k);
        }
    });
}

void CTRL_F_Antena_Nice::montarSetup(QWidget *aba)
{
    auto *g = new QGridLayout(aba);
    m_cbEqp2 = new QComboBox(aba);
    m_cbEqp2->setObjectName(QStringLiteral("cbID_CODIGO_EQP_2"));
    g->addWidget(m_cbEqp2, 0, 0, 1, 2);
    QStringList niveis, potencias;
    for (int i = 1; i <= 5; ++i)
        niveis << QString::number(i);
    for (int i = 1; i <= 16; ++i)
        potencias << QString::number(i);
    m_buzzer = lista(aba, QStringLiteral("cbSetupA_BuzzerLvl"), niveis);
    m_wiegOut = lista(aba, QStringLiteral("cbSetupA_WiegOut"), {QStringLiteral("26 bits"), QStringLiteral("34 bits"), QStringLiteral("66 bits")});
    m_devLang = lista(aba, QStringLiteral("cbSetupA_DevLang"), {QStringLiteral("Brazilian Portuguese"), QStringLiteral("English"),
                                                                QStringLiteral("Spanish"), QStringLiteral("Italian")});
    m_channel = lista(aba, QStringLiteral("cbSetupA_Channel"), {QStringLiteral("BR"), QStringLiteral("EU"), QStringLiteral("USA"),
                                                                QStringLiteral("Emirates")});
    m_channel->setEnabled(false);
    m_wiegOutMem = lista(aba, QStringLiteral("cbSetupA_WiegOutMem"), {QStringLiteral("TID"), QStringLiteral("EPC")});
    // These three start without a selection.
    m_relayTm = lista(aba, QStringLiteral("cbSetupA_RelayTm"), {QStringLiteral("Off")}, -1);
    m_doorSen = lista(aba, QStringLiteral("cbSetupA_DoorSen"), {QStringLiteral("Off")}, -1);
    m_passback = lista(aba, QStringLiteral("cbSetupA_PassbackTime"), {QStringLiteral("Off")}, -1);
    m_power = lista(aba, QStringLiteral("cbSetupA_PowerLvl"), potencias);
    auto caixa = [aba](const QString &nome, const QString &texto) {
        auto *c = new QCheckBox(texto, aba);
        c->setObjectName(nome);
        return c;
    };
    m_groupsOn = caixa(QStringLiteral("cxSetupA_GroupsOn"), QStringLiteral("Groups enabled"));
    m_rtLogOn = caixa(QStringLiteral("cxSetupA_RtLogOn"), QStringLiteral("Real time log enabled"));
    m_buzzerDS = caixa(QStringLiteral("cxSetupA_BuzzerDS"), QStringLiteral("Buzzer for Door sensor"));
    m_sendNotEnrolled = caixa(QStringLiteral("cxSetupA_SendNotEnrolledTag"), QStringLiteral("Send not enrolled tag  (?)"));
    m_sendNotEnrolled->setToolTip(QStringLiteral("Trigger input must be on"));
    m_val24 = caixa(QStringLiteral("cxSetupA_Val24bits"), QStringLiteral("Validation in 24 bits"));
    const QList<QPair<QString, QWidget *>> campos = {
        {QStringLiteral("Buzzer Level:"), m_buzzer},        {QStringLiteral("Wiegand output:"), m_wiegOut},
        {QStringLiteral("Device language:"), m_devLang},     {QStringLiteral("RF channel:"), m_channel},
        {QStringLiteral("Wiegand output memory:"), m_wiegOutMem}, {QStringLiteral("Relay time:"), m_relayTm},
        {QStringLiteral("Door sensor:"), m_doorSen},         {QStringLiteral("Passback time:"), m_passback},
        {QStringLiteral("Power level:"), m_power}};
    int r = 1;
    for (const auto &[rotulo, w] : campos) {
        g->addWidget(new QLabel(rotulo, aba), r, 0);
        g->addWidget(w, r++, 1);
    }
    for (QCheckBox *c : {m_groupsOn, m_rtLogOn, m_buzzerDS, m_sendNotEnrolled, m_val24})
        g->addWidget(c, r++, 0, 1, 2);
    auto *btnLer = new QPushButton(QStringLiteral("Ler"), aba);
    auto *btnGravar = new QPushButton(QStringLiteral("Gravar"), aba);
    g->addWidget(btnLer, r, 0);
    g->addWidget(btnGravar, r, 1);
    connect(btnLer, &QPushButton::clicked, this, [this] {
        const int k = antenaEscolhida(m_cbEqp2);
        if (k <= 0 || !m_tarefas->lerSetup(k)) {
            ShowMessage(kForaDaRede);
            return;
        }
        setCursor(Qt::WaitCursor);
    });
    connect(btnGravar, &QPushButton::clicked, this, [this] {
        const int k = antenaEscolhida(m_cbEqp2);
        if (k <= 0 || !m_tarefas->gravarSetup(k, setupDaTela()))
            ShowMessage(kForaDaRede);
    });
}

int CTRL_F_Antena_Nice::antenaEscolhida(QComboBox *l) const
{
    if (l->currentIndex() < 0 || l->currentText() == QLatin1String("DESCONECTADO"))
        return 0;
    return l->currentIndex() + 1;
}

void CTRL_F_Antena_Nice::PageControl1Change()
{
    QComboBox *l = m_abas->currentIndex() == 1 ? m_cbEqp1 : m_abas->currentIndex() == 2 ? m_cbEqp2 : nullptr;
    if (!l)
        return;
    l->clear();
    for (int k = 1; k <= m_tarefas->quantidade(); ++k)
        l->addItem(m_tarefas->link()->verde(k) ? m_tarefas->antena(k).descricao : QStringLiteral("DESCONECTADO"));
    l->setCurrentIndex(l->count() > 0 ? 0 : -1);
}

void CTRL_F_Antena_Nice::mostrarLogs(int k)
{
    const QList<AntenaTasks::LinhaLog> &logs = m_tarefas->logs(k);
    m_lvLogs->setRowCount(int(logs.size()));
    for (int i = 0; i < logs.size(); ++i) {
        const AntenaTasks::LinhaLog &l = logs.at(i);
        const RegistroLog &r = l.registro;
        const QStringList c = {QString::number(l.numero), rtagLogType(r.tipo), rtagAccessType(r.acesso), r.data, r.hora,
                               r.tipo == 4 ? QString() : r.usuarioTexto(), r.lido ? QStringLiteral("R") : QString()};
        for (int j = 0; j < c.size(); ++j)
            m_lvLogs->setItem(i, j, new QTableWidgetItem(c.at(j)));
    }
    unsetCursor();
}

Setup CTRL_F_Antena_Nice::setupDaTela() const
{
    Setup s;
    s.buzzer = m_buzzer->currentIndex();
    s.wiegandSaida = m_wiegOut->currentIndex();
    s.grupos = m_groupsOn->isChecked();
    s.idioma = m_devLang->currentIndex();
    s.canal = m_channel->currentIndex();
    s.logTempoReal = m_rtLogOn->isChecked();
    s.buzzerSensor = m_buzzerDS->isChecked();
    s.memoriaWiegand = m_wiegOutMem->currentIndex();
    s.enviarNaoCadastrada = m_sendNotEnrolled->isChecked();
    s.validacao24 = m_val24->isChecked();
    s.tempoRele = m_relayTm->currentIndex();
    s.sensorPorta = m_doorSen->currentIndex();
    s.passback = m_passback->currentIndex();
    s.potencia = m_power->currentIndex();
    return s;
}

void CTRL_F_Antena_Nice::mostrarSetup(const Setup &s)
{
    m_buzzer->setCurrentIndex(s.buzzer);
    m_wiegOut->setCurrentIndex(s.wiegandSaida);
    m_groupsOn->setChecked(s.grupos);
    m_devLang->setCurrentIndex(s.idioma);
    m_channel->setCurrentIndex(s.canal);
    m_rtLogOn->setChecked(s.logTempoReal);
    m_buzzerDS->setChecked(s.buzzerSensor);
    m_wiegOutMem->setCurrentIndex(s.memoriaWiegand);
    m_sendNotEnrolled->setChecked(s.enviarNaoCadastrada);
    m_val24->setChecked(s.validacao24);
    m_relayTm->setCurrentIndex(s.tempoRele);
    m_doorSen->setCurrentIndex(s.sensorPorta);
    m_passback->setCurrentIndex(s.passback);
    m_power->setCurrentIndex(s.potencia);
}

void CTRL_F_Antena_Nice::EscreveMemo(const QString &texto)
{
    m_loteRequisicao->adicionar(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(" - ") + texto);
}

void CTRL_F_Antena_Nice::Listar_Logs(const QString &texto)
{
    m_loteLog->adicionar(QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) + QStringLiteral(" - ")
                         + texto);
}

QWidget *createAntenaNiceWindow(int tag)
{
    return new CTRL_F_Antena_Nice(tag);
}

} // namespace velmor::antena
