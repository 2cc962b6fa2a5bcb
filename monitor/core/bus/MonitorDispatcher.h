#pragma once
#include <QByteArray>
#include <QObject>
#include <QQueue>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

namespace velmor::monitor {

class BusServer;

// The main window's task queue of texts and its dispatcher.
//
// Every message read by the bus server, the control words of the server's own events and
// the window messages of the monitor's windows ("0032") are queued here and run one at a
// time on the window's thread:
//   "SERVER_ON"  opens the monitor's windows;
//   "SERVER_ZK"  queues one "0030" per server port of the driver windows (ZKTeco's);
//   "ENCERRAR"   logs the server failure and closes the monitor 2 s later;
//   "0032"       hands the asking window its server ports ("0033" per port), then relays;
//   "0044"       is relayed as "0045" with retornohbeat "OK";
//   anything else is relayed to every bus client as it came.
// Control words are honoured only when trusted (the server's own events, in-process
// windows, or a loopback client); from any other peer they are logged and dropped.
// Queued texts are never dropped: the queue runs on the event loop, so there is no thread
// that could die with texts waiting. Each turn of the loop runs the waiting texts in order
// for up to kFatiaMs.
class MonitorDispatcher : public QObject {
    Q_OBJECT
public:
    struct Host {
        std::function<void()> validarServer;                       // Validar_Server
        std::function<void()> encerrar;                            // close 2 s later
        std::function<QStringList()> portasServidor;                 // every port to announce
        std::function<QStringList(qulonglong handle)> portasDaJanela; // the ports of that window
        std::function<void(qulonglong handle, const QString &text)> sendToWindow; // WM_USER+1
    };

    MonitorDispatcher(BusServer *server, Host host, QObject *parent = nullptr);

    // Executa_Thread("P", text). trusted: see above.
    void enqueue(const QByteArray &text, bool trusted);
    int pending() const { return int(m_queue.size()); }

    static constexpr int kFatiaMs = 5;

    // Stops taking tasks (closing the monitor); waiting texts stay unrun.
    void stop();

signals:
    void dispatched(const QByteArray &text);
    void controlWordRefused(const QByteArray &text);

private:
    void runSlice();
    void dispatch(QByteArray text, bool trusted);

    struct Task {
        QByteArray text;
        bool trusted = false;
    };
    BusServer *m_server;
    Host m_host;
    QQueue<Task> m_queue;
    QTimer m_timer;
    bool m_stopped = false;
};

} // namespace velmor::monitor
