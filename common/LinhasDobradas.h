#pragma once
#include <QString>

class QPlainTextEdit;

namespace velmor {

// Appends a status line to a log list, folding repeats: a line identical to one of the last
// `alcance` lines is not written again, that line shows how often it came instead
// ("<line> (3x)"). With a round of n lines written over and over (one per equipment), an
// alcance of n folds every round into the first while a line that changes still appears
// where it happened.
void acrescentarLinhaDobrada(QPlainTextEdit *log, const QString &linha, int alcance = 1);

// The text of a log line without its repeat count, and the count (1 for a line never repeated).
QString textoSemContagem(const QString &linhaMostrada, int *vezes = nullptr);

} // namespace velmor
