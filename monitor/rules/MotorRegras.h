#pragma once
#include "LeituraEvento.h"
#include "RegrasDados.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QTime>

#include <functional>
#include <memory>
#include <optional>

namespace velmor {
class TdmValidacoes;
struct Rec_Critica;
}

namespace velmor::regras {

// A message the engine hands to the bus once the event that produced it is recorded.
struct Saida {
    QString texto;
    // 201: a decision ("Evento enviado para o Monitor" is logged once it is sent);
    // 998: another message of the engine (relay command, code read, write-off).
    int codigo = 998;
};

// The credential's vehicle, empty when it has none.
struct Veiculo {
    QString id, placa, fabricante, modelo, cor, vaga;
};

// Values of an on-line request "0001".
struct Evento0001 {
    QString evento, id_pessoa, id_equip, serial, data, hora, rele, id_evento, pre_critica, rele_eqp_troca,
        id_dispositivo, id_equip_origem;
};

// The rules of the access decision, in the order they are taken. Each event is handled by
// one call on the thread that owns the connection; the engine records through the shared
// data module and collects the messages to broadcast, which the caller sends afterwards
// (so a passage is in the database before its "0002" leaves).
class MotorRegras {
public:
    MotorRegras(const QSqlDatabase &db, TdmValidacoes &validacoes);
    ~MotorRegras();

    // Lines for the window's log list.
    void setListaLogs(std::function<void(const QString &)> f) { m_listaLogs = std::move(f); }
    // Whether a Bravas controller is in use; by default read from the enabled equipment.
    void setTemBravas(std::function<bool()> f) { m_temBravas = std::move(f); }

    // The messages produced since the last call, in order.
    QList<Saida> tomarSaidas();

    // ---- On-line requests "0001" (people and visitors) ----
    void Validando_Evento_OnLine(const QString &mensagem);
    QString Validando_Evento_On_line_Pessoa(const Evento0001 &e, const Linha &r);
    Veiculo Lendo_Dispositivo_Pessoa_Veiculo(const QString &codigo);
    // The vehicle's columns of a row (plate, maker, model, colour, parking space).
    static Veiculo veiculoDaLinha(const Linha &r);

    // ---- Visitors ----
    void Validar_Visitante(const QString &mensagem);
    QString Ler_VISITANTE_Teclado_RG(const QString &teclado);
    struct ChecagemVisitante {
        QString onLine;      // "ON" (road 0001), "S" or "N" (road 0017)
        QString idEvento;
        QString carimbo;     // time stamp of the record, dd/mm/yyyy hh:nn:ss
        QString data, hora;  // date and time of the event (schedule)
        QString rele, codigoCartao;
    };
    QString Validando_Visitante_On_line(const Linha &r, const ChecagemVisitante &c);

    // ---- Events without rules and events already decided ----
    void Enviar_Criticas_Excessoes(const QString &critica, const QString &idEquip, const QString &idPessoa,
                                   const QString &serial, const QString &rele, const QString &validade,
                                   const QString &dataHora);
    void Avisar_Evento_SEM_Regras(const QString &mensagem);
    void Validando_Evento_OffLine_Automatico(const QString &mensagem);

    // ---- Parking and panic ----
    struct Vaga {
        int vagas = 0, ocupadas = 0;
        QString controlaES, idDispositivo, idUnidade, idPessoa, ultimoSentido, sentido;
        QString ultimoEquipamento, equipamento;
    };
    // "OK", "REP", "PV" or "NOK". Counts only when aplicar is true (the driver has no
    // critique of its own), so a refusal by the driver leaves the count as it was.
    QString Validar_Controle_Vagas(const Vaga &v, bool aplicar);
    void Gerar_Registro_Panico_Monitor(const QString &idPessoa, const QString &idEquip, const QString &rele,
                                       const QString &data, const QString &hora);
    void Exibir_Panico_Json36(const QString &mensagem);

    // ---- Schedule ----
    bool Valida_Horario(const QString &grupo, const QString &data, const QString &horarioLivre,
                        const QString &idEquip, const QString &hora);

    // ---- Broadcast: the 31 values of "0002" in key order ----
    void Exibir_Evento_Monitor(const QStringList &valores);

    // ---- Events that cannot be decided ----
    // Critiques of the engine's own: a message whose fields fail their checks, an event that
    // arrives while the database is away, and a grant whose passage could not be written.
    static inline const QString kEventoInvalido = QStringLiteral("EI");
    static inline const QString kSemBanco = QStringLiteral("BD");
    static inline const QString kNaoGravado = QStringLiteral("EG");
    // Critiques on which a driver opens: a decision with one of them leaves only when its
    // passage is recorded.
    static bool concedeAcesso(const QString &critica);
    // The "0002" of an event refused with the critique, made of the message's fields that
    // passed their checks (no statement runs).
    void recusar(const QString &critica, const EventoLido &e);
    // An event whose decision was lost with the database connection: refused with "BD" (a
    // panic stays a panic) and logged.
    void recusarSemBanco(const QString &mensagem);

    RegrasDados &dados() { return m_dados; }

private:
    // Person path of a "0001".
    void pessoaOnLine(const Evento0001 &e, bool comVeiculo);
    void visitanteOnLine(const Evento0001 &e, const Veiculo &vei, bool porTeclado);
    void excecaoPessoaSemLinha(const Evento0001 &e);
    void cauda(const Evento0001 &e, const Linha &r, const QString &critica, const Veiculo &vei,
               const QString &tipo, const QString &foto);
    void baixaVisitanteAposDecisao(const Linha &r, const QString &idVisitante, const QString &idEquip);

    // The person checks, one per rule; each returns the critique that ends the checks or "".
    QString regraCancelamento(const Evento0001 &e);
    QString regraPanicoEvento(const Evento0001 &e, const Linha &r);
    QString regraPosicaoPanico(const Linha &r);
    QString regraRota(const Linha &r);
    QString regraSituacao(const Linha &r);
    QString regraHorario(const Evento0001 &e, const Linha &r);
    // The schedule check on the windows `janelas` gives (called with the weekday, Sunday = 1,
    // and the time, only when they are needed).
    bool dentroDoHorario(const QString &data, const QString &horarioLivre, const QString &hora,
                         const std::function<RegrasDados::JanelasDoDia(int, const QTime &)> &janelas);
    static int diaDaSemana(const QString &data);   // Sunday = 1; 0 for no valid date

    QString regraVagas(const Evento0001 &e, const Linha &r, bool &repetida);
    QString regraAntiPassback(const Evento0001 &e, const Linha &r);

    // Checks the event before it is decided: false (and the event answered) when its fields
    // fail their checks or the database is away.
    bool aceitar(const EventoLido &e, const QString &mensagem);
    // Records the passage; a failure is logged with the server's reason and remembered for
    // the event's decision.
    bool gravar(const QString &pes, const QString &dsp, const QString &eqp, const QString &tipo, const QString &critica,
                const QString &leitor, const QString &sentido, const QString &tpEvento, const QString &idEvento,
                const QString &tsEvento, const QString &ctrlVaga);
    // The critique a decision leaves with: a grant whose passage was not written is refused.
    QString criticaFinal(const QString &critica);
    Rec_Critica carregarCritica(const QString &codigo);

    void log(const QString &local, const QString &mensagem, const QString &exibe = QStringLiteral("S"),
             const QString &doisMinutos = QStringLiteral("N"));
    void logSql(const QString &local, const QString &sql, const QString &doisMinutos = QStringLiteral("N"));
    void listaLogs(const QString &texto);
    void enviar(const QString &texto, int codigo = 998);
    bool temBravas();

    RegrasDados m_dados;
    TdmValidacoes &m_val;
    QList<Saida> m_saidas;
    std::function<void(const QString &)> m_listaLogs;
    std::function<bool()> m_temBravas;
    bool m_passagemFalhou = false;   // of the event being decided
    std::optional<RegrasDados::JanelasDoDia> m_janelasLidas;   // read with the person's row of the event being decided
};

// Program name of the engine's log entries.
inline const QString kProgramaRegras = QStringLiteral("btnRegras");

} // namespace velmor::regras
