#pragma once
#include <QByteArray>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QThread>

#include <functional>
#include <memory>
#include <utility>

namespace velmor {

class TdmValidacoes;

// Database work off the calling thread: one thread of its own with one connection of its own
// (a copy, by name, of the connection given: same data source and user), opened on that
// thread and kept there, as QtSql requires.
//
// Work runs one at a time, in the order it was handed over; each answer is handed back on the
// thread that owns this object (the one that created it), in that same order, by a queued
// call. So a window whose events need the database keeps their order and never waits for a
// statement:
//     m_banco = new ConexaoPropria(ctx->db().connectionName(), this);
//     m_banco->executar<Achado>([codigo](const QSqlDatabase &db) { return procurar(db, codigo); },
//                               [this](const Achado &a) { continuar(a); });
// A connection that does not open is given to the work as it is: its statements fail, which
// callers take as the database being away; the connection keeper reopens it on its thread.
// Destroying this object runs the work already handed over, closes the connection on its
// thread and ends the thread; answers not yet delivered are dropped with it.
class ConexaoPropria : public QObject {
    Q_OBJECT
public:
    explicit ConexaoPropria(const QString &conexaoBase, QObject *parent = nullptr);
    ~ConexaoPropria() override;

    // Runs trabalho on the connection's thread; then resposta with its result on this
    // object's thread.
    template <typename R>
    void executar(std::function<R(const QSqlDatabase &)> trabalho, std::function<void(const R &)> resposta)
    {
        // The result travels inside the answer: the two threads share nothing of it.
        postar([trabalho = std::move(trabalho), resposta = std::move(resposta)](const QSqlDatabase &db) {
            return std::function<void()>([resposta, r = trabalho(db)] { resposta(r); });
        });
    }
    // Work with no answer (a write whose outcome the caller logs on its own).
    void executar(std::function<void(const QSqlDatabase &)> trabalho)
    {
        postar([trabalho = std::move(trabalho)](const QSqlDatabase &db) {
            trabalho(db);
            return std::function<void()>();
        });
    }

    QString nomeConexao() const { return m_nome; }

    // A text for work to keep: its own bytes, shared with nothing the caller's thread holds.
    // Texts that live on in the caller's state (a table's cell, a request) are handed over as
    // such copies, so the two threads never count references to one buffer.
    static QString copiaPropria(const QString &s) { return s.isNull() ? s : QString(s.constData(), s.size()); }
    static QByteArray copiaPropria(const QByteArray &b)
    {
        return b.isNull() ? b : QByteArray(b.constData(), b.size());
    }

    // The shared data module of the connection the running work was given (its statements
    // stay prepared from one piece of work to the next). Only from inside work.
    static TdmValidacoes &validacoes();

private:
    // Runs trabalho on the connection's thread; the answer it returns, if any, on this object's.
    void postar(std::function<std::function<void()>(const QSqlDatabase &)> trabalho);

    class Contexto;
    static thread_local Contexto *s_atual;   // the context whose work runs on this thread
    QThread *m_thread;
    Contexto *m_contexto;
    QString m_nome;
};

} // namespace velmor
