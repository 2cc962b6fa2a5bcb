#pragma once
#include "ProtocoloFotos.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QTcpServer;
class QTcpSocket;

namespace velmor::foto {

// A station's listening socket: screens on this computer connect, send "0020" and get
// "0021" when the photo is stored. It listens on 127.0.0.1 only (the screens dial it there and
// nothing else may queue requests). Messages are framed as on the bus: CR LF or a closed
// object ends one, whatever the reads.
//
// The last request received is the one pending; a new one replaces it. The time-out drops it
// when the operator does not take the photo in time: the RTSP station restarts it with each
// request, the webcam station leaves a running one alone.
class ServidorFotos : public QObject {
    Q_OBJECT
public:
    explicit ServidorFotos(const QString &programa, int tempoPedidoMs = 40000, bool reiniciarTempo = true,
                           QObject *parent = nullptr);
    ~ServidorFotos() override;

    // Starts listening; false (logged) when the port cannot be opened.
    bool abrir(quint16 porta);
    // Disconnects every client and stops listening.
    void fechar();
    bool aberto() const;
    quint16 porta() const;
    int clientes() const;

    const PedidoFoto &pendente() const { return m_pendente; }
    // Drops the pending request (stand-by) and stops the time-out.
    void descartarPedido();
    void pararTempo() { m_tempo.stop(); }

    // "0021" for the request, with the station's own client, to every connected screen.
    // Returns how many got it.
    int responder(const QString &clientEstacao, const PedidoFoto &pedido);
    // Stores the work file as the request's photo and, only once it is stored, answers every
    // screen. An unknown kind is shown to the operator; every outcome goes to the log.
    // destino receives where the photo was to go.
    bool entregar(const InicioEstacao &inicio, const PedidoFoto &pedido, TipoEstacao estacao, const QString &trabalho,
                  DestinoFoto *destino = nullptr);

signals:
    // A request arrived and is now the pending one.
    void pedido(const velmor::foto::PedidoFoto &pedido);
    // The pending request was not served in time and has been dropped.
    void tempoEsgotado();
    // A line for the station's log about a photo (without the time).
    void linhaLog(const QString &linha);
    // A line of the socket for the station's log (without the time).
    void registro(const QString &linha);
    // The state text of the listening socket ("Servidor em escuta", ...).
    void estado(const QString &texto, bool ligado);
    void clientesMudaram(int quantos);

private:
    void aceitar();
    void receber(QTcpSocket *s, const QByteArray &bytes);

    QString m_programa;
    QTcpServer *m_servidor;
    QList<QPointer<QTcpSocket>> m_clientes;
    PedidoFoto m_pendente;
    QTimer m_tempo;
    QTimer m_contagem;
    bool m_reiniciarTempo;
};

} // namespace velmor::foto
