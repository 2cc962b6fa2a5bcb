#pragma once
#include "ResultadoExportacao.h"

#include <QObject>
#include <QString>

class QProcess;

namespace velmor {

// One CSV field: quoted (its quotes doubled) when it holds the separator, a quote or a line
// end, so that no value can shift the columns of its line.
QString campoCsv(const QString &valor);

// The CSV text of a result: the field list joined by ";", then one line per row.
QByteArray textoCsv(const ResultadoExportacao &r);
// The spreadsheet generator's input: an array whose first element is the field list and whose
// next elements are the rows, every name and value a JSON string.
QByteArray textoJsonPlanilha(const ResultadoExportacao &r);

// Writes a file that only the current user can read (exports may hold personal data): an
// existing file of that name is replaced. False with the error text.
bool gravarArquivoPrivado(const QString &caminho, const QByteArray &conteudo, QString *erro);

// The files of the export window, in the installation's TEMP folder.
QString pastaExportacao();

// Runs the spreadsheet generator over a data file and tells how it ended; the data file is
// removed once the generator ends (it may hold personal data).
class GeradorPlanilha : public QObject {
    Q_OBJECT
public:
    explicit GeradorPlanilha(QObject *parent = nullptr);
    // A generator still running is stopped, and its data file removed all the same.
    ~GeradorPlanilha() override;
    // The generator program (GeraPlanilha of the installation, or beside this program).
    static QString programa();
    static void setPrograma(const QString &caminho);   // tests
    // Starts it; false when it is already running.
    bool iniciar(const QString &arquivoDados);
    bool rodando() const { return m_proc != nullptr; }

signals:
    // iniciou false: the program could not be started (codigo then -1).
    void terminou(bool iniciou, int codigo);

private:
    QProcess *m_proc = nullptr;
    QString m_dados;
};

} // namespace velmor
