#include "LigacaoMonitor.h"

#include "BusClient.h"
#include "Json.h"
#include "VelmorMain.h"

#include <QFrame>
#include <QLabel>
#include <QWidget>

namespace velmor {

LigacaoMonitor::LigacaoMonitor(QWidget *janela, const QString &programa, int intervaloMs)
    : QObject(janela), m_programa(programa)
{
    m_lampada = new QFrame(janela);
    m_lampada->setObjectName(QStringLiteral("shpMonitor"));
    m_lampada->setFixedSize(14, 14);
    m_rotulo = new QLabel(QStringLiteral("Monitor"), janela);
    m_rotulo->setObjectName(QStringLiteral("lbMonitor"));
    pintar(Cor::Vermelho);

    m_bus = new BusClient(programa, this, intervaloMs);
    m_bus->setKeepAlive(5000, 2000);
    m_bus->setAddressProvider([this](QString &host, quint16 &port) {
        MainWindowServices *f = VelmorForm();
        if (!f || !f->Parametros())
            return false;
        host = parametro(QStringLiteral("CD_IP_SERVIDOR_PAR"));
        port = quint16(parametro(QStringLiteral("CD_PORTA_SERVIDOR_PAR")).toUInt());
        m_rotulo->setText(QStringLiteral("Monitor : %1").arg(port));
        return !host.isEmpty() && port != 0;
    });
    connect(m_bus, &BusClient::tick, this, [this] {
        if (m_bus->isConnected())
            return pintar(Cor::Verde);
        pintar(m_cor == Cor::Amarelo ? Cor::Vermelho : Cor::Amarelo);
    });
    connect(m_bus, &BusClient::connected, this, [this] { pintar(Cor::Verde); });
    connect(m_bus, &BusClient::disconnected, this, [this] { pintar(Cor::Vermelho); });
    connect(m_bus, &BusClient::connectFailed, this, [this] { pintar(Cor::Vermelho); });
    connect(m_bus, &BusClient::messageReceived, this, &LigacaoMonitor::recebido);
}

LigacaoMonitor::~LigacaoMonitor() = default;

void LigacaoMonitor::iniciar() { m_bus->start(true); }
void LigacaoMonitor::parar() { m_bus->stop(); }
bool LigacaoMonitor::conectado() const { return m_bus->isConnected(); }
bool LigacaoMonitor::enviar(const QString &mensagem) { return m_bus->send(mensagem); }

void LigacaoMonitor::pintar(Cor cor)
{
    m_cor = cor;
    const char *nome = cor == Cor::Verde ? "lime" : cor == Cor::Amarelo ? "yellow" : "red";
    m_lampada->setStyleSheet(QStringLiteral("background:%1;border:1px solid gray;border-radius:7px;").arg(QLatin1String(nome)));
}

void LigacaoMonitor::recebido(const QString &texto)
{
    if (!Validacao_IsValidJSON(texto))
        return;
    const CamposJson campos(texto);
    const QString codigo = campos.valor(QStringLiteral("json"));
    if (codigo == cm_Json_Erro)
        return;
    if (!m_deTodos.contains(codigo) && campos.valor(QStringLiteral("client")) != VelmorMain::auxEstacao)
        return;
    emit mensagem(codigo, texto);
}

} // namespace velmor
