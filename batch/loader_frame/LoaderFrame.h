#pragma once
#include <QLockFile>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

// What every credential loader shares: the start message read from its one argument, the
// person-load lock, the database connection, and the write-back of distribution rows and of
// refused photos.

namespace velmor::carga {

// Message "0023" as the loader reads it from its command line.
struct MensagemCarga {
    QString argumento;   // as received (double quotes written as '#')
    QString json;        // double quotes restored
    QString caption;
    QString id_equipo;
    QString tp_atualiza;
    QString seq_carga;
    QString ip_notin;
    // Top of the window: seq_carga x 20 - 20 pixels (a value that is no integer counts as 1).
    int topo() const;
    // id_equipo as a number: 0 when it is none.
    qint64 idEquipamento() const;
    // The addresses of ip_notin ("|a|,|b|" or "||"): each one trimmed, empty ones left out.
    QStringList ipsForaDaRede() const;
};
MensagemCarga lerMensagemCarga(const QString &argumento, const QString &programa);

// A running person load of one make holds this lock (the window title that marks it, kept
// as a lock file in the installation's Temp folder): a second person load of the same make
// ends at once. A lock left by a program that died is taken over.
class TravaCargaPessoa {
public:
    explicit TravaCargaPessoa(const QString &titulo);
    bool adquirir();
    bool adquirida() const { return m_lock && m_lock->isLocked(); }
    QString arquivo() const { return m_arquivo; }

private:
    QString m_arquivo;
    std::unique_ptr<QLockFile> m_lock;
};

// Opens the loader's connection from VelmorConfig.ini (beside the program or in the
// installation folder). On failure logs "Não foi possível se conectar ao Banco de Dados
// connect String = ...!" (no box: nobody is there to close it) and returns false.
bool abrirConexaoCarga(QSqlDatabase &db, bool configNaPastaDeInstalacao, const QString &programa);

// Closes a distribution row after the chain of its person: kind "E" (the person was removed)
// when IC_EXCLUSAO_DDE was "S", then kind "I" (loaded) when IC_INCLUSAO_DDE was "S", both with
// the flags as the queue read them. False when a statement failed (logged "jGFtP<"/"jGFtP>").
bool Atualizar_DISTRIBUICAO_DISP_EQUIP(const QSqlDatabase &db, const QString &programa, qint64 idDDE,
                                       const QString &icExclusao, const QString &icInclusao);

// IC_RECUSADO_DSP of the person's active face credentials: "S" refused, "N" accepted, a null
// QVariant clears it. Logged "HJytR%" on failure.
bool Gravar_Foto_Recusada(const QSqlDatabase &db, const QString &programa, qint64 pessoa, const QVariant &valor);

} // namespace velmor::carga
