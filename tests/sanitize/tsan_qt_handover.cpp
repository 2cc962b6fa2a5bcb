// Linked into every program of the ThreadSanitizer build (scripts/test.sh --sanitize=thread),
// never into a normal build.
//
// Debian's Qt is not built with ThreadSanitizer, and a posted event (a queued call or signal, a
// deleteLater, a timer started from another thread) crosses threads under a QMutex of Qt's that
// locks by futex, which the sanitizer cannot see. Everything one thread wrote before posting and
// the receiving thread reads in the event's handler would then be reported as a race. Here that
// hand-over is told to the sanitizer as it really is:
// - posting: a queued call made by our code (QMetaObject::invokeMethodImpl, behind every
//   QMetaObject::invokeMethod with a function) or an event it posts (QCoreApplication::postEvent)
//   is a release on the receiver's thread before Qt queues it; whatever Qt posts on its own (a
//   queued signal, a deleteLater) is followed by the wake-up of that thread's GLib main context
//   (g_main_context_wakeup, a call from libQt6Core into libglib), a release on that context.
//   This program interposes these functions (each marked "export:" below, which
//   scripts/test.sh exports from every program of the build);
// - delivery: every event goes through QCoreApplication::notifyInternal2, which calls the
//   callbacks registered for QInternal::EventNotifyCallback on the receiving thread: an acquire
//   on that thread and on its own context.
// So only what was posted to a thread is ordered before that thread's later events, as Qt's
// post-event list lock orders it; threads that exchange nothing through Qt stay unordered and a
// race between them is still reported.
// The wake-up comes just after Qt has queued the event, so a thread already busy with its queue
// may take a queued signal before it; a report on such a hand-over is rare and its two stacks
// show the signal's emission on one side and the slot on the other.
// Tasks of a thread pool, futures and a thread's end before QThread::wait() are told below.
#include <dlfcn.h>

extern "C" void __tsan_acquire(void *addr);
extern "C" void __tsan_release(void *addr);
extern "C" void __tsan_ignore_thread_begin();
extern "C" void __tsan_ignore_thread_end();

namespace {

using Contexto = void *;
using FnContexto = Contexto (*)();
using FnAcordar = void (*)(Contexto);
using FnCallback = bool (*)(void **);
using FnRegistrar = bool (*)(int, FnCallback);
using FnThreadDe = void *(*)(const void *objeto);
using FnThreadAtual = void *(*)();

template <typename Fn>
Fn simbolo(void *onde, const char *nome)
{
    return reinterpret_cast<Fn>(dlsym(onde, nome));
}

Contexto contextoGlobal()
{
    static const FnContexto global = simbolo<FnContexto>(RTLD_DEFAULT, "g_main_context_default");
    return global ? global() : nullptr;
}

Contexto contextoDestaThread()
{
    // Qt makes each thread's context its thread default; GLib answers null where that is the
    // global one (the main thread's).
    static const FnContexto padraoDaThread = simbolo<FnContexto>(RTLD_DEFAULT, "g_main_context_get_thread_default");
    Contexto c = padraoDaThread ? padraoDaThread() : nullptr;
    return c ? c : contextoGlobal();
}

// QObject::thread() of the receiver: the thread its events are delivered on.
void *threadDe(const void *objeto)
{
    static const FnThreadDe thread = simbolo<FnThreadDe>(RTLD_DEFAULT, "_ZNK7QObject6threadEv");
    return objeto && thread ? thread(objeto) : nullptr;
}

void *threadAtual()
{
    static const FnThreadAtual atual = simbolo<FnThreadAtual>(RTLD_DEFAULT, "_ZN7QThread13currentThreadEv");
    return atual ? atual() : nullptr;
}

// Returns the receiver's thread after the release on it.
void *liberarPara(const void *objeto)
{
    void *t = threadDe(objeto);
    if (t)
        __tsan_release(t);
    return t;
}

bool aoEntregarEvento(void **)
{
    if (void *t = threadAtual())
        __tsan_acquire(t);
    if (Contexto c = contextoDestaThread())
        __tsan_acquire(c);
    return false; // the event goes on to its receiver as usual
}

[[maybe_unused]] const bool registrado = [] {
    // QInternal::registerCallback(QInternal::EventNotifyCallback, ...), looked up at run time so
    // that a program that does not load Qt (the compiler checks of CMake) links and runs as well.
    const auto registrar = simbolo<FnRegistrar>(RTLD_DEFAULT, "_ZN9QInternal16registerCallbackENS_8CallbackEPFbPPvE");
    return registrar && registrar(0, aoEntregarEvento);
}();

} // namespace

// export: g_main_context_wakeup
extern "C" void g_main_context_wakeup(Contexto contexto)
{
    static const FnAcordar real = simbolo<FnAcordar>(RTLD_NEXT, "g_main_context_wakeup");
    __tsan_release(contexto ? contexto : contextoGlobal());
    if (real)
        real(contexto);
}

// bool QMetaObject::invokeMethodImpl(QObject *, QtPrivate::QSlotObjectBase *, Qt::ConnectionType, void *)
// export: _ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv
extern "C" bool _ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv(
    void *objeto, void *slot, int tipo, void *retorno)
{
    using Fn = bool (*)(void *, void *, int, void *);
    static const Fn real =
        simbolo<Fn>(RTLD_NEXT, "_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv");
    constexpr int direta = 1; // Qt::DirectConnection
    void *destino = liberarPara(objeto);
    if (tipo == direta || destino == threadAtual())
        return real(objeto, slot, tipo, retorno);
    // Queued to another thread, the call only posts it here; but Qt then drops this thread's
    // reference to the function object, and when the receiver has already run it and dropped its
    // own, the function object is destroyed here. The two references are counted by an atomic
    // inside Qt that the sanitizer does not see, so that destruction is not watched.
    __tsan_ignore_thread_begin();
    const bool r = real(objeto, slot, tipo, retorno);
    __tsan_ignore_thread_end();
    return r;
}

// void QCoreApplication::postEvent(QObject *, QEvent *, int)
// export: _ZN16QCoreApplication9postEventEP7QObjectP6QEventi
extern "C" void _ZN16QCoreApplication9postEventEP7QObjectP6QEventi(void *receptor, void *evento, int prioridade)
{
    using Fn = void (*)(void *, void *, int);
    static const Fn real = simbolo<Fn>(RTLD_NEXT, "_ZN16QCoreApplication9postEventEP7QObjectP6QEventi");
    liberarPara(receptor);
    real(receptor, evento, prioridade);
}

// A task started on a thread pool (QtConcurrent::run) is handed to the pool thread under a lock
// of QThreadPool's: the task's future is given its runnable just before the task is queued, and
// the task asks its future whether it was cancelled as the first thing it does on the pool thread.

// export: _ZN20QFutureInterfaceBase11setRunnableEP9QRunnable
extern "C" void _ZN20QFutureInterfaceBase11setRunnableEP9QRunnable(void *futuro, void *tarefa)
{
    using Fn = void (*)(void *, void *);
    static const Fn real = simbolo<Fn>(RTLD_NEXT, "_ZN20QFutureInterfaceBase11setRunnableEP9QRunnable");
    __tsan_release(futuro);
    real(futuro, tarefa);
}

// export: _ZNK20QFutureInterfaceBase10isCanceledEv
extern "C" bool _ZNK20QFutureInterfaceBase10isCanceledEv(const void *futuro)
{
    using Fn = bool (*)(const void *);
    static const Fn real = simbolo<Fn>(RTLD_NEXT, "_ZNK20QFutureInterfaceBase10isCanceledEv");
    __tsan_acquire(const_cast<void *>(futuro));
    return real(futuro);
}

// A future's shared state is freed by whichever copy drops the last reference (the task's, on
// the pool thread, or the caller's), counted by an atomic inside Qt.
// export: _ZNK20QFutureInterfaceBase6derefTEv
extern "C" bool _ZNK20QFutureInterfaceBase6derefTEv(const void *futuro)
{
    using Fn = bool (*)(const void *);
    static const Fn real = simbolo<Fn>(RTLD_NEXT, "_ZNK20QFutureInterfaceBase6derefTEv");
    // The state shared by the copies: QFutureInterfaceBase's one member, after its virtual table.
    void *estado = *reinterpret_cast<void *const *>(static_cast<const char *>(futuro) + sizeof(void *));
    __tsan_release(estado);
    const bool restam = real(futuro);
    if (!restam)
        __tsan_acquire(estado);
    return restam;
}

// A thread's end: Qt removes its event dispatcher (and with it the thread's GLib context) after
// the last of its work, then wakes QThread::wait() under a lock of its own.
namespace {
void *fimDe(void *thread)
{
    return static_cast<char *>(thread) + 1; // a key of its own, apart from the posts to it
}
} // namespace

// export: g_main_context_pop_thread_default
extern "C" void g_main_context_pop_thread_default(Contexto contexto)
{
    static const FnAcordar real = simbolo<FnAcordar>(RTLD_NEXT, "g_main_context_pop_thread_default");
    if (void *t = threadAtual())
        __tsan_release(fimDe(t));
    if (real)
        real(contexto);
}

// bool QThread::wait(QDeadlineTimer): the timer (16 bytes of plain data) comes in two registers.
// export: _ZN7QThread4waitE14QDeadlineTimer
extern "C" bool _ZN7QThread4waitE14QDeadlineTimer(void *thread, long prazo1, long prazo2)
{
    using Fn = bool (*)(void *, long, long);
    static const Fn real = simbolo<Fn>(RTLD_NEXT, "_ZN7QThread4waitE14QDeadlineTimer");
    const bool terminou = real(thread, prazo1, prazo2);
    if (terminou)
        __tsan_acquire(fimDe(thread));
    return terminou;
}
