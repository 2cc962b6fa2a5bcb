#pragma once
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <functional>

namespace velmor::antena {

// The antenna window's reads and writes: its antennas, the tag credentials, the person-load
// rows, the full-reload rows and the clean-up rows. Every value from outside is bound; a failed
// statement is reported through `alerta` (call-site code, text) and the caller gets an empty
// answer with ok false.
class AntenaDados {
public:
    struct Antena {
        QString id, serial, ip, sentido, descricao;
        quint16 porta = 0;
    };
    // One row to carry out on an antenna: the credential's user id and code, its owner, the
    // antenna's address; for a person-load row its distribution row and flags.
    struct Linha {
        QString idDde, exclusao, inclusao;
        qint64 idDsp = 0;
        QString codigo, pessoa, nome, ip;
        QString idEqp;
    };
    struct Pedido {
        QString idEqp, descricao, ip;
    };
    struct Credencial {
        bool achada = false;
        QString pessoa, codigo;
    };

    using Alerta = std::function<void(const QString &local, const QString &texto)>;
    AntenaDados(const QSqlDatabase &db, Alerta alerta) : m_db(db), m_alerta(std::move(alerta)) {}

    QList<Antena> antenas(bool *ok);
    // The one active tag credential (type 6) with that user id; achada false when none or
    // several. *ok false when the read failed.
    Credencial credencial(qint64 usuario, bool *ok);
    QList<Linha> linhasPessoa(bool *ok);
    // The open full-reload requests of antenna equipment, in table order.
    QList<Pedido> pedidos(bool *ok);
    // Every active tag of the people entitled to the equipment today, by person.
    QList<Linha> linhasCarga(const QString &idEqp, bool *ok);
    // Closes an acknowledged row: "E" its deletion, "I" its inclusion.
    bool fecharLinha(const QString &idDde, const QString &tipo);
    // User ids of credentials deactivated within seven days whose code no active credential holds.
    QList<qint64> limpeza(bool *ok);

private:
    QSqlDatabase m_db;
    Alerta m_alerta;
};

} // namespace velmor::antena
