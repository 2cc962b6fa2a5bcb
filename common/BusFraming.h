#pragma once
#include "Json.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

class QIODevice;

namespace velmor {

// Cuts the byte stream of one connection into messages. Used per connection by the bus
// server, the rules server, the bus clients and the photo-station link.
//
// Every sender ends a message with CR LF, but a read may hold several messages, part of one,
// or two objects joined without a line end. The framer keeps what it has not yet cut, cuts a
// message when its object closes (whether or not the line end has arrived) and also on each
// line end. It never cuts a message for its length, but it keeps at most kTamanhoMaximo
// pending bytes: a peer that goes past it without ending its message has those bytes dropped,
// and everything up to its next line end, so it can fill neither the memory nor the log.
//   - A JSON object is delivered as its bytes, without the line end.
//   - A line that is one of the accepted words (the bus server's control words) is delivered
//     as the word; a buffer that holds exactly such a word is delivered at once, for senders
//     that write a word without a line end.
//   - Anything else (a line that is no JSON, an object broken by a line end, an object that
//     does not parse, an unfinished message when the connection ends) is written to the
//     application log with the given program name and dropped. The log line holds the first
//     kTrechoLog bytes and the size, and a connection writes at most kLogsPorSegundo such lines
//     a second (the next line says how many were left out).
class BusFraming {
public:
    // The largest message a peer may send (well above any message of the system).
    static constexpr qsizetype kTamanhoMaximo = 4 * 1024 * 1024;
    static constexpr qsizetype kTrechoLog = 200;
    static constexpr int kLogsPorSegundo = 5;
    // What a socket of a framed connection buffers before it is read (the rest waits in the
    // system's buffers, and the peer waits for it).
    static constexpr qint64 kBufferLeitura = 256 * 1024;

    explicit BusFraming(QString programa = QStringLiteral("Monitor"), QStringList palavras = {});

    // Appends the bytes of one read; returns the messages completed by them, in order.
    QList<QByteArray> feed(const QByteArray &bytes);
    // The connection ended: an unfinished message is logged and dropped.
    void reset();

    bool hasPartial() const { return !m_piece.isEmpty(); }
    const QString &programa() const { return m_programa; }
    void setPalavras(const QStringList &palavras);

    // Bytes of a text message as it goes on the wire: UTF-8 followed by CR LF.
    static QByteArray frame(const QString &mensagem);
    static QByteArray frame(const QByteArray &mensagem);

    // Bytes dropped so far for passing the size limit (the connection's running total).
    qint64 descartadosPorTamanho() const { return m_descartados; }

private:
    enum class Mode { Idle, Object, Text, Skip };
    void finishText(QList<QByteArray> &out);
    void finishObject(QList<QByteArray> &out);
    void drop(const QByteArray &bytes, const char *local);
    void tooLong();
    void reservar();
    void clearPiece();

    QString m_programa;
    QList<QByteArray> m_palavras;
    Mode m_mode = Mode::Idle;
    QByteArray m_piece;
    JsonObjectScanner m_scan;
    qint64 m_descartados = 0;
    // Log lines of this connection in the current second, and those left out.
    qint64 m_janelaLog = -1;
    int m_logsNaJanela = 0;
    int m_logsOmitidos = 0;
};

// Binds a framer to one connection (a QTcpSocket of a server or of a client): reads whatever
// arrives and emits each message; when the connection ends the unfinished text is dropped.
class BusFrameReader : public QObject {
    Q_OBJECT
public:
    BusFrameReader(QIODevice *device, const QString &programa, const QStringList &palavras = {},
                   QObject *parent = nullptr);
    BusFraming &framing() { return m_framing; }
    QIODevice *device() const { return m_device; }
    // Reads what is waiting now (also called on every readyRead).
    void readAvailable();
    // The connection ended (also called on the socket's disconnected()).
    void connectionClosed();

signals:
    // One message as its bytes (UTF-8 JSON or an accepted word), without the line end.
    void message(const QByteArray &bytes);

private:
    QPointer<QIODevice> m_device;
    BusFraming m_framing;
};

} // namespace velmor
