#pragma once
#include "CorposVisitante.h"
#include "HttpDados.h"
#include "TerminalHttp.h"

#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

namespace velmor {
class BravasClient;
class ControlIdSession;
class IntelbrasCgiClient;
class IsapiClient;
class LapiClient;
class RequestQueue;
class TdmValidacoes;
} // namespace velmor

namespace velmor::visitantes {

// One device of the list, all fields text, as the window shows it.
struct TRec_SN {
    QString auxSN;
    QString auxID;
    QString auxIP;
    QString auxPorta;
    QString auxConectado;       // "S" at the start of every update, "N" once it failed on this device
    QString auxID_CODIGO_EQT;   // the equipment type: selects the chain
    QString auxDS_EQUIPAMENTO_EQP;
};

// Equipment types that have a chain.
namespace TipoEqt {
inline const QString ControlId = QStringLiteral("8");
inline const QString Hikvision = QStringLiteral("14");
inline const QString Intelbras = QStringLiteral("18");
inline const QString NiceFacial = QStringLiteral("25");
inline const QString Bravas = QStringLiteral("6");
} // namespace TipoEqt

// The intervals, with the values the installation runs with; tests shorten them.
struct TemposVisitante {
    int comandoMs = 500;             // before the first request of a device
    int proximoMs = 250;             // before the next device
    int semRespostaMs = 5000;        // a request without answer
    int geralMs = 60000;             // a device that makes no progress (a Bravas sync, counted from its command)
    int clienteMs = 3000;            // the face terminals' client wait
    int clienteBravasMs = 30000;
    int primeiraVarreduraMs = 10000;
    int varreduraMs = 900000;
    int statusBravasMs = 2500;       // between polls of a Bravas sync
    int pausaHikvisionMs = 1000;     // before the user is recorded
    int pausaNiceMs = 500;           // before the person is posted
    int pausaBravasMs = 1500;        // after the photo is encoded
    int watchdogMs = 2000;
};

// The visitor synchroniser: writes one visit into the face terminals and Bravas controllers
// of its route, or removes it from them, and removes departed visitors from the terminals
// that ask for it (the exit sweep). The same object serves the management program
// (location "LOCAL": orders through setReceive_Parametro) and the device monitor ("SERVER":
// orders "0037" from the bus); its notices "0041" and "0038" go out through aviso().
//
// One update at a time, through the request queue: an update holds the queue from its task
// until its end. Every device ends its chain, by success or by failure (transport error, a
// status other than 200, an empty body, a refusal, no answer, an equipment type without a
// chain): a failed device is marked "N" and the next device follows, so one device never
// holds back the others, and a "TOTAL" order always ends with its result. A late answer
// (after its time-out moved the update on) is dropped.
class SincronizadorVisitante : public QObject {
    Q_OBJECT
public:
    static constexpr int kTarefaVarredura = 990;
    static constexpr int kTarefaAtualizar = 991;
    inline static const QString kPrograma = QStringLiteral("btnVisitante");

    // db: the host's connection; local: "LOCAL" or "SERVER"; modoBravas: the device list holds
    // only Bravas controllers (the monitor with a Bravas controller enabled).
    SincronizadorVisitante(const QSqlDatabase &db, const QString &local, bool modoBravas,
                           const TemposVisitante &tempos = TemposVisitante(), QObject *parent = nullptr);
    ~SincronizadorVisitante() override;

    // Builds the device list, opens the queue and arms the sweep.
    void iniciar();
    void fechar();

    QString local() const { return m_local; }
    bool modoBravas() const { return m_modoBravas; }
    const QList<TRec_SN> &dispositivos() const { return m_dispositivos; }
    bool atualizando() const { return m_emCurso; }
    RequestQueue *fila() const { return m_fila; }

    // An order "0037" written by the visitor screen: queued, every time it is written.
    void setReceive_Parametro(const QString &valor);
    // A bus message: in "SERVER" an order "0037" is queued; everything else is ignored.
    void receberBarramento(const QString &mensagem);
    // Queues the exit sweep now (the timer does it by itself).
    void varrer();

signals:
    // "0041" and "0038" for the host's main window.
    void aviso(const QString &mensagem);
    // Lines of the request trace, and the steps that empty it.
    void trace(const QString &linha);
    void traceLimpo();
    // Lines of the order list.
    void registro(const QString &linha);
    // A device's state changed ("S" or "N"); indice from 0.
    void dispositivoMarcado(int indice, const QString &conectado);
    void ocupado(bool sim);
    void varreduraFila(int ordens);
    // A failed statement the operator should see (the management program shows it).
    void erroSql(const QString &texto);
    // The update ended (tests and the benchmark wait on it).
    void atualizacaoEncerrada();

private:
    struct Cliente;
    void Monta_Equipamentos();
    void Processar_Solicitacao(const THttpDadosPtr &tarefa);
    void Atualizar_Visitante(const QString &pedido);
    bool Ler_Visitante_Atualizacao(const QString &id);
    void Executar_Atualizacao_Visitante();
    QString Verificar_Rota_Visitante(const TRec_SN &d);
    void timerComandoTimer();
    void Finalizar_Total();
    void Encerra_Atualizacao();
    void Atualiza_BAIXA_VISITANTE_EQUIP();
    void Criar_Baixa_Visitante_Equipamento();

    // Requests and answers.
    // tempoSemResposta: arms the no-answer time-out; reiniciaGeral: the request counts as progress
    // (a Bravas status poll does not, so a sync that never ends runs out).
    bool enviar(int passo, const QByteArray &metodo, const QString &path, const QByteArray &corpo = QByteArray(),
                bool tempoSemResposta = true, bool reiniciaGeral = true);
    void aoResponder(const RespostaHttp &r);
    void tmTimeOutTimer();
    void tmTimeOutGeralTimer();
    void abortarCliente();
    // The device in hand failed: marked "N", and the update goes on with the next device.
    void falharDispositivo(const QString &motivo);
    void Ativar_Proxima_Atualizacao_Visita();
    // Runs f after ms, unless the update moved on meanwhile.
    void depois(int ms, std::function<void()> f);
    bool adicionar() const { return m_processar && m_emRota; }
    const TRec_SN &atual() const { return m_dispositivos[m_indice]; }

    void passoControlId(const RespostaHttp &r);
    void passoHikvision(const RespostaHttp &r);
    void passoIntelbras(const RespostaHttp &r);
    void passoNice(const RespostaHttp &r);
    void passoBravas(const RespostaHttp &r);
    // The readers of the visit's route and its Bravas schedule names, as the add command lists them.
    QStringList Monta_Rota_Visita();
    QStringList Pegar_Horarios();
    // The first column of every row of a statement on the visit (its id bound).
    QStringList primeiraColuna(const QString &sql, const QString &codigo);

    void log(const QString &codigo, const QString &texto, bool arquivo, bool popup, bool doisMin, bool alerta);
    void marcar(int indice, const QString &conectado);

    QSqlDatabase m_db;
    QString m_local;
    bool m_modoBravas;
    TemposVisitante m_tempos;
    std::unique_ptr<TdmValidacoes> m_dm;
    RequestQueue *m_fila = nullptr;
    QList<TRec_SN> m_dispositivos;

    // The update in progress.
    THttpDadosPtr m_tarefa;
    bool m_emCurso = false;
    Visita m_visita;
    QString m_tipoAtua, m_idBve, m_clientSol;
    bool m_processar = false;   // auxDELETE: "PROCESS" (true) or "DELETE"
    bool m_emRota = false;      // auxEqptoRota
    int m_indice = -1;          // auxRecCountAtua, from 0
    int m_visIndex = -1;        // step of the request in flight
    bool m_aguardando = false;  // a request is in flight
    quint64 m_geracao = 0;      // changes whenever the update moves on: stale timers and answers are dropped
    QString m_usuarioWeb, m_senhaWeb, m_pastaFotos;
    FotoVisita m_foto;

    ControlIdSession *m_controlId;
    IsapiClient *m_hikvision;
    IntelbrasCgiClient *m_intelbras;
    LapiClient *m_nice;
    BravasClient *m_bravas;
    // The error text of a Bravas update: the first controller's description until a sync
    // finishes, then the readers that failed it; and the controllers that failed.
    QStringList m_errosBravas;
    QStringList m_falhasBravas;

    QTimer m_timerComando, m_timerProximo, m_tmTimeOut, m_tmTimeOutGeral, m_tmValidaBaixa, m_tmStatusBR;
};

} // namespace velmor::visitantes
