#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

namespace velmor::sim {

// A Nice tag antenna on one TCP port of 127.0.0.N. It keeps its tag list, its stored logs with
// their read marks, its set-up block and its clock, answers every command in order with the
// frame the antenna uses, records every frame it receives (and refuses, unanswered, a frame
// whose markers, length or checksum are wrong), sends "KS" keep-alives and counts the "A"
// answers, and pushes live logs on request: whole, joined with other bytes, split over writes
// or corrupt.
//
// Logs are read in pages of 80 from a 1-based record number (0 reads from the first); "mark
// read" marks that many of the oldest logs.
class AntenaSim : public QObject {
    Q_OBJECT
public:
    explicit AntenaSim(QObject *parent = nullptr);
    ~AntenaSim() override;

    bool listen(const QHostAddress &endereco, quint16 porta = 0);
    quint16 porta() const { return m_srv.serverPort(); }
    QHostAddress endereco() const { return m_srv.serverAddress(); }
    bool conectado() const { return m_cli && m_cli->state() == QAbstractSocket::ConnectedState; }
    int conexoes() const { return m_conexoes; }
    void derrubar();

    // ---- What the antenna holds ----
    struct Tag {
        QByteArray registro; // the 32-byte add-tag record as received
        QString nome() const;   // bytes 5 to 14 up to the first zero
        QString codigo() const; // bytes 15 to 30 as hexadecimal, leading zeros removed
    };
    QMap<qint64, Tag> tags;          // by user id
    QList<QByteArray> logs;          // 14-byte records, oldest first (byte 1 bit 7: read)
    QByteArray setup = QByteArray::fromHex("0341011fffffff8c");
    QDateTime relogio;               // set by the clock command
    int marcacoes = 0;               // mark-read commands received
    QList<int> quantidadesMarcadas;  // their counts
    int respostasKeepAlive = 0;      // "A" bytes received

    // ---- Behaviour ----
    bool responder = true;           // false: silent on every command
    bool semLogsComF0 = false;       // no logs from the start: status 0xF0 instead of an end record
    QMap<quint16, quint8> statusForcado; // a command answered with this status and no effect

    // ---- What it received ----
    QList<QByteArray> recebidos;     // valid frames, in order
    int invalidos = 0;
    QList<QByteArray> quadros(quint16 cmd) const;
    // Waits (event loop running) for a frame of that command beyond the first jaVistos.
    QByteArray esperar(quint16 cmd, int jaVistos = 0, int timeoutMs = 5000);

    // ---- What it sends ----
    static QByteArray quadro(quint16 cmd, const QByteArray &dados); // any frame, checksum included
    static QByteArray resposta(quint16 cmd, quint8 status, const QByteArray &dados = {});
    // A 14-byte log record: log type, access type, read mark, time, user id.
    static QByteArray registroLog(quint8 tipo, quint8 acesso, bool lido, const QDateTime &quando, qint64 usuario);
    // The live-log frame of a record (status 0, two unused bytes, the record).
    static QByteArray logAoVivo(const QByteArray &registro14);
    void enviar(const QByteArray &bytes);
    void enviarKeepAlive() { enviar("KS"); }
    // In pieces, one write each, intervaloMs apart.
    void enviarPartido(const QByteArray &bytes, const QList<int> &cortes, int intervaloMs = 30);
    bool lido(int i) const { return (quint8(logs.at(i).at(1)) & 0x80) != 0; }

signals:
    void quadroRecebido(const QByteArray &quadro);

private:
    void aceitar();
    void ler();
    void tratar(const QByteArray &q);
    QTcpServer m_srv;
    QPointer<QTcpSocket> m_cli;
    QByteArray m_buf;
    int m_conexoes = 0;
};

} // namespace velmor::sim
