/*
 * Keeps two TCP connections to the module, one per port, and passes whole frames and log texts on
 * as signals. A retry timer starts each attempt, and received bytes go through that port's
 * assembler before delivery; a silence timer flushes a frame that never completes. The ports live
 * and fall together: a failure on either resets both and restarts both timers. Ports are numbered
 * 1 and 2 in calls and signals, but 0 and 1 in the arrays.
 */
#include "GuaritaLink.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace velmor::guarita {

GuaritaLink::GuaritaLink(QObject *parent, int intervalo1Ms, int intervalo2Ms, int silencioMs) : QObject(parent)
{
    m_timer[0].setInterval(intervalo1Ms);
    m_timer[1].setInterval(intervalo2Ms);
    for (int i = 0; i < 2; ++i) {
        const int porta = i + 1;
        m_cor[i] = QStringLiteral("skyblue");
        m_timer[i].setSingleShot(true);
        m_silencio[i].setSingleShot(true);
        m_silencio[i].setInterval(silencioMs);
        connect(&m_timer[i], &QTimer::timeout, this, [this, porta] { tentar(porta); });
        connect(&m_silencio[i], &QTimer::timeout, this, [this, porta] { aoSilencio(porta); });
        connect(&m_sock[i], &QTcpSocket::connected, this, [this, porta] { aoConectar(porta); });
        connect(&m_sock[i], &QTcpSocket::readyRead, this, [this, porta] { aoLer(porta); });
        connect(&m_sock[i], &QTcpSocket::disconnected, this, [this, porta] { aoFalhar(porta); });
        connect(&m_sock[i], &QTcpSocket::errorOccurred, this, [this, porta] { aoFalhar(porta); });
    }
}

GuaritaLink::~GuaritaLink()
{
    // The sockets are destroyed after this body and can still signal while closing; cutting the
    // connections first keeps the handlers from running on a partly destroyed object.
    for (auto &s : m_sock)
        s.disconnect(this);
}

void GuaritaLink::iniciar()
{
    // The first attempt comes one interval later, not at once.
    m_timer[0].start();
    m_timer[1].start();
}

void GuaritaLink::fechar()
{
    for (int i = 0; i < 2; ++i) {
        m_timer[i].stop();
        m_silencio[i].stop();
        // Disconnecting before abort keeps the closing from reaching aoFalhar, which would start
        // the timers again. The handlers are connected only in the constructor, so closing is
        // final for this object.
        m_sock[i].disconnect(this);
        m_sock[i].abort();
        m_conectado[i] = false;
    }
}

void GuaritaLink::pintar(int porta, const QString &cor)
{
    m_cor[porta - 1] = cor;
    emit corMudou(porta, cor);
}

void GuaritaLink::tentar(int porta)
{
    const int i = porta - 1;
    // Successive attempts alternate yellow and red, using the stored colour as the memory of the
    // last one.
    pintar(porta, m_cor[i] == QLatin1String("yellow") ? QStringLiteral("red") : QStringLiteral("yellow"));
    m_timer[i].stop();
    const Endereco e = m_provedor ? m_provedor(porta) : Endereco{};
    if (!e.ok)
        return; // the read was logged; this port waits for a drop or a keep-alive failure
    if (m_sock[i].state() == QAbstractSocket::ConnectedState) {
        pintar(porta, QStringLiteral("green"));
        return;
    }
    if (e.host.isEmpty() || e.porta == 0) {
        // No module row: this attempt fails and the next one follows.
        m_sock[i].abort();
        pintar(porta, QStringLiteral("red"));
        // No connection is attempted on this path, so no socket signal would bring a retry; the
        // timer must be restarted here.
        m_timer[i].start();
        return;
    }
    m_host = e.host;
    m_porta[i] = e.porta;
    m_sock[i].abort();
    // Bytes left from the old connection must not be joined to the first ones of the new.
    m_montador[i].limpar();
    m_silencio[i].stop();
    m_sock[i].connectToHost(e.host, e.porta);
}

void GuaritaLink::aoConectar(int porta)
{
    const int i = porta - 1;
    m_timer[i].stop();
    m_conectado[i] = true;
    m_sock[i].setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // With probes enabled, the three values set the idle time, the interval between probes and the
    // number tolerated. A peer that vanished silently then shows up as a socket error and goes
    // through aoFalhar.
    if (m_sonda[0] > 0) {
        m_sock[i].setSocketOption(QAbstractSocket::KeepAliveOption, 1);
        const int fd = int(m_sock[i].socketDescriptor());
        if (fd >= 0) {
            ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &m_sonda[0], sizeof(int));
            ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &m_sonda[1], sizeof(int));
            ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &m_sonda[2], sizeof(int));
        }
    }
    pintar(porta, QStringLiteral("green"));
    emit conectou(porta);
}

void GuaritaLink::aoLer(int porta)
{
    const int i = porta - 1;
    QStringList descartes;
    const QList<QByteArray> quadros = m_montador[i].adicionar(m_sock[i].readAll(), &descartes);
    // Each read that leaves bytes pending restarts the countdown, so silence is measured from the
    // latest arrival.
    if (m_montador[i].pendentes() > 0)
        m_silencio[i].start();
    else
        m_silencio[i].stop();
    entregar(porta, quadros, descartes);
}

void GuaritaLink::aoSilencio(int porta)
{
    QStringList descartes;
    // Expiring empties the buffer, so the timer needs no restart.
    const QList<QByteArray> quadros = m_montador[porta - 1].expirar(&descartes);
    entregar(porta, quadros, descartes);
}

void GuaritaLink::entregar(int porta, const QList<QByteArray> &quadros, const QStringList &descartes)
{
    for (const QString &d : descartes)
        emit registro(d);
    for (const QByteArray &q : quadros)
        emit quadro(porta, q);
}

void GuaritaLink::aoFalhar(int)
{
    // Aborting a connected socket emits disconnected, which lands here while the reset is still in
    // its loop; the flag stops it from starting another.
    if (m_reativando)
        return;
    reativarPortas();
}

void GuaritaLink::reativarPortas()
{
    // Taken before the loop clears the flags. Repeated failed attempts therefore emit
    // portasReativadas each time, but caiu only when a connection was really lost.
    const bool estavaConectado = m_conectado[0] || m_conectado[1];
    m_reativando = true;
    for (int i = 0; i < 2; ++i) {
        m_sock[i].abort();
        m_conectado[i] = false;
        m_montador[i].limpar();
        m_silencio[i].stop();
        pintar(i + 1, QStringLiteral("red"));
        m_timer[i].start();
    }
    m_reativando = false;
    emit portasReativadas();
    emit registro(QStringLiteral("Client 1/2 Guarita Desconectado!"));
    if (estavaConectado)
        emit caiu();
}

// False means only that the text could not become a frame. A port that is down or a short write
// returns true and is reported through falhaEnvio, so callers must listen to that signal as well.
// A successful write means the bytes were queued, not that the module received them.
bool GuaritaLink::enviar(int porta, const QString &semChecksum)
{
    const auto bytes = montarQuadro(semChecksum);
    if (!bytes)
        return false;
    QTcpSocket &s = m_sock[porta - 1];
    if (s.state() != QAbstractSocket::ConnectedState || s.write(*bytes) != bytes->size()) {
        emit registro(porta == 1 ? QStringLiteral("Erro ao enviar Frame Guarita1")
                                 : QStringLiteral("Erro ao enviar Frame Guarita2"));
        emit falhaEnvio(porta);
        return true;
    }
    s.flush();
    return true;
}

} // namespace velmor::guarita
