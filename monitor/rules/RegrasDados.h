#pragma once
#include <QSqlDatabase>
#include <QHash>
#include <QList>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariantList>

#include <functional>

namespace velmor::regras {

// One row of a decision query, read as text: NULL reads as "", a flag that must be "S" or
// "N" reads NULL as "N" through flag().
class Linha {
public:
    Linha() = default;
    explicit Linha(const QSqlRecord &r) : m_rec(r) {}
    QString operator[](const char *coluna) const;
    QString flag(const char *coluna) const;
    bool vazia() const { return m_rec.isEmpty(); }
    const QSqlRecord &registro() const { return m_rec; }
private:
    QSqlRecord m_rec;
};

// The reader number chooses column names: only "1" to "4" are accepted.
bool leitorValido(const QString &rele);

// The settings of PARAMETROS the engine reads, re-read where the decision asks for it.
struct ParametrosRegras {
    int repiqueMinutos = 0;          // NR_REPIQUE_VAGAS_PAR
    QString vagasMaoUnica;           // IC_VAGAS_MAO_UNICA_PAR
    int vagaPadrao = 0;              // NR_VAGA_PADRAO_PAR
    QString ctrlVisitante;           // IC_CTRL_VISITANTE_PAR
    QString ipServidor;              // CD_IP_SERVIDOR_PAR
    quint16 portaServidor = 0;       // CD_PORTA_SERVIDOR_PAR
    quint16 portaRegras = 0;         // CD_PORTA_REGRAS_PAR
};

// Result of a read: -1 when the statement failed (already logged by the caller's code),
// otherwise the number of rows; the row is filled when exactly one came back.
struct Leitura {
    int linhas = -1;
    Linha linha;
    QList<Linha> todas;
    QString sql;
    bool falhou() const { return linhas < 0; }
    bool unica() const { return linhas == 1; }
};

// The decision rows of the rules engine: each is one statement, read once per event, with
// every value of the message bound.
class RegrasDados {
public:
    explicit RegrasDados(const QSqlDatabase &db) : m_db(db) {}
    QSqlDatabase db() const { return m_db; }

    bool lerParametros(ParametrosRegras &p, QString *sql = nullptr);

    // Person decision row of an on-line request ("0001") or of an event already decided
    // ("0022": the credential type is not a condition).
    Leitura linhaPessoa(const QString &idPessoa, const QString &idEquip, const QString &idDispositivo,
                        const QString &rele, bool exigeTipoDispositivo);

    // The schedule windows of a group at an equipment on one weekday, as the schedule check
    // uses them: how many (-1: the read failed, with its statement) and whether one of them
    // holds the time, bounds included.
    struct JanelasDoDia {
        int linhas = -1;
        bool contem = false;
        QString sql;
    };
    // What the decision of an on-line request needs besides the person's row, read in the
    // same statement.
    struct Complemento {
        Linha veiculo;          // the credential's vehicle as the decision takes it; empty for none
        JanelasDoDia janelas;   // the person's group at the equipment, on the weekday and time given
    };
    // The person decision row of an on-line request with its complement: one round trip where
    // there were three. The row (and what the grid is shown) holds the columns of linhaPessoa().
    // `hora` is "hh:nn:ss".
    Leitura linhaPessoaOnLine(const QString &idPessoa, const QString &idEquip, const QString &idDispositivo,
                              const QString &rele, const QString &codigoCredencial, int diaSemana,
                              const QString &hora, Complemento &complemento);

    enum class Estrada { OnLine0001, Cartao0017, JaDecidido0022 };
    // Visitor decision row of one road: 0001 and 0017 need the visitor type; 0022 does not,
    // and also reads the reader's write-off flag and the equipment's removal flag.
    Leitura linhaVisitante(const QString &idVisitante, const QString &idEquip, const QString &rele,
                           Estrada estrada);

    // Texts of the reader of an equipment, whatever its status (events without rules).
    Leitura textosEquipamento(const QString &idEquip, const QString &rele);

    Leitura pessoaPorId(const QString &idPessoa);
    Leitura dispositivoPorId(const QString &idDispositivo);
    Leitura nomePessoa(const QString &idPessoa);

    // Schedule windows of a group at an equipment on one weekday (Sunday = 1).
    Leitura janelasHorario(const QString &grupo, const QString &idEquip, int diaSemana);

    // Is a Bravas controller (controller family 2) among the enabled equipment.
    bool temBravas();

    // The active credential's active vehicle by credential code (empty row when none).
    Leitura veiculoDoDispositivo(const QString &codigo);

    // Called with every decision row read (person or visitor), for the window's grid.
    void setAoLerRegras(std::function<void(const Leitura &)> f) { m_aoLerRegras = std::move(f); }

    // A statement of the engine, prepared once on this connection and kept.
    Leitura ler(const QString &sql, const QVariantList &valores);

    ~RegrasDados();
    RegrasDados(const RegrasDados &) = delete;
    RegrasDados &operator=(const RegrasDados &) = delete;

private:
    QSqlDatabase m_db;
    QHash<QString, QSqlQuery *> m_preparados;
    int m_geracao = 0;   // of the connection the statements above were prepared on
    std::function<void(const Leitura &)> m_aoLerRegras;
    Leitura lerRegras(const QString &sql, const QVariantList &valores);
};

} // namespace velmor::regras
