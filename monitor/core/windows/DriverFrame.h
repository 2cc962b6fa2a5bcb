#pragma once
#include <QFrame>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

#include "HttpDados.h"

class QLabel;
class QListWidget;
class QVBoxLayout;

namespace velmor {
class BusClient;
class RequestQueue;
}

namespace velmor::monitor {

// The one frame of every driver window of the monitor: title, bus connection with its lamp,
// rules-server connection, log list, the window-message hand-over with the main window and
// the close on request. A driver window puts its own controls into body() and wires its
// logic to busClient()/rulesClient() and to the signal windowMessage().
//
// Connections are made only when asked (connectBus(), connectRules()); both re-read the
// PARAMETROS row before every attempt and retry on their own (bus every 5 s, rules every
// 4 s).
class DriverFrame : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxLogLines = 50;

    DriverFrame(int tag, const QString &title, QWidget *parent = nullptr);
    ~DriverFrame() override;

    int tag() const { return m_tag; }
    QVBoxLayout *body() const { return m_body; }

    void connectBus(int intervalMs = 5000);
    void connectRules(int intervalMs = 4000);
    BusClient *busClient() const { return m_bus; }
    BusClient *rulesClient() const { return m_rules; }

    // The window's request queue (one task at a time, watchdog and its lamp), started on
    // first use with the window's handler; closed with the window.
    RequestQueue *requestQueue(const std::function<void(const std::shared_ptr<THttpDados> &)> &handler);
    RequestQueue *requestQueue() const { return m_queue; }

    // Adds "<date time> - <text>" to the log list (emptied first beyond 50 lines).
    void Listar_Log(const QString &text);
    QListWidget *logList() const { return m_log; }

    // WM_USER+1 to the main window, with this window's handle.
    void sendToMain(const QString &text);
    // Asks the main window to close this window (auxCloseProg + tmFormFree).
    void requestClose();

public slots:
    // WM_USER+1 from the main window. The ZKTeco window, and only it, gets one "0033" per
    // ZKTeco server port each time it sends "0032" (sendToMain with its handle in dados):
    // it listens on every port it is given; asking again gives the same ports.
    void deliverWindowMessage(const QString &text);

signals:
    void windowMessage(const QString &text);

private:
    int m_tag;
    QLabel *m_title;
    QFrame *m_busLamp;
    QListWidget *m_log;
    QVBoxLayout *m_body;
    BusClient *m_bus = nullptr;
    BusClient *m_rules = nullptr;
    RequestQueue *m_queue = nullptr;
    QFrame *m_queueLamp;
};

// The window of a driver that is not built yet: the shared frame with a line that says
// which driver it stands for.
QWidget *createPlaceholderDriver(int tag);

} // namespace velmor::monitor
