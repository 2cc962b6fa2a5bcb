#pragma once
#include "HttpDados.h"
#include "ListaHttp.h"

#include <QMutex>
#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace velmor {

// One lock and one list of task records.
class TSyncList1 {
public:
    // Under the lock, builds a record from the eight values and appends it.
    void AddItem(const QString &fParametro, qint32 fIdx, const QString &fUrl, const QString &fRequest,
                 quint32 fTimeoutSeg, bool fAddSession, qint32 fPosicao, const QString &fClient);
    void AddItem(THttpDadosPtr item);
    // Under the lock: stores the count in auxPosReg and takes the oldest record out, or
    // none when the list is empty; a failure sets *falhou and takes nothing.
    THttpDadosPtr DeleteItem(qint32 *auxPosReg = nullptr, bool *falhou = nullptr);
    qint32 Count() const;
    // Moves every record of `de` to the end of `para`, oldest first.
    static void Transferir(TSyncList1 &de, TSyncList1 &para);

private:
    mutable QMutex m_lock;
    TListaHttp m_lista;
};

// The request queue of one window: tasks are added from any thread and run one at a time,
// in the order they were added, on the thread that owns the queue (the window's thread),
// through the window's Processar_Solicitacao (the handler).
//
// A dispatcher thread takes the next task as soon as the queue is free, woken by events (a
// task added, a task released, the watchdog's question) instead of polling; the task runs
// in the window's event loop right after. A message task is released when the handler
// returns, errors included. An internal task ("<NULL>") stays current until the window
// releases it; if it never does, it ends at its own time-out (fTimeoutSeg seconds, or the
// queue's default when 0): logged, signalled through tarefaExpirada() so the window can
// abort the work in flight, and released.
//
// The watchdog asks the dispatcher for a heartbeat every tick ("A" -> "B", answered "A" at
// once); a dispatcher that did not answer within one tick is stopped ("C") and replaced on
// the next tick. The new queue keeps the tasks that were waiting in the old one and the
// current task, which the window's handler is called for once more.
class RequestQueue : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const THttpDadosPtr &tarefa)>;

    explicit RequestQueue(const QString &programa, QObject *parent = nullptr, int watchdogMs = 2000,
                          quint32 prazoPadraoSeg = 60);
    ~RequestQueue() override;

    // The window's Processar_Solicitacao: handles the current task.
    void setHandler(Handler handler) { m_handler = std::move(handler); }

    // Starts (or restarts) the queue: new list (keeping waiting tasks), new dispatcher,
    // watchdog on. Called when the window has opened, and by the watchdog.
    void Abrir_Thread_Principal();
    void Abre_Thread_Principal() { Abrir_Thread_Principal(); }
    // Closing the window: the dispatcher ends, nothing more runs.
    void Fechar();

    // Kind "P" adds one task with the eight values; other kinds belong to the queue itself
    // (its dispatcher is started by Abrir_Thread_Principal) and are ignored.
    void Executa_Thread(const QString &auxTipo, const QString &fParametro, qint32 fIdx,
                        const QString &fUrl, const QString &fRequest, quint32 fTimeoutSeg,
                        bool fAddSession, qint32 fPosicao, const QString &fClient);
    // Adds one task at the end of the queue; may be called from any thread.
    void Adicionar(const QString &fParametro, qint32 fIdx, const QString &fUrl, const QString &fRequest,
                   quint32 fTimeoutSeg, bool fAddSession, qint32 fPosicao, const QString &fClient);
    void Adicionar(THttpDados tarefa);

    // Releases the current task (current task := none, ready := true); the next one starts.
    // May be called from any thread (an HTTP reply, a device link).
    void Liberar();
    // Releases `tarefa` only while it is still the current task: a late completion of work
    // that already ended by time-out does not release the task that came after it.
    bool Liberar(const THttpDadosPtr &tarefa);

    // State, as the window and its lamp read it.
    THttpDadosPtr auxTarefa() const;
    bool auxLigaThread() const { return m_ligaThread.load(); }
    bool auxStop() const { return m_stop.load(); }
    QString auxThreadLive() const { return QString(QChar::fromLatin1(m_threadLive.load())); }
    QString auxAccessViolation() const;
    qint32 auxPosReg() const { return m_posReg.load(); }
    qint32 pendentes() const;
    int watchdogMs() const { return m_watchdog.interval(); }

    // For tests: the dispatcher ends its loop as if it had failed, without answering.
    void simularFalhaDespachante();

signals:
    // The lamp: red (false) at every watchdog tick, green (true) when the dispatcher answers.
    void lampada(bool verde);
    // An internal task reached its time-out without being released; it is released next.
    void tarefaExpirada(const velmor::THttpDadosPtr &tarefa);
    // The watchdog replaced a dispatcher that stopped answering.
    void reiniciada();

private:
    struct Despachante;
    void startDispatcher();
    void stopDispatcher();
    void runDispatcher(Despachante *d);
    void wakeDispatcher();
    void processar();
    void tmValidaThreadTimer();
    void prazoEsgotado();
    std::shared_ptr<TSyncList1> lista() const;

    QString m_programa;
    Handler m_handler;
    QTimer m_watchdog;
    QTimer m_prazo;
    std::weak_ptr<THttpDados> m_tarefaComPrazo;
    quint32 m_prazoPadraoSeg;

    mutable QMutex m_listaLock;            // guards the pointer to the current list
    std::shared_ptr<TSyncList1> m_lista;

    mutable std::mutex m_lock;             // guards the current task, the error marker and wake-ups
    std::condition_variable m_cv;
    bool m_wake = false;
    THttpDadosPtr m_tarefa;
    QString m_accessViolation;

    std::atomic<bool> m_ligaThread{true};
    std::atomic<bool> m_stop{false};
    std::atomic<char> m_threadLive{'A'};
    std::atomic<qint32> m_posReg{0};
    std::unique_ptr<Despachante> m_despachante;
};

} // namespace velmor
