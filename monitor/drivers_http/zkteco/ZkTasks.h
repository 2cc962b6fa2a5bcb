#pragma once
#include "DistribuicaoTerminais.h"
#include "HttpDados.h"
#include "ZkDados.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSqlDatabase>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

namespace velmor {
class ConexaoPropria;
class RequestQueue;
class TdmValidacoes;
namespace drivers {
class ServidorEventos;
struct PedidoEvento;
struct RespostaEvento;
} // namespace drivers
} // namespace velmor

namespace velmor::zkteco {

inline const QString cm_Programa = QStringLiteral("btnZKTeco");
inline const QString cm_Filtro = QStringLiteral("0002|0004|0028|0030");

// The command queues of one terminal, served in this order, one line per poll.
struct Filas {
    enum { Atualizacoes, Init, Horario, Usu, Auth, Palma, Digital, Facial, N };
    QStringList fila[N];
    bool vazias() const;
    void limparCarga();   // every queue but Atualizacoes
};

// What the ZKTeco window does: its terminals and their lamps, the push server on every port
// the main window hands over, the on-line authorisations held until their own decision, the
// events, panics and templates the terminals post, the command queues with the per-person
// distribution, and the full load, built in timer-driven steps. No widgets: the window shows
// what the signals say. Runs on the window's thread, on the monitor's connection; an
// authorisation's sender check and lookup run on a connection of the driver's own, in the
// order the requests came.
class ZkTasks : public QObject {
    Q_OBJECT
public:
    struct Intervalos {
        int onLineMs = 10000;        // a terminal's lamp turns red without polls
        int esperaDecisaoMs = 4500;  // nine pauses of 500 ms
        int passoCargaMs = 10;       // time a full-load build takes from the event loop at a time
        int recusaBaseMs = 2000;     // wait before a refused command goes again; doubles each time
        int maxRecusas = 3;          // refusals of one command before its row is left for later
        drivers::DistribuicaoTerminais::Intervalos dist;
    };

    ZkTasks(const QSqlDatabase &db, RequestQueue *fila, const Intervalos &iv, QObject *parent = nullptr);
    ~ZkTasks() override;

    std::function<bool(const QString &)> enviarBarramento;
    std::function<bool(const QString &)> enviarRegras;
    std::function<QString(const QString &coluna)> lerParametro;   // kept a few seconds, then re-read
    std::function<QString()> senhaLocal;                          // the terminals' master password
    std::function<QDateTime()> agora = [] { return QDateTime::currentDateTime(); };
    int fusoMinutos = -180;

    drivers::DistribuicaoTerminais *dist() const { return m_dist.get(); }
    Filas &filas(int k);
    int quantidade() const { return m_dist->auxRecCountEqpto(); }
    QList<quint16> portas() const;
    int esperando() const { return int(m_esperas.size()); }
    int retidos() const;   // requests the servers hold unanswered
    bool construindo() const { return m_construcao != nullptr; }

    void Monta_Equipamentos();
    // WM_USER+1 from the main window ("0033" hands over a server port).
    void HandleCustomMessage(const QString &texto);
    // Opens a listener on the port; one that already listens is left as it is.
    bool Abrindo_Servidor_ZK(const QString &auxPortaZK);
    void fechar();

    // The window's task runner.
    void Processar_Solicitacao(const THttpDadosPtr &t);

    // Buttons.
    void Atualizando_Data_Hora();
    void Teste(const QString &linha);   // replaces terminal 2's user queue
    void Panico();                      // the fixed test panic on the bus

    // One request of a terminal (the servers' handler); public for the window's tests.
    drivers::RespostaEvento receber(const drivers::PedidoEvento &p, drivers::ServidorEventos *srv);

signals:
    void registro(const QString &texto);                  // mmLogRegras
    void requisicao(const QString &texto);                // mmGetRequest
    void memo(const QString &nome, const QString &texto); // Memo1, Memo2, Memo3, Outros, DoneWithPost
    void lampada(int k, const QString &cor);
    void servidorMudou(quint16 porta, bool ouvindo);
    void progresso(const QString &rotulo, int valor, int maximo);
    void terminaisMontados();

private:
    struct Estado {
        Filas filas;
        QTimer *online = nullptr;
        int countColor = 0;
        int countRed = 0;
        int tipoComando = 0;       // 1 per-person command in flight, 2 full-load command
        int cargaPendentes = 0;    // full-load commands delivered and not yet acknowledged
        bool cargaFalhou = false;  // a full-load command was refused
        int recusas = 0;           // refusals in a row of the per-person command
        qint64 esperaAte = 0;      // no per-person command before this (ms since epoch)
        // Commands delivered and not yet answered, by id: whether a full load's, and the text.
        struct Enviado {
            int fila = -1;        // the queue it came from; -1 a per-person command
            bool carga = false;
            QString comando;
        };
        QHash<qint64, Enviado> enviados;
    };
    struct Espera {
        quint64 chave = 0;
        QPointer<drivers::ServidorEventos> srv;
        quint64 id = 0;
        int k = 0;
        QString equip, pin, cardno, evento, verifytype, hora;
        QDateTime quando;
        QTimer *prazo = nullptr;
    };
    struct Construcao;
    // What a request needs from the database, looked up on the driver's own connection.
    struct ConsultaEvento {
        QString tipo;                 // the credential type the verify type names
        bool panicoNoLeitor = false;  // the reader takes that type as a panic
        QString dispositivoPanico, dispositivoPessoa;
    };
    struct Consultas {
        bool valido = false;          // the sender is an enabled terminal of the family
        QString dispositivo;          // an authorisation's credential
        QList<ConsultaEvento> eventos; // per record of an upload of events
        QList<std::pair<QString, QString>> falhas;   // statements that failed: place, text
    };
    static ConsultaEvento consultarEvento(const QSqlDatabase &db, ZkDados &dados,
                                          const drivers::DistribuicaoTerminais::Configuracao &cfg,
                                          const QString &equip, const QMap<QString, QString> &campos);

    void gravar(const QString &local, const QString &texto, bool alerta = true);
    QString parametro(const QString &coluna);
    void fila(const QString &texto, int idx);
    void enviar0034();

    // Requests.
    drivers::RespostaEvento foto(const drivers::PedidoEvento &p);
    // A request whose sender was checked, with what was looked up for it.
    drivers::RespostaEvento pedido(const drivers::PedidoEvento &p, drivers::ServidorEventos *srv,
                                   const Consultas *consultas = nullptr);
    drivers::RespostaEvento autorizacao(const drivers::PedidoEvento &p, drivers::ServidorEventos *srv, int k,
                                        const QMap<QString, QString> &campos, const QString &disp);
    void responderEspera(quint64 chave, const QString &critica);
    void decisao(const QString &mensagem);
    void eventoTempoReal(const QString &endereco, int k, const QMap<QString, QString> &campos,
                         const ConsultaEvento &consulta);
    void panico(const QString &equip, const QMap<QString, QString> &campos, const ConsultaEvento &consulta);
    void Gravar_Enviar_Evento(const QString &endereco, int k, const QString &equip, const QMap<QString, QString> &c,
                              bool panico, const QString &dispositivoPessoa);
    void templateDigital(const QMap<QString, QString> &campos);
    void templatePalma(const QString &corpo);
    bool resultado(int k, const QString &corpo);
    bool umResultado(int k, const QString &linha);
    void recusado(int k, const QString &codigo);
    void contarParametros(const QString &endereco, int n);
    void corTerminal(int k, const QString &cor);

    // Commands.
    QString getrequest(int k);
    qint64 novoId();
    bool eventoRepetido(int k, const QMap<QString, QString> &campos);
    QString comandoDaFase(int k, const QSqlRecord &linha);
    void Atualizar_Registro_Distribuicao_Fases(const QString &auxFase, int k);
    void fecharOuReincluir(int k);
    QString Criar_Palma(const QString &op, qint64 cmd, const QString &pin, bool *avancar);
    QString Criar_Digital(const QString &op, qint64 cmd, const QString &pin);

    // Full load.
    bool construirCarga(int k);
    void passoCarga();

    QSqlDatabase m_db;
    RequestQueue *m_fila;
    Intervalos m_iv;
    ZkDados m_dados;
    std::unique_ptr<TdmValidacoes> m_dm;
    std::unique_ptr<drivers::DistribuicaoTerminais> m_dist;
    QList<Estado> m_estado;
    QMap<quint16, drivers::ServidorEventos *> m_servidores;
    QList<Espera> m_esperas;
    quint64 m_proximaEspera = 0;
    int m_resetTmCarga = 0;
    qint64 m_ultimoId = 0;
    QSet<QString> m_vistos;            // events already recorded (a terminal re-sends what it
    QList<QString> m_ordemVistos;      // was not sure the server took), oldest first
    QSet<QString> m_eventosDesconhecidos;
    std::unique_ptr<Construcao> m_construcao;
    QTimer m_tmConstrucao;
    bool m_fechando = false;
    // Last: goes first, running what was handed over; answers not delivered are dropped.
    std::unique_ptr<ConexaoPropria> m_banco;
};

} // namespace velmor::zkteco
