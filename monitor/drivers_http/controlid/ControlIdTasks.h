#pragma once
#include "ControlIdCodec.h"
#include "ControlIdLink.h"
#include "HttpDados.h"
#include "Validacao.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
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

namespace velmor::controlid {

inline const QString cm_Programa = QStringLiteral("btnControlID");
// The bus codes the window takes.
inline const QString cm_Filtro = QStringLiteral("0002|0024|0043");

// The last event seen at a terminal (all texts).
struct TUltimo_Evento {
    QString auxUE_TipoEvt, auxUE_idpessoa, auxUE_id_equip, auxUE_Serial, auxUE_DataEvento, auxUE_HoraEvento,
        auxUE_Rele, auxUE_id_equip_tp, auxUE_cd_tp_codif, auxUE_id_Dispositivo, auxUE_idEvento, auxUE_tp_Pessoa,
        auxUE_Serial_Origem, auxUE_ic_on_line, auxUE_cat_1Leitor, auxUE_atua_pessoa_es, auxUE_atua_visita_es,
        auxUE_id_equip_origem, auxUE_cd_nivel, auxUE_invertido, auxUE_Baixa_Vis;
};

// An equipment found by its Control iD device id and reader position.
struct TEquipo_rec {
    QString auxID_CODIGO_EQP = QStringLiteral("0"), auxCD_IP_EQP, auxID_CODIGO_EQT = QStringLiteral("0"),
            auxTP_ACESSO_ES_EQP = QStringLiteral("X"), auxCD_NIVEL_ACES_EQP;
    int auxIDX_EQP = 0;
    QString auxCD_TIPO_CODIFICACAO_EQT, auxCD_CONTROL_ID_LINK_EQP, auxID_CONTROL_LINK_EQP, auxID_CATRACA_S_N,
        auxIC_CATRACA_INVERT_EQP, auxIC_CONTROLA_ES_EQP, auxIC_CONTROLA_ES_VIS_EQP, auxIC_SAIDA_BAIXA_EQP,
        auxIC_QRCODE_EQT;
};

// The position character that selects per-position columns: one of "1" to "4", else "1".
QString Valida_Rele(const QString &rele);

// What the Control iD window does: the terminal list, pushed events, on-line decisions,
// relays and the stored-log extraction. No widgets: the window shows what the signals say.
// Runs on the window's thread. The check of every request's sender and the lookups of an
// on-line identification run on a connection of the driver's own, in the order the requests
// came; the rest uses the monitor's database connection.
class ControlIdTasks : public QObject {
    Q_OBJECT
public:
    struct Intervalos {
        int servidorOffMs = 3000, servidorOnMs = 4000;
        int validaSessaoMs = 60000;
        int importaLogMs = 900000, importaLogAtrasoMs = 300000, botaoExtracaoMs = 4000;
        int proxRotinaMs = 100;
        int atualizacaoPrimeiraMs = 30000, atualizacaoMs = 900000;
        int paginaLogs = 100;
        ControlIdLink::Intervalos link;
    };

    ControlIdTasks(const QSqlDatabase &db, RequestQueue *fila, QObject *parent = nullptr);
    ControlIdTasks(const QSqlDatabase &db, RequestQueue *fila, const Intervalos &iv, QObject *parent = nullptr);
    ~ControlIdTasks() override;

    std::function<bool(const QString &)> enviarBarramento;
    std::function<bool(const QString &)> enviarRegras;
    std::function<QString(const QString &coluna)> lerParametro;   // kept a few seconds, then re-read
    std::function<QString()> senhaWeb;                             // the terminals' web password
    std::function<QDateTime()> agora = [] { return QDateTime::currentDateTime(); };

    ControlIdLink *link() { return &m_link; }
    drivers::ServidorEventos *servidorOff() const { return m_srvOff.get(); }
    drivers::ServidorEventos *servidorOn() const { return m_srvOn.get(); }
    RequestQueue *fila() const { return m_fila; }

    void iniciar();
    void fechar();

    // ---- Tasks ----
    void Processar_Solicitacao(const THttpDadosPtr &t);
    void adicionar(const QString &parametro, int idx, quint32 seg = 2);
    // A request to terminal k (a task "<NULL>").
    void pedir(int k, int passo, const QString &endpoint, const QByteArray &corpo, quint32 seg, bool comSessao);
    void Monta_Equipamentos();
    int quantidade() const { return m_link.quantidade(); }

    // ---- Lookups ----
    TEquipo_rec Pegar_Info_Equipamento(const QString &deviceId, const QString &rele);
    int Pegar_auxRecCountEqpto(const QString &idEquipamento) const;
    QString Pegar_Tipo_Equipamento(const QString &deviceId);
    TUltimo_Evento ultimoEvento(int k) const { return m_ue.value(k); }

    // ---- Pushed events and on-line identifications ----
    // A pushed event (210 notifications, 213 a turn): looked up on the driver's own
    // connection, then taken.
    void consultarEventoOff(const QString &corpo, int codigo);
    void decisao(const QString &mensagem);
    int esperando() const { return int(m_esperas.size()); }

    // ---- Relays ----
    void Bater_Rele_Equipamento(const QString &json0024);

    // ---- Stored logs ----
    void iniciarExtracao(int atrasoMs);   // the button: the walk starts after atrasoMs
    void Carrega_Eventos_Off_Line();
    bool extraindo() const { return m_iEventosOff != 0; }
    // Access logs read from a terminal, filed as the extraction files them: the logs up to
    // ultimoArquivado may be deleted; completo is false when a log stopped the filing there.
    struct Arquivamento {
        qint64 ultimoLido = 0, ultimoArquivado = 0;
        bool completo = true;
    };
    Arquivamento arquivarAcessos(const Json &lista);

signals:
    void status(const QString &texto);       // mmLogControlID
    void execucaoOff(const QString &texto);  // mmExecucaoOffLine
    void execucaoOn(const QString &texto);   // mmExecucaoOnLine
    void passos(const QString &texto);       // mmPassos
    void listaMontada();
    void corTerminal(int k, bool verde);
    void servidorMudou(bool online, bool ativo, quint16 porta);
    void linhaLog(const QStringList &colunas);
    void linhaAlarme(const QStringList &colunas);
    void limparLogs();
    void limparAlarmes();
    void totalLogs(int total);
    void totalAlarmes(int total);
    void extracaoTerminou();
    void decisaoRespondida(const QString &idEquipamento, const QByteArray &corpo);

private:
    struct Espera {
        quint64 id = 0;
        int k = 0;
        QString equip, pessoa, serial;
        QString tipoCtl;   // the controller family of the equipment
    };
    // What a pushed access log (or an alarm log, R alone) needs from the database.
    struct ConsultaAcesso {
        TEquipo_rec R, RLink;
        QString tipoEquipamento, idDispositivo;
        bool visitanteCartao = false;
        TVisita_rec visita;
        bool feita = false;   // the log reached its lookups
    };
    struct ConsultasOff {
        QList<ConsultaAcesso> mudancas;            // per object change of a notification
        QHash<QString, TEquipo_rec> catraca;       // a turn's equipment by reader position
    };
    static ConsultaAcesso consultarAcesso(const QSqlDatabase &db, const Json &v, const QString &tipo,
                                          const QString &adm, bool decidida);
    void Valida_Json_Monitor(const QString &corpo, int codigo, const ConsultasOff &consultas);
    TEquipo_rec comIndice(TEquipo_rec R) const;
    static QString tipoEquipamento(const QSqlDatabase &db, const QString &deviceId);
    // What an on-line identification needs from the database.
    struct ConsultaOnLine {
        bool completo = false, adm = false, cartaoLido = false;
        Rec_tp_Leitor leitor;
        TEquipo_rec R;              // the equipment decided at (a linked terminal's partner)
        QString equipTerminal;      // the terminal's own equipment
        QString codificacaoTerminal;
        QString user, pre = QStringLiteral("OK"), portal, tp, cat, serial = QStringLiteral("0"), origemLink,
                      idDispositivo = QStringLiteral("0"), tipoCtl;
    };
    struct LinhaLog {
        qint64 id = 0;
        QStringList colunas;   // the 13 columns of the list
        bool bloqueia = false; // not filed and not to be deleted
    };

    void gravar(const QString &local, const QString &texto, bool arquivo, bool alerta, bool popup, bool doisMin);
    QString parametro(const QString &coluna);
    void abrirServidor(bool online);
    static bool remetenteValido(const QSqlDatabase &db, const drivers::PedidoEvento &p);
    drivers::RespostaEvento receberOff(const drivers::PedidoEvento &p);
    drivers::RespostaEvento receberOn(const drivers::PedidoEvento &p);
    drivers::RespostaEvento pedidoOff(const drivers::PedidoEvento &p, const TEquipo_rec &equipamentoFoto);
    drivers::RespostaEvento pedidoOn(const drivers::PedidoEvento &p, const Json &J, const ConsultaOnLine &consulta);
    bool foto(const Json &corpo, const TEquipo_rec &R);
    static TEquipo_rec infoEquipamento(const QSqlDatabase &db, const QString &deviceId, const QString &rele);
    void enviar0022(const TUltimo_Evento &u);
    void enviar0018(const QString &pessoa, const QString &tp, const QString &disp, const QString &equip,
                    const QString &equipTp, const QString &rele, const QString &critica, const QString &datahora);
    bool acessoLog(const Json &v, const QString &tipo, const QString &corpo, const ConsultaAcesso &c, TEquipo_rec &R);
    bool alarmeLog(const Json &v, const ConsultaAcesso &c, TEquipo_rec &R);
    void eventoCatraca(const Json &j, const QHash<QString, TEquipo_rec> &posicoes);
    static QString Proximo_Acesso_Pessoa(const QSqlDatabase &db, const QString &pessoa, const QString &nivel,
                                         const QString &controlaES);
    static TVisita_rec Proximo_Acesso_Visitante_On_line(const QSqlDatabase &db, const QString &serial,
                                                        const QString &nivel, const QString &controlaES,
                                                        const QString &portal);
    static ConsultaOnLine consultarOnLine(const QSqlDatabase &db, const Json &J, const QString &usuarioAdm);
    int Quebra_Evento_On_line(const Json &J, const ConsultaOnLine &consulta, Espera *espera);
    void Bater_Rele(int k, const QString &tipo, int rele);

    // Extraction.
    bool respostaExtracao(int k, const ControlIdResposta &r);
    void proximaRotina(int k, const QString &rotina);
    void executarRotina();
    void addLogsToList(int k, const Json &lista);
    QList<LinhaLog> linhasDeLogs(const Json &lista);
    void addLogsToListAlarm(const Json &lista);
    void Carregar_LOGs(int k, const QList<LinhaLog> &linhas);

    QSqlDatabase m_db;
    std::unique_ptr<TdmValidacoes> m_dm;
    RequestQueue *m_fila;
    Intervalos m_iv;
    ControlIdLink m_link;
    std::unique_ptr<drivers::ServidorEventos> m_srvOff, m_srvOn;
    QTimer m_tmServerOff, m_tmServerOn, m_tmValidaSessao, m_tmImportaLogOff, m_tmAtualizacao, m_tmProx;
    QHash<int, TUltimo_Evento> m_ue;
    // Device id -> keys of the last changes taken (oldest first): a notification the terminal
    // sends again, even after others, is taken once.
    static constexpr int kNotificacoesLembradas = 256;
    QHash<QString, QStringList> m_pulaEvt;
    // Identifications decided on line, by device id: the access log the terminal then writes
    // for one of them is the same passage, already filed by the decision.
    struct DecididaOnLine {
        QString usuario;
        qint64 cartao = 0, tempo = 0;
    };
    static constexpr int kOnLineLembradas = 64;
    QHash<QString, QList<DecididaOnLine>> m_onLine;
    // consumir: the log is taken as that identification's (a later one is not).
    bool jaDecididaOnLine(const QString &device, const Json &v, bool consumir);
    QList<Espera> m_esperas;
    bool m_fechando = false;

    // Extraction state.
    int m_iEventosOff = 0;
    QString m_proxRotina;
    qint64 m_ultimoLido = 0;       // the last access log id read in this walk of the terminal
    qint64 m_ultimoArquivado = 0;  // logs up to this id are filed and may be deleted
    bool m_bloqueado = false;      // a log could not be filed: nothing after it is deleted
    qint64 m_ultimoAlarme = 0;
    int m_totLogAtualiz = 0;

    // Last: goes first, running what was handed over; answers not delivered are dropped.
    std::unique_ptr<ConexaoPropria> m_banco;
};

} // namespace velmor::controlid
