#pragma once
#include <QDateTime>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

#include "HttpDados.h"
#include "MotorRegras.h"

namespace velmor {
class BusClient;
class RequestQueue;
class TdmValidacoes;
}

namespace velmor::regras {

class Distribuicao;
class ServidorRegras;

// How the engine's own connection reaches the server: through the ODBC data source itself, or
// through MariaDB's native protocol (statements prepared on the server) to the same data source,
// its server, port, database, user and password read from the data source's settings. Measured
// over the engine's whole decision (bench_regras protocols) the native protocol saves a fifth to a
// quarter of the engine's time per decision, less than the third that would justify a second
// driver beside the data source's own: the engine stays on ODBC.
enum class ProtocoloRegras { Odbc, Nativo };

// Intervals and settings of the engine, with the values the monitor uses.
struct IntervalosRegras {
    ProtocoloRegras protocolo = ProtocoloRegras::Odbc;
    int conexaoMonitorMs = 5000;            // bus client retry
    int primeiraDistribuicaoMs = 10000;     // first distribution pass after the start
    int distribuicaoPeriodicaMs = 900000;   // then every 15 minutes
    int retencaoSaidaMs = 10000;            // a decision held while the bus is down is sent if newer
    int validaThreadMs = 2000;              // queue watchdog tick
    int loteMaxEventos = 50;                // events recorded under one commit, at most
    int loteMaxMs = 10;                     // and for at most this long
    // Critiques (CRITICAS: texts, colours, record kinds) are read once and kept this long, so a
    // decision does not read them again; no program of the system changes them while it runs.
    int renovarCriticasMs = 60000;
};

// The rules engine without its screen: the rules server, the bus client, the request queue
// that runs one task at a time (with its heartbeat and watchdog), the decisions, the
// distribution update and the periodic timers. The window (VelmorRegra) shows its state and
// log.
//
// The engine works on a connection of its own (a copy of the one it is given, opened on the
// thread that builds the engine, which must be the one that runs it), so that its
// transactions never take in another window's statements. Events that wait in the queue
// behind each other are recorded in one transaction (a unit of work inside it, such as a
// parking count, is a savepoint of it), committed when the queue runs dry, after
// loteMaxEventos events or after loteMaxMs, whichever comes first; the batch's messages leave
// only after that commit.
// A batch the server broke off (a deadlock) or that fails to commit is rolled back and its
// events are decided once more one by one, each with its own commit.
//
// Every event gets an answer. A message whose fields fail their checks is refused with "EI";
// while the database connection is down (the connection keeper of Db reopens it on a timer)
// events are refused with "BD" and logged, and an event whose statements lost the connection
// half-way is refused the same way, never decided on half its reads. A grant whose passage
// could not be written leaves as "EG".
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
    // conexao: name of the connection whose data source and user the engine's own takes.
    NucleoRegras(const QString &conexao, QObject *parent = nullptr, IntervalosRegras intervalos = {});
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
    // Queues one task (type "P"); fParametro is a message, or "<NULL>" for an internal task.
    void Executa_Thread(const QString &auxTipo, const QString &fParametro, qint32 fIdx, const QString &fUrl,
                        const QString &fRequest, quint32 fTimeoutSeg, bool fAddSession, qint32 fPosicao,
                        const QString &fClient);
    int tarefasPendentes() const;
    bool distribuicaoEmAndamento() const;

    MotorRegras &motor() { return *m_motor; }
    TdmValidacoes &validacoes() { return *m_val; }
    RequestQueue &fila() { return *m_fila; }

signals:
    void logLinha(const QString &texto);          // a line of the log list
    void textoEnviado(const QString &texto);      // a text sent on the bus (the memo)
    void estadoServidor(bool escutando, quint16 porta);
    void estadoMonitor(bool conectado, quint16 porta);
    void tentativaMonitor(quint16 porta);         // an attempt to reach the bus server starts
    void portaCliente(quint16 porta);
    void lampadaThread(bool verde);               // "Thread Atividade": red at each watchdog tick, green on the answer
    void decisaoEnviada();
    void loteGravado(int eventos);                // a batch of events committed, its messages sent
    void regrasLidas(const velmor::regras::Leitura &leitura);  // the decision rows of the last read

private:
    void receberRegras(const QByteArray &texto);
    void receberBarramento(const QString &texto);
    // Processar_Solicitacao: runs the current task of the queue.
    void Processar_Solicitacao(const THttpDadosPtr &tarefa);
    void despachar(const QString &mensagem);
    // Decides one event outside any batch and sends its messages.
    void decidirSozinho(const QString &mensagem);
    bool abrirLote();
    void fecharLote();
    // After a commit whose answer was lost: 1 the batch was recorded, 0 it was not, -1 unknown
    // (the server is still away, or no event of the batch can tell).
    int loteJaGravado(const QStringList &eventos);
    void enviar(const QString &texto, int codigo);
    void enviarRetidos();
    void distribuicaoPeriodica();
    void listaLogs(const QString &texto);

    QSqlDatabase m_db;
    QString m_conexaoPropria;   // name of the engine's own connection
    IntervalosRegras m_int;
    std::unique_ptr<TdmValidacoes> m_val;
    std::unique_ptr<MotorRegras> m_motor;
    ServidorRegras *m_servidor = nullptr;
    BusClient *m_bus = nullptr;
    Distribuicao *m_distribuicao = nullptr;
    RequestQueue *m_fila = nullptr;
    QTimer m_tmDistribuirAtualizacao;
    struct Lote {
        bool aberto = false;
        QStringList eventos;
        QList<Saida> saidas;
        QElapsedTimer idade;
    } m_lote;
    QTimer m_tmLote;
    QElapsedTimer m_idadeCriticas;   // since the critiques kept were read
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
    bool m_abrirServidorAoVoltar = false;   // the server waits for the connection to learn its port
};

} // namespace velmor::regras
