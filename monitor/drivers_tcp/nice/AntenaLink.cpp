#include "AntenaLink.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace velmor::antena {

AntenaLink::AntenaLink(QObject *parent, int primeiraMs, int seguintesMs, int silencioMs)
    : QObject(parent), m_primeiraMs(primeiraMs), m_seguintesMs(seguintesMs), m_silencioMs(silencioMs)
{
}

AntenaLink::~AntenaLink()
{
    fechar();
}

AntenaLink::Antena *AntenaLink::antena(int k) const
{
    return k >= 1 && k <= int(m_antenas.size()) ? m_antenas[k - 1].get() : nullptr;
}

int AntenaLink::adicionar(const QString &host, quint16 porta)
{
    auto a = std::make_unique<Antena>();
    a->host = host;
    a->porta = porta;
    a->sock = std::make_unique<QTcpSocket>();
    const int k = int(m_antenas.size()) + 1;
    a->restart.setSingleShot(true);
    a->restart.setInterval(m_primeiraMs);
    a->silencio.setSingleShot(true);
    a->silencio.setInterval(m_silencioMs);
    QTcpSocket *s = a->sock.get();
    connect(&a->restart, &QTimer::timeout, this, [this, k] { reiniciar(k); });
    connect(&a->silencio, &QTimer::timeout, this, [this, k] {
        Antena *x = antena(k);
        QStringList descartes;
        const auto itens = x->montador.expirar(&descartes);
        entregar(k, itens, descartes);
    });
    connect(s, &QTcpSocket::connected, this, [this, k] { aoConectar(k); });
    connect(s, &QTcpSocket::readyRead, this, [this, k] { aoLer(k); });
    connect(s, &QTcpSocket::disconnected, this, [this, k] { aoFalhar(k); });
    connect(s, &QTcpSocket::errorOccurred, this, [this, k] { aoFalhar(k); });
    m_antenas.push_back(std::move(a));
    return k;
}

void AntenaLink::conectar(int k)
{
    Antena *a = antena(k);
    if (!a)
        return;
    pintar(k, QStringLiteral("blue"));
    a->montador.limpar();
    a->sock->connectToHost(a->host, a->porta);
}

void AntenaLink::fechar()
{
    for (auto &a : m_antenas) {
        a->restart.stop();
        a->silencio.stop();
        a->sock->disconnect(this);
        a->sock->abort();
    }
}

QString AntenaLink::cor(int k) const
{
    const Antena *a = antena(k);
    return a ? a->cor : QStringLiteral("red");
}

void AntenaLink::pintar(int k, const QString &cor)
{
    Antena *a = antena(k);
    if (a->cor == cor)
        return;
    a->cor = cor;
    emit corMudou(k, cor);
}

void AntenaLink::aoConectar(int k)
{
    Antena *a = antena(k);
    QTcpSocket *s = a->sock.get();
    s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    s->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    const int fd = int(s->socketDescriptor());
    if (fd >= 0) {
        // Keep-alive probes after 5 s idle, every 2 s; linger 0 so a close never waits.
        const int ocioso = 5, intervalo = 2;
        ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &ocioso, sizeof ocioso);
        ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &intervalo, sizeof intervalo);
        const linger l{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    }
    a->restart.stop();
    pintar(k, QStringLiteral("green"));
    emit conectou(k);
}

void AntenaLink::aoFalhar(int k)
{
    Antena *a = antena(k);
    const bool estava = a->cor == QLatin1String("green");
    a->silencio.stop();
    a->montador.limpar();
    pintar(k, QStringLiteral("red"));
    if (!a->restart.isActive())
        a->restart.start();
    if (estava)
        emit caiu(k);
}

void AntenaLink::reiniciar(int k)
{
    Antena *a = antena(k);
    a->restart.setInterval(m_seguintesMs);
    pintar(k, QStringLiteral("yellow"));
    a->sock->abort();
    a->montador.limpar();
    a->sock->connectToHost(a->host, a->porta);
}

void AntenaLink::aoLer(int k)
{
    Antena *a = antena(k);
    QStringList descartes;
    const auto itens = a->montador.adicionar(a->sock->readAll(), &descartes);
    if (a->montador.pendentes() > 0)
        a->silencio.start();
    else
        a->silencio.stop();
    entregar(k, itens, descartes);
}

void AntenaLink::entregar(int k, const QList<Montador::Item> &itens, const QStringList &descartes)
{
    for (const QString &d : descartes)
        emit registro(QStringLiteral("Antena %1: ").arg(k) + d);
    for (const Montador::Item &i : itens) {
        if (!i.keepAlive) {
            emit quadro(k, i.quadro);
            continue;
        }
        if (respostaKeepAlive) {
            Antena *a = antena(k);
            if (a && a->sock->state() == QAbstractSocket::ConnectedState)
                a->sock->write("A", 1);
        }
    }
}

bool AntenaLink::enviar(int k, const QByteArray &bytes)
{
    Antena *a = antena(k);
    if (!a || a->cor != QLatin1String("green") || a->sock->state() != QAbstractSocket::ConnectedState)
        return false;
    return a->sock->write(bytes) == bytes.size();
}

} // namespace velmor::antena
