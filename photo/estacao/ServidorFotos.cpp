#include "ServidorFotos.h"

#include "BusFraming.h"
#include "Json.h"
#include "Mensagem.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace velmor::foto {

namespace {
// Keep-alive on an accepted client: 5 s idle, then a probe every second, so a screen that
// vanished without closing is noticed.
void ligarKeepAlive(QTcpSocket *s)
{
    const qintptr fd = s->socketDescriptor();
    if (fd < 0)
        return;
    int on = 1, idle = 5, intervalo = 1;
    ::setsockopt(int(fd), SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    ::setsockopt(int(fd), IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    ::setsockopt(int(fd), IPPROTO_TCP, TCP_KEEPINTVL, &intervalo, sizeof intervalo);
}
QString endereco(QTcpSocket *s)
{
    return s->peerAddress().toString() + QLatin1Char(':') + QString::number(s->peerPort());
}
} // namespace

ServidorFotos::ServidorFotos(const QString &programa, int tempoPedidoMs, bool reiniciarTempo, QObject *parent)
    : QObject(parent), m_programa(programa), m_servidor(new QTcpServer(this)), m_reiniciarTempo(reiniciarTempo)
{
    m_tempo.setSingleShot(true);
    m_tempo.setInterval(tempoPedidoMs);
    connect(&m_tempo, &QTimer::timeout, this, [this] {
        m_pendente = PedidoFoto();
        emit tempoEsgotado();
    });
    // The count is shown a moment after a disconnection, once the socket has gone.
    m_contagem.setSingleShot(true);
    m_contagem.setInterval(1000);
    connect(&m_contagem, &QTimer::timeout, this, [this] { emit clientesMudaram(clientes()); });
    connect(m_servidor, &QTcpServer::newConnection, this, &ServidorFotos::aceitar);
    connect(m_servidor, &QTcpServer::acceptError, this, [this] { emit estado(QStringLiteral("Erro Servidor Monitor"), aberto()); });
}

ServidorFotos::~ServidorFotos() { fechar(); }

bool ServidorFotos::abrir(quint16 porta)
{
    if (m_servidor->isListening())
        return true;
    if (porta == 0 || !m_servidor->listen(QHostAddress::LocalHost, porta)) {
        emit registro(QStringLiteral("Erro ao abrir conexão SocketServer Porta : %1").arg(porta));
        emit estado(QStringLiteral("Erro Servidor Monitor"), false);
        return false;
    }
    emit registro(QStringLiteral("Ouvindo porta %1...").arg(porta));
    emit estado(QStringLiteral("Servidor em escuta"), true);
    return true;
}

void ServidorFotos::fechar()
{
    const bool estava = m_servidor->isListening();
    const auto clientes = m_clientes;
    m_clientes.clear();
    for (const QPointer<QTcpSocket> &c : clientes)
        if (c) {
            c->disconnect(this);
            c->abort();
            c->deleteLater();
        }
    m_servidor->close();
    if (estava) {
        emit registro(QStringLiteral("Parou de ouvir porta!"));
        emit estado(QStringLiteral("Socket Server Desligado"), false);
        emit clientesMudaram(0);
    }
}

bool ServidorFotos::aberto() const { return m_servidor->isListening(); }
quint16 ServidorFotos::porta() const { return m_servidor->serverPort(); }

int ServidorFotos::clientes() const
{
    int n = 0;
    for (const QPointer<QTcpSocket> &c : m_clientes)
        if (c && c->state() == QAbstractSocket::ConnectedState)
            ++n;
    return n;
}

void ServidorFotos::aceitar()
{
    while (QTcpSocket *s = m_servidor->nextPendingConnection()) {
        ligarKeepAlive(s);
        m_clientes << s;
        const QString quem = endereco(s);
        emit registro(QStringLiteral("ESCUTA:Conectou:") + quem);
        auto *leitor = new BusFrameReader(s, m_programa, {}, s);
        connect(leitor, &BusFrameReader::message, this, [this, s](const QByteArray &bytes) { receber(s, bytes); });
        connect(s, &QTcpSocket::readyRead, leitor, &BusFrameReader::readAvailable);
        connect(s, &QTcpSocket::disconnected, this, [this, s, quem] {
            m_clientes.removeAll(s);
            emit registro(QStringLiteral("ESCUTA:Desconectou:") + quem);
            s->deleteLater();
            m_contagem.start();
        });
        emit clientesMudaram(clientes());
    }
}

void ServidorFotos::receber(QTcpSocket *, const QByteArray &bytes)
{
    const PedidoFoto p = PedidoFoto::ler(QString::fromUtf8(bytes));
    if (Pega_Execucao(m_programa, p.texto, QStringLiteral("json")) != QLatin1String("0020")) {
        emit registro(QStringLiteral("Mensagem ignorada: ") + p.texto.left(200));
        return;
    }
    m_pendente = p;
    if (m_reiniciarTempo || !m_tempo.isActive())
        m_tempo.start();
    emit pedido(m_pendente);
}

void ServidorFotos::descartarPedido()
{
    m_tempo.stop();
    m_pendente = PedidoFoto();
}

int ServidorFotos::responder(const QString &clientEstacao, const PedidoFoto &pedido)
{
    const QByteArray resposta =
        BusFraming::frame(Json_0021(clientEstacao, pedido.id_pessoa, pedido.tp_foto, pedido.data_hora));
    int n = 0;
    for (const QPointer<QTcpSocket> &c : std::as_const(m_clientes))
        if (c && c->state() == QAbstractSocket::ConnectedState) {
            c->write(resposta);
            ++n;
        }
    return n;
}

} // namespace velmor::foto

namespace velmor::foto {

bool ServidorFotos::entregar(const InicioEstacao &inicio, const PedidoFoto &pedido, TipoEstacao estacao,
                             const QString &trabalho, DestinoFoto *destino)
{
    const DestinoFoto d = destinoFoto(inicio, pedido, estacao);
    if (destino)
        *destino = d;
    if (d.arquivo.isEmpty()) {
        if (d.tipoDesconhecido)
            ShowMessage(d.erro);
        emit linhaLog(d.erro);
        return false;
    }
    bool ok = false;
    emit linhaLog(guardarFoto(trabalho, d, &ok));
    // A screen told of a photo that is not there would show it as taken.
    if (ok)
        responder(inicio.client, pedido);
    return ok;
}

} // namespace velmor::foto
