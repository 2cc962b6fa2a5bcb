#include "VelmorRegra.h"

#include "LoteJanela.h"
#include "MotorRegras.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QThread>
#include <QVBoxLayout>

namespace velmor::regras {

namespace {
// How long destroying the window waits for the engine to end its batch and its connection.
constexpr unsigned long kFimMotorMs = 30000;
} // namespace

VelmorRegra::VelmorRegra(const QSqlDatabase &db, QWidget *parent, IntervalosRegras intervalos)
    : QWidget(parent), m_thread(new QThread), m_motor(std::make_shared<Motor>())
{
    m_motor->janela = this;
    m_motor->contexto = new QObject;
    m_motor->contexto->moveToThread(m_thread);
    m_thread->setObjectName(QStringLiteral("VelmorRegras"));
    // The engine's thread starts once the turn that created this window is over. The monitor
    // opens its driver windows, and their bus clients, in that same turn; an engine that took
    // events before then would broadcast their orders (a visit written off at the exit) to a
    // bus nobody has joined yet, and they would be lost. The calls made meanwhile wait for it
    // in their order.
    QMetaObject::invokeMethod(this, [this] { iniciarThread(); }, Qt::QueuedConnection);
    setWindowTitle(QStringLiteral("Velmor Regras e Eventos"));
    resize(937, 673);
    m_painel = new QWidget(this);
    m_painel->resize(937, 673);

    auto lamp = [](QWidget *pai) {
        auto *l = new QLabel(pai);
        l->setFixedSize(16, 16);
        return l;
    };
    m_lampThread = lamp(m_painel);
    m_lampMonitor = lamp(m_painel);
    m_lampServidor = lamp(m_painel);
    m_lblMonitor = new QLabel(QStringLiteral("Conexão Monitor"), m_painel);
    m_lblServidor = new QLabel(QStringLiteral("Server Regras"), m_painel);
    m_edtPortaSaida = new QLineEdit(m_painel);
    m_edtPortaSaida->setReadOnly(true);
    m_btnServidor = new QPushButton(QStringLiteral("Conectar"), m_painel);
    m_btnDistribuicao = new QPushButton(QStringLiteral("Distribuição"), m_painel);
    m_btnLimpar = new QPushButton(QStringLiteral("Limpar"), m_painel);
    m_btnExecucao0003B = new QPushButton(QStringLiteral("Execução 0003B"), m_painel);
    m_btnExecucao0003B->setVisible(false);
    m_lstLogRegras = new QListWidget(m_painel);
    m_lstLogRegras->setSortingEnabled(true);
    m_grid = new QTableWidget(m_painel);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_mmEnvioMonitorEventos = new QPlainTextEdit(m_painel);
    m_mmEnvioMonitorEventos->setReadOnly(true);
    m_chkExibir = new QCheckBox(QStringLiteral("Exibir Monitor Regras Enviando Eventos"), m_painel);
    // The log, the grid and the memo follow the decisions once per screen refresh, so a
    // decision never waits for the window (see LoteJanela).
    m_loteLog = new ListaLote(m_lstLogRegras, 50, this);
    m_loteEnvio = new MemoLote(m_mmEnvioMonitorEventos, 35, this);
    m_loteGrade = new AtualizacaoLote([this] { mostrarRegras(m_ultimaLeitura); }, this);

    auto *topo = new QGridLayout;
    topo->addWidget(m_lampThread, 0, 0);
    topo->addWidget(new QLabel(QStringLiteral("Thread Atividade"), m_painel), 0, 1);
    topo->addWidget(m_lampMonitor, 1, 0);
    topo->addWidget(m_lblMonitor, 1, 1);
    topo->addWidget(m_lampServidor, 2, 0);
    topo->addWidget(m_lblServidor, 2, 1);
    topo->addWidget(new QLabel(QStringLiteral("Porta Server Saída"), m_painel), 0, 2);
    topo->addWidget(m_edtPortaSaida, 1, 2);
    auto *botoes = new QHBoxLayout;
    botoes->addWidget(m_btnServidor);
    botoes->addWidget(m_btnDistribuicao);
    botoes->addWidget(m_btnLimpar);
    botoes->addWidget(m_chkExibir);
    botoes->addStretch();
    auto *corpo = new QVBoxLayout(m_painel);
    corpo->addLayout(topo);
    corpo->addLayout(botoes);
    corpo->addWidget(m_lstLogRegras, 3);
    corpo->addWidget(m_grid, 1);
    corpo->addWidget(m_mmEnvioMonitorEventos, 2);
    lampada(m_lampThread, "red");
    lampada(m_lampMonitor, "red");
    lampada(m_lampServidor, "red");

    // The engine is built on its thread, so that its connection, sockets and timers belong
    // there; what it says reaches this window as queued signals.
    const QString conexao = db.connectionName();
    naThread([conexao, intervalos](Motor &m) {
        auto *n = new NucleoRegras(conexao, nullptr, intervalos);
        m.nucleo = n;
        // Connected while the window is known to be there; its end then undoes the connections.
        QMutexLocker l(&m.lock);
        VelmorRegra *const self = m.janela;
        if (!self)
            return;
        self->ligar(n);
    });
    connect(m_btnExecucao0003B, &QPushButton::clicked, this, [this] { noMotor([](NucleoRegras &n) { n.Execucao0003B(); }); });
    connect(m_btnServidor, &QPushButton::clicked, this,
            [this] { noMotor([](NucleoRegras &n) { n.Abrir_Server_Regras(); }); });
    connect(m_btnLimpar, &QPushButton::clicked, this, [this] {
        m_loteLog->limpar();
        m_loteEnvio->limpar();
    });
}

void VelmorRegra::ligar(NucleoRegras *n)
{
        connect(n, &NucleoRegras::logLinha, this, &VelmorRegra::Lista_Logs);
        connect(n, &NucleoRegras::lampadaThread, this,
                [this](bool verde) { lampada(m_lampThread, verde ? "lime" : "red"); });
        connect(n, &NucleoRegras::portaCliente, this,
                [this](quint16 p) { m_edtPortaSaida->setText(QString::number(p)); });
        connect(n, &NucleoRegras::estadoServidor, this, [this](bool escutando, quint16 porta) {
            lampada(m_lampServidor, escutando ? "lime" : "red");
            m_btnServidor->setText(escutando ? QStringLiteral("Desconectar") : QStringLiteral("Conectar"));
            if (escutando)
                m_lblServidor->setText(QStringLiteral("Server Regras : ") + QString::number(porta));
        });
        connect(n, &NucleoRegras::estadoMonitor, this, [this](bool conectado, quint16 porta) {
            lampada(m_lampMonitor, conectado ? "lime" : "red");
            m_lampMonitorAmarela = false;
            m_lblMonitor->setText(QStringLiteral("Conexão Monitor : ") + QString::number(porta));
        });
        // While the bus server is being sought the lamp blinks yellow and red, one step a try.
        connect(n, &NucleoRegras::tentativaMonitor, this, [this](quint16 porta) {
            m_lampMonitorAmarela = !m_lampMonitorAmarela;
            lampada(m_lampMonitor, m_lampMonitorAmarela ? "yellow" : "red");
            m_lblMonitor->setText(QStringLiteral("Conexão Monitor : ") + QString::number(porta));
        });
        connect(n, &NucleoRegras::textoEnviado, this, [this](const QString &texto) {
            if (!m_chkExibir->isChecked())
                return;
            m_loteEnvio->adicionar(QStringLiteral("---------------------------\n") + texto);
        });
        connect(n, &NucleoRegras::regrasLidas, this, [this](const Leitura &l) {
            m_ultimaLeitura = l;
            m_loteGrade->pedir();
        });
}

void VelmorRegra::iniciarThread()
{
    if (m_thread && !m_thread->isRunning() && !m_thread->isFinished())
        m_thread->start();
}

VelmorRegra::~VelmorRegra()
{
    Fechar_Conexoes();
}

void VelmorRegra::naThread(std::function<void(Motor &)> f)
{
    QMetaObject::invokeMethod(m_motor->contexto, [m = m_motor, f = std::move(f)] { f(*m); }, Qt::QueuedConnection);
}

void VelmorRegra::noMotor(std::function<void(NucleoRegras &)> f)
{
    if (!m_thread)
        return;
    naThread([f = std::move(f)](Motor &m) {
        if (m.nucleo)
            f(*m.nucleo);
    });
}

void VelmorRegra::setDifusao(NucleoRegras::Difusao d)
{
    // The broadcast runs on this window's thread (where the bus server lives), in the order
    // the engine sends: one queued call per message, none once the window is gone.
    auto difusao = [m = std::weak_ptr<Motor>(m_motor), d = std::move(d)](const QString &texto) {
        const std::shared_ptr<Motor> motor = m.lock();
        if (!motor)
            return;
        QMutexLocker l(&motor->lock);
        if (motor->janela)
            QMetaObject::invokeMethod(motor->janela, [d, texto] { d(texto); }, Qt::QueuedConnection);
    };
    noMotor([difusao](NucleoRegras &n) { n.setDifusao(difusao); });
}

void VelmorRegra::setTemBravas(bool v)
{
    noMotor([v](NucleoRegras &n) { n.setTemBravas(v); });
}

void VelmorRegra::iniciar()
{
    noMotor([](NucleoRegras &n) { n.iniciar(); });
}

void VelmorRegra::Fechar_Conexoes()
{
    if (!m_thread)
        return;
    // Closed before its thread ever started: it starts now, so that what was queued to it runs.
    iniciarThread();
    // The engine ends on its own thread after the calls already queued to it: its batch is
    // committed or rolled back whole and its connection closed there; then the thread ends.
    naThread([](Motor &m) {
        delete m.nucleo;
        m.nucleo = nullptr;
        {
            QMutexLocker l(&m.lock);
            m.janela = nullptr;
        }
        delete m.contexto;
        m.contexto = nullptr;
        QThread::currentThread()->quit();
    });
    if (m_thread->wait(kFimMotorMs)) {
        delete m_thread;
    } else {
        // A stuck engine is reported and its thread left to end on its own, telling this
        // window nothing more.
        qCritical("Regras: o motor não terminou em %lu ms", kFimMotorMs);
        {
            QMutexLocker l(&m_motor->lock);
            m_motor->janela = nullptr;
        }
        connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
    }
    m_thread = nullptr;
    // What the engine said last (the last batch's broadcasts among it) is delivered before
    // the window goes.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void VelmorRegra::Lista_Logs(const QString &linha)
{
    m_loteLog->adicionar(linha);
}

void VelmorRegra::mostrarRegras(const Leitura &l)
{
    // Like a grid on the decision query: it shows what the last read left, empty after a
    // failed read or when no row matched.
    if (l.todas.isEmpty()) {
        m_grid->clear();
        m_grid->setRowCount(0);
        m_grid->setColumnCount(0);
        m_colunasGrade.clear();
        return;
    }
    const QSqlRecord &cab = l.todas.first().registro();
    QStringList nomes;
    for (int c = 0; c < cab.count(); ++c)
        nomes << cab.fieldName(c);
    // The same query as the last one shown (the usual case) keeps its columns; only the
    // cells change.
    if (nomes != m_colunasGrade) {
        m_grid->clear();
        m_grid->setRowCount(0);
        m_grid->setColumnCount(int(nomes.size()));
        m_grid->setHorizontalHeaderLabels(nomes);
        m_colunasGrade = nomes;
    }
    m_grid->setRowCount(int(l.todas.size()));
    for (int r = 0; r < l.todas.size(); ++r) {
        for (int c = 0; c < cab.count(); ++c) {
            const QByteArray nome = nomes[c].toLatin1();
            const QString texto = l.todas[r][nome.constData()];
            if (QTableWidgetItem *item = m_grid->item(r, c))
                item->setText(texto);
            else
                m_grid->setItem(r, c, new QTableWidgetItem(texto));
        }
    }
}

void VelmorRegra::lampada(QLabel *l, const char *cor)
{
    l->setStyleSheet(QStringLiteral("background:%1;border-radius:8px;").arg(QLatin1String(cor)));
}

void VelmorRegra::closeEvent(QCloseEvent *event)
{
    emit solicitaFechamento(kTag);
    event->ignore();
}

void VelmorRegra::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int left = width() >= 938 ? (width() - 937) / 2 : 0;
    const int top = height() > 673 ? (height() - 673) / 2 : 0;
    m_painel->move(left, top);
}

} // namespace velmor::regras
