#pragma once
#include <QDateTime>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QQueue>
#include <QSqlDatabase>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

namespace velmor {
class BusClient;
class TdmValidacoes;
}

namespace velmor::regras {

class Distribuicao;
class MotorRegras;
class ServidorRegras;

// Intervals of the engine, with the values the monitor uses.
struct IntervalosRegras {
    int conexaoMonitorMs = 5000;            // bus client retry
    int primeiraDistribuicaoMs = 10000;     // first distribution pass after the start
    int distribuicaoPeriodicaMs = 900000;   // then every 15 minutes
    int retencaoSaidaMs = 10000;            // a decision held while the bus is down is sent if newer
};

// The rules engine without its screen: the rules server, the bus client, the task queue
// that runs one event at a time, the decisions, the distribution update and the periodic
// timers. The window (VelmorRegra) shows its state and log.
//
// Outbound messages go to the in-process bus broadcast when one is given, otherwise on the
// bus client; while the bus client is down they are held and sent in order on reconnection
// (those older than retencaoSaidaMs are logged and dropped, so a late grant never opens a
// gate long after its event).
class NucleoRegras : public QObject {
    Q_OBJECT
public:
    using Difusao = std::function<void(const QString &mensagem)>;

    NucleoRegras(const QSqlDatabase &db, QObject *parent = nullptr, IntervalosRegras intervalos = {});
    ~NucleoRegras() override;

    // In-process broadcast on the monitor's bus server (optional).
    void setDifusao(Difusao d) { m_difusao = std::move(d); }
    // Address the rules server listens on (all local addresses unless narrowed).
    void setEnderecoEscuta(const QHostAddress &a) { m_enderecoEscuta = a; }
    // Whether a Bravas controller is in use (the main window knows); read from the
    // enabled equipment when not set.
    void setTemBravas(bool v);

    // FormCreate: bus client, queue, distribution timer, rules server.
    void iniciar();
    // Fechar_Conexoes.
    void fechar();

    // Abrir_Server_Regras: opens the server when closed, closes it when open.
    bool Abrir_Server_Regras();
    bool servidorAberto() const;
    quint16 portaRegras() const;
    bool monitorConectado() const;

    // The hidden "Execução 0003B" button: starts the next distribution batch for the client
    // of the last request (one more pass after the one in progress, if any).
    void Execucao0003B();

    // Runs a message as a task of the queue (as if received).
    void enfileirar(const QString &mensagem, const QString &client = QString());
    int tarefasPendentes() const { return int(m_fila.size()); }
    bool distribuicaoEmAndamento() const;

    MotorRegras &motor() { return *m_motor; }
    TdmValidacoes &validacoes() { return *m_val; }

signals:
    void logLinha(const QString &texto);          // a line of the log list
    void textoEnviado(const QString &texto);      // a text sent on the bus (the memo)
    void estadoServidor(bool escutando, quint16 porta);
    void estadoMonitor(bool conectado, quint16 porta);
    void portaCliente(quint16 porta);
    void atividade();                             // the queue ran a task (heartbeat lamp)
    void decisaoEnviada();

private:
    struct Tarefa {
        QString parametro;
        int codigo = 999;
        QString client;
    };
    void receberRegras(const QByteArray &texto);
    void receberBarramento(const QString &texto);
    void agendar();
    void processar();
    void despachar(const Tarefa &t);
    void enviar(const QString &texto, int codigo);
    void enviarRetidos();
    void distribuicaoPeriodica();
    void listaLogs(const QString &texto);

    QSqlDatabase m_db;
    IntervalosRegras m_int;
    std::unique_ptr<TdmValidacoes> m_val;
    std::unique_ptr<MotorRegras> m_motor;
    ServidorRegras *m_servidor = nullptr;
    BusClient *m_bus = nullptr;
    Distribuicao *m_distribuicao = nullptr;
    QTimer m_tmExecuta;
    QTimer m_tmDistribuirAtualizacao;
    QQueue<Tarefa> m_fila;
    QString m_auxClientSolic;
    Difusao m_difusao;
    QHostAddress m_enderecoEscuta = QHostAddress::AnyIPv4;
    struct Retida {
        QString texto;
        int codigo;
        QElapsedTimer idade;
    };
    QList<Retida> m_retidas;
    int m_auxContLog = 0;
};

} // namespace velmor::regras
