#pragma once
#include "LapiClient.h"
#include "RequestQueue.h"

#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QTimer>

namespace velmor::nice {

// Points the person events of every enabled Nice face terminal at the monitor's Nice event
// server: for each terminal in turn it reads the model and, for the models that take it,
// removes subscriptions 1000 and 1001 and creates the monitor's. Each step is a task of the
// request queue; an exchange ends after its time-out, so a silent terminal never stops the
// next one. Ends (fim()) after the last terminal, or at once when there is none.
class SubscricaoNice : public QObject {
    Q_OBJECT
public:
    enum Passo : int { BasicInfo = 0, ProximoRecord = 10, Apaga1000 = 20, Apaga1001 = 30, Assina = 40 };
    struct Tempos {
        int inicioMs = 1000;      // tmStartSubscription
        int semRespostaMs = 5000; // tmTimeOut: only logs
        int trocaMs = 3000;       // one exchange, and its task in the queue
        int fimMs = 2000;         // pause before the end
    };
    struct Terminal {
        qint64 id = 0;
        QString descricao, ip, porta;
    };
    static inline const QStringList kModelos = {QStringLiteral("FRR300"), QStringLiteral("FRR1010"),
                                                QStringLiteral("OET-213H-NB")};

    SubscricaoNice(const QSqlDatabase &db, Tempos tempos, QObject *parent = nullptr);
    ~SubscricaoNice() override;
    void iniciar();

    const QList<Terminal> &terminais() const { return m_terminais; }
    RequestQueue &fila() { return m_fila; }

signals:
    void linha(const QString &texto);   // a line of the log memo
    void terminalAtual(int posicao);
    void fim();

private:
    void Processar_Solicitacao(const THttpDadosPtr &t);
    void DoMyRestRequest(const THttpDadosPtr &t);
    void resposta(const RespostaHttp &r);
    void falhou();
    void enfileirar(int passo, const QString &parametro = cm_Tarefa_Interna);
    void log(const QString &local, const QString &texto, bool arquivo, bool alerta);

    QSqlDatabase m_db;
    Tempos m_t;
    RequestQueue m_fila;
    LapiClient m_cli;
    QTimer tmStartSubscription, tmTimeOut;
    QList<Terminal> m_terminais;
    qsizetype m_pos = 0;
    int m_auxIndexCase = 0;
    THttpDadosPtr m_tarefa;   // the task whose exchange is in flight
    QString m_ipServidor;
    int m_portaServidor = 0;
};

} // namespace velmor::nice
