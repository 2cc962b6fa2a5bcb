#pragma once
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <nlohmann/json.hpp>

class QTcpSocket;

namespace velmor::sim {

// A plate camera on 127.0.0.N: an HTTP client on one kept-alive connection to the monitor.
// It posts a heartbeat every interval; an answer that is a white-list command is applied to
// the list it keeps and acknowledged with a POST on the same connection whose body carries
// "reponse":"OK" (that request gets no answer), and the camera goes on with its next
// heartbeat. Plate events are posted on the same connection between heartbeats. After an
// acknowledgement the camera stays silent for a while (500 ms unless set), as the cameras do:
// it never sends its next request right behind the acknowledgement. A test
// scripts how the camera acknowledges: normally, not at all (the command is not applied),
// with a refusal, or with text that is no JSON.
class AlphadigiCameraSim : public QObject {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;
    enum class Ack { Ok, Silent, Refuse, Garbage };

    AlphadigiCameraSim(const QString &serial, const QHostAddress &address, QObject *parent = nullptr);
    ~AlphadigiCameraSim() override;

    // Connects to the monitor and heartbeats every intervalMs (the first one at once).
    void start(quint16 monitorPort, int intervalMs);
    void stop();
    void setAck(Ack a) { m_ack = a; }
    void setQuietMs(int ms) { m_quietMs = ms; }

    // Posts a plate event ({"AlarmInfoPlate":...}) on the camera's connection.
    void postEvent(const Json &event);
    // {"AlarmInfoPlate":{"ipaddr":<address>,"result":{"PlateResult":{"license":plate,"confidence":93}},"sec":sec}};
    // sec < 0 leaves "sec" out, an empty plate leaves "license" out.
    Json plateEvent(const QString &plate, qint64 sec = 1700000000) const;

    QString serial() const { return m_serial; }
    QHostAddress address() const { return m_address; }

    // plate -> (startime, endtime) as the camera holds them
    QMap<QString, QPair<QString, QString>> whiteList;
    QStringList commands;        // every command received, in order
    QList<QByteArray> answers;   // every answer to a heartbeat or event, in order
    int heartbeats = 0;     // heartbeats answered "OK"
    int eventAnswers = 0;   // plate events answered

signals:
    void commandReceived(const QString &command);
    void answerReceived(const QByteArray &body);

private:
    void send(const QByteArray &body, bool expectAnswer);
    void next();
    void onReadyRead();
    bool apply(const Json &command);

    QString m_serial;
    QHostAddress m_address;
    quint16 m_port = 0;
    QTcpSocket *m_socket = nullptr;
    QTimer m_heartbeat;
    Ack m_ack = Ack::Ok;
    QByteArray m_buffer;
    bool m_waiting = false;
    QList<QByteArray> m_outbox;   // requests waiting for the connection
    bool m_eventInFlight = false;
    int m_quietMs = 500;
    int m_count = 0;
};

} // namespace velmor::sim
