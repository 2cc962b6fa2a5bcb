#include "DriverFrame.h"

#include "BusClient.h"
#include "RequestQueue.h"
#include "WindowRegistry.h"
#include "../main/MonitorContext.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmor::monitor {

namespace {
void paintLamp(QFrame *lamp, const char *colour)
{
    lamp->setStyleSheet(QStringLiteral("background:%1;border-radius:6px;").arg(QLatin1String(colour)));
}

bool readAddress(const char *portColumn, QString &host, quint16 &port)
{
    MonitorContext *ctx = MonitorContext::instance();
    if (!ctx || !ctx->Parametros())
        return false;
    host = ctx->parametro(QStringLiteral("CD_IP_SERVIDOR_PAR")).trimmed();
    bool ok = false;
    port = quint16(ctx->parametro(QString::fromLatin1(portColumn)).trimmed().toUInt(&ok));
    return ok && port != 0 && !host.isEmpty();
}
} // namespace

DriverFrame::DriverFrame(int tag, const QString &title, QWidget *parent)
    : QWidget(parent), m_tag(tag)
{
    setWindowTitle(title);
    auto *outer = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    m_title = new QLabel(title, this);
    m_busLamp = new QFrame(this);
    m_busLamp->setFixedSize(12, 12);
    m_busLamp->setObjectName(QStringLiteral("spControlador"));
    paintLamp(m_busLamp, "red");
    m_queueLamp = new QFrame(this);
    m_queueLamp->setFixedSize(12, 12);
    m_queueLamp->setObjectName(QStringLiteral("spThreadLive"));
    m_queueLamp->hide();
    auto *close = new QPushButton(QStringLiteral("Fechar"), this);
    connect(close, &QPushButton::clicked, this, &DriverFrame::requestClose);
    top->addWidget(m_busLamp);
    top->addWidget(m_queueLamp);
    top->addWidget(m_title, 1);
    top->addWidget(close);
    outer->addLayout(top);
    m_body = new QVBoxLayout;
    outer->addLayout(m_body, 1);
    m_log = new QListWidget(this);
    m_log->setObjectName(QStringLiteral("lstLog"));
    outer->addWidget(m_log, 1);
}

DriverFrame::~DriverFrame()
{
    if (m_queue)
        m_queue->Fechar();
}

RequestQueue *DriverFrame::requestQueue(const std::function<void(const std::shared_ptr<THttpDados> &)> &handler)
{
    if (m_queue)
        return m_queue;
    m_queue = new RequestQueue(windowTitle(), this);
    m_queue->setHandler(handler);
    m_queueLamp->show();
    connect(m_queue, &RequestQueue::lampada, this, [this](bool verde) { paintLamp(m_queueLamp, verde ? "green" : "red"); });
    m_queue->Abrir_Thread_Principal();
    return m_queue;
}

void DriverFrame::connectBus(int intervalMs)
{
    if (m_bus)
        return;
    m_bus = new BusClient(windowTitle(), this, intervalMs);
    m_bus->setKeepAlive(5000, 2000);
    m_bus->setAddressProvider([](QString &host, quint16 &port) {
        return readAddress("CD_PORTA_SERVIDOR_PAR", host, port);
    });
    connect(m_bus, &BusClient::connected, this, [this] {
        paintLamp(m_busLamp, "green");
        Listar_Log(QStringLiteral("Client Controlador Conectado"));
    });
    connect(m_bus, &BusClient::disconnected, this, [this] {
        paintLamp(m_busLamp, "red");
        Listar_Log(QStringLiteral("Client Controlador Desconectado!"));
    });
    m_bus->start(true);
}

void DriverFrame::connectRules(int intervalMs)
{
    if (m_rules)
        return;
    m_rules = new BusClient(windowTitle(), this, intervalMs);
    m_rules->setAddressProvider([](QString &host, quint16 &port) {
        return readAddress("CD_PORTA_REGRAS_PAR", host, port);
    });
    m_rules->start(true);
}

void DriverFrame::Listar_Log(const QString &text)
{
    if (m_log->count() > kMaxLogLines)
        m_log->clear();
    m_log->addItem(QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))
                   + QStringLiteral(" - ") + text);
}

void DriverFrame::sendToMain(const QString &text)
{
    WindowRegistry *reg = WindowRegistry::instance();
    MonitorContext *ctx = MonitorContext::instance();
    if (!reg || !ctx)
        return;
    // The handle is that of the registered window this frame belongs to.
    const QWidget *w = this;
    qulonglong handle = 0;
    while (w && !(handle = reg->handleOf(w)))
        w = w->parentWidget();
    ctx->HandleCustomMessage(handle, text);
}

void DriverFrame::requestClose()
{
    if (WindowRegistry *reg = WindowRegistry::instance())
        reg->requestClose(m_tag);
}

void DriverFrame::deliverWindowMessage(const QString &text)
{
    emit windowMessage(text);
}

QWidget *createPlaceholderDriver(int tag)
{
    const JanelaInfo *info = janelaInfo(tag);
    const QString rotulo = info ? info->rotulo : QString::number(tag);
    auto *frame = new DriverFrame(tag, rotulo);
    QString text = QStringLiteral("Janela provisória: driver \"%1\"").arg(rotulo);
    if (info && info->familia)
        text += QStringLiteral(" (família de controladores %1)").arg(info->familia);
    text += QStringLiteral(". O driver ainda não está instalado nesta versão.");
    auto *label = new QLabel(text, frame);
    label->setObjectName(QStringLiteral("lbPlaceholder"));
    label->setWordWrap(true);
    frame->body()->addWidget(label);
    return frame;
}

} // namespace velmor::monitor
