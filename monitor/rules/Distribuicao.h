#pragma once
#include <QObject>
#include <QString>
#include <QThread>

namespace velmor::regras {

// The distribution table update: turns every credential waiting for distribution into jobs
// of DISTRIBUICAO_DISP_EQUIP, one per enabled equipment whose type accepts the credential's
// type, and, when nothing waits, retires the active credentials of inactive people.
//
// A pass runs in its own thread with its own connection, so access decisions never wait for
// it. One pass at a time: a request during a pass asks for one more pass after it. Each
// credential's jobs and its "taken" mark are written in one transaction, so a credential is
// marked only after all its jobs exist. Progress goes to the client that asked.
class Distribuicao : public QObject {
    Q_OBJECT
public:
    static constexpr int kParesPorLote = 99;

    // connectionName: the connection to clone for the worker (same data source and user).
    explicit Distribuicao(const QString &connectionName, QObject *parent = nullptr);
    ~Distribuicao() override;

    // Starts a pass for the client, or asks for one more after the pass in progress.
    void solicitar(const QString &client);
    bool emAndamento() const { return m_emAndamento; }

    // Whether a Bravas controller is in use; by default read from the enabled equipment.
    void setTemBravas(int valor) { m_temBravas = valor; }  // -1 read, 0 no, 1 yes

signals:
    // A message for the bus ("0003B", "0003A", "0004").
    void mensagem(const QString &texto);
    // A line for the window's log list.
    void listaLogs(const QString &texto);
    // A pass ended (successfully or not).
    void passeConcluido(bool ok);

private:
    void iniciar(const QString &client);
    void aoConcluir(bool ok);

    QThread m_thread;
    QObject *m_trabalhador = nullptr;
    bool m_emAndamento = false;
    bool m_maisUm = false;
    QString m_clientPendente;
    int m_temBravas = -1;
};

// The pass's reads that run per pair or per pass, as statements: the pairs (credential,
// equipment) of the waiting credentials with ids from `primeiro` to `ultimo`, and whether any
// job is still active (one row: 1 or 0).
QString sqlParesPendentes(bool temBravas, qlonglong primeiro, qlonglong ultimo);
QString sqlHaDistribuicaoAtiva();

} // namespace velmor::regras
