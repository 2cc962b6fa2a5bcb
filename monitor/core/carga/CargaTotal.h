#pragma once
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

namespace velmor {
class BusClient;
class TdmValidacoes;
}
namespace velmor::online {
class OnLineState;
}

namespace velmor::monitor {

// The full-load scheduler (TCarga_Total) without its controls: the equipment rows, the
// bus input ("0004" per-person loads, "0028" full loads), the open-request check and the
// start of the loader programs. Every wait is a timer; nothing blocks the window thread.
//
// Per-person loads (task 900): for each make whose driver window is open, in the order
// Control iD, Hikvision, Intelbras, Nice face, one loader in mode "PESSOA", 2 s apart; then
// the Bravas loader window when the Bravas driver is open.
// Full loads (task 991): the rows with an open "S" request are ticked; one run at a time
// starts, 1 s apart, one loader per ticked row that answers ("TOTAL"); a request that
// arrives during a run only ticks rows for that run.
class CargaTotal : public QObject {
    Q_OBJECT
public:
    static constexpr int kTarefaPessoa = 900;
    static constexpr int kTarefaTotal = 991;
    static constexpr int kTarefaPing = 997;

    struct Linha {
        QString id;
        QString descricao;
        QString ip;
        int familia = 0;
        int cor = 0;          // 0 not yet known, else the on-line colour values
        bool marcada = false;
    };

    struct Settings {
        QString connectionName;               // the monitor's main connection
        int pendenteInicialMs = 30000;        // first open-request check
        int pendenteMs = 30 * 60 * 1000;      // then every 30 minutes
        int espacoPessoaMs = 2000;            // between per-person loaders
        int espacoTotalMs = 1000;             // before each full-load start
        int passoCargaMs = 50;                // the load run's pass
        int corInicialMs = 10000;             // first copy of the on-line colours
        int corMs = 5000;                     // then every 5 s
        int pingEspacoMs = 100;               // between the row pings at build
        int bravasReesperaMs = 200;           // per-person Bravas retry while a loader window is open
        // Starts a program with an argument list (default: detached, from the installation).
        std::function<bool(const QString &program, const QStringList &arguments)> launcher;
        // One ping of an address, answered later on the window thread (default: PingHost
        // in a worker thread).
        std::function<void(const QString &ip, QObject *context, std::function<void(bool)> done)> ping;
        // Is the driver window with this tag open?
        std::function<bool(int tag)> janelaAberta;
        // tmMinimizarTelas of the main window.
        std::function<void()> minimizarTelas;
        // Opens one Bravas loader window with the text of "0023"; returns it (or nullptr).
        std::function<QObject *(const QString &caption, const QString &mensagem)> abrirCargaBravas;
        // IsMDIChildNameRunning.
        std::function<bool(const QString &caption)> janelaComTitulo;
        online::OnLineState *onLine = nullptr;
    };

    explicit CargaTotal(const Settings &settings, QObject *parent = nullptr);
    ~CargaTotal() override;

    // The rows (Monta_Equipamentos); each row is then pinged once.
    bool Monta_Equipamentos();
    const QList<Linha> &linhas() const { return m_linhas; }
    void marcar(int row, bool on);
    void marcarTodos(bool on);
    bool modoBravas() const { return m_modoBravas; }

    // The bus input of the window (a whole message).
    void mensagemBarramento(const QString &mensagem);
    // Queues a task (900, 991, 997 with its row).
    void adicionarTarefa(int idx, int row = -1);
    bool cargaEmCurso() const { return m_runActive; }
    int pendentes() const { return int(m_tarefas.size()) + (m_busy ? 1 : 0); }

    // Montar_IPS_Fora_Rede.
    QString Montar_IPS_Fora_Rede() const;
    bool Verificar_Carga_Total_Pendente();
    // The loader programs by controller family (3, 4, 7, 10); empty for the others.
    static QString programaDaFamilia(int familia);

    void conectarBarramento(int intervalMs = 5000);
    BusClient *busClient() const { return m_bus; }

signals:
    void logCarga(const QString &linha);    // lstLogCarga
    void trace(const QString &linha);       // Memo1
    void linhasMudaram();
    void linhaMudou(int row);
    void cargaEmCursoMudou(bool emCurso);
    void loaderIniciado(const QString &programa, const QStringList &argumentos);

private:
    void proximaTarefa();
    void liberar();
    void Atualizar_Pessoa();
    void pessoaPasso(int indice, const QString &ipNotIn);
    void Atualizar_TOTAL();
    void passoCarga();
    void Carregar_Equipamentos(int row, const QString &seq);
    bool iniciar(const QString &programa, const QStringList &argumentos);
    void copiarCores();
    void pintar(int row, int cor);
    QString programaPath(const QString &name) const;

    Settings m_s;
    QList<Linha> m_linhas;
    bool m_modoBravas = false;
    struct Tarefa {
        int idx;
        int row;
    };
    QQueue<Tarefa> m_tarefas;
    bool m_busy = false;
    QTimer m_tmPendente;
    QTimer m_tmCor;
    QTimer m_tmCarga;
    bool m_runActive = false;
    bool m_liberado = true;
    int m_seqCarga = 0;
    BusClient *m_bus = nullptr;
    std::unique_ptr<TdmValidacoes> m_dm;
    QPointer<QObject> m_bravasLoader;
};

} // namespace velmor::monitor
