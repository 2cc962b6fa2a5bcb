#pragma once
#include <QElapsedTimer>
#include <QHash>
#include <QMainWindow>
#include <QStringList>
#include <QString>
#include <QTimer>

#include <memory>

#include "MonitorLog.h"

class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QMdiArea;
class QPushButton;
class QWidget;

namespace velmor::monitor {

class BusServer;
class MonitorContext;
class MonitorDispatcher;
class PortasServidor;
class WindowRegistry;

// TVelmorForm: the monitor's main window. Parent of every other window of the program;
// owns the database connection and the PARAMETROS row (through MonitorContext), the bus
// server and its dispatcher, the window registry with the menu "Controladores", the
// database keep-alive and the close services the child windows use.
class VelmorForm : public QMainWindow {
    Q_OBJECT
    // Written by the visitor synchroniser; the monitor keeps nothing of it.
    Q_PROPERTY(QString Receive_Parametro READ Receive_Parametro WRITE SetParametro)
public:
    struct Options {
        int ativaBancoPrimeiroMs = 3000;      // first keep-alive after start
        int ativaBancoMs = 15 * 60 * 1000;    // then every 15 minutes
        // A keep-alive that finds the server away tries again every ativaBancoRepeteMs and
        // ends the program only when it is still away after ativaBancoToleranciaMs.
        int ativaBancoRepeteMs = 5000;
        int ativaBancoToleranciaMs = 60000;
        int formCloseMs = 2000;               // close after "ENCERRAR" or the close button
        // The longest the bus holds its broadcasts while the windows opened join it.
        int esperaBarramentoMs = 5000;
        QString gatewayRouteFile;             // routing table read by GetGatewayIP (tests)
    };

    VelmorForm(MonitorContext *context, const Options &options, QWidget *parent = nullptr);
    VelmorForm(MonitorContext *context, QWidget *parent = nullptr)
        : VelmorForm(context, Options(), parent)
    {
    }
    ~VelmorForm() override;

    // Start-up after the connection is open: PARAMETROS, the station's address, the bus
    // server. False when the program must end (the reason is in the logs).
    bool iniciar();

    // Services of the child windows and of the dispatcher.
    bool Parametros();
    void Listar_Logs_Monitor(const QString &auxMensagem);
    void Listar_Gerais(const QString &auxMensagem);
    void Validar_Server();
    // Reads the server ports of the driver of `tag` (the ZKTeco window's) into its table and the
    // list "Portas ZK"; false when none is configured or the read failed (logged).
    bool carregarPortas(int tag);
    QStringList portasServidor(int tag) const;
    void abrirJanela(int tag);            // the menu button of a window
    void Minimizar_Janelas();
    void armarMinimizarTelas();           // tmMinimizarTelas
    void Abrir_Server_Monitor();          // btnServidor
    void encerrar();                      // tmFormClose armed
    QString Receive_Parametro() const { return F_Parametro; }
    void SetParametro(const QString &value)
    {
        F_Parametro = value;
        F_Parametro.clear();
    }

    BusServer *busServer() const { return m_server; }
    MonitorDispatcher *dispatcher() const { return m_dispatcher; }
    WindowRegistry *registry() const { return m_registry; }
    QPushButton *menuButton(int tag) const { return m_buttons.value(tag); }
    QListWidget *busLog() const { return m_busLog->widget(); }
    QListWidget *generalLog() const { return m_generalLog->widget(); }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // Holds the bus's broadcasts until every open window's bus link is up (or
    // esperaBarramentoMs has passed).
    void aguardarBarramento();
    void buildUi();
    void registerWindows();
    void refreshButton(int tag);
    void setLogsVisible(bool visible);
    void escreverEnderecoEstacao();
    void ativaBanco();
    void TrimAppMemorySize();
    void deliverToWindow(qulonglong handle, const QString &text);

    MonitorContext *m_ctx;
    Options m_opt;
    int m_esperaBarramento = 0;   // the wait in progress; an older one's calls are ignored
    QHash<int, std::shared_ptr<PortasServidor>> m_portas; // by tag of the driver that listens on them
    BusServer *m_server = nullptr;
    MonitorDispatcher *m_dispatcher = nullptr;
    WindowRegistry *m_registry = nullptr;
    QMdiArea *m_area = nullptr;
    QHash<int, QPushButton *> m_buttons;
    QPushButton *m_btnServidor = nullptr;
    QLineEdit *m_edtPortaSaida = nullptr;
    QFrame *m_spSinal = nullptr;
    QWidget *m_logsPanel = nullptr;
    QWidget *m_pnSobre = nullptr;
    QLabel *m_lbStarted = nullptr;
    ListaLog *m_busLog = nullptr;
    ListaLog *m_generalLog = nullptr;
    const QString m_separador{ 40, QLatin1Char('-') };
    QListWidget *m_lstPortasZK = nullptr;
    QTimer m_tmAtivaBanco;
    QElapsedTimer m_ativaBancoFalhando;
    QTimer m_tmFormClose;
    QTimer m_tmMinimizarTelas;
    QHash<QString, bool> m_refusedLogged;
    QString F_Parametro;
    bool m_closing = false;
    bool m_closeArmed = false;
};

} // namespace velmor::monitor
