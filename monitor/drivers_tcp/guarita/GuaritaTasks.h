#pragma once
#include "GuaritaDados.h"
#include "GuaritaFrame.h"
#include "GuaritaLink.h"
#include "HttpDados.h"
#include "LimpezaDiaria.h"

#include <QDate>
#include <QElapsedTimer>

#include <QHash>
#include <QObject>
#include <QSqlDatabase>
#include <QTime>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace velmor {
class ConexaoPropria;
class RequestQueue;
class TdmValidacoes;
}

namespace velmor::guarita {

inline const QString cm_Programa = QStringLiteral("btnGuarita");
inline const QString cm_Wait = QStringLiteral("<WAIT>");
inline const QString cm_CancelTO = QStringLiteral("<CANCELTO>");

// What the Guarita window does: the module's reports turned into access events, the task
// runner with its bus commands, the module commands and their replies, the wait state with
// its time-outs, keep-alive, remote mode and the periodic load. No widgets: the window shows
// what the signals say. Runs on the window's thread; what an access event or a relay asks of
// the database runs on a connection of its own (ConexaoPropria), so the window's thread never
// waits on a statement, and the event goes on when the answer comes back, in arrival order.
class GuaritaTasks : public QObject {
    Q_OBJECT
public:
    struct Intervalos {
        int porta1Ms = 5000, porta2Ms = 6000;
        int keepAliveMs = 30000, keepAliveRespostaMs = 3000;
        int remotoMs = 120000, fechamentoMs = 1500;
        int atualizacaoPrimeiraMs = 30000, atualizacaoMs = 900000, atualizacaoSemPortaMs = 10000;
        int repiqueSeg = 3;
        int validadePedidoMs = 30000; // a decision later than this answers nothing
        int silencioMs = 200;          // a partial frame this long without a byte is dropped
        // The connections' own keep-alive probes (idle, between probes, unanswered probes).
        int sondaOciosoSeg = 30, sondaIntervaloSeg = 3, sondaTentativas = 3;
        // Seconds of the waits of a credential write and of a device-list reading.
        int registroSeg = 5, atualizacaoDispositivoSeg = 120, processoSeg = 10;
        int pausaLabelsMs = 10;         // between one label's reply and the next label
        int pausaLabelsEventoMs = 2000; // the next label's pause after a resident's access while busy
        int verificacaoLimpezaMs = 3600000; // the daily clean-up's hourly check
    };

    GuaritaTasks(const QSqlDatabase &db, RequestQueue *fila, QObject *parent = nullptr);
    GuaritaTasks(const QSqlDatabase &db, RequestQueue *fila, const Intervalos &iv, QObject *parent = nullptr);
    ~GuaritaTasks() override;

    // Where messages go (the frame's clients) and how PARAMETROS is read again.
    std::function<bool(const QString &)> enviarBarramento;
    std::function<bool(const QString &)> enviarRegras;
    std::function<QString(const QString &coluna)> lerParametro; // re-reads the row first

    GuaritaLink *link() { return &m_link; }
    RequestQueue *fila() const { return m_fila; }

    // Window creation: sizes nothing (the repeated-reading table grows as needed), starts the
    // module's connections and the periodic load.
    void iniciar();
    // Closing: the links go down, nothing more is sent.
    void fechar();

    // ---- Task queue ----
    // Adds a task of the window's own: text, index, end marker, time-out in seconds.
    void adicionar(const QString &texto, int idx, const QString &marcador, quint32 seg, qint32 posicao = 1,
                   const QString &client = QStringLiteral("01"));
    // Frame receive: every bus or rules-server text becomes task 999 with client "01".
    void receberMensagem(const QString &texto);
    // Processar_Solicitacao.
    void Processar_Solicitacao(const THttpDadosPtr &t);
    // Ativa_Thread: ends the command that waits for the module's reply. With a reply's
    // command, only a command of that code is ended: a late reply never ends a newer one.
    void Ativa_Thread(const QString &comandoResposta = QString());

    // ---- Wait state ----
    void Liga_Desliga_aidWait(bool ligado, const QString &client);
    bool ocupado() const { return m_ocupado; }
    QString clientSolicitante() const { return m_clientLabel; }
    void TimeOutComando(bool habilita, int seg);
    void TimeOutAtuaDispositivos(bool habilita, int seg);
    void TimeOutProcesso(bool habilita, int seg);
    QString atualizacaoDSP() const { return m_atualizacaoDSP; }
    void setAtualizacaoDSP(const QString &s);
    QString versao() const { return m_versao; }
    QString auxClientSolic() const { return m_clientSolic; }

    // ---- Module commands ----
    void Ler_Config_Guarita(const QString &client);
    void Atualizar_Config_Guarita(const QString &frameHex, const QString &client);
    void Ler_Linhas_Mensagem_Guarita(const QString &client);
    void Atualizar_Mensagem_Guarita(const QString &frameHex);
    void Ler_Labels_Guarita(const QString &client);
    void Enviar_Data_Hora(const QString &client);
    void Atualizar_Receptores();
    void Cancelar_Panico_Guarita(const QString &client);
    void Cancelar_TimeOut_Guarita();
    // To `client`, or by default to the station of the latest request.
    void Avisar_Client_Execucao_0098(const QString &mensagem, const QString &json, const QString &erro,
                                     const QString &client = QString());
    void Ligar_Remoto_Guarita();
    void Desligar_Remoto_Guarita();
    // Closing: the remote-off frame goes out at once, ahead of any command still waiting, so
    // the module never stays in remote mode with no driver behind it.
    void desligarRemotoAoFechar();
    // "Formatar": false (and "Formatação inválida!") unless the text is the format command.
    bool Formatar(const QString &texto);
    // Closing from the window's button: remote mode off, then after 1.5 s the end.
    void fecharPeloBotao();

    // ---- Device records ----
    void Gravar_Dispositivo(const QString &tipoAtualizacao, const DadosRegistro &d, int constGravacao);
    // False (and logged) when the kind has no record code: nothing is queued.
    bool Apagar_Dispositivo(const QString &dispositivo, const QString &tipo, int constSpeed);
    void Restore_Dispositivo();
    GuaritaDados *dados() { return &m_dados; }
    // The connection of the per-event reads (tests reach its session through it).
    ConexaoPropria *conexaoEventos() const { return m_banco.get(); }

    // ---- Credential distribution, speed load, clean-up ----
    void Atualizar_Dispositivos(const QString &client);
    void Gera_Thread_Limpa_Dispositivos(GuaritaDados::Intervalo intervalo);
    // The daily clean-up (7 days back), once a day at 3 or 12 o'clock.
    drivers::LimpezaDiaria *limpezaDiaria() { return &m_limpeza; }
    // "Carregar": the speed-load rows; false with the error text when the statement failed.
    bool Carregar_Speed_Load(QString *erro);
    const QList<GuaritaDados::LinhaSpeed> &linhasSpeedLoad() const { return m_speed; }
    // "Speed Load": false when no update type is chosen.
    bool Iniciar_Speed_Load(const QString &tipoAtualizacao);
    void Carregando_Dispositivos_Speed_Load();

    // ---- Labels ----
    void Enviar_Labels_Guarita(const QString &client);

    // ---- Device list ----
    struct Filtros {
        QString tipo, hexa, wiegand, nome, unidade;
        bool orfaos = false;
    };
    Filtros filtros;
    void Ler_Dispositivos_Progressivo(const QString &clientBarramento = QString());
    void pararLeitura() { m_paraProgress = true; }
    // The grid: row 0 holds the titles, 16 cells a row.
    const QList<QStringList> &listaDispositivos() const { return m_lista; }
    void limparLista();
    int qtdDispositivos() const { return m_qtdDisp; }
    int dispositivosRecebidos() const { return m_contaProgress; }
    enum class Exclusao { Ok, SenhaInvalida, Ocupado, JaExcluido, TipoSemCodigo };
    bool senhaExclusaoValida(const QString &senha) const;
    // "Excluir Disp." for a grid row; *primeira tells whether the one-time hint is due.
    Exclusao Excluir_Disp(int linha, const QString &senha, bool *primeira = nullptr);
    // "Gerar CSV": the file written, empty when it could not be.
    QString Gerar_CSV();

    // ---- Events and relays ----
    void Aciona_Rele_Guarita(const QString &idEquip, const QString &rele);
    void tratarQuadro1(const QByteArray &bytes);
    // The clock of the computer, for the clock command (tests set it).
    std::function<QDateTime()> agora = [] { return QDateTime::currentDateTime(); };

signals:
    void registro(const QString &texto);     // the window log
    void evento(const QString &texto);       // the event memo (tasks run, versions)
    void ultimo0001(const QString &texto);   // Memo1
    void estadoMudou();                      // busy, client, update status, version
    void fecharJanela();                     // the close sequence ended
    void listaMudou();                       // the device list changed

private:
    struct Equipamento {
        QString id, tipo;
        // The lookup could not be made (the database is away): id and tipo are the reader's as
        // last found, empty when it was never found.
        bool semBanco = false;
    };
    struct Credencial {
        QString id, pessoa;
    };
    // What the database said of one event, read on the tasks' own connection.
    struct Achado {
        bool ok = false; // false: the lookup could not be made (the database is away)
        QString sql;     // the statement that failed
        int equipamentos = 0, credenciais = 0;
        Equipamento eq;  // the first equipment found
        Credencial cr;   // the first credential found
        QString eqt;     // the equipment's type, where the event needs it
        bool cartaoVisitante = false;
        QString visita;
    };
    // Further reads of an event, on the tasks' own connection after a lookup that was made.
    using Extra = std::function<void(TdmValidacoes &dm, Achado &a)>;
    using Seguir = std::function<void(const Equipamento &eq, const Credencial &cr, const Achado &a)>;
    void gravar(const QString &local, const QString &texto, bool alerta, bool arquivo = true,
                bool popup = true, bool doisMin = false);
    void lerLeitores();
    void recusarSemBanco(const Equipamento &eq, const QString &codigo, const QString &rele, const QString &dataHora);
    // The equipment of a receiver address (logged when not exactly one). Given a credential
    // code, the active credential with that code is read in the same statement (empty unless
    // exactly one). The reads (and `extra`) run on the tasks' own connection; `seguir` takes
    // the event on here, in the order the events came, and never once the tasks are closing.
    void Pegar_ID_Equipamento(const QString &receptor, const QString &can, const std::optional<QString> &codigo,
                              Extra extra, Seguir seguir);
    void logSql(const QString &sql, const QString &local, const QString &alerta = QStringLiteral("N"));
    bool repique(const QString &idEquip, const QString &hora);
    void eventoAcesso(const Bytes &b);
    void eventoTeclado(const Bytes &b);
    void cartaoNaoCadastrado(const Bytes &b);
    void respostaSimples(const QString &cmd, const QString &texto);
    void tratarMensagem(const QString &texto, bool &flag);
    void decisao(const QString &texto);
    void aoConectar(int porta);
    void keepAliveTick();
    void tmRemotoTick();
    void tmAtualizacaoTick();
    QString textoDe(const THttpDados &t) const;
    void enviarParaRegras(const QString &texto);
    void lembrarPedido(const QString &equip, const QString &serial);
    void alerta(const QString &local, const QString &texto) { gravar(local, texto, true); }
    // The record of a credential: name as given, receivers from the flags (1..8).
    DadosRegistro dadosRegistro(const GuaritaDados::LinhaCredencial &c, const QString &nome, const QStringList &rotas);
    void tratarQuadro2(const QByteArray &bytes);
    void respostaRegistro(const Bytes &b);
    void Validar_Executar_Distribuicao();
    void Executando_Distribuicao(const QString &client);
    void Atualiza_Distribuicao_Disp_Equip();
    void fimDeRodada();
    void Enviando_Labels_Guarita();
    void Recebendo_Labels_Guarita();
    void labelRecebido(const Bytes &b);
    void Ler_Dispositivos_Progress();
    bool Carrega_Dispositivo(const QByteArray &registro, QList<QStringList> *lote);
    void fimDeLote(const QList<QStringList> &lote);

    QSqlDatabase m_db;
    RequestQueue *m_fila;
    Intervalos m_iv;
    GuaritaLink m_link;
    QTimer m_tmTimeOut, m_tmAtualizacaoDispositivo, m_tmTimeOutProcesso, m_tmKeepAlive, m_tmRemoto, m_tmAtualizacao;
    bool m_ocupado = false;
    QString m_clientLabel;
    QString m_clientSolic;
    QString m_tipoAtualizacao = QStringLiteral("NORMAL");
    QString m_atualizacaoDSP = QStringLiteral("Stand By");
    QString m_versao = QStringLiteral("0000");
    QHash<QString, QTime> m_repique;
    QHash<QString, Equipamento> m_leitores; // receiver|CAN -> its equipment, as last found
    QHash<QString, QList<qint64>> m_pedidos; // equipment|serial -> when "0001"/"0017" went out
    QElapsedTimer m_relogio;
    bool m_fechando = false;
    qint64 m_ultimoQuadroMs = -1;     // m_relogio at the last frame from the module
    qint64 m_keepAliveEnviadoMs = -1; // m_relogio when the last "0026" went out
    bool m_conheceKeepAlive = false;  // the module answered "0026" on this connection

    GuaritaDados m_dados;
    // Record commands: the identity of the one outstanding and its result code (-1 none).
    int m_identidadeRegistro = 0;
    int m_resultadoRegistro = -1;
    // Distribution run.
    QString m_tipoCargaDist = QStringLiteral("I");
    bool m_temInclusao = false;
    QString m_dispCargaDist = QStringLiteral("<INICIO>");
    QList<GuaritaDados::LinhaDistribuicao> m_carga;
    qsizetype m_cargaPos = 0;
    QList<qlonglong> m_ddeIds; // rows of the device sent last
    // Speed load.
    QList<GuaritaDados::LinhaSpeed> m_speed;
    qsizetype m_speedPos = 0;
    QString m_speedTipo;
    // Daily clean-up.
    drivers::LimpezaDiaria m_limpeza;
    // Labels.
    QStringList m_labels;         // writing: "INICIO" + the 186 labels
    int m_contaLabel = 0;
    int m_qtRecLabel = 1, m_parteLabel = 0, m_blocoLabel = 0;
    QStringList m_itensLabel;     // reading: the items of the current part
    QString m_clientLabels;       // the station a label transfer answers: parts, progress, end
    QTimer m_tmEnviaLabels, m_tmRecebeLabels;
    // Device list.
    QList<QStringList> m_lista;
    int m_qtdDisp = 0, m_contaProgress = 0, m_stgCount = 0, m_contProcess = 0;
    bool m_paraProgress = false;
    QString m_clientLista;        // the station that asked by "0026"; empty for the button
    int m_rowExclusao = 0;
    bool m_avisou = false;

    // The per-event reads: their connection and thread, and the shared data module made on
    // that thread at the first read (its statements are prepared there and kept).
    std::unique_ptr<ConexaoPropria> m_banco;
};

} // namespace velmor::guarita
