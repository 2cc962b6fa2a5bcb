#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

#include "EquipmentProbe.h"
#include "OnLineState.h"

namespace velmor::online {

enum class Programa { Monitor, Gerencial };

struct PanelSettings {
    Programa programa = Programa::Monitor;
    QString estacao;                       // the program's global station number
    QString connectionName;                // the program's database connection
    OnLineState *onlineState = nullptr;    // default: OnLineState::instance()
    int roundMs = 15000;                   // tmCriaPing
    int restartWaitMs = 1000;              // between ending and starting the monitor
    ProbeSettings probe;
    // Starts the monitor program (default: Velmor_Monitor of the installation, detached).
    std::function<bool()> startMonitor;
    // Ends the running monitor (default: the PID of its lock file).
    std::function<bool(QString *erro)> killMonitor;
    // True when the heartbeat watcher runs (default: the process list).
    std::function<bool()> heartbeatRunning;
};

// TUtil_F_On_Line_Equipamentos without its controls: watches the bus server and every
// enabled IP equipment, stores the results in the on-line arrays and, in the management
// program on station 1, restarts the monitor when the bus stops answering.
class OnLinePanel : public QObject {
    Q_OBJECT
public:
    explicit OnLinePanel(const PanelSettings &settings, QObject *parent = nullptr);

    // Creating the entries (a toggle: when they exist they are freed instead).
    bool criarEntradas();
    bool entradasCriadas() const { return m_criadas; }
    // One ping round now (tmCriaPing).
    void rodada();
    // A "0047" result (the ping threads' hand-over), on the window thread.
    void tratarResultado(const QString &mensagem0047);

    OnLineState &state() const { return *m_state; }
    QTimer &timer() { return m_tmCriaPing; }

    // Check boxes of the window.
    bool pararExibicao = true;     // "Parar exibição do Monitor On Line"
    bool naoAbrirMonitor = false;  // "Não abrir Velmor Monitor"

signals:
    void linha(const QString &texto);          // a line for Memo1
    void trazerParaFrente();                   // a failure brings the window up
    void servidorDesligado(bool desligado);    // the red notice
    void erro(const QString &texto);           // message box "Erro: " + text
    void rodadaIniciada();

private:
    void servidorResultado(bool verde);
    void KillVelmorMonitor();

    PanelSettings m_s;
    OnLineState *m_state;
    QTimer m_tmCriaPing;
    bool m_criadas = false;
    bool m_reiniciando = false;
};

} // namespace velmor::online
