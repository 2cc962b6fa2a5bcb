/*
 * Takes tasks from a locked list and hands them, one at a time, to a handler on the thread that
 * owns the queue. A task added to m_lista wakes the dispatcher thread, which moves the oldest
 * record into m_tarefa and posts processar() to the owner's event loop; Liberar() empties m_tarefa
 * and wakes the dispatcher for the next. Locks nest in one order: m_lock, then m_listaLock, then
 * the list's own lock. The two timers and m_tarefaComPrazo are handled on the owner's thread.
 */
#include "RequestQueue.h"
#include "GravaLog.h"

#include <QMetaObject>
#include <QThread>

namespace velmor {

// ---- TSyncList1 --------------------------------------------------------------------------

void TSyncList1::AddItem(const QString &fParametro, qint32 fIdx, const QString &fUrl, const QString &fRequest,
                         quint32 fTimeoutSeg, bool fAddSession, qint32 fPosicao, const QString &fClient)
{
    auto item = std::make_shared<THttpDados>();
    item->fParametro = fParametro;
    item->fIdx = fIdx;
    item->fUrl = fUrl;
    item->fRequest = fRequest;
    item->fTimeoutSeg = fTimeoutSeg;
    item->fAddSession = fAddSession;
    item->fPosicao = fPosicao;
    item->fClient = fClient;
    AddItem(std::move(item));
}

void TSyncList1::AddItem(THttpDadosPtr item)
{
    QMutexLocker l(&m_lock);
    m_lista.Adicionar(std::move(item));
}

THttpDadosPtr TSyncList1::DeleteItem(qint32 *auxPosReg, bool *falhou)
{
    QMutexLocker l(&m_lock);
    // The count is taken before the removal: with three records waiting, auxPosReg gets 3 although
    // two remain.
    if (auxPosReg)
        *auxPosReg = m_lista.Count();
    if (m_lista.Count() == 0)
        return {};
    try {
        THttpDadosPtr item = m_lista.Exibe(0);
        m_lista.Remover(0);
        return item;
    } catch (...) {
        if (falhou)
            *falhou = true;
        return {};
    }
}

qint32 TSyncList1::Count() const
{
    QMutexLocker l(&m_lock);
    return m_lista.Count();
}

void TSyncList1::Transferir(TSyncList1 &de, TSyncList1 &para)
{
    // Moving a list onto itself would lock the same non-recursive mutex twice.
    if (&de == &para)
        return;
    QMutexLocker a(&de.m_lock);
    QMutexLocker b(&para.m_lock);
    while (de.m_lista.Count() > 0) {
        para.m_lista.Adicionar(de.m_lista.Exibe(0));
        de.m_lista.Remover(0);
    }
}

// ---- RequestQueue ------------------------------------------------------------------------

struct RequestQueue::Despachante {
    // Each dispatcher has its own flags, so a stop meant for an old thread cannot reach its
    // replacement.
    std::thread thread;
    std::atomic<bool> running{true};
    std::atomic<bool> falhar{false};
};

RequestQueue::RequestQueue(const QString &programa, QObject *parent, int watchdogMs, quint32 prazoPadraoSeg)
    : QObject(parent), m_programa(programa), m_watchdog(this), m_prazo(this), m_prazoPadraoSeg(prazoPadraoSeg),
      m_lista(std::make_shared<TSyncList1>())
{
    m_watchdog.setInterval(watchdogMs);
    connect(&m_watchdog, &QTimer::timeout, this, &RequestQueue::tmValidaThreadTimer);
    m_prazo.setSingleShot(true);
    connect(&m_prazo, &QTimer::timeout, this, &RequestQueue::prazoEsgotado);
}

// The thread uses this object's members, so it must be joined before they are destroyed.
RequestQueue::~RequestQueue() { Fechar(); }

std::shared_ptr<TSyncList1> RequestQueue::lista() const
{
    QMutexLocker l(&m_listaLock);
    return m_lista;
}

// The old dispatcher is joined before the list is swapped, so two dispatchers never run side by
// side.
void RequestQueue::Abrir_Thread_Principal()
{
    m_watchdog.stop();
    stopDispatcher();
    // A new list; the tasks still waiting in the old one move over in their order, so that
    // no access event is lost to a restart.
    {
        auto nova = std::make_shared<TSyncList1>();
        QMutexLocker l(&m_listaLock);
        TSyncList1::Transferir(*m_lista, *nova);
        m_lista = std::move(nova);
    }
    // Despite its name, m_stop set to true is what lets the dispatcher take tasks; false holds
    // them back.
    m_stop = true;
    m_threadLive = 'A';
    startDispatcher();
    // The new runner starts ready: a task still current is handled once more.
    m_ligaThread = true;
    bool current;
    {
        std::lock_guard l(m_lock);
        current = bool(m_tarefa);
    }
    if (current) {
        m_ligaThread = false;
        // Posted rather than called, so the handler runs from the event loop and not inside this
        // restart.
        QMetaObject::invokeMethod(this, &RequestQueue::processar, Qt::QueuedConnection);
    }
    m_watchdog.start();
}

void RequestQueue::Fechar()
{
    // Cleared first, so a dispatcher that is awake takes no further task. Waiting tasks stay in
    // the list, and a later Abrir_Thread_Principal() carries them over.
    m_stop = false;
    m_watchdog.stop();
    m_prazo.stop();
    stopDispatcher();
}

void RequestQueue::startDispatcher()
{
    m_despachante = std::make_unique<Despachante>();
    Despachante *d = m_despachante.get();
    // The thread keeps the raw pointer d; it stays valid because stopDispatcher() joins before it
    // frees the object.
    d->thread = std::thread([this, d] { runDispatcher(d); });
    // Tasks may already be waiting, and without this first wake they would sit until the next
    // event.
    wakeDispatcher();
}

void RequestQueue::stopDispatcher()
{
    if (!m_despachante)
        return;
    m_despachante->running = false;
    {
        // Setting the flag under m_lock closes the gap between the dispatcher's test of its
        // condition and its sleep; a notification sent in that gap would be lost and the join
        // would hang.
        std::lock_guard l(m_lock);
        m_wake = true;
    }
    m_cv.notify_all();
    if (m_despachante->thread.joinable())
        m_despachante->thread.join();
    m_despachante.reset();
}

// The flag outlives the notification, so a wake sent while the dispatcher is busy still counts;
// several wakes merge into one. The caller must not hold m_lock, which is not recursive.
void RequestQueue::wakeDispatcher()
{
    {
        std::lock_guard l(m_lock);
        m_wake = true;
    }
    m_cv.notify_all();
}

// m_lock is held for the whole loop except while waiting, so work in here has to stay short and
// must never wait for the owner's thread.
void RequestQueue::runDispatcher(Despachante *d)
{
    std::unique_lock l(m_lock);
    for (;;) {
        m_cv.wait(l, [&] { return m_wake || !d->running; });
        if (!d->running || d->falhar)
            return;
        m_wake = false;
        // The heartbeat is answered before the busy test below, so a long-running task does not
        // make the dispatcher look dead.
        if (m_threadLive == 'B') {
            m_threadLive = 'A';
            QMetaObject::invokeMethod(this, [this] { emit lampada(true); }, Qt::QueuedConnection);
        }
        // A task taken now would overwrite the current one. Nothing is lost by skipping, because
        // Liberar() wakes the loop again.
        if (!m_stop || m_tarefa)
            continue;
        bool falhou = false;
        qint32 posReg = 0;
        THttpDadosPtr tarefa = lista()->DeleteItem(&posReg, &falhou);
        m_posReg = posReg;
        if (falhou)
            m_accessViolation = QStringLiteral("<ERRO>04");
        if (tarefa) {
            m_tarefa = std::move(tarefa);
            m_ligaThread = false;
            QMetaObject::invokeMethod(this, &RequestQueue::processar, Qt::QueuedConnection);
        }
    }
}

void RequestQueue::Executa_Thread(const QString &auxTipo, const QString &fParametro, qint32 fIdx,
                                  const QString &fUrl, const QString &fRequest, quint32 fTimeoutSeg,
                                  bool fAddSession, qint32 fPosicao, const QString &fClient)
{
    if (auxTipo == QLatin1String("P"))
        Adicionar(fParametro, fIdx, fUrl, fRequest, fTimeoutSeg, fAddSession, fPosicao, fClient);
}

void RequestQueue::Adicionar(const QString &fParametro, qint32 fIdx, const QString &fUrl,
                             const QString &fRequest, quint32 fTimeoutSeg, bool fAddSession, qint32 fPosicao,
                             const QString &fClient)
{
    {
        // Holding the pointer's lock keeps a restart from swapping the list under the add.
        QMutexLocker l(&m_listaLock);
        m_lista->AddItem(fParametro, fIdx, fUrl, fRequest, fTimeoutSeg, fAddSession, fPosicao, fClient);
    }
    // Called after m_listaLock is released: the dispatcher takes m_listaLock while holding m_lock,
    // and the opposite order here could deadlock.
    wakeDispatcher();
}

void RequestQueue::Adicionar(THttpDados tarefa)
{
    {
        QMutexLocker l(&m_listaLock);
        m_lista->AddItem(std::make_shared<THttpDados>(std::move(tarefa)));
    }
    wakeDispatcher();
}

// The returned pointer keeps the record alive even if another thread releases the task meanwhile.
THttpDadosPtr RequestQueue::auxTarefa() const
{
    std::lock_guard l(m_lock);
    return m_tarefa;
}

QString RequestQueue::auxAccessViolation() const
{
    std::lock_guard l(m_lock);
    return m_accessViolation;
}

// Counts waiting tasks only; the current one has already left the list.
qint32 RequestQueue::pendentes() const { return lista()->Count(); }

void RequestQueue::Liberar()
{
    THttpDadosPtr atual = auxTarefa();
    if (atual)
        Liberar(atual);
    else
        m_ligaThread = true;
}

// Tasks are matched by pointer, not by content. When two threads release the same task at once,
// just one gets true.
bool RequestQueue::Liberar(const THttpDadosPtr &tarefa)
{
    {
        std::lock_guard l(m_lock);
        if (!tarefa || m_tarefa != tarefa)
            return false;
        m_tarefa.reset();
        m_ligaThread = true;
        m_wake = true;
    }
    m_cv.notify_all();
    // The time-out timer belongs to the window's thread; a release from elsewhere stops it there.
    auto pararPrazo = [this, tarefa] {
        // A posted call may run after the next task has started its own time-out, so the timer is
        // stopped only if it still belongs to this task.
        if (m_tarefaComPrazo.lock() == tarefa) {
            m_prazo.stop();
            m_tarefaComPrazo.reset();
        }
    };
    if (QThread::currentThread() == thread())
        pararPrazo();
    else
        QMetaObject::invokeMethod(this, pararPrazo, Qt::QueuedConnection);
    return true;
}

void RequestQueue::processar()
{
    const THttpDadosPtr tarefa = auxTarefa();
    // The task may have been released between the posting of this call and its arrival.
    if (!tarefa) {
        m_ligaThread = true;
        return;
    }
    try {
        if (m_handler)
            m_handler(tarefa);
    } catch (...) {
        // A failing handler does not stop the queue.
    }
    if (!tarefa->interna()) {
        Liberar(tarefa);
        return;
    }
    // An internal task that is still current waits for its completion, at most its time-out.
    if (auxTarefa() == tarefa && m_tarefaComPrazo.lock() != tarefa) {
        const quint32 seg = tarefa->fTimeoutSeg > 0 ? tarefa->fTimeoutSeg : m_prazoPadraoSeg;
        m_tarefaComPrazo = tarefa;
        // Widened to 64 bits before multiplying, then capped at one day so it fits an int: 0 with
        // a default of 60 gives 60000 ms, and 100000 s becomes 86400000 ms.
        m_prazo.start(int(qMin<quint64>(quint64(seg) * 1000, 24u * 3600u * 1000u)));
    }
}

void RequestQueue::prazoEsgotado()
{
    const THttpDadosPtr tarefa = m_tarefaComPrazo.lock();
    m_tarefaComPrazo.reset();
    // A release from another thread may have come first, with its timer stop still in the event
    // queue.
    if (!tarefa || auxTarefa() != tarefa)
        return;
    if (auxGAL) {
        Grava_Log(m_programa, cm_N_Alerta_verm, QStringLiteral("FiLa01"), cm_G_Modo_Arq_A_F, cm_S_GravaLog,
                  cm_N_Exibe_Mens, cm_N_2min_Mens,
                  QStringLiteral("Tarefa %1 sem resposta em %2 s, liberada!")
                      .arg(tarefa->fIdx)
                      .arg(tarefa->fTimeoutSeg > 0 ? tarefa->fTimeoutSeg : m_prazoPadraoSeg),
                  cm_N_envia_email, AppLog::habMensagens());
    }
    // Emitted before the release, so a directly connected slot still finds the task current. If
    // the slot releases it, the call below just returns false.
    emit tarefaExpirada(tarefa);
    Liberar(tarefa);
}

void RequestQueue::tmValidaThreadTimer()
{
    // With 2000 ms ticks, a dispatcher that dies is asked at one tick, told to stop 2 s later and
    // replaced 2 s after that.
    switch (m_threadLive.load()) {
    case 'A':
        m_threadLive = 'B';
        wakeDispatcher();
        break;
    case 'B':
        // No answer during a whole tick: the dispatcher is stopped and replaced next tick.
        m_stop = false;
        // Only flagged here; the join is left to Abrir_Thread_Principal() on the next tick.
        if (m_despachante)
            m_despachante->running = false;
        m_cv.notify_all();
        m_threadLive = 'C';
        break;
    default:
        m_threadLive = 'A';
        Abrir_Thread_Principal();
        emit reiniciada();
        break;
    }
    // The dispatcher's green signal is posted to this same thread, so it arrives after this red
    // one and the lamp ends green when the answer comes.
    emit lampada(false);
}

void RequestQueue::simularFalhaDespachante()
{
    if (m_despachante)
        m_despachante->falhar = true;
    wakeDispatcher();
}

} // namespace velmor
