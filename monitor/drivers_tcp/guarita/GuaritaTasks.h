#pragma once
#include "GuaritaFrame.h"
#include "GuaritaLink.h"
#include "HttpDados.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QSqlDatabase>
#include <QTime>
#include <QTimer>

#include <functional>
#include <memory>

namespace velmor {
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
// what the signals say. Runs on the window's thread.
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
    void Avisar_Client_Execucao_0098(const QString &mensagem, const QString &json, const QString &erro);
    void Ligar_Remoto_Guarita();
    void Desligar_Remoto_Guarita();
    // Closing: the remote-off frame goes out at once, ahead of any command still waiting, so
    // the module never stays in remote mode with no driver behind it.
    void desligarRemotoAoFechar();
    // "Formatar": false (and "Formatação inválida!") unless the text is the format command.
    bool Formatar(const QString &texto);
    // Closing from the window's button: remote mode off, then after 1.5 s the end.
    void fecharPeloBotao();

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

private:
    struct Equipamento {
        QString id, tipo;
    };
    struct Credencial {
        QString id, pessoa;
    };
    void gravar(const QString &local, const QString &texto, bool alerta, bool arquivo = true,
                bool popup = true, bool doisMin = false);
    Equipamento Pegar_ID_Equipamento(const QString &receptor, const QString &can);
    Credencial Verifica_Pessoa(const QString &codigo);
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

    QSqlDatabase m_db;
    std::unique_ptr<TdmValidacoes> m_dm;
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
    QHash<QString, QList<qint64>> m_pedidos; // equipment|serial -> when "0001"/"0017" went out
    QElapsedTimer m_relogio;
    bool m_fechando = false;
    qint64 m_ultimoQuadroMs = -1;     // m_relogio at the last frame from the module
    qint64 m_keepAliveEnviadoMs = -1; // m_relogio when the last "0026" went out
    bool m_conheceKeepAlive = false;  // the module answered "0026" on this connection
};

} // namespace velmor::guarita
