#include "AlphadigiCameraSim.h"

#include <QTcpSocket>

namespace velmor::sim {

AlphadigiCameraSim::AlphadigiCameraSim(const QString &serial, const QHostAddress &address, QObject *parent)
    : QObject(parent), m_serial(serial), m_address(address)
{
    connect(&m_heartbeat, &QTimer::timeout, this, [this] {
        // A camera still busy with its last heartbeat skips this one.
        for (const QByteArray &b : std::as_const(m_outbox))
            if (b.startsWith("{\"heartbeat\""))
                return;
        Json h;
        h["heartbeat"]["serialno"] = m_serial.toStdString();
        h["heartbeat"]["countid"] = ++m_count;
        m_outbox.append(QByteArray::fromStdString(h.dump()));
        next();
    });
}

AlphadigiCameraSim::~AlphadigiCameraSim()
{
    stop();
}

void AlphadigiCameraSim::start(quint16 monitorPort, int intervalMs)
{
    m_port = monitorPort;
    m_heartbeat.setInterval(intervalMs);
    m_heartbeat.start();
    QMetaObject::invokeMethod(&m_heartbeat, "timeout");
}

void AlphadigiCameraSim::stop()
{
    m_heartbeat.stop();
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    m_waiting = false;
    m_buffer.clear();
    m_outbox.clear();
}

AlphadigiCameraSim::Json AlphadigiCameraSim::plateEvent(const QString &plate, qint64 sec) const
{
    Json e;
    Json &a = e["AlarmInfoPlate"];
    a["ipaddr"] = m_address.toString().toStdString();
    Json pr;
    if (!plate.isEmpty())
        pr["license"] = plate.toStdString();
    pr["confidence"] = 93;
    a["result"]["PlateResult"] = pr;
    if (sec >= 0)
        a["sec"] = sec;
    return e;
}

void AlphadigiCameraSim::postEvent(const Json &event)
{
    m_outbox.append(QByteArray::fromStdString(event.dump()));
    next();
}

void AlphadigiCameraSim::next()
{
    if (m_waiting || m_outbox.isEmpty() || m_port == 0)
        return;
    const QByteArray body = m_outbox.takeFirst();
    m_eventInFlight = body.startsWith("{\"AlarmInfoPlate\"");
    send(body, true);
}

void AlphadigiCameraSim::send(const QByteArray &body, bool expectAnswer)
{
    if (!m_socket) {
        m_socket = new QTcpSocket(this);
        m_socket->bind(m_address, 0);
        connect(m_socket, &QTcpSocket::readyRead, this, &AlphadigiCameraSim::onReadyRead);
        connect(m_socket, &QTcpSocket::disconnected, this, [this] {
            // The monitor closed: the camera connects again with its next request.
            m_socket->deleteLater();
            m_socket = nullptr;
            m_waiting = false;
            m_buffer.clear();
        });
        m_socket->connectToHost(QHostAddress::LocalHost, m_port);
    }
    const QByteArray req = "POST /alphadigi/push HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(m_port)
        + "\r\nContent-Type: application/json\r\nConnection: keep-alive\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    m_socket->write(req);
    m_waiting = expectAnswer;
}

void AlphadigiCameraSim::onReadyRead()
{
    m_buffer += m_socket->readAll();
    while (true) {
        const qsizetype fimCab = m_buffer.indexOf("\r\n\r\n");
        if (fimCab < 0)
            return;
        qsizetype tamanho = 0;
        for (const QByteArray &linha : m_buffer.left(fimCab).split('\n'))
            if (linha.toLower().startsWith("content-length:"))
                tamanho = linha.mid(15).trimmed().toLongLong();
        if (m_buffer.size() < fimCab + 4 + tamanho)
            return;
        const QByteArray corpo = m_buffer.mid(fimCab + 4, tamanho);
        m_buffer.remove(0, fimCab + 4 + tamanho);
        m_waiting = false;
        answers.append(corpo);
        if (m_eventInFlight) {
            m_eventInFlight = false;
            ++eventAnswers;
            emit answerReceived(corpo);
            next();
            continue;
        }
        emit answerReceived(corpo);
        const Json j = Json::parse(corpo.constData(), corpo.constData() + corpo.size(), nullptr, false);
        if (j.is_object()) {
            const QString cmd = QString::fromUtf8(corpo);
            commands.append(cmd);
            // A camera that does not acknowledge keeps its list as it was.
            bool confirmou = true;
            if (m_ack == Ack::Ok && apply(j))
                send(R"({"Response_Whitelist":{"info":"ok","reponse":"OK"}})", false);
            else if (m_ack == Ack::Refuse)
                send(R"({"Response_Whitelist":{"reponse":"ERROR"}})", false);
            else if (m_ack == Ack::Garbage)
                send("resposta quebrada", false);
            else
                confirmou = false;
            emit commandReceived(cmd);
            if (confirmou) {
                m_waiting = true;
                QTimer::singleShot(m_quietMs, this, [this] {
                    m_waiting = false;
                    next();
                });
                continue;
            }
        } else if (corpo == "OK") {
            ++heartbeats;
        }
        next();
    }
}

bool AlphadigiCameraSim::apply(const Json &c)
{
    if (c.contains("deleteWhiteListAll")) {
        whiteList.clear();
        return true;
    }
    if (c.contains("deleteWhiteList")) {
        const Json &d = c["deleteWhiteList"];
        if (!d.is_object() || !d.contains("del_data") || !d["del_data"].is_array())
            return false;
        for (const Json &i : d["del_data"])
            if (i.is_object() && i.contains("carnum") && i["carnum"].is_string())
                whiteList.remove(QString::fromStdString(i["carnum"].get<std::string>()));
        return true;
    }
    if (c.contains("addWhiteList")) {
        const Json &a = c["addWhiteList"];
        if (!a.is_object() || !a.contains("add_data") || !a["add_data"].is_array())
            return false;
        for (const Json &i : a["add_data"]) {
            if (!i.is_object() || !i.contains("carnum") || !i.contains("startime") || !i.contains("endtime")
                || !i["carnum"].is_string() || !i["startime"].is_string() || !i["endtime"].is_string())
                return false;
            const std::string ini = i["startime"], fim = i["endtime"];
            if (ini.size() != 14 || fim.size() != 14)
                return false;
            whiteList.insert(QString::fromStdString(i["carnum"].get<std::string>()),
                             {QString::fromStdString(ini), QString::fromStdString(fim)});
        }
        return true;
    }
    return false;
}

} // namespace velmor::sim
