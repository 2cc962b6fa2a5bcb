#pragma once
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

namespace velmor::guarita {

// The Guarita driver's reads and writes of credentials, distribution jobs, labels and the
// vehicle code tables. Every value from outside is bound; a failed statement is logged with
// its call-site code through `alerta` and the caller gets the Part's default.
class GuaritaDados {
public:
    // A credential at one receiver, with what its record says of the owner.
    struct LinhaCredencial {
        QString dispositivo, receptor, equipamento, tipo, pessoa, nome, unidade, bloco, placa;
        int idFabricante = 0, idCor = 0;
    };
    // One pending distribution row of a Guarita receiver.
    struct LinhaDistribuicao : LinhaCredencial {
        QString tipoDist, emRota;
        qlonglong idDde = 0, idDsp = 0;
    };
    // One row of the speed load: a credential and one receiver whose type accepts it.
    struct LinhaSpeed : LinhaCredencial {
        QString idDsp, tipoDescricao;
    };
    // A credential to remove from the module.
    struct Remocao {
        QString dispositivo, tipo;
    };
    // The clean-up windows: fixed texts, never built from outside input.
    enum class Intervalo { DezMinutos, SeteDias };

    // alerta(code, text): an alert for the application log.
    GuaritaDados(const QSqlDatabase &db, std::function<void(const QString &, const QString &)> alerta);

    // Pending rows of the pass ("E" exclusion, "I" inclusion), grouped by credential and in
    // receiver order; false when the statement failed.
    bool distribuicao(const QString &passe, QList<LinhaDistribuicao> *linhas, const QString &local);
    bool temInclusao();
    // Marks the receivers' rows of one device done, in one transaction.
    bool concluir(const QString &passe, const QList<qlonglong> &ids);
    // Rows of Guarita receivers with both flags done become "INATIVO".
    bool fecharConcluidas();

    bool speedLoad(QList<LinhaSpeed> *linhas, QString *erro);
    // Inactive credentials changed within the window whose code no active credential holds.
    QList<Remocao> remocoes(Intervalo intervalo);

    // The label table in the module's order: blocks by key, then five labels per row by key.
    bool labels(QStringList *lista);

    int Retorna_Fabricante_Veic_Gua(int idFabricante);
    int Retorna_Cor_Veic_GUA(int idCor);
    struct Descricao {
        int id = 0;
        QString texto = QStringLiteral("???");
    };
    Descricao Retorna_Fabricante_Veic_Velmor(int codigo);
    Descricao Retorna_Cor_Veic_Velmor(int codigo);
    // The owner of an active credential's code: name and status, when exactly one of each.
    struct Dono {
        bool achado = false;
        QString nome, status;
    };
    Dono dono(const QString &codigo);

private:
    QSqlDatabase m_db;
    std::function<void(const QString &, const QString &)> m_alerta;
};

} // namespace velmor::guarita
