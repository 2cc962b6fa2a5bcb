#pragma once
#include "AntenaDados.h"
#include "AntenaFrame.h"
#include "AntenaLink.h"
#include "HttpDados.h"
#include "LimpezaDiaria.h"

#include <QDate>
#include <QHash>
#include <QObject>
#include <QSqlDatabase>
#include <QTimer>

#include <functional>
#include <memory>

namespace velmor {
class ConexaoPropria;
class RequestQueue;
class TdmValidacoes;
}

namespace velmor::antena {

inline const QString cm_Programa = QStringLiteral("btnCnxSocket");

// Task numbers of the antenna window's queue.
namespace Tarefa {
inline constexpr int Resposta = 10, Relogio = 20, Evento = 30, ApagarTodas = 40, ApagarTag = 50,
                     CargaPessoa = 60, AdicionarTag = 70, CargaTotal = 80, LerLogs = 90, Gravar = 100,
                     MarcarLidos = 110, Regras = 120, Setup = 130;
}

// What the antenna window does: the frames the antennas send turned into events and
// passages, the off-line log collection, the person and full loads with their
// acknowledgements, the safety clean-up and the set-up block. No widgets: the window shows
// what the signals say. Runs on the window's thread; a live event's lookup runs on a
// connection of its own, so the window never waits on it, and the events go to the rules
// server in the order they came.
//
// Each antenna answers its commands in order over its one connection, while the queue writes
// the next command without waiting for a reply. So every command written is remembered per
// antenna, in order, with the distribution row it carries out, and each reply is matched to
// the oldest outstanding command of its code: a row is closed only by its own acknowledgement.
class AntenaTasks : public QObject {
    Q_OBJECT
public:
    struct Intervalos {
        int primeiraReconexaoMs = 3000, reconexaoMs = 10000, silencioMs = 200;
        int respostaMs = 3000;                 // an antenna's reply time-out
        int recolhePrimeiraMs = 10000, recolheMs = 900000;
        int verificacaoLimpezaMs = 3600000;    // the safety clean-up's hourly look at the clock
        int tentativasCarga = 10;              // a full load's re-sends of one step before it gives up
    };
    // A downloaded log as the list shows it.
    struct LinhaLog {
        int numero = 0;
        RegistroLog registro;
    };

    AntenaTasks(const QSqlDatabase &db, RequestQueue *fila, QObject *parent = nullptr);
    AntenaTasks(const QSqlDatabase &db, RequestQueue *fila, const Intervalos &iv, QObject *parent = nullptr);
    ~AntenaTasks() override;

    // Where the events go (the rules connection, which keeps them while it is down).
    std::function<bool(const QString &)> enviarRegras;
    // The station's clock for the antennas (local time of the installation's zone).
    std::function<QDateTime()> agora;
    // The last date whose granted logs are left out of the off-line recording (installation
    // setting CorteLogsAntenaNice, "dd/mm/yyyy", 22/10/2024 when unset).
    QDate corteLogs;

    AntenaLink *link() { return &m_link; }
    // Reads the antennas, connects each, starts the collection and clean-up timers.
    void iniciar();
    void fechar();

    int quantidade() const { return int(m_antenas.size()) - 1; }
    const AntenaDados::Antena &antena(int k) const;
    int Pegar_ID_IP(const QString &ip) const;
    // The window's auxClientSolic: the client given to received frames.
    QString auxClientSolic = QStringLiteral("0");
    QString auxTipoAtualizacao() const { return m_tipoAtualizacao; }
    bool cargaTotalEmCurso() const { return m_carga.ativa; }
    // Commands written to antenna k whose reply has not come yet.
    int pendentes(int k) const;

    // A bus message: "0004" runs the person load, "0028" the full load; others are not taken.
    void receberMensagem(const QString &texto);
    void Processar_Solicitacao(const THttpDadosPtr &t);

    // ---- Events and logs ----
    void Atualizacao_Data_Hora(int k);
    void Carregar_logs_OffLine(int k);
    // One tick of the off-line collection: the clock (and so a download) of every green antenna.
    void tmRecolheOffLineTimer();
    const QList<LinhaLog> &logs(int k) const;

    // ---- Loads, clean-up, set-up ----
    void Validar_Executar_Atualizacao_PESSOA();
    void Validar_Executar_Atualizacao_TOTAL();
    // The button: the work only at the allowed hours.
    void Limpeza_Seguranca();
    void Gera_Thread_Limpa_Dispositivos();
    drivers::LimpezaDiaria *limpezaDiaria() { return &m_limpeza; }
    // False when antenna k is not connected (nothing is sent).
    bool lerSetup(int k);
    bool gravarSetup(int k, const Setup &s);

signals:
    void registro(const QString &texto);     // the log memo
    void requisicao(const QString &texto);   // the request memo
    void memo1(const QString &texto);        // the off-line tab's memo of recorded logs
    void logsMudaram(int k);
    void setupLido(int k, const velmor::antena::Setup &s);

private:
    struct Pendente {
        quint16 comando = 0;
        QString linha;   // distribution row; "" a full-load tag, "0" nothing to close
    };
    struct Estado {
        QList<Pendente> fila;
        std::unique_ptr<QTimer> resposta;
        QList<LinhaLog> logs;
        int contador = 0;
        int marcar = 0;
    };
    struct Carga {
        bool ativa = false;
        int antena = 0;
        QString idEqp;
        QList<AntenaDados::Linha> linhas;
        qsizetype pos = 0;
        bool apagando = true;
        int tentativas = 0;
    };

    void alerta(const QString &local, const QString &texto, bool vermelho = false);
    void adicionarDispositivo(int tarefa, int k, quint16 comando, const QByteArray &dados,
                              const QString &linha = QStringLiteral("NULL"));
    void escrever(int k, const QByteArray &quadro, const QString &linha);
    void aoQuadro(int k, const QByteArray &quadro);
    void Tratar_Eventos_Antena(const THttpDados &t);
    void tempoEsgotado(int k);
    bool tirarPendente(int k, quint16 comando, Pendente *p);
    void rearmar(int k);
    QString endereco(int k) const { return antena(k).ip; }

    void logAoVivo(int k, const Resposta &r);
    void Valida_Evento_Antena_IP(const QString &auxIPExec, const QString &auxJsonExecute);
    static AntenaDados::Credencial Pegar_Pessoa_Cod_Dispositivo(AntenaDados &dados, const QString &modo,
                                                                const QString &usuario);
    void paginaLogs(int k, const Resposta &r);
    void fimDownload(int k);
    void Atualizar_Eventos_Off_Line(int k);
    void Marcar_Eventos_Lidos(int k, int quantidade);

    void Apagar_Dispositivo_Especifico(const QString &linha, int k, qint64 usuario);
    void Adicionar_Dispositivo_TAG(const QString &linha, int k, qint64 usuario, const QString &codigo,
                                   const QString &nome);
    void Apagar_Todos_Dispositivos(int k);
    void passoCarga();
    void Proxima_Leitura_Total();
    void fimCarga();
    void repetirCarga();
    void Atualizar_DISTRIBUICAO_DISP_EQUIP(const QString &linha, const QString &tipo);

    QSqlDatabase m_db;
    std::unique_ptr<TdmValidacoes> m_dm;
    AntenaDados m_dados;
    RequestQueue *m_fila;
    Intervalos m_iv;
    AntenaLink m_link;
    QList<AntenaDados::Antena> m_antenas;   // slot 0 unused
    std::vector<std::unique_ptr<Estado>> m_estado; // slot 0 unused
    QHash<QString, AntenaDados::Linha> m_linhasDde; // person-load rows awaiting acknowledgement
    Carga m_carga;
    QString m_tipoAtualizacao;
    QString m_json0028;
    int m_threadATN = 0;
    QTimer m_recolhe;
    drivers::LimpezaDiaria m_limpeza;
    bool m_fechado = false;
    // The live events' lookups: their connection and thread.
    std::unique_ptr<ConexaoPropria> m_banco;
};

} // namespace velmor::antena
