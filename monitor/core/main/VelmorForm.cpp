#include "VelmorForm.h"

#include <QFrame>

#include "../bus/BusServer.h"
#include "../bus/MonitorDispatcher.h"
#include "../carga/CargaTotalWindow.h"
#include "../windows/DriverFrame.h"
#include "../windows/RegistroDrivers.h"
#include "../windows/WindowRegistry.h"
#include "BusClient.h"
#include "Db.h"
#include "FuncoesRede.h"
#include "Json.h"
#include "GravaLog.h"
#include "InstallSettings.h"
#include "MonitorContext.h"
#include "MonitorDados.h"
#include "MonitorLog.h"
#include "Mensagem.h"
#include "OnLinePanelWindow.h"

#include <QCloseEvent>
#include <QFrame>
#include <QCoreApplication>
#include <QDateTime>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

#include <malloc.h>

namespace velmor::monitor {

namespace {
const QString kPrograma = QStringLiteral("Monitor");

QString agora()
{
    return QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz"));
}

void paintLamp(QFrame *lamp, const char *colour)
{
    lamp->setStyleSheet(QStringLiteral("background:%1;border-radius:6px;").arg(QLatin1String(colour)));
}
} // namespace

VelmorForm::VelmorForm(MonitorContext *context, const Options &options, QWidget *parent)
    : QMainWindow(parent), m_ctx(context), m_opt(options)
{
    setObjectName(QStringLiteral("VelmorForm"));
    setWindowTitle(QStringLiteral("Velmor Monitor"));
    buildUi();

    m_server = new BusServer(this);
    m_registry = new WindowRegistry(m_area, this);
    registerWindows();

    MonitorDispatcher::Host host;
    host.validarServer = [this] { Validar_Server(); };
    host.encerrar = [this] { encerrar(); };
    host.portasServidor = [this] {
        QStringList todas;
        for (const auto &p : std::as_const(m_portas))
            todas << p->portas();
        return todas;
    };
    host.portasDaJanela = [this](qulonglong h) {
        // Only a driver's own window gets its ports; any other window asks for nothing.
        const std::shared_ptr<PortasServidor> tabela = m_portas.value(m_registry->tagOfHandle(h));
        return tabela ? tabela->atribuir(h, true) : QStringList();
    };
    host.sendToWindow = [this](qulonglong h, const QString &t) { deliverToWindow(h, t); };
    m_dispatcher = new MonitorDispatcher(m_server, host, this);

    m_ctx->setCustomMessageHandler([this](qulonglong, const QString &text) {
        // WM_USER+1: only "0032" is taken; anything else is ignored.
        if (Pega_Execucao(kPrograma, text, QStringLiteral("json")) == QLatin1String("0032")) {
            Listar_Gerais(QStringLiteral("Handle Client ZK Teco: ")
                          + Pega_Execucao(kPrograma, text, QStringLiteral("dados")));
            m_dispatcher->enqueue(text.toUtf8(), true);
        }
    });

    connect(m_server, &BusServer::messageReceived, this, [this](const QByteArray &m, bool loopback) {
        m_dispatcher->enqueue(m, loopback);
        m_busLog->adicionarMensagem(m);
        m_busLog->adicionar(m_separador);
    });
    connect(m_server, &BusServer::clientConnected, this, [this](const QString &a, quint16 p) {
        Listar_Logs_Monitor(agora() + QStringLiteral("::ESCUTA:Conectou:") + a + QLatin1Char(':') + QString::number(p));
        m_edtPortaSaida->setText(QString::number(p));
    });
    connect(m_server, &BusServer::clientDisconnected, this, [this](const QString &a, quint16 p) {
        Listar_Logs_Monitor(agora() + QStringLiteral("::ESCUTA:Desconectou:") + a + QLatin1Char(':') + QString::number(p));
    });
    connect(m_server, &BusServer::peerRefused, this, [this](const QString &a) {
        Listar_Logs_Monitor(agora() + QStringLiteral("::ESCUTA:Recusou:") + a);
        if (!m_refusedLogged.contains(a)) {
            m_refusedLogged.insert(a, true);
            logMonitor(kPrograma, QStringLiteral("PeRfus"),
                       QStringLiteral("Conexão recusada no barramento, estação não permitida: ") + a);
        }
    });
    connect(m_server, &BusServer::serverError, this, [this](const QString &) {
        m_dispatcher->enqueue("ENCERRAR", true);
    });

    m_tmAtivaBanco.setInterval(m_opt.ativaBancoPrimeiroMs);
    connect(&m_tmAtivaBanco, &QTimer::timeout, this, &VelmorForm::ativaBanco);
    m_tmFormClose.setSingleShot(true);
    m_tmFormClose.setInterval(m_opt.formCloseMs);
    connect(&m_tmFormClose, &QTimer::timeout, this, [this] {
        m_closing = true;
        close();
        QCoreApplication::quit();
    });
    m_tmMinimizarTelas.setSingleShot(true);
    m_tmMinimizarTelas.setInterval(200);
    connect(&m_tmMinimizarTelas, &QTimer::timeout, this, &VelmorForm::Minimizar_Janelas);
    connect(m_registry, &WindowRegistry::opened, this, &VelmorForm::refreshButton);
    connect(m_registry, &WindowRegistry::closed, this, &VelmorForm::refreshButton);
}

VelmorForm::~VelmorForm()
{
    m_dispatcher->stop();
    m_ctx->setCustomMessageHandler({});
}

void VelmorForm::buildUi()
{
    auto *central = new QWidget(this);
    auto *h = new QHBoxLayout(central);

    auto *menu = new QGroupBox(QStringLiteral("Controladores"), central);
    menu->setObjectName(QStringLiteral("cpCategory"));
    menu->setFixedHeight(395);
    auto *mv = new QVBoxLayout(menu);
    auto addButton = [&](const QString &name, const QString &caption) {
        auto *b = new QPushButton(caption, menu);
        b->setObjectName(name);
        b->setToolTip(QStringLiteral("Menu"));
        b->setFixedHeight(25);
        mv->addWidget(b);
        return b;
    };
    QPushButton *sobre = addButton(QStringLiteral("btnSobre"), QStringLiteral("Sobre"));
    QPushButton *monitor = addButton(QStringLiteral("btnMonitor"), QStringLiteral("Monitor"));
    for (const JanelaInfo &j : janelasDoMonitor()) {
        QPushButton *b = addButton(j.botao, j.rotulo);
        b->setVisible(j.visivelInicio);
        m_buttons.insert(j.tag, b);
        connect(b, &QPushButton::clicked, this, [this, tag = j.tag] { abrirJanela(tag); });
    }
    mv->addStretch(1);
    h->addWidget(menu, 0, Qt::AlignTop);

    auto *right = new QVBoxLayout;
    m_area = new QMdiArea(central);
    right->addWidget(m_area, 3);

    // "Sobre" floats over the window, centred when shown.
    auto *pnSobre = new QFrame(this);
    pnSobre->setObjectName(QStringLiteral("pnSobre"));
    pnSobre->setFrameShape(QFrame::Panel);
    pnSobre->setAutoFillBackground(true);
    pnSobre->setFixedSize(393, 178);
    m_pnSobre = pnSobre;
    auto *sv = new QVBoxLayout(m_pnSobre);
    sv->addWidget(new QLabel(QStringLiteral("Velmor Monitor ") + QStringLiteral(VELMOR_VERSION), m_pnSobre));
    m_lbStarted = new QLabel(QStringLiteral("Started : ")
                                 + QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")),
                             m_pnSobre);
    m_lbStarted->setObjectName(QStringLiteral("lbStarted"));
    sv->addWidget(m_lbStarted);
    m_pnSobre->hide();

    auto *bar = new QHBoxLayout;
    m_spSinal = new QFrame(central);
    m_spSinal->setObjectName(QStringLiteral("spSinal"));
    m_spSinal->setFixedSize(12, 12);
    paintLamp(m_spSinal, "green");
    m_btnServidor = new QPushButton(QStringLiteral("Conectar"), central);
    m_btnServidor->setObjectName(QStringLiteral("btnServidor"));
    m_edtPortaSaida = new QLineEdit(central);
    m_edtPortaSaida->setObjectName(QStringLiteral("edtPortaSaida"));
    m_edtPortaSaida->setReadOnly(true);
    m_edtPortaSaida->setMaximumWidth(80);
    auto *limpaMensagem = new QPushButton(QStringLiteral("Limpa Mensagem"), central);
    limpaMensagem->setObjectName(QStringLiteral("Button2"));
    bar->addWidget(m_spSinal);
    bar->addWidget(m_btnServidor);
    bar->addWidget(m_edtPortaSaida);
    bar->addWidget(limpaMensagem);
    bar->addStretch(1);
    right->addLayout(bar);

    m_logsPanel = new QWidget(central);
    auto *lv = new QHBoxLayout(m_logsPanel);
    auto makeList = [&](const QString &name, const QString &title) {
        auto *box = new QVBoxLayout;
        box->addWidget(new QLabel(title, m_logsPanel));
        auto *l = new QListWidget(m_logsPanel);
        l->setObjectName(name);
        box->addWidget(l);
        lv->addLayout(box);
        return l;
    };
    m_busLog = new ListaLog(makeList(QStringLiteral("lstLogServidor_monitor"), QStringLiteral("Servidor")), this);
    m_generalLog = new ListaLog(makeList(QStringLiteral("lstLogsGerais"), QStringLiteral("Geral")), this);
    m_lstPortasZK = makeList(QStringLiteral("lstPortasZK"), QStringLiteral("Portas ZK"));
    auto *limpar = new QPushButton(QStringLiteral("Limpar"), m_logsPanel);
    lv->addWidget(limpar);
    m_logsPanel->hide();
    right->addWidget(m_logsPanel, 2);
    h->addLayout(right, 1);
    setCentralWidget(central);

    resize(1074, 677);
    if (QScreen *s = screen()) {
        const QRect g = s->geometry();
        move(qRound((g.width() - width()) / 2.0), qRound((g.height() - height()) / 2.0));
    }

    connect(sobre, &QPushButton::clicked, this, [this] {
        m_pnSobre->move(qMax(0, (width() - 393) / 2), qMax(0, (height() - 178) / 2));
        m_pnSobre->setVisible(!m_pnSobre->isVisible());
        m_pnSobre->raise();
    });
    connect(monitor, &QPushButton::clicked, this, [this] {
        Minimizar_Janelas();
        setLogsVisible(!m_logsPanel->isVisible());
    });
    connect(limpar, &QPushButton::clicked, this, [this] {
        m_busLog->limpar();
        m_generalLog->limpar();
        m_lstPortasZK->clear();
    });
    connect(m_btnServidor, &QPushButton::clicked, this, &VelmorForm::Abrir_Server_Monitor);
    connect(limpaMensagem, &QPushButton::clicked, this, [] {
        // A distinct text, so the next alert is never taken for a repeat.
        logMonitor(kPrograma, QStringLiteral("dsdkU7"),
                   QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))
                       + QStringLiteral(" - Reset de Mensagem executado!"),
                   true, false, false);
    });
}

void VelmorForm::registerWindows()
{
    for (const JanelaInfo &j : janelasDoMonitor())
        m_registry->setFactory(j.tag, createPlaceholderDriver);
    m_registry->setFactory(Tag::Cargas, [](int) { return createCargaTotalWindow(); });
    // Every driver folder registered its window; a make without one keeps its placeholder.
    for (const RegistroDriver &r : driversRegistrados()) {
        m_registry->setDriver(r);
        if (r.portas)
            m_portas.insert(r.tag, std::shared_ptr<PortasServidor>(r.portas()));
    }
    m_registry->setFactory(Tag::EqptoOnLine, [this](int) {
        online::PanelSettings s;
        s.programa = online::Programa::Monitor;
        s.estacao = QString(); // the monitor's global station number is never set
        s.connectionName = m_ctx->connectionName();
        s.onlineState = &online::OnLineState::instance();
        return online::createOnLinePanelWindow(s);
    });
}

void VelmorForm::refreshButton(int tag)
{
    if (QPushButton *b = m_buttons.value(tag)) {
        b->setText(m_registry->caption(tag));
        if (m_registry->isOpen(tag))
            b->setVisible(true);
    }
}

void VelmorForm::setLogsVisible(bool visible)
{
    m_logsPanel->setVisible(visible);
}

void VelmorForm::Listar_Logs_Monitor(const QString &auxMensagem)
{
    m_busLog->adicionar(auxMensagem);
}

void VelmorForm::Listar_Gerais(const QString &auxMensagem)
{
    m_generalLog->adicionar(auxMensagem);
}

bool VelmorForm::Parametros()
{
    return m_ctx->Parametros();
}

bool VelmorForm::iniciar()
{
    m_tmAtivaBanco.start();
    if (!Parametros())
        return false;
    if (m_ctx->parametro(QStringLiteral("IC_IP_FIXO_PAR")) == QLatin1String("N"))
        escreverEnderecoEstacao();
    // The on-line panel exists from the start, its button already reading "->".
    m_registry->open(Tag::EqptoOnLine);
    m_registry->minimise(Tag::EqptoOnLine);
    Abrir_Server_Monitor();
    return m_server->isListening();
}

void VelmorForm::escreverEnderecoEstacao()
{
    const QString prefix = m_opt.gatewayRouteFile.isEmpty() ? GetGatewayIP() : GetGatewayIP(m_opt.gatewayRouteFile);
    if (prefix.isEmpty()) {
        logMonitor(kPrograma, QStringLiteral("JUfg!!"), QStringLiteral("Não foi possível extrair o Gateway local!"));
        return;
    }
    const QString ip = escolherEnderecoLocal(prefix, enderecosLocais());
    if (ip.isEmpty()) {
        logMonitor(kPrograma, QStringLiteral("Kirt#5"),
                   QStringLiteral("IP local não localizado ou NÃO confere com o Gateway Padrão!"));
        return;
    }
    if (ip == m_ctx->parametro(QStringLiteral("CD_IP_SERVIDOR_PAR")))
        return;
    QString sql;
    if (!gravarEnderecoServidor(m_ctx->db(), prefix, ip, &sql))
        logMonitor(kPrograma, QStringLiteral("Kirt#5"), QStringLiteral("Erro Sql") + sql);
    Parametros();
}

void VelmorForm::Abrir_Server_Monitor()
{
    if (m_btnServidor->text() == QLatin1String("Conectar")) {
        if (!Parametros())
            return;
        const QString portText = m_ctx->parametro(QStringLiteral("CD_PORTA_SERVIDOR_PAR")).trimmed();
        bool ok = false;
        const quint16 port = quint16(portText.toUInt(&ok));
        m_server->setAllowedPeers(PeerAllowList::fromSetting(
            installSetting(Instalacao::EstacoesPermitidas), m_ctx->parametro(QStringLiteral("CD_IP_SERVIDOR_PAR"))));
        if (!ok || port == 0 || !m_server->listen(port)) {
            const QString line = agora() + QStringLiteral("::Erro ao abrir conexão SocketServer Porta : ") + portText;
            Listar_Logs_Monitor(line);
            qCritical("%s", qPrintable(line));
            m_ctx->fatal(1);
            return;
        }
        m_btnServidor->setText(QStringLiteral("Desconectar"));
        Listar_Logs_Monitor(agora() + QStringLiteral("::Ouvindo porta ") + portText + QStringLiteral("..."));
        Listar_Logs_Monitor(QStringLiteral("Servidor em escuta"));
        m_dispatcher->enqueue("SERVER_ON", true);
    } else {
        m_server->close();
        m_btnServidor->setText(QStringLiteral("Conectar"));
        Listar_Logs_Monitor(agora() + QStringLiteral("::Parou de ouvir porta!"));
    }
}

void VelmorForm::Validar_Server()
{
    // Opened windows join the bus on their own connections, a few turns of the loop later; a
    // decision broadcast before then would never reach them (a relay not fired, a visit the
    // terminals keep). The rules engine may decide as soon as its window is open.
    m_server->hold();
    if (!m_registry->isOpen(Tag::Regras))
        m_registry->open(Tag::Regras);
    if (!m_registry->isOpen(Tag::Cargas))
        m_registry->open(Tag::Cargas);
    bool ok = false;
    QString sql;
    const QList<int> familias = familiasEmUso(m_ctx->db(), &ok, &sql);
    if (!ok) {
        logMonitor(kPrograma, QStringLiteral("Sql565"), QStringLiteral("Erro Sql ") + QLatin1Char('\r') + sql, true, true);
        m_ctx->fatal(1);
        return;
    }
    const PlanoJanelas plano =
        planejarJanelas(familias, m_ctx->parametro(QStringLiteral("IC_CTRL_VISITANTE_PAR")) == QLatin1String("S"));
    m_ctx->auxTemBravas = plano.temBravas;
    if (QWidget *janela = m_registry->window(Tag::Regras))
        QMetaObject::invokeMethod(janela, "setTemBravas", Qt::DirectConnection, Q_ARG(bool, plano.temBravas));
    for (int tag : plano.abrir) {
        if (m_registry->isOpen(tag))
            continue;
        abrirJanela(tag);
    }
    for (int tag : plano.esconderBotoes)
        if (QPushButton *b = m_buttons.value(tag))
            if (!m_registry->isOpen(tag))
                b->hide();
    aguardarBarramento();
}

void VelmorForm::aguardarBarramento()
{
    const int espera = ++m_esperaBarramento;
    auto pendentes = std::make_shared<QSet<BusClient *>>();
    auto liberar = [this, espera] {
        if (espera == m_esperaBarramento)
            m_server->release();
    };
    for (int tag : m_registry->openTags()) {
        QWidget *w = m_registry->window(tag);
        if (!w)
            continue;
        QList<BusClient *> links;
        if (auto *frame = qobject_cast<DriverFrame *>(w)) {
            if (frame->busClient())
                links << frame->busClient();
        } else {
            links = w->findChildren<BusClient *>();
        }
        for (BusClient *c : links) {
            if (c->isConnected())
                continue;
            pendentes->insert(c);
            auto tirar = [pendentes, c, liberar] {
                if (pendentes->remove(c) && pendentes->isEmpty())
                    liberar();
            };
            connect(c, &BusClient::connected, this, tirar, Qt::SingleShotConnection);
            connect(c, &QObject::destroyed, this, tirar, Qt::SingleShotConnection);
        }
    }
    if (pendentes->isEmpty())
        liberar();
    else
        QTimer::singleShot(m_opt.esperaBarramentoMs, this, liberar);
}

bool VelmorForm::carregarPortas(int tag)
{
    const std::shared_ptr<PortasServidor> tabela = m_portas.value(tag);
    if (!tabela)
        return false;
    m_lstPortasZK->clear();
    QString sql;
    if (!tabela->carregar(m_ctx->db(), &sql)) {
        logMonitor(kPrograma, QStringLiteral("Sdertg"), QStringLiteral("Sql Erro ") + sql, true, false, false);
        return false;
    }
    const QStringList ports = tabela->portas();
    m_lstPortasZK->addItems(ports);
    return !ports.isEmpty();
}

QStringList VelmorForm::portasServidor(int tag) const
{
    const std::shared_ptr<PortasServidor> tabela = m_portas.value(tag);
    return tabela ? tabela->portas() : QStringList();
}

void VelmorForm::abrirJanela(int tag)
{
    if (tag == Tag::EqptoOnLine)
        Minimizar_Janelas();
    setLogsVisible(false);
    // A driver that takes server ports from the main window reads them when it opens from closed.
    if (m_portas.contains(tag) && !m_registry->isOpen(tag))
        carregarPortas(tag);
    m_registry->open(tag);
}

void VelmorForm::Minimizar_Janelas()
{
    m_registry->minimiseAll();
}

void VelmorForm::armarMinimizarTelas()
{
    m_tmMinimizarTelas.start();
}

void VelmorForm::encerrar()
{
    m_tmFormClose.setInterval(m_opt.formCloseMs);
    m_tmFormClose.start();
}

void VelmorForm::deliverToWindow(qulonglong handle, const QString &text)
{
    QWidget *w = m_registry->byHandle(handle);
    if (!w)
        return;
    // The answer is handled before the dispatcher goes on, as the window message was.
    if (!QMetaObject::invokeMethod(w, "deliverWindowMessage", Qt::DirectConnection, Q_ARG(QString, text))) {
        if (auto *frame = w->findChild<DriverFrame *>())
            frame->deliverWindowMessage(text);
    }
}

void VelmorForm::ativaBanco()
{
    SqlQuery q(m_ctx->db());
    const QString sql = QStringLiteral("SELECT DS_UNIDADE1_PAR FROM PARAMETROS");
    if (!q.exec(sql)) {
        // A server that is away for a moment (a restart) is waited for; the program ends
        // only when the connection cannot be had again.
        if (Db::caida(m_ctx->db())) {
            if (!m_ativaBancoFalhando.isValid())
                m_ativaBancoFalhando.start();
            if (m_ativaBancoFalhando.elapsed() < m_opt.ativaBancoToleranciaMs) {
                m_tmAtivaBanco.setInterval(m_opt.ativaBancoRepeteMs);
                return;
            }
        }
        logMonitor(kPrograma, QStringLiteral("jDe345"), QStringLiteral("Erro Sql ") + sql);
        m_ctx->fatal(1);
        return;
    }
    m_ativaBancoFalhando.invalidate();
    m_tmAtivaBanco.setInterval(m_opt.ativaBancoMs);
    Listar_Gerais(QStringLiteral("Ativa Banco Realizado"));
    TrimAppMemorySize();
}

void VelmorForm::TrimAppMemorySize()
{
    malloc_trim(0);
    Listar_Gerais(QStringLiteral("Memória OK!"));
}

void VelmorForm::closeEvent(QCloseEvent *event)
{
    if (m_closing) {
        event->accept();
        return;
    }
    event->ignore();
    if (m_closeArmed)
        return;
    m_closeArmed = true;
    m_dispatcher->stop();
    m_registry->closeAll();
    m_server->close();
    m_tmFormClose.start();
}

} // namespace velmor::monitor
