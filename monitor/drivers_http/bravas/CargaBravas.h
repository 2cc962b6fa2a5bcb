#pragma once
#include "BravasClient.h"
#include "CargaBravasDados.h"

#include <QObject>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QTimer>

#include <memory>

namespace velmor {
class TdmValidacoes;
}

namespace velmor::bravas {

struct IntervalosCargaBravas {
    int inicioMs = 1000;
    int solicitacaoMs = 50;
    int faseMs = 500;
    int comandoMs = 5000;
    int statusMs = 3000;
    int esperaPessoaMs = 1500;     // before each add user
    int fecharCurtoMs = 5000;
    int fecharLongoMs = 15000;
    int fecharTotalMs = 4000;
    int vigiaMs = 180000;          // no progress for this long ends the load
    int timeoutClienteMs = BravasClient::kTimeoutCarga;
};

// One load of the Bravas controllers, driven by their answers, without widgets:
//  - person load ("PESSOA"): every enabled controller gets device information and its clock;
//    then each active distribution row on a controller sends its person again (delete user,
//    add user with the current credentials) and is written back; then the biometric
//    synchronisation, polled until "Idle";
//  - full load ("TOTAL") of one controller with an open reload request: its schedule groups
//    are replaced (delete pass, then one add group per time window), then it loses every user
//    and gets every valid person whose route includes it, then the synchronisation.
// It works on its own database connection, shows its progress through status(), and asks to
// be closed through encerrar() (after 5 s, 15 s or 4 s as the step that ends it says). It never
// shows a message box. A load that makes no progress for a while ends itself, so that the
// scheduler's next loads are not held up; a full load that ends without finishing puts its
// request back to "ATIVO"/"N".
class CargaBravas : public QObject {
    Q_OBJECT
public:
    using Intervalos = IntervalosCargaBravas;
    static constexpr const char *kPrograma = "Carga_BRAVAS";

    // conexaoBase: the monitor's connection, cloned into the loader's own.
    CargaBravas(const QString &conexaoBase, const QString &mensagem, const Intervalos &iv = Intervalos(),
                QObject *parent = nullptr);
    ~CargaBravas() override;

    // Starts the load (after inicioMs).
    void iniciar();
    // The operator's expand button: no automatic close from now on.
    void manterAberta() { m_encerra = false; }
    // The operator's button: the schedule phase for the current equipment.
    void iniciarHorarios();

    QString fase() const { return m_fase; }
    QString caption() const { return m_caption; }
    int seqCarga() const { return m_seq; }
    int progresso() const { return m_progresso; }
    int total() const { return int(m_linhas.size()); }
    BravasClient *cliente() { return &m_cliente; }
    bool encerrando() const { return m_tmFechar.isActive(); }

signals:
    void status(const QString &texto, bool comHora);
    void limparMemo();
    void progressoMudou(int feito, int total);
    void ocupado(bool emCurso);          // the activity indicator
    void erroServidor();                 // a 500 answer: the window turns red
    void encerrar();                     // close the window now

private:
    // Phases
    void tmAtualizarTimer();
    void Validar_Executar_Equipamentos_SetUP();
    void Ativar_Proxima_Atualizacao_SetUP();
    void Validar_Executar_Atualizacao_Pessoa();
    bool Ativar_Proxima_Atualizacao_Pessoa();
    void Validar_Executar_Atualizacao_Horarios();
    void Ativar_Proxima_Atualizacao_DEL_HORARIOS();
    void iniciarJanelas();
    void Ativar_Proxima_Atualizacao_ADD_HORARIOS();
    void iniciarTotal();
    bool Validar_Executar_Atualizacao_TOTAL();
    bool Ativar_Proxima_Atualizacao_Total();

    bool Request_Equip_Inf(const QString &id);
    void Executar_Solicitacao_BR(const QString &url, const QByteArray &corpo, const QByteArray &metodo,
                                 BravasClient::Tipo tipo, int passo);
    void deviceInfoEm(int ms);
    void adicionarPessoaAtual();
    void sincronizar(int passo);
    void HttpCliRequestDone(const RespostaHttp &r);
    void respostaOk(const RespostaHttp &r);
    void Atualizar_DISTRIBUICAO_DISP_EQUIP(const QString &tipo);
    void Gravar_Foto_Recusada(const QString &pessoa);
    void fecharPedido(const QString &status, const QString &tipo);
    void TimeOutComando(int ms);
    void timerComandoTimer();
    void Encerrar_Atualizacao();
    void fecharEm(int ms);
    void progresso_();
    void tmVigiaTimer();
    void falhaBanco(const QString &local, const QString &sql, const QString &estado);
    void logar(const QString &local, const QString &texto, bool alerta, bool arquivo, bool doisMin = false);
    void showStatus(const QString &texto) { emit status(texto, true); }
    QString atual(const char *coluna) const;

    Intervalos m_iv;
    QString m_mensagem, m_caption, m_tpAtualiza;
    QString m_conexao;
    QSqlDatabase m_db;
    std::unique_ptr<TdmValidacoes> m_dm;
    std::unique_ptr<CargaBravasDados> m_dados;
    BravasClient m_cliente;

    QString m_fase;
    bool m_primVez = true;
    int m_tipoAtualizacao = BravasPasso::DelHorario;
    int m_brIndex = 0;
    QByteArray m_cmdAnt;
    bool m_encerra = true;
    bool m_pedidoMarcado = false;    // the full phase holds its reload request ("C")
    int m_seq = 1;
    int m_progresso = 0;

    // Current equipment
    QString m_idEquip, m_ip, m_porta, m_nomePos, m_tipoEqpto, m_horarioLivre;
    QString m_usuario, m_senha, m_pastaFotos;

    QList<QSqlRecord> m_linhas;      // person rows or full-load persons
    int m_linha = 0;
    QList<QSqlRecord> m_equipamentos;
    int m_equipamento = 0;
    QList<QSqlRecord> m_horarios;
    int m_horario = 0;
    QList<QSqlRecord> m_janelas;
    int m_janela = 0;

    QTimer m_tmAtualizar, m_tmExecutarSolicitacao, m_tmAtivaEnvioPessoa, m_tmAtivaEnvioTotal, m_timerComando,
        m_tmStatus, m_tmFechar, m_tmEspera, m_tmVigia;
};

} // namespace velmor::bravas
