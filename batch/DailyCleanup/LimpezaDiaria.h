#pragma once
#include "ControlIdSession.h"
#include "IntelbrasCgiClient.h"
#include "IsapiClient.h"
#include "LapiClient.h"
#include "RequestQueue.h"

#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QTimer>

namespace velmor::limpeza {

// One run of the daily cleanup: records a pending removal for every pair of a person or
// visitor whose access has ended and a terminal whose type asks for cleaning (phase 1), closes
// the visitors whose time has run out (phase 2), then works through the pending removals of
// the period (the last 7 days for "TOTAL", today otherwise), one terminal request at a time
// through the make's own client, counting every deletion the terminal confirms (phase 3).
// A terminal that keeps an exchange open past the request time-out has its other rows of the
// run skipped; the run ends when the rows are done, or when nothing has moved for the
// inactivity limit.
class LimpezaDiaria : public QObject {
    Q_OBJECT
public:
    struct Tempos {
        int inicioMs = 100;        // tmExecutaBaixa
        int comandoMs = 200;       // timerComando
        int timeoutMs = 5000;      // tmTimeOut: one request
        int geralMs = 20000;       // tmTimeOutGeral: nothing moved for this long ends the run
        int semLinhasMs = 3000;    // the pause before ending when there is nothing to remove
        int clienteMs = 3000;      // the HTTP clients' own time-out
    };
    // Steps of the requests, by make.
    enum Passo : int {
        HikSessao = 0, HikApagar = 1, ItbSerial = 20, ItbApagar = 21,
        CidSessao = 40, CidApagar = 41, NiceInfo = 46, NiceApagar = 47,
    };
    static constexpr int kTarefa = 990;

    // A terminal of the window's panels.
    struct Terminal {
        qint64 id = 0;
        QString sn, ip, porta, descricao;
        int tipo = 0, familia = 0;
    };
    // A pending removal of the period.
    struct Linha {
        qint64 lpe = 0, pessoa = 0, equipamento = 0;
        QString ip, porta, descricao;
        int familia = 0;
    };

    LimpezaDiaria(const QSqlDatabase &db, const QString &tipo, Tempos tempos, QObject *parent = nullptr);
    ~LimpezaDiaria() override;

    static QString tipoDaLinhaDeComando(const QStringList &argumentos);
    const QString &tipo() const { return m_tipo; }
    const QList<Terminal> &terminais() const { return m_terminais; }
    RequestQueue &fila() { return m_fila; }
    // Reads the parameters and the panels, opens the queue and starts the run.
    void iniciar();
    void EncerraPrograma();

    // The phases, each one statement.
    bool gravarPendentes();
    bool encerrarVisitantesExpirados();
    bool lerPendentes();

signals:
    void linha(const QString &texto);
    void limparMemo();
    void progresso(int valor, int maximo);
    void painel(int indice, int cor);   // 0 blue, 1 green (answered), 2 red (time-out)
    void fim();

private:
    void tmExecutaBaixaTimer();
    void Baixar_Pessoa_Equipamentos(const THttpDadosPtr &t);
    void timerComandoTimer();
    void Executar_Solicitacao_Vis(int passo, const QByteArray &metodo, const QString &path,
                                  const QByteArray &corpo = QByteArray());
    void HttpCliRequestDone(const RespostaHttp &r, bool cidOk);
    void tmTimeOutTimer();
    void Proxima_Atualizacao_Limpeza_Pessoa_Equipamentos(bool contar);
    void seguir();
    void abortarTodos();
    void log(const QString &local, const QString &texto, bool alerta);
    int painelDoIp(const QString &ip) const;
    const Linha &atual() const { return m_linhas.at(m_pos); }

    QSqlDatabase m_db;
    QString m_tipo;
    Tempos m_t;
    RequestQueue m_fila;
    IsapiClient m_hik;
    IntelbrasCgiClient m_itb;
    ControlIdSession m_cid;
    LapiClient m_nice;
    QTimer tmExecutaBaixa, timerComando, tmTimeOut, tmTimeOutGeral;
    QString m_usuario, m_senha;
    QList<Terminal> m_terminais;
    QList<Linha> m_linhas;
    qsizetype m_pos = 0;
    int VisIndex = -1;
    int auxRecCountAtua = -1;
    THttpDadosPtr m_tarefa;
    bool m_encerrado = false;
};

} // namespace velmor::limpeza
