#pragma once
#include "ControlIdHorarios.h"
#include "ControlIdPessoas.h"
#include "ControlIdSession.h"
#include "LoaderFrame.h"

#include <QObject>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QHash>
#include <QSet>
#include <QTimer>
#include <memory>

namespace velmor {
class TdmValidacoes;
}

namespace velmor::controlid {

// The Control iD loader's work, apart from its window: from the start message, a person load
// ("PESSOA": every open distribution row of the Control iD terminals, one person at a time)
// or a full load of one terminal ("TOTAL": its schedules, then the terminal emptied and
// refilled in batches), one request at a time, with the command time-out of each step.
class ControlIdCarga : public QObject {
    Q_OBJECT
public:
    struct Tempos {
        int atualizarMs = 1000;        // tmAtualizar
        int executarMs = 50;           // tmExecutarSolicitacao
        int carregarBiosMs = 500;      // tmCarregarBios
        int encerrarMs = 5000;         // close after a normal end
        int encerrarErroMs = 15000;    // close after errors and time-outs
        int esperaMs = 4000;           // the visible pause before some ends
    };

    static inline const QString kPrograma = QStringLiteral("Carga_CTRLID");
    static inline const QString kTituloPessoa = QStringLiteral("CTI-Carga Pessoa em Andamento");

    ControlIdCarga(const QSqlDatabase &db, const QString &argumento, Tempos tempos, QObject *parent = nullptr);
    ControlIdCarga(const QSqlDatabase &db, const QString &argumento, QObject *parent = nullptr)
        : ControlIdCarga(db, argumento, Tempos(), parent)
    {
    }
    ~ControlIdCarga() override;

    void iniciar();
    // 0 when every step of the load ended as it should.
    int codigoSaida() const { return m_falhou ? 1 : 0; }
    QString modo() const { return m_modo; }
    ControlIdSession &sessao() { return m_sessao; }
    const Terminal &terminalEmUso() const { return m_eq; }
    QString usuarioWeb() const { return m_usuarioWeb; }

    // The expanded window's buttons, pressed by an operator. Each sends one request to the
    // terminal in work; a button pressed while a request is in flight sends nothing.
    void btnIniciarSessaoClick();    // a login; its answer goes on by the current mode
    void btnValidarSessaoClick();    // the session check; nothing follows it
    void btnLimparPessoasClick();    // removes all users; answered as that step of the mode
    // The hidden schedule buttons: builds the lists, sends the one of this step (35, 37, 38,
    // 39, 41, 40 or 42) and goes on with the schedule chain from there.
    void btnHorarioClick(int passo);

signals:
    void status(const QString &texto);       // status line (and the memo)
    void memo(const QString &texto);         // memo only
    void caption(const QString &texto);
    void posicao(int topo);
    void terminal(const QString &texto);
    void progresso(int valor, int total);
    void vermelho();
    void encerrar(int ms);                   // close the window after ms (0: at once)

private:
    using Json = nlohmann::ordered_json;

    // Start and modes
    void tmAtualizarTimer();
    void iniciarPessoa();
    void atualizarEquipamentosPessoa();
    void proximaLinhaPessoa(bool gravar);
    void iniciarTotal();
    void atualizaHorarios();
    bool Request_Equip_Inf(qint64 id);
    bool Pessoa_Excluida(qint64 pessoa);
    // False, with an alert naming each, when a credential type among tipos has no Control iD
    // code (or the lookup failed): such credentials cannot be sent.
    bool tiposComCodigo(const QList<qint64> &tipos, const QString &credencial);

    // Requests and answers
    void iniciarSessao();
    void enviar(int passo, const QByteArray &corpo, bool comSessao = true);
    void requestDone(const ControlIdResposta &r);
    void passoResposta(const ControlIdResposta &r);
    void timerComandoTimer();
    void erro400(const ControlIdResposta &r);
    void parar(const QString &texto);   // a chain that cannot go on: the load ends as failed
    void falhaCarga();
    bool enviarOperador(int passo, const QByteArray &corpo, bool comSessao = true);
    bool semCarga() const;
    void fimHorarioOperador(const QString &texto);
    void showStatus(const QString &texto);
    void logar(const QString &local, const QString &texto, bool arquivo, bool alerta);

    // Schedules
    void horarioPasso(int passoAnterior, const Json &resposta);

    // Batches
    void carregarGradeParticionada();
    void tmCarregarBiosTimer();
    void carregarPessoasEquipamentos();
    void passoSenhas();
    void iniciarUserGroups();
    // The removals of what names the users (one user, or all for 0), then passo with corpo.
    void enviarAposVinculos(qint64 usuario, int passo, const QByteArray &corpo, bool operador = false);
    void enviarCadeia();
    void passoLinhas(int passo);
    void iniciarFaces();
    void passoFaces();
    void passoCartoes();
    void passoTemplates();
    void Continuar_Atualizacao(bool feito);
    void Valida_Atualizacao_Face(const Json &resposta);
    bool enviarProximoLote(int passo);
    QList<ControlIdCorpo::ItemFace> itensFace() const;

    QSqlDatabase m_db;
    std::unique_ptr<TdmValidacoes> m_val;
    ControlIdPessoas m_pessoas;
    carga::MensagemCarga m_msg;
    QString m_argumento;
    Tempos m_t;
    ControlIdSession m_sessao;
    QTimer tmAtualizar, tmExecutarSolicitacao, timerComando, tmCarregarBios;
    std::unique_ptr<carga::TravaCargaPessoa> m_trava;

    QString m_modo;               // auxtp_atualiza
    QString m_tipoCarga;          // auxTipoCarga: "HORARIO", "FIM_HORARIO"
    bool m_primVez = false;       // auxPrimVez
    bool m_falhou = false;
    bool m_totalFalhou = false;   // a batch step refused: the full load is not complete
    bool m_requisicaoEmExecucao = false;
    bool m_linhaSemCodigo = false;   // the person row's credential cannot be sent
    // The request in flight was sent by a button: the load's own chain takes precedence, and
    // outside a load its answer and its time-out only show their status line.
    bool m_operador = false;
    // A schedule chain started by a hidden button outside a full load: it ends on its own and
    // never starts one.
    bool m_horarioOperador = false;
    QString m_tipoCargaAntes;

    Terminal m_eq;
    QString m_usuarioWeb, m_senhaWeb, m_senhaAdm;
    qint64 m_usuAdm = 999999;
    int m_qtdSimul = 25;
    int m_max = 1;

    QList<QSqlRecord> m_fila;
    qsizetype m_pos = 0;
    ListasHorario m_listas;

    QList<LinhaCad> m_lista;
    qsizetype m_novoCadIdx = 0;
    qsizetype m_hashIdx = -1;
    int auxBreak100 = 0, auxBreak100_Tot = 0, auxProgress = 0;
    qint64 lastIdCard = 1, lastIdTemplate = 1;
    // The faces step, split one photo per request after the terminal refused a batch.
    QList<ControlIdCorpo::ItemFace> m_faces;
    qsizetype m_faceIdx = 0;
    qsizetype m_faceLote = 0;
    bool m_faceUmPorVez = false;
    bool m_faceEnviado = false;
    // Requests sent one after the other, each on the answer of the one before.
    QList<QPair<int, QByteArray>> m_cadeia;
    bool m_cadeiaOperador = false;
    // The groups each terminal is known to hold, and those being written for a batch.
    QHash<qint64, QSet<qint64>> m_gruposNoTerminal;
    QSet<qint64> m_gruposEnviados;
};

} // namespace velmor::controlid
