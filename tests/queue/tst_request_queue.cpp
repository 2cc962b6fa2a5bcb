/*
 * Runs a request queue on real threads and checks which tasks are handled, in what order, and when
 * the queue moves on. Helpers add message or internal tasks, the handler of FakeWindow records
 * what it receives, and the tests compare those records. Handling is asynchronous, so results are
 * awaited with QTRY macros, which keep processing events until the value appears, while a fixed
 * wait is used to show that something does not happen. The queue tests each build their own
 * window, so no queue state passes between them, and handling starts only after
 * Abrir_Thread_Principal.
 */
#include "GravaLog.h"
#include "Json.h"
#include "Mensagem.h"
#include "RequestQueue.h"
#include "TestSupport.h"

#include <QThread>
#include <QtTest>

#include <stdexcept>
#include <thread>

using namespace velmor;

namespace {

// A window that runs its queue as the drivers do: message tasks are handled and released by
// the queue; internal tasks start "asynchronous work" that the test completes (or not).
struct FakeWindow {
    // The watchdog tests pass 50 or 100 ms so that several ticks fit in a short wait; the others
    // keep the defaults.
    explicit FakeWindow(int watchdogMs = 2000, quint32 prazoPadraoSeg = 60)
        : queue("tst", nullptr, watchdogMs, prazoPadraoSeg)
    {
        queue.setHandler([this](const THttpDadosPtr &t) {
            // Only one task is ever running: the previous one was released before this one.
            if (running && running != t && queue.auxTarefa() == running)
                overlap = true;
            // Holding the pointer keeps the previous task alive, so a new task cannot reuse its
            // address and pass for the same one in the check above.
            running = t;
            order << t->fIdx;
            // The index is recorded before the throw, so a failing task still appears in the order
            // list.
            if (t->fIdx == 666)
                throw std::runtime_error("handler failed");
            // Message tasks leave their code in the list. An internal task with an index other
            // than 1 stays current until a test releases it or its timeout ends it.
            if (!t->interna())
                codes << Pega_Execucao("tst", t->fParametro, "json");
            else if (t->fIdx == 1)
                queue.Liberar(t); // an internal task that finishes at once
        });
        QObject::connect(&queue, &RequestQueue::lampada, &queue, [this](bool verde) { lamp << verde; });
    }
    RequestQueue queue;
    THttpDadosPtr running;
    QList<qint32> order;
    QStringList codes;
    QList<bool> lamp;
    bool overlap = false;
};

// The arguments after the index are fixed because the tests look only at the index and, in the
// burst test, at the code inside the message.
void addMessage(RequestQueue &q, qint32 idx, const QString &msg = Json_0004("1"))
{
    q.Executa_Thread("P", msg, idx, "NULL", "NULL", 3, true, 1, "");
}

// Passing cm_Tarefa_Interna as the message is what makes the task internal. The timeout matters
// here, since it limits how long an unreleased task holds the queue.
void addInternal(RequestQueue &q, qint32 idx, quint32 timeoutSeg = 3)
{
    q.Executa_Thread("P", cm_Tarefa_Interna, idx, "NULL", "NULL", timeoutSeg, true, 0, "XX");
}

} // namespace

class TstRequestQueue : public QObject {
    Q_OBJECT

private slots:
    void listRemoveOutOfRange()
    {
        Mensagens::startRecording();
        TListaHttp lista;
        lista.Adicionar(std::make_shared<THttpDados>());
        // With one item, 0 is the only valid index, so 1 and -1 try both sides of the range. Each
        // adds one message and leaves the count at 1.
        lista.Remover(1);
        lista.Remover(-1);
        QCOMPARE(lista.Count(), 1);
        QCOMPARE(Mensagens::recorded(), (QStringList{"Item não encontrado!", "Item não encontrado!"}));
        QVERIFY(!lista.Exibe(1));
        lista.Remover(0);
        QCOMPARE(lista.Count(), 0);
    }

    void syncListIsFirstInFirstOut()
    {
        TSyncList1 lista;
        lista.AddItem("a", 1, "u", "r", 3, true, 7, "c");
        lista.AddItem("b", 2, "NULL", "NULL", 0, false, 0, "");
        qint32 pos = -1;
        THttpDadosPtr t = lista.DeleteItem(&pos);
        // The position receives the number of items before the removal: 2 here, and 0 further down
        // when the list is empty.
        QCOMPARE(pos, 2);
        QVERIFY(t);
        QCOMPARE(t->fParametro, QString("a"));
        QCOMPARE(t->fIdx, 1);
        QCOMPARE(t->fUrl, QString("u"));
        QCOMPARE(t->fRequest, QString("r"));
        QCOMPARE(t->fTimeoutSeg, 3u);
        QCOMPARE(t->fAddSession, true);
        QCOMPARE(t->fPosicao, 7);
        QCOMPARE(t->fClient, QString("c"));
        QCOMPARE(lista.DeleteItem(&pos)->fIdx, 2);
        QVERIFY(!lista.DeleteItem(&pos));
        QCOMPARE(pos, 0);
    }

    void burstRunsInOrderOneAtATime()
    {
        FakeWindow w;
        w.queue.Abrir_Thread_Principal();
        for (int i = 1; i <= 5; ++i)
            addMessage(w.queue, 990 + i, Json_0031("A", QString::number(i), "clRed"));
        QTRY_COMPARE(w.order.size(), 5);
        QCOMPARE(w.order, (QList<qint32>{991, 992, 993, 994, 995}));
        QCOMPARE(w.codes, QStringList(5, "0031"));
        QVERIFY(!w.overlap);
        QTRY_VERIFY(!w.queue.auxTarefa());
        QVERIFY(w.queue.auxLigaThread());
    }

    void failingHandlerReleasesItsTask()
    {
        FakeWindow w;
        w.queue.Abrir_Thread_Principal();
        addMessage(w.queue, 666);
        addMessage(w.queue, 999);
        // Seeing 999 proves that the exception did not leave 666 as the current task.
        QTRY_COMPARE(w.order, (QList<qint32>{666, 999}));
        QTRY_VERIFY(!w.queue.auxTarefa());
    }

    void internalTaskHoldsTheQueueUntilReleased()
    {
        FakeWindow w;
        w.queue.Abrir_Thread_Principal();
        addInternal(w.queue, 1);   // finishes at once
        addInternal(w.queue, 120, 30); // waits for its completion
        addMessage(w.queue, 999);
        QTRY_COMPARE(w.order, (QList<qint32>{1, 120}));
        // Task 999 gets 100 ms in which it could wrongly start; a QTRY check would succeed at once
        // and prove nothing.
        QTest::qWait(100);
        QCOMPARE(w.order, (QList<qint32>{1, 120}));
        QCOMPARE(w.queue.auxTarefa()->fIdx, 120);
        // The current task is not counted as pending: 120 is running, so only 999 is left.
        QCOMPARE(w.queue.pendentes(), 1);
        // A release of a task that is no longer current changes nothing.
        auto stale = std::make_shared<THttpDados>();
        QVERIFY(!w.queue.Liberar(stale));
        // The completion arrives on another thread (a reply, a device link).
        bool released = false;
        // The join blocks the test thread, so the release has to finish without this thread's
        // event loop, and the flag can be read safely afterwards.
        std::thread([&] { released = w.queue.Liberar(w.queue.auxTarefa()); }).join();
        QVERIFY(released);
        QTRY_COMPARE(w.order, (QList<qint32>{1, 120, 999}));
    }

    void neverReleasedInternalTaskEndsAtItsTimeout()
    {
        test::TempHome home;
        AppLog::resetForTests();
        QVERIFY(AppLog::start());
        FakeWindow w;
        QList<qint32> expired;
        connect(&w.queue, &RequestQueue::tarefaExpirada, this,
                [&](const THttpDadosPtr &t) { expired << t->fIdx; });
        w.queue.Abrir_Thread_Principal();
        addInternal(w.queue, 120, 1);
        addMessage(w.queue, 999);
        QTRY_COMPARE(w.order, (QList<qint32>{120}));
        // The task expires after 1 s; the 5000 ms limit leaves room for a slow machine.
        QTRY_COMPARE_WITH_TIMEOUT(w.order, (QList<qint32>{120, 999}), 5000);
        QCOMPARE(expired, QList<qint32>{120});
        const QString log = test::readTextFile(AppLog::filePath());
        QVERIFY2(log.contains("\"tst\" \"FiLa01\" \"Tarefa 120 sem resposta em 1 s, liberada!\""), qPrintable(log));
    }

    void tasksFromSeveralThreadsKeepTheirOrder()
    {
        FakeWindow w;
        w.queue.Abrir_Thread_Principal();
        // An index carries both its thread and its sequence number: 20005 is item 5 of thread 2.
        // This needs kEach to stay at or below 10000.
        constexpr int kThreads = 4, kEach = 200;
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&w, t] {
                for (int i = 0; i < kEach; ++i)
                    addMessage(w.queue, t * 10000 + i);
            });
        for (auto &t : threads)
            t.join();
        QTRY_COMPARE_WITH_TIMEOUT(w.order.size(), kThreads * kEach, 20000);
        QList<int> next(kThreads, 0);
        // Threads may interleave freely; what must hold is that the items of one thread arrive as
        // 0, 1, 2 and so on.
        for (qint32 idx : std::as_const(w.order)) {
            const int t = idx / 10000;
            QCOMPARE(idx % 10000, next[t]);
            ++next[t];
        }
        QVERIFY(!w.overlap);
    }

    void watchdogHeartbeatAndLamp()
    {
        FakeWindow w(50);
        w.queue.Abrir_Thread_Principal();
        QTRY_VERIFY(w.lamp.size() >= 4);
        // Red at each tick, green when the dispatcher answers: a living queue never restarts.
        QVERIFY(w.lamp.contains(false));
        QVERIFY(w.lamp.contains(true));
        int restarts = 0;
        connect(&w.queue, &RequestQueue::reiniciada, this, [&] { ++restarts; });
        // 300 ms covers about six watchdog periods of 50 ms, enough for a false restart to show.
        QTest::qWait(300);
        QCOMPARE(restarts, 0);
        QVERIFY(w.queue.auxThreadLive() == "A" || w.queue.auxThreadLive() == "B");
    }

    void deadDispatcherIsReplacedKeepingWaitingTasks()
    {
        FakeWindow w(100);
        int restarts = 0;
        connect(&w.queue, &RequestQueue::reiniciada, this, [&] { ++restarts; });
        w.queue.Abrir_Thread_Principal();
        // The 60 s timeout keeps task 120 from expiring during the test, so the second handling
        // can come only from the restart.
        addInternal(w.queue, 120, 60);
        QTRY_COMPARE(w.order, (QList<qint32>{120}));
        w.queue.simularFalhaDespachante();
        addMessage(w.queue, 991);
        addMessage(w.queue, 992);
        QTRY_COMPARE(restarts, 1);
        QVERIFY(w.lamp.contains(false));
        // The current task is handled once more by the new runner; the waiting ones survive.
        QTRY_COMPARE(w.order, (QList<qint32>{120, 120}));
        QCOMPARE(w.queue.pendentes(), 2);
        QVERIFY(w.queue.Liberar(w.queue.auxTarefa()));
        QTRY_COMPARE(w.order, (QList<qint32>{120, 120, 991, 992}));
        // The new dispatcher answers the watchdog: the lamp turns green again, no further restart.
        const qsizetype seen = w.lamp.size();
        // Only lamp changes from this point on count, because a green from before the failure
        // would prove nothing.
        QTRY_VERIFY(w.lamp.mid(seen).contains(true));
        QCOMPARE(restarts, 1);
    }

    void tasksAddedBeforeOpeningRunAfterIt()
    {
        FakeWindow w;
        addMessage(w.queue, 991);
        QTest::qWait(50);
        QVERIFY(w.order.isEmpty());
        w.queue.Abrir_Thread_Principal();
        QTRY_COMPARE(w.order, (QList<qint32>{991}));
    }

    void closedQueueRunsNothing()
    {
        FakeWindow w;
        w.queue.Abrir_Thread_Principal();
        w.queue.Fechar();
        // auxStop reads false once the queue is closed, and a task added after that must not reach
        // the handler.
        QVERIFY(!w.queue.auxStop());
        addMessage(w.queue, 991);
        QTest::qWait(100);
        QVERIFY(w.order.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstRequestQueue)
#include "tst_request_queue.moc"
