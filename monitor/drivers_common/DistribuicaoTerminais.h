#pragma once
#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QTimer>

#include <functional>

namespace velmor {
class TdmValidacoes;
}

namespace velmor::drivers {

// One terminal of a push-terminal window (ZKTeco, Hikvision, Intelbras, Nice face, Bravas).
struct TRec_SN {
    QString auxSN;             // CD_SERIAL_NUMBER_EQP
    QString auxID;             // ID_CODIGO_EQP
    QString auxIP;             // CD_IP_EQP
    QString auxPorta;          // CD_PORTA_EQP (the windows that talk to the terminal)
    QString auxTpModoOper;     // TP_MODO_OPERACAO_EQP
    QString auxZKAtualizar;    // person-load flag: "S", "N", empty at start
    int auxCmdExecucao = 0;    // number of the last per-person command built
    QString auxID_CODIGO_DDE;  // distribution row in work
    QString auxIC_INCLUSAO_DDE;
    QString auxCD_SEQ_CARGA_DDE;
    QString auxRetiraAposAcesso;
    QString auxDescricao;      // DS_EQUIPAMENTO_EQP, the caption of its check box
    // The window's lamp and check box of the terminal, as the bookkeeping reads them.
    bool verde = false;
    bool marcado = false;
};

// The bookkeeping of credential distribution and full reloads that the push-terminal windows
// share: the terminal table and its lookups, the person-load flags and the per-person lock,
// the pick and close of distribution rows, a person's card, password and credential lookups,
// and the full-reload chain with its time-out. Each window configures it (Configuracao) and
// fills the table; the lamps and check boxes are the window's, mirrored in the records.
// Everything runs on the window's thread, on the connection given.
class DistribuicaoTerminais : public QObject {
    Q_OBJECT
public:
    // How an event's person and credential become a credential identifier.
    enum class FormaDispositivo { ZKTeco, HikvisionIntelbras, NiceFacial, Bravas };

    struct Configuracao {
        QString programa;               // program name of the window's log entries
        int familia = 9;                // ID_CODIGO_CTL_EQT of the window's equipment types
        bool statusEquipamento = true;  // the pick also asks CD_STATUS_EQP "ATIVO" (ZKTeco, Intelbras, Nice)
        bool statusEquipamentoCarga = true; // the full-reload step asks it (all but Bravas)
        bool habilitarSoVerdes = false; // Habilitar_Carga_Pessoa only on green lamps (Bravas)
        FormaDispositivo forma = FormaDispositivo::ZKTeco;
        // Periodic reload check (tmVerificar_Carga): started only where the window asks (Bravas).
        bool verificacaoPeriodica = false;
    };
    // The windows' tables, one line each.
    static Configuracao zkteco();
    static Configuracao hikvision();
    static Configuracao intelbras();
    static Configuracao niceFacial();
    static Configuracao bravas();

    struct Intervalos {
        int preparaCargaMs = 500;
        int tOutCargaTotalMs = 30000;
        int verificarPrimeiraMs = 30000;
        int verificarMs = 1800000;
    };

    DistribuicaoTerminais(const Configuracao &cfg, const QSqlDatabase &db, QObject *parent = nullptr);
    DistribuicaoTerminais(const Configuracao &cfg, const QSqlDatabase &db, const Intervalos &iv,
                          QObject *parent = nullptr);
    ~DistribuicaoTerminais() override;

    const Configuracao &configuracao() const { return m_cfg; }

    // ---- Terminal table (index 0 stands for no terminal and is never filled) ----
    void limpar();
    int adicionar(const TRec_SN &rec);       // the new index
    int auxRecCountEqpto() const { return int(m_terminais.size()) - 1; }
    TRec_SN &terminal(int k);                 // k out of range: the empty record 0
    const TRec_SN &terminal(int k) const;
    int Pegar_ID_Serial(const QString &auxSN) const;
    int Pegar_ID_IP(const QString &auxIP) const;
    void setVerde(int k, bool verde);
    void setMarcado(int k, bool marcado);

    // ---- Person-load flag and lock ----
    static constexpr int kPickEmCurso = 99999;
    int auxCargaAtual = 0;
    void Habilitar_Carga_Pessoa();
    void Desabilitar_Carga_Pessoa();

    // ---- Distribution rows ----
    // The command to send to terminal auxIndSN for its next pending row (empty when none).
    QString Verificar_Distribuicao(const QString &auxID_CODIGO_EQP, int auxIndSN);
    QString Atualizacao_PESSOA_Distribuicao(const QString &auxID_CODIGO_EQP, int auxIndSN);
    bool Atualizar_Registro_Distribuicao(int auxIndSN);
    // Builds the command of a picked row (the ZKTeco window); unset: no command.
    std::function<QString(int k, const QSqlRecord &linha)> construirComando;

    // ---- A person's credentials ----
    QString Pegar_Cartao(const QString &auxID_CODIGO_PES);
    QString Pegar_Senha(const QString &auxID_CODIGO_PES);
    QString Pegar_ID_Dispositivo_Pessoa(const QString &auxID_CODIGO_PES, const QString &auxID_CODIGO_DPT,
                                        const QString &auxCD_DISPOSITIVO_DSP);
    // The same on a connection of another thread (the drivers' per-event lookups).
    static QString Pegar_ID_Dispositivo_Pessoa(const QSqlDatabase &db, const Configuracao &cfg,
                                               const QString &auxID_CODIGO_PES, const QString &auxID_CODIGO_DPT,
                                               const QString &auxCD_DISPOSITIVO_DSP);

    // ---- Full reload ----
    void Verificar_Atualizacao_Equipamentos();
    bool Marcar_Equipamentos();
    bool Equipamentos_Ativos();
    void Atualizacao_Total_Eqptos();
    bool Validar_Executar_Atualizacao_TOTAL(int auxIndEqp);
    // Goes on with the next terminal (tmPreparaCarga).
    void proximoTerminal();
    // (Re)starts or stops the full-load time-out.
    void reiniciarTimeOut();
    void pararTimeOut();
    bool timeOutAtivo() const { return m_tmTOutCargaTotal.isActive(); }
    bool encadeando() const { return m_tmPreparaCarga.isActive(); }

    int auxIndEqpExec = 0;
    int auxEqptoEmCarga = 0;
    bool auxIniciou_Carga = false;
    // The people of the terminal being reloaded (qryCarga), ordered by person.
    QList<QSqlRecord> qryCarga;

    // The window's part of a full-reload step: builds the load of terminal k from qryCarga
    // (ZKTeco) and returns its result; unset: nothing is built and the chain stops.
    std::function<bool(int k)> construirCarga;
    // Re-reads PARAMETROS (TVelmorForm.Parametros).
    std::function<bool()> recarregarParametros;
    // The window's Atualizando_Data_Hora, run at every periodic check.
    std::function<void()> atualizandoDataHora;

    // Time range of a ZKTeco time zone: (hhmm of start) * 65536 + hhmm of end.
    static qint64 Converter_Horario_ZK(const QTime &auxHorarioIni, const QTime &auxHorarioFim);

    TdmValidacoes *validacoes() const { return m_dm; }

signals:
    // A line for the window's log.
    void registro(const QString &texto);
    void marcadosMudaram();
    void cargaTerminou();   // "Final da Carga"

private:
    void tmPreparaCargaTimer();
    void tmTOutCargaTotalTimer();
    void tmVerificar_CargaTimer();
    void alerta(const QString &local, const QString &texto, bool vermelho = true) const;
    static void alerta(const Configuracao &cfg, const QString &local, const QString &texto, bool vermelho = true);
    QString pegarUnico(const QString &tipo, const QString &pessoa, const QString &local, const QString &aviso);
    QString filtroEquipamento(bool carga) const;

    Configuracao m_cfg;
    Intervalos m_iv;
    QSqlDatabase m_db;
    TdmValidacoes *m_dm;
    QList<TRec_SN> m_terminais;
    QTimer m_tmPreparaCarga, m_tmTOutCargaTotal, m_tmVerificar_Carga;
};

} // namespace velmor::drivers
