#pragma once
#include <QString>
#include <QVariant>

class QTableView;

namespace velmor {

// Cells of a grid that hold a "True"/"False" flag (rights, sections, enabled equipment) are
// shown as a check box: for such a text, what the view asks for the role (no text for the
// display, the check state for the check role); an invalid value for any other text.
QVariant celulaFlag(const QString &texto, int role);

// The columns sized to their content and heading, none wider than what the view shows.
void ajustarColunas(QTableView *grade);

} // namespace velmor
