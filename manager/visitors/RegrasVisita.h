#pragma once
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariantMap>

#include <functional>

namespace velmor {

// The two clocks a visit is written with: the arrival and the creation come from the database
// server, the exit, the last update and every expiry check from the station. Tests pin both.
struct RelogiosVisita {
    std::function<QDateTime()> estacao;
    std::function<QDateTime(const QSqlDatabase &)> servidor;

    static RelogiosVisita &atual();
    QDateTime agoraEstacao() const;
    // An invalid time when the server cannot be read.
    QDateTime agoraServidor(const QSqlDatabase &db) const;
};

// How long a visit lasts, from the parameters of the installation.
struct ParametrosValidade {
    bool fimExpediente = false;   // the visit ends with the business day
    int dias = 0, horas = 0, minutos = 0;
    QTime fimSemana, fimSabado, fimDomingo;

    // From the open parameters row.
    static ParametrosValidade lidos();
};

namespace ValidadeVisita {
// Calcula_Validade: the expiry of a visit arriving at `chegada`. With business hours the time
// of day is that of the station's weekday (`hojeEstacao`), the date that of the arrival.
QDateTime calcular(const QDateTime &chegada, const QDate &hojeEstacao, const ParametrosValidade &p);
// Calcula_Expira: the expiry moved by some seconds; never before the arrival (`ajustada` tells
// that it was clamped).
QDateTime mover(const QDateTime &expira, const QDateTime &chegada, qint64 segundos, bool *ajustada);
} // namespace ValidadeVisita

// A notice about a visitor's document.
struct AvisoVisitante {
    QString permissao, nome, aviso;
    QDate inicio, fim;
};

// One visitor of a plate search: the newest visit of each name.
struct VisitantePlaca {
    QString id, nome, documento, foto;
};

// The reads of the document pass, every typed value bound.
class DadosVisita {
public:
    explicit DadosVisita(const QSqlDatabase &db) : m_db(db) {}

    // The "ATIVO" notices of the document, as typed, valid today (by the server's date).
    bool avisos(const QString &documento, QList<AvisoVisitante> *lista);
    // The newest visit of the document without an exit, leaving one out (0: none left out);
    // 0 when there is none, -1 when the read fails.
    qlonglong visitaAberta(const QString &documento, qlonglong exceto);
    // The newest visit of the document, any status (an empty map when there is none).
    bool visitaAnterior(const QString &documento, QVariantMap *linha);
    // The visitors of a plate, one per name, newest visit first within a name.
    bool visitantesDaPlaca(const QString &placa, QList<VisitantePlaca> *lista);
    // Face terminals enabled and active with an address (Contador_Faciais); 0 on failure.
    int contarFaciais();
    // Whether the route holds "ATIVO" equipment (Valida_Atualizacao); false on failure.
    bool rotaComEquipamento(const QString &rota);
    // The visits, other than this one, that hold the credential code while open.
    bool codigoEmUso(const QString &codigo, qlonglong visita, QString *nome);

    QString ultimoSql() const { return m_sql; }

private:
    QSqlDatabase m_db;
    QString m_sql;
};

// The checks run when the document of a visit is left, in their order, and what they found.
struct ResultadoDocumento {
    enum Desfecho {
        Nada,           // empty document
        Proibido,       // a valid notice bars the visitor
        CpfInvalido,    // the CPF check digits are wrong (the operator is asked)
        CpfValido,      // a CPF: the pass ends without copy
        SemDocumento,   // the stand-in value of a visitor without a document
        Aberta,         // the document has an open visit
        Copiada,        // the newest earlier visit was found
        Placa,          // no earlier visit; visitors of the plate found
        Nova            // nothing found
    };
    Desfecho desfecho = Nada;
    QString documento;             // as it is to be written back
    QList<AvisoVisitante> avisos;  // the notices to show
    qlonglong visitaAberta = 0;
    QVariantMap copia;             // the columns written into the new visit
    QList<VisitantePlaca> placas;
    QStringList erros;             // "Erro Sql\r" + statement of each failed read
};

class PassagemDocumento {
public:
    static const QString kSemDocumento;

    // `pastaFotos` is the visitor photo folder; `fotoAtual` the visit's ID_CODIGO_FOTO_VIS;
    // `exceto` the visit being altered; `lerPlaca` is IC_LER_PLACA_VIS_PAR = "S".
    static ResultadoDocumento passar(DadosVisita &dados, const QString &documento, const QString &tipo,
                                     qlonglong exceto, const QString &pastaFotos, const QVariant &fotoAtual,
                                     bool lerPlaca);
    // The columns a new visit takes from an earlier one, the photo chosen by the files there.
    static QVariantMap copiar(const QVariantMap &anterior, const QString &pastaFotos, const QVariant &fotoAtual);
    // The four lines of each notice, as the notice panel shows them.
    static QStringList linhasAvisos(const QList<AvisoVisitante> &avisos);
};

// Which file a visit's picture shows.
namespace FotoVisita {
// "<id>.jpg", else the borrowed "<emprestada>.jpg", else "SemFoto.JPG", else none.
QString arquivo(const QString &pasta, const QString &id, const QString &emprestada);
// Only digits, or "VISITA" (a visit not yet written), may name a photo file.
bool idValido(const QString &id);
// The name an imported or captured picture takes: the visit's own id, "VISITA" before it has one.
QString alvo(const QString &idVisita);
} // namespace FotoVisita

// Whether a written visit is offered to the face terminals.
enum class OfertaAtualizacao { Nenhuma, Ocupado, Perguntar };
OfertaAtualizacao ofertaAtualizacao(bool controlaVisitantes, bool rotaComEquipamento, bool emAndamento, bool temFoto);

// The hand-over's time-outs for n face terminals.
inline int tempoComandoMs(int faciais) { return (faciais * 5 + 10) * 1000; }
inline int tempoAtualizacaoMs(int faciais) { return faciais * 5000 + 10000; }

// The message a "0038" result gives this station; empty for another station's.
QString mensagemResultado(const QString &texto, const QString &estacao);

} // namespace velmor
