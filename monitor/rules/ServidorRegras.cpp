#include "ServidorRegras.h"

#include "BusFraming.h"
#include "GravaLog.h"
#include "Mensagem.h"
#include "MotorRegras.h"

#include <QCoreApplication>
#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTime>
#include <QTimer>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace velmor::regras {

namespace {

QString carimbo()
{
    return QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz"));
}

// Keep-alive: first probe after 5 s without traffic, then every second.
void keepAlive(QTcpSocket *s)
{
    s->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    const int fd = int(s->socketDescriptor());
    if (fd < 0)
        return;
    int idle = 5, intervalo = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &intervalo, sizeof intervalo);
}

} // namespace

ServidorRegras::ServidorRegras(QObject *parent)
    : QObject(parent), m_server(new QTcpServer(this))
{
    m_server->setMaxPendingConnections(15);
    connect(m_server, &QTcpServer::newConnection, this, &ServidorRegras::aoConectar);
    connect(m_server, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) {
        emit registro(QStringLiteral("Erro Servidor Regras: ") + m_server->errorString());
        // Shown by the application's thread (the one that shows windows), so the engine is
        // never held by it.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [] { ShowMessage(QStringLiteral("Erro Servidor Regras")); },
                                  Qt::QueuedConnection);
    });
}

ServidorRegras::~ServidorRegras() = default;

bool ServidorRegras::listen(quint16 porta, const QHostAddress &endereco)
{
    if (!m_server->listen(endereco, porta))
        return false;
    emit registro(QStringLiteral("Servidor em escuta"));
    return true;
}

void ServidorRegras::close()
{
    for (QTcpSocket *s : m_server->findChildren<QTcpSocket *>())
        s->abort();
    const bool escutava = m_server->isListening();
    m_server->close();
    if (escutava)
        emit registro(QStringLiteral("Servidor Encerrado"));
}

bool ServidorRegras::isListening() const { return m_server->isListening(); }
quint16 ServidorRegras::porta() const { return m_server->serverPort(); }
QString ServidorRegras::errorString() const { return m_server->errorString(); }

bool ServidorRegras::enderecoLocal(const QHostAddress &peer)
{
    bool ok = false;
    const QHostAddress v4(peer.toIPv4Address(&ok));
    const QHostAddress endereco = ok ? v4 : peer;
    if (endereco.isLoopback())
        return true;
    const QList<QHostAddress> meus = QNetworkInterface::allAddresses();
    for (const QHostAddress &a : meus) {
        if (a.isEqual(endereco, QHostAddress::TolerantConversion))
            return true;
    }
    return false;
}

void ServidorRegras::aoConectar()
{
    while (QTcpSocket *s = m_server->nextPendingConnection()) {
        const QString endereco = s->peerAddress().toString();
        const quint16 porta = s->peerPort();
        if (!enderecoLocal(s->peerAddress())) {
            if (auxGAL)
                Grava_Log(kProgramaRegras, cm_S_Alerta_verm, QStringLiteral("RgPeer"), cm_G_Modo_Arq_A_F,
                          cm_S_GravaLog, cm_N_Exibe_Mens, cm_S_2min_Mens,
                          QStringLiteral("Conexão recusada no Servidor Regras: ") + endereco, cm_N_envia_email,
                          AppLog::habMensagens());
            s->abort();
            s->deleteLater();
            continue;
        }
        s->setParent(m_server);
        keepAlive(s);
        emit registro(carimbo() + QStringLiteral("::ESCUTA:Conectou:") + endereco + QLatin1Char(':')
                      + QString::number(porta));
        emit portaCliente(porta);
        auto *leitor = new BusFrameReader(s, kProgramaRegras, {}, s);
        connect(leitor, &BusFrameReader::message, this, &ServidorRegras::mensagem);
        connect(s, &QTcpSocket::disconnected, this, [this, s, endereco, porta] {
            emit registro(carimbo() + QStringLiteral("::ESCUTA:Desconectou:") + endereco + QLatin1Char(':')
                          + QString::number(porta));
            s->deleteLater();
        });
    }
}

} // namespace velmor::regras
