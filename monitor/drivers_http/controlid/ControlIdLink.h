#pragma once
#include "ControlIdSession.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

namespace velmor::controlid {

// The terminals' HTTP clients: one session each, the login, the periodic session check, the
// request time-out and the reconnect. Each terminal has its own first-in-first-out list of
// requests, so a request handed over while another is in flight waits for its turn instead
// of aborting it: a door command during a session check is carried out, and the check never
// abandons a step of the log extraction.
class ControlIdLink : public QObject {
    Q_OBJECT
public:
    struct Intervalos {
        int reconexaoMs = 5000;   // Timer_Res
        int pausaSessaoMs = 500;  // between the two logins of a new terminal
    };
    struct Terminal {
        QString id, ip, porta, descricao;
    };
    // One request: step code (negative: no step, no time-out), endpoint, body, seconds.
    struct Pedido {
        int passo = 0;
        QString endpoint;
        QByteArray corpo;
        int segundos = 3;
        bool comSessao = true;
    };

    explicit ControlIdLink(QObject *parent = nullptr);
    ControlIdLink(const Intervalos &iv, QObject *parent = nullptr);
    ~ControlIdLink() override;

    // Answers of the steps this class does not handle itself (everything but login and the
    // periodic check): true when the answer ends the request (the time-out stops), false
    // when it leaves the time-out running.
    std::function<bool(int k, const ControlIdResposta &r)> tratarResposta;
    // The login body (user and password read afresh for every login).
    std::function<QByteArray()> corpoLogin;

    // The new list of terminals, positions 1..n; the old clients are dropped.
    void definir(const QList<Terminal> &terminais);
    int quantidade() const { return int(m_terminais.size()); }
    const Terminal &terminal(int k) const { return m_terminais[k - 1]->dados; }
    QString sessao(int k) const;
    bool verde(int k) const;
    // A request in flight or waiting.
    bool ocupado(int k) const;
    bool valido(int k) const { return k >= 1 && k <= quantidade(); }

    void enfileirar(int k, const Pedido &p);
    // Inicia_Sessao: queues the login of terminal k.
    void Inicia_Sessao(int k);
    // The periodic check: step 215 for every terminal that has nothing in flight or waiting.
    void validarSessoes();
    // Fecha_Sessoes: every session ended on its terminal (best effort); `depois` runs once the
    // terminals answered or gave up, so the list is not rebuilt under a request in flight.
    void Fecha_Sessoes(std::function<void()> depois = {});
    // Clears the session of terminal k and logs in again at once.
    void sessaoInvalida(int k);

    // Client tuning for tests.
    void setTimeoutCliente(int ms) { m_timeoutClienteMs = ms; }

signals:
    void status(const QString &texto);
    void corMudou(int k, bool verde);

private:
    struct Estado {
        Terminal dados;
        std::unique_ptr<ControlIdSession> cliente;
        QTimer tOut, res;
        QList<Pedido> fila;
        bool emVoo = false;
        int passo = -1;
        bool semPasso = false;   // the request in flight waits for no answer (logout)
        bool verde = true;
    };
    void enviarProximo(int k);
    void concluir(int k);
    void resposta(int k, const ControlIdResposta &r);
    void timeOut(int k);
    void pintar(int k, bool verde);

    Intervalos m_iv;
    QList<std::shared_ptr<Estado>> m_terminais;
    int m_logoutsPendentes = 0;
    std::function<void()> m_depoisLogout;
    QTimer m_prazoLogout;
    void logoutTerminou();
    int m_timeoutClienteMs = 30000;
};

} // namespace velmor::controlid
