#pragma once
#include "ConexaoPropria.h"
#include "DistribuicaoTerminais.h"
#include "HttpDados.h"
#include "ServidorEventos.h"
#include "TerminalHttp.h"
#include "Validacao.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>

namespace velmor {
class RequestQueue;
} // namespace velmor

namespace velmor::drivers {

// The commands a face-terminal window sends to one of its terminals, one at a time and in the
// order asked: with one client, a command asked while another is in flight waits for it
// instead of being lost. Each command ends within the time-out (the request in flight is aborted),
// and its outcome goes to the request memo as the drivers write it.
class ComandosTerminal : public QObject {
    Q_OBJECT
public:
    struct Comando {
        QByteArray metodo;
        QUrl url;
        QByteArray contentType;
        QByteArray corpo;
        QString usuario, senha;
    };
    explicit ComandosTerminal(int prazoMs = 3000, QObject *parent = nullptr);

    void enviar(const Comando &c);
    int pendentes() const { return int(m_fila.size()); }
    bool ocupado() const { return m_nucleo.ocupado(); }

signals:
    void requisicao(const QString &texto);
    void terminou(const velmor::RespostaHttp &resposta);

private:
    void proximo();
    void concluir(const RespostaHttp &r);

    NucleoHttp m_nucleo;
    QTimer m_prazo;
    QList<Comando> m_fila;
};

// The database side of a face-terminal window's events, on the window's own connection and
// its thread: the shared lookups (the connection's data module, statements prepared once) and
// the credential lookup of the window's make.
class ConsultasEvento {
public:
    ConsultasEvento(const QSqlDatabase &db, const DistribuicaoTerminais::Configuracao &cfg)
        : m_db(db), m_cfg(cfg)
    {
    }
    const QSqlDatabase &db() const { return m_db; }
    TdmValidacoes &dm() { return ConexaoPropria::validacoes(); }
    QString Pegar_ID_Dispositivo_Pessoa(const QString &pessoa, const QString &tipo, const QString &codigo)
    {
        return DistribuicaoTerminais::Pegar_ID_Dispositivo_Pessoa(m_db, m_cfg, pessoa, tipo, codigo);
    }

private:
    QSqlDatabase m_db;
    DistribuicaoTerminais::Configuracao m_cfg;
};

// What the Hikvision and Intelbras windows share: the terminal table of the family with the
// distribution bookkeeping, the event server (opened at the first bus connection and left
// open), pushed events queued as internal tasks and handled one at a time, the bus messages
// ("0002", "0004", "0028", the virtual push-button "0043" turned into this window's own
// "0046"), and the messages to the rules server. Each make adds how its events read and how
// its door opens. Runs on the window's thread; what an event asks of the database runs on a
// connection of the window's own (consultar), so the window's thread runs no statement per
// pushed event. That connection runs the lookups one at a time in the order the events came
// and the events go on in that order when their answers come back, so a window's records
// keep the order of its events while the next event's lookups already wait their turn.
class TarefasFaciais : public QObject {
    Q_OBJECT
public:
    static inline const QString kFiltro = QStringLiteral("0002|0004|0028|0043");
    struct Marca {
        DistribuicaoTerminais::Configuracao dist;
        QString colunaPorta;      // PARAMETROS column of the event server's port
        QString nomeServidor;     // "HK", "Intelbras": the lamp's and the failure's wording
        QString rotuloServidor;   // "Server HK On Line : "
        QByteArray fronteira;     // the multipart boundary the terminals push
        // The one path (any case) the terminals post their events to; empty: any path and
        // any method.
        QString caminhoEventos;
        QString filtro = kFiltro;  // the bus messages the window takes
        int tipoEquipamento = 0;   // the terminals of one equipment type of the family only (0: all)
    };

    TarefasFaciais(const Marca &marca, const QSqlDatabase &db, RequestQueue *fila, int prazoComandoMs,
                   QObject *parent = nullptr);
    ~TarefasFaciais() override;

    std::function<bool(const QString &)> enviarRegras;
    // A column of the PARAMETROS row as read last (no statement).
    std::function<QString(const QString &coluna)> lerParametro;
    // The row re-read on the window's own connection (ok), or why not: the server away (the row
    // read last holds), or another failure (the window does what a failed read does).
    struct ParametrosLidos {
        bool ok = false;
        bool caida = false;
        QSqlRecord linha;
    };
    std::function<void(const ParametrosLidos &)> parametrosLidos;
    std::function<QString()> senhaWeb;
    std::function<QDateTime()> agora = [] { return QDateTime::currentDateTime(); };

    DistribuicaoTerminais *dist() const { return m_dist.get(); }
    ServidorEventos *servidor() const { return m_servidor; }
    // The commands of one terminal ("host:port"), made at its first command: each terminal has
    // its own list, so a terminal that hangs holds back only its own commands.
    ComandosTerminal *comandos(const QString &terminal);
    TdmValidacoes *validacoes() const { return m_dm.get(); }
    int quantidade() const { return m_dist->auxRecCountEqpto(); }

    virtual void Monta_Equipamentos();
    const Marca &marcaDaJanela() const { return m_marca; }
    // At every bus connection: listens when not listening; a server already open stays so.
    bool abrirServidor();
    void fechar();

    // The window's task runner.
    void Processar_Solicitacao(const THttpDadosPtr &t);

    // The terminal's web user name and password, read at each command.
    QString usuarioWeb();
    // Re-reads the PARAMETROS row on the window's own connection and hands it to
    // parametrosLidos; a re-read already asked and not yet done stands for this one.
    void recarregarParametros();
    // The window's own connection (none once closed).
    ConexaoPropria *banco() const { return m_banco; }
    // Database work of events handed over and not yet answered.
    int consultasEmCurso() const { return m_consultasEmCurso; }

signals:
    void requisicao(const QString &texto);   // request memo
    void registro(const QString &texto);     // window log
    void servidorMudou(bool ouvindo, const QString &rotulo);
    void terminaisMontados();
    void painelVermelho(int k);   // a command to terminal k failed

protected:
    // One pushed event (the JSON text), from the sender's address.
    virtual void tratarEvento(const QString &remetente, const QString &json) = 0;
    // Opens door 1 of the terminal at that address and port.
    virtual void abrirPorta(const QString &ip, const QString &porta) = 0;
    // A pushed request as it arrived (the make writes what it shows of it).
    virtual void pedidoRecebido(const PedidoEvento &) {}
    // The event text of a pushed request (empty: dropped); the multipart form by default.
    virtual QString jsonDoPedido(const PedidoEvento &p);
    // What a pushed request is answered at once, queued or dropped: 200 without a body by default.
    virtual RespostaEvento respostaPedido(const PedidoEvento &) { return RespostaEvento::ok(); }
    // A command's outcome, from the terminal ("host:port") it went to.
    virtual void respostaComando(const QString &, const RespostaHttp &) {}

    // A command to the terminal its URL names, on that terminal's list.
    void enviarComando(const ComandosTerminal::Comando &c);
    // The same with the terminals' web login read now.
    void enviarComandoWeb(const QByteArray &metodo, const QUrl &url, const QByteArray &contentType = QByteArray());
    // A message for the rules server, through the queue (task 998).
    void paraRegras(const QString &texto, int posicao = 0);
    // The application log: file, pop-up, two-minute and red flags as "S"/"N".
    void gravar(const QString &local, const QString &texto, const QString &arquivo, const QString &popup,
                const QString &doisMin, const QString &vermelho);
    QString parametro(const QString &coluna);

    // Database work of the event being handled: trabalho runs on the window's own connection
    // thread (it must touch nothing of this object: give it copies), then depois on this
    // thread with its result, after the depois of every earlier call. An event whose going on
    // needs more work calls again from depois; what it does there stays in order as long as
    // the state it reads is changed only in depois. Once closed, nothing runs.
    template <typename R>
    void consultar(std::function<R(ConsultasEvento &)> trabalho, std::function<void(const R &)> depois)
    {
        if (!m_banco)
            return;
        ++m_consultasEmCurso;
        const DistribuicaoTerminais::Configuracao cfg = m_marca.dist;
        m_banco->executar<R>(
            [cfg, trabalho = std::move(trabalho)](const QSqlDatabase &db) {
                ConsultasEvento consultas(db, cfg);
                return trabalho(consultas);
            },
            [this, depois = std::move(depois)](const R &r) {
                try {
                    depois(r);
                } catch (...) {
                    // A failing event never stops the ones after it.
                }
                --m_consultasEmCurso;
            });
    }

    Marca m_marca;
    QSqlDatabase m_db;
    RequestQueue *m_fila;
    std::unique_ptr<TdmValidacoes> m_dm;
    std::unique_ptr<DistribuicaoTerminais> m_dist;
    ServidorEventos *m_servidor = nullptr;
    QHash<QString, ComandosTerminal *> m_comandos;
    int m_prazoComandoMs;

private:
    void pedidoPorta(const QString &mensagem);

    ConexaoPropria *m_banco = nullptr;
    int m_consultasEmCurso = 0;
    bool m_releituraPedida = false;
};

} // namespace velmor::drivers
