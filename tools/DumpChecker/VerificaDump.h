#pragma once
#include <QDate>
#include <QString>

#include <functional>

class QFile;

namespace velmor::dump {

// What a check of one dump came to; the batch program ends with it as its exit status.
enum class Resultado {
    Completo = 0,             // complete, kept among the sound backups, removed from its place
    NaoLocalizado = 1,        // no such file, or a "*" in its path
    LogIndisponivel = 2,      // the backup log could not be opened or created
    Incompleto = 3,           // no "-- Dump completed" at its end; left where it is
    CopiaRecusada = 4,        // complete, but the copy was refused; left where it is
    OriginalNaoExcluido = 5,  // complete and copied, but the dump could not be removed
};

// Checks whether a MySQL dump is complete (its end holds "-- Dump completed"), writes the
// result to the backup log and keeps complete dumps in BackUps_Integro, which it prunes on
// the 11th day of the month. The dump is copied before anything is pruned, and the copy
// just made is never pruned, so a refused copy never leaves the folder without backups.
class VerificaDump {
public:
    // pastaBackups: the BackUps folder of the installation.
    explicit VerificaDump(const QString &pastaBackups = QString());

    // Today's date (the day of the month decides the pruning); tests pin it.
    std::function<QDate()> hoje = [] { return QDate::currentDate(); };
    // A file's creation day, local time: its birth time, else its last change.
    std::function<QDate(const QString &)> DataDeCriacao = &dataDeCriacaoArquivo;

    Resultado Validar_Dump(const QString &arquivo);

    // The tail of a file that is examined: its last 4,096 bytes as UTF-8; when that many were
    // read, everything up to and including the first line feed is dropped.
    static QString LerFinal(const QString &arquivo);
    static bool dumpCompleto(const QString &final);
    static QDate dataDeCriacaoArquivo(const QString &arquivo);

    QString pastaBackups() const { return m_base; }
    QString pastaIntegro() const;
    QString arquivoLog() const;
    // The tail examined by the last check.
    QString ultimoFinal() const { return m_final; }

private:
    bool criarPastas() const;
    void linha(QFile &log, const QString &texto) const;
    void Delete_Files(QFile &log, const QString &exceto);
    void avisar(const QString &local, const QString &texto) const;

    QString m_base;
    QString m_final;
};

} // namespace velmor::dump
