#pragma once
#include <QString>

class QWidget;

namespace velmor {

// The on-line equipment panel of the management program (window tag 46): the panel shared with
// the device monitor, created for this program and station on the main window's connection.
// "Parar exibição do Monitor On Line" starts ticked unless the station file's ExibeOnLine is
// "S"; the panel fills the program-wide on-line lists. Its close only asks the main window to
// move it aside: the panel is never destroyed while the program runs.
QWidget *criarPainelOnLine(const QString &conexao, int rodadaMs);

// The close of the panel handed to the main window is given up (the program is ending).
void liberarPainelOnLine(QWidget *painel);

} // namespace velmor
