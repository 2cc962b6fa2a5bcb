#pragma once
#include <QString>

namespace velmor::planilha {

// Exit codes of the generator.
enum Saida {
    Ok = 0,
    Uso = 2,          // no --file <path>
    Leitura = 3,      // the data file cannot be read or is not the expected JSON
    Escrita = 4       // the workbook cannot be written
};

// The workbook written for a data file: the same path with the extension .xlsx.
QString caminhoPlanilha(const QString &arquivoDados);

// Reads the data file (a JSON array whose first element is the array of column names and whose
// other elements are the rows, every value a string) and writes one sheet: the names in bold on
// the first line, then one line per row. Texts longer than a cell takes are cut at its limit.
Saida gerarPlanilha(const QString &arquivoDados, QString *erro = nullptr);

} // namespace velmor::planilha
