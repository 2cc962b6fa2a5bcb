#include "LigacaoMonitor.h"

#include "BusClient.h"
#include "Json.h"
#include "VelmorMain.h"

#include <QFrame>
#include <QLabel>
#include <QWidget>

namespace velmor {

LampadaBus::LampadaBus(QWidget *janela, BusClient *bus, const QString &nome, Cor inicial) : QObject(bus)
{
    m_frame = new QFrame(janela);
    m_frame->setObjectName(nome);
    m_frame->setFixedSize(14, 14);
    pintar(inicial);
    connect(bus, &BusClient::tick, this, [this, bus] {
        if (bus->isConnected())
            return pintar(Cor::Verde);
        pintar(m_cor == Cor::Amarelo ? Cor::Vermelho : Cor::Amarelo);
    });
    connect(bus, &BusClient::connected, this, [this] { pintar(Cor::Verde); });
    connect(bus, &BusClient::disconnected, this, [this] { pintar(Cor::Vermelho); });
    connect(bus, &BusClient::connectFailed, this, [this] { pintar(Cor::Vermelho); });
}

void LampadaBus::pintar(Cor cor)
{
    m_cor = cor;
    const char *nome = cor == Cor::Verde     ? "lime"
                       : cor == Cor::Amarelo ? "yellow"
                       : cor == Cor::Inicial ? "skyblue"
                                             : "red";
    m_frame->setStyleSheet(QStringLiteral("background:%1;border:1px solid gray;border-radius:7px;").arg(QLatin1String(nome)));
}

LigacaoMonitor::LigacaoMonitor(QWidget *janela, const QString &programa, int intervaloMs)
    : QObject(janela), m_programa(programa)
{
    m_rotulo = new QLabel(QStringLiteral("Monitor"), janela);
    m_rotulo->setObjectName(QStringLiteral("lbMonitor"));
    m_bus = new BusClient(programa, this, intervaloMs);
    m_lampada = new LampadaBus(janela, m_bus, QStringLiteral("shpMonitor"));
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
    connect(m_bus, &BusClient::messageReceived, this, &LigacaoMonitor::recebido);
}

LigacaoMonitor::~LigacaoMonitor() = default;

void LigacaoMonitor::iniciar() { m_bus->start(true); }
void LigacaoMonitor::parar() { m_bus->stop(); }
bool LigacaoMonitor::conectado() const { return m_bus->isConnected(); }
bool LigacaoMonitor::enviar(const QString &mensagem) { return m_bus->send(mensagem); }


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
