#pragma once
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

namespace velmor::heartbeat {

struct OpcoesVigia {
    QString programa = QStringLiteral("Velmor_Monitor");  // process name sought
    QString caminho;          // the program started; empty: the one in the install folder
    int intervaloMs = 15000;  // between two checks
    int pausaMs = 2000;       // between finding the monitor gone and starting it
};

// Every interval, looks for a running process of the monitor by its program name and, when
// there is none, starts the monitor's file again after a short pause; a missing file is
// reported at every check instead.
class VigiaMonitor : public QObject {
    Q_OBJECT
public:
    explicit VigiaMonitor(const OpcoesVigia &opcoes = {}, QObject *parent = nullptr);

    QTimer tmHeartBeat;
    QString auxPrimvez = QStringLiteral("S");

    QString caminho() const { return m_op.caminho; }
    void tmHeartBeatTimer();

signals:
    void primeiroTique();
    // A check found the monitor running (true) or not.
    void verificado(bool rodando);
    void notificar(const QString &texto);
    void monitorIniciado(bool ok);

private:
    void iniciarMonitor();
    OpcoesVigia m_op;
    QTimer m_pausa;
};

// The single-instance lock of a program (its named mutex): a lock file in the runtime
// folder holding the owner's PID. A lock left by a process that died is taken over.
class InstanciaUnica {
public:
    explicit InstanciaUnica(const QString &nome);
    bool IsSingleInstance();
    QString caminho() const { return m_caminho; }

private:
    QString m_caminho;
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace velmor::heartbeat
