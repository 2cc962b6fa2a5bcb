#pragma once
#include "LoaderFrame.h"
#include "TerminalHttp.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSize>
#include <QSocketNotifier>
#include <QSqlDatabase>
#include <QTimer>
#include <functional>
#include <memory>

namespace velmor {
class TdmValidacoes;
}

namespace velmor::carga {

class LoaderJanela;

// What tells one make's loader from another: the frame's values as data.
struct PerfilCarga {
    QString programa;         // program name given to the log
    QString captionDesenho;   // window caption at start
    QString prefixo;          // put before the message's caption
    QString tituloPessoa;     // the title (and lock) of a running person load
    QString modoSetup;        // the set-up mode's name
    int familia = 0;          // controller family of the make's terminals
    int tipoEquipamento = 0;  // equipment type whose accepted credentials entitle a person
    QString colunaPorta;      // PARAMETROS column of the monitor's event port for the make
    int timeoutS = 5;         // command time-out armed before each request of a chain
    bool ping = false;        // a terminal answers a ping before it is used
    bool ipNotin = false;     // honours ip_notin of the start message
    bool nadaEmModoDesconhecido = false;   // an unknown mode shows "Nada para Atualizar" (else the watchdog ends it)
    bool entitulaAoAvancar = false;        // a full load skips people not entitled while stepping its queue
    QString nomeIndice;       // "HikIndex" / "NiceIndex" in error lines
    QString codigo400;        // log code of a 400 on a request other than the face
    int passoFace = 7;        // the step whose 400 means a refused face
    int tipoDigital = 0;      // fingerprint credential type (0: the make loads none)
    QSize expandida = QSize(466, 418);
    QString codigoTimeout = QStringLiteral("KUJh$%");   // log code of the command time-out
    bool juntarArgumentos = false;   // the start message may come in several arguments, joined in order
    bool configNaPastaDoPrograma = false;   // VelmorConfig.ini beside the program (else the installation's)
    bool pessoasPorTerminal = false;        // the person queue ordered by terminal, then owner
};

// The terminal in work and the PARAMETROS values read with it.
struct TerminalCarga {
    qint64 id = 0;
    QString descricao, ip, porta, horarioLivre, virtualAutom;
    int tipo = 0;
    QString usuarioWeb, senhaWeb, pastaFotosBanco, ipServidor, portaEvento;
    QString pastaFotos() const;   // the folder under the installation, ending in "/"
    bool livre() const { return horarioLivre == QLatin1String("S"); }
};

// One item of the person queue: a distribution row (PESSOA) or an entitled person (TOTAL).
struct LinhaPessoa {
    qint64 dde = 0, equipamento = 0, pessoa = 0, grupo = 0;
    QString exclusao, inclusao, nome, virtualAutom, horarioLivre, ip;
    QVariant de, ate;
};

// One schedule of a group linked to the terminal.
struct LinhaHorario {
    qint64 equipamento = 0, grupo = 0;
    QString ip, porta, dsGrupo, dsHorario, inicio, fim;   // times hh:mm:ss
    bool dias[7] = {};                                    // Monday .. Sunday
};

struct Digital {
    int dedo = 0;
    QString modelo;
    bool panico = false;
};

// The make's chains of requests on the frame.
class CadeiaCarga {
public:
    virtual ~CadeiaCarga() = default;
    // Sends the first request of a chain for the current item of the mode (no command time-out).
    virtual void iniciarCadeia() = 0;
    // An answer with status 200 and a body, by mode and step.
    virtual void passo(const RespostaHttp &r) = 0;
    // A full load with nobody entitled: empty the terminal, then fecharRecarga().
    virtual void nadaEntitulado() = 0;
    // The request in flight is the face upload (a 400 then means the face was refused).
    virtual bool faceEmVoo() const = 0;
    virtual void abortar() = 0;

    // Where a make parts from the frame; true when the chain took the case over.
    // The set-up mode found no terminal.
    virtual bool semTerminais() { return false; }
    // An answer that is no success (transport error, status other than 200, 200 without body).
    virtual bool aposFalha(const RespostaHttp &) { return false; }
    // The command time-out fired (the request in flight already aborted, the time-out logged);
    // the chain marks the run failed itself where it is one.
    virtual bool aposTimeout() { return false; }
};

// The frame every credential loader of the push-less terminals runs on: the start message,
// the modes and their order (a person load runs the set-up of every terminal and then the
// distribution rows; a full load the schedules of its terminal and then every entitled
// person), the queues, the command time-out and the start-up watchdog, the request-done
// driver, the write-back, the person lookups and the close rules. One request in flight; every
// pause is a timer.
class CargaFrame : public QObject {
    Q_OBJECT
public:
    struct Tempos {
        int atualizarMs = 1000;
        int executarMs = 50;
        int ativaMs = 500;
        int encerrarMs = 5000;
        int encerrarErroMs = 15000;
        int esperaMs = 4000;
        int watchdogMs = 10000;
        int pausaPessoaMs = 1000;
        int timeoutMs = -1;   // the make's time-out when negative
        int paginaTotal = 500;   // people of a full load read at a time
    };
    using Ping = std::function<void(const QString &ip, QObject *contexto, std::function<void(bool)> feito)>;

    static inline const QString kPessoa = QStringLiteral("PESSOA");
    static inline const QString kTotal = QStringLiteral("TOTAL");
    static inline const QString kHorario = QStringLiteral("HORARIO");
    static inline const QString kLimpa = QStringLiteral("LIMPA");

    CargaFrame(const QSqlDatabase &db, const PerfilCarga &perfil, const QString &argumento, Tempos tempos,
               QObject *parent = nullptr);
    ~CargaFrame() override;

    void setCadeia(CadeiaCarga *c) { m_cadeia = c; }
    // The ping of a terminal (default: PingHost in a worker thread, 4 s).
    void setPing(Ping p) { m_ping = std::move(p); }
    void iniciar();
    // 0 done, 1 failed, kExitOutraCarga skipped because another person load of the make runs.
    static constexpr int kExitOutraCarga = 3;
    int codigoSaida() const { return m_outraCarga ? kExitOutraCarga : m_falhou ? 1 : 0; }

    const PerfilCarga &perfil() const { return m_perfil; }
    const QString &modo() const { return m_modo; }
    void setModo(const QString &modo) { m_modo = modo; }
    const Tempos &tempos() const { return m_t; }
    bool primVez() const { return m_primVez; }
    void setPrimVez(bool v) { m_primVez = v; }
    const TerminalCarga &terminal() const { return m_eq; }
    TdmValidacoes &validacoes() { return *m_val; }
    QSqlDatabase database() const { return m_db; }

    // Queues.
    const LinhaPessoa &pessoaAtual() const { return m_pessoas.at(m_posPessoa); }
    // The people of a full load (all pages), or the rows of a person load.
    int totalPessoas() const { return m_modo == kPessoa ? int(m_pessoas.size()) : m_totalPessoas; }

    QList<LinhaHorario> &horarios() { return m_horarios; }
    qsizetype &posHorario() { return m_posHorario; }

    // Stepping the queues (the end of a chain).
    void proximoSetup();
    bool proximaPessoa();
    void proximoHorario();
    bool proximoTotal();

    // The request cycle.
    void armarTimeout();
    void desarmarTimeout();
    void requestDone(const RespostaHttp &r);
    void mostrarRequisicao(const QString &metodo, const QString &url, const QByteArray &corpo, int passo,
                           const QString &tipo = QStringLiteral("json"));
    // Waits the pause between removal and re-creation of a person, then runs f.
    void pausaPessoa(std::function<void()> f);

    // Write-back.
    void escreverE();
    void escreverI();
    void gravarFotoRecusada(qint64 pessoa, const QString &valor);
    void limparDistribuicao();
    // The reload request of a full load: done ("INATIVO"/"F"), or open again ("ATIVO"/"N").
    bool fecharRecarga();
    void reabrirRecarga();
    // A full load that could not leave the terminal as it should: its request stays open.
    void marcarIncompleto() { m_incompleto = true; }

    // Person lookups.
    QString Verificar_Cartao(qint64 pessoa, const QString &virtualAutom);
    QList<Digital> Pegar_Templates(qint64 pessoa);
    static QString Tipo_Biometria(bool panico) { return panico ? QStringLiteral("hijackFP") : QStringLiteral("normalFP"); }
    bool Verifica_Facial_Ativa(qint64 pessoa);
    bool entitulada(qint64 pessoa);
    // The validity to send: NULL start and end are the outer bounds (01/01/2000 00:00:00 and
    // 31/12/2035 23:59:59); dates outside them are logged and sent as they are.
    QPair<QDateTime, QDateTime> validade(const LinhaPessoa &p);
    QByteArray lerFoto(qint64 pessoa, bool *existe);

    // Output.
    void showStatus(const QString &texto);
    // The step's line: mode + " ---->>> " + word ("mode---->>> word" when semEspaco).
    void rotulo(const QString &palavra, bool semEspaco = false);
    void memo(const QString &texto) { emit sinalMemo(texto); }
    void limparMemo() { emit sinalLimparMemo(); }
    void logar(const QString &local, const QString &texto, bool arquivo, bool alerta, bool doisMin = false);
    void encerrar(int ms);
    void falhou() { m_falhou = true; }
    // The program must end now (the monitor that started it is gone): a reload request in
    // execution is opened again, the lock goes with the program.
    void interromper(const QString &motivo);
    bool emSetup() const { return !m_perfil.modoSetup.isEmpty() && m_modo == m_perfil.modoSetup; }

signals:
    void status(const QString &texto);
    void sinalMemo(const QString &texto);
    void sinalLimparMemo();
    void caption(const QString &texto);
    void posicao(int topo);
    void sinalTerminal(const QString &texto);
    void progresso(int valor, int total);
    void vermelho();
    void encerrarEm(int ms);
    void cancelarEncerramento();
    // The last request, as the window shows it (the body shortened).
    void requisicao(const QString &metodo, const QString &tipo, const QString &url, const QString &corpo, int passo);

private:
    void tmAtualizarTimer();
    void timerComandoTimer();
    void iniciarCadeia();
    void Validar_Executar_Equipamentos_SetUP();
    void Validar_Executar_Atualizacao_Pessoa();
    void Validar_Executar_Atualizacao_Horarios();
    void Validar_Executar_Atualizacao_TOTAL();
    bool lerPaginaTotal();
    bool Request_Equip_Inf(qint64 id);
    // From pos on, the first item whose terminal answers a ping (all of them without ping);
    // feito(index or -1).
    void procurarComPing(const QStringList &ips, qsizetype pos, std::function<void(qsizetype)> feito);
    void abrirTerminalSetup(bool primeiro);
    void abrirLinhaPessoa(bool primeira);
    void fimPessoas();
    void deadEnd(const QString &texto);
    QString condicaoIpNotin(const QString &alias) const;

    QSqlDatabase m_db;
    PerfilCarga m_perfil;
    QString m_argumento;
    Tempos m_t;
    std::unique_ptr<TdmValidacoes> m_val;
    std::unique_ptr<TravaCargaPessoa> m_trava;
    CadeiaCarga *m_cadeia = nullptr;
    Ping m_ping;
    MensagemCarga m_msg;
    QString m_ipNotinIds;   // "<ids>" of the terminals left out, from our own lookup
    QString m_ultimaUrl;
    QByteArray m_ultimoCorpo;

    QTimer tmAtualizar, tmExecutarSolicitacao, timerComando, tmAtivaEnvioPessoa, tmAtivaEnvioTotal, tmPausaPessoa;
    std::function<void()> m_depoisPausa;

    QString m_modo;
    bool m_primVez = false;
    bool m_falhou = false;
    bool m_outraCarga = false;
    bool m_incompleto = false;
    bool m_recargaEmExecucao = false;
    quint64 m_geracaoPing = 0;
    TerminalCarga m_eq;
    QList<TerminalCarga> m_terminais;
    qsizetype m_posTerminal = 0;
    QList<LinhaPessoa> m_pessoas;   // a full load holds one page of its people
    qsizetype m_posPessoa = 0;
    qint64 m_ultimaPessoa = -1;
    int m_totalPessoas = 0;
    int m_feitos = 0;
    QList<LinhaHorario> m_horarios;
    qsizetype m_posHorario = 0;
};

// The process id of the monitor that started a loader, in the loader's environment.
inline constexpr const char *kVariavelMonitor = "VELMOR_MONITOR_PID";

// Watches the monitor that started the program (pid as text; empty or invalid: nothing is
// watched) and calls aoEncerrar once when it has ended: through a process descriptor where
// the system has one, else by looking every intervaloMs.
class VigiaMonitor {
public:
    VigiaMonitor(const QString &pid, std::function<void()> aoEncerrar, int intervaloMs = 1000);
    ~VigiaMonitor();
    VigiaMonitor(const VigiaMonitor &) = delete;
    VigiaMonitor &operator=(const VigiaMonitor &) = delete;

private:
    bool vivo() const;
    void encerrou();
    qint64 m_pid = 0;
    int m_pidfd = -1;
    bool m_feito = false;
    std::function<void()> m_aoEncerrar;
    std::unique_ptr<QSocketNotifier> m_notificador;
    QTimer m_timer;
};

// The program around the frame: the log, the connection (VelmorConfig.ini of the
// installation folder), the window, the make's chains, and the exit status: 0 when every
// step ended as it should, 1 when one failed, 2 when the program could not start, 3 when a
// person load was skipped because another one of the make runs. A loader the monitor started
// (kVariavelMonitor set) ends when the monitor ends.
int executarCarga(int argc, char *argv[], const PerfilCarga &perfil,
                  const std::function<std::unique_ptr<QObject>(CargaFrame &)> &fabrica,
                  const std::function<void(LoaderJanela &, QObject &)> &montarJanela = nullptr);

} // namespace velmor::carga
