#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

namespace velmor::sim {

// A Guarita access module on two TCP ports of 127.0.0.N: port 1 for commands, replies and
// its spontaneous reports, port 2 for labels and device records. It keeps its configuration
// block, display lines, clock, remote mode, receiver labels and device records, answers every
// command the monitor sends with the frame and length the module uses, records every frame
// it receives, and sends access events, keypad codes and unregistered cards on request,
// whole, joined or split over writes, or corrupt.
class GuaritaSim : public QObject {
    Q_OBJECT
public:
    explicit GuaritaSim(QObject *parent = nullptr);
    ~GuaritaSim() override;

    bool listen(const QHostAddress &endereco = QHostAddress(QStringLiteral("127.0.0.1")));
    quint16 porta1() const { return m_srv1.serverPort(); }
    quint16 porta2() const { return m_srv2.serverPort(); }
    QHostAddress endereco() const { return m_srv1.serverAddress(); }
    bool conectado1() const { return m_cli1 && m_cli1->state() == QAbstractSocket::ConnectedState; }
    bool conectado2() const { return m_cli2 && m_cli2->state() == QAbstractSocket::ConnectedState; }
    int conexoes1() const { return m_conexoes1; }
    // Drops both connections (the monitor reconnects on its own).
    void derrubar();

    // ---- What the module received ----
    struct Recebido {
        int porta;
        QByteArray quadro;
        qint64 ns; // relogio() at arrival
    };
    const QList<Recebido> &recebidos() const { return m_recebidos; }
    void limparRecebidos() { m_recebidos.clear(); }
    // Frames received on the port whose command byte is cmd.
    QList<QByteArray> quadros(int porta, quint8 cmd) const;
    // Waits (event loop running) until a frame of that command arrives beyond the first
    // `jaVistos`; returns it, or an empty array at the time-out.
    QByteArray esperar(int porta, quint8 cmd, int jaVistos = 0, int timeoutMs = 5000);
    QElapsedTimer relogio;

    // ---- Module state ----
    QByteArray configuracao;      // 32 data bytes of the configuration block
    QByteArray linhas;            // 40 data bytes of the two display lines
    QDateTime relogioModulo;      // set by the clock command
    bool remoto = false;
    int formatacoes = 0;
    int panicosCancelados = 0;
    int receptoresAtualizados = 0;
    int timeoutsCancelados = 0;
    quint8 resultadoReceptores = 0x00;
    QByteArray firmware = "2.31";
    // false: older firmware, which answers the other commands but does not know 0x26.
    bool responderKeepAlive = true;
    bool responder = true;        // false: the module stays silent on every command
    QMap<int, QByteArray> labels; // part -> 8 characters
    QMap<QByteArray, QByteArray> registros; // serial (first 4 bytes) -> 39-byte record
    // The result the module gives a write of this record (first 4 bytes): 0x01 memory full,
    // 0x02 already exists, 0xFE invalid frame; a record not listed is written (0x00), or
    // refused with 0x02 when a new one (0x00 command) finds it held already.
    QMap<QByteArray, quint8> resultadoGravacao;
    // Device list reading on port 2: records per reply (26: reply 45, 1: reply 46) and the
    // number of writes each reply is split into.
    int registrosPorLote = 26;
    int partesPorLote = 1;
    // The record written for a credential, as the module holds it (empty when none).
    QByteArray registroDe(const QByteArray &inicio4) const { return registros.value(inicio4); }

    // ---- Reports the module sends on port 1 ----
    // Access event: event type, receiver kind, CAN address (1..16), serial as 6 or 7
    // hexadecimal digits, relay (1..4), module's time of the event.
    static QByteArray quadroEvento(int tipo, int receptor, int can, const QString &serialHex, int rele,
                                   const QDateTime &quando);
    static QByteArray quadroTeclado(int receptor, int can, int rele, const QString &codigo10,
                                    const QDateTime &quando);
    static QByteArray quadroCartao(int receptor, int can, const QString &serial8, int rele);
    static QByteArray comChecksum(QByteArray semChecksum);
    // A remote control pressed at a receiver: in remote mode the module reports its code
    // (6 hexadecimal digits) on port 1, otherwise it keeps it to itself. true when reported.
    bool apertarControleRemoto(const QString &serial6);
    // Writes the bytes on port 1 in one write.
    void enviar1(const QByteArray &bytes);
    // A stray partial frame: the start of a reply (00 and its command byte) whose body never
    // follows, as a module sends when a reply is cut off.
    void enviarCabecaSolta(quint8 cmd = 0x03) { enviar1(QByteArray(1, '\0') + char(cmd)); }
    // Writes the bytes in pieces, one write each, `intervaloMs` apart (timers, no wait).
    void enviarPartido(const QByteArray &bytes, const QList<int> &cortes, int intervaloMs = 30);
    // The same on either port.
    void enviarPartido(int porta, const QByteArray &bytes, const QList<int> &cortes, int intervaloMs = 30);

signals:
    void quadroRecebido(int porta, const QByteArray &quadro);

private:
    void aceitar(int porta);
    void ler(int porta);
    void tratar(int porta, const QByteArray &q);
    void responder1(const QByteArray &q);
    void responder2(const QByteArray &q);
    void escrever(int porta, const QByteArray &semChecksum);
    void enviarPorta(int porta, const QByteArray &bytes);

    QTcpServer m_srv1, m_srv2;
    QPointer<QTcpSocket> m_cli1, m_cli2;
    QByteArray m_buf1, m_buf2;
    QList<Recebido> m_recebidos;
    int m_conexoes1 = 0;
    QList<QByteArray> m_leitura; // records still to send in the current list reading
};

} // namespace velmor::sim
