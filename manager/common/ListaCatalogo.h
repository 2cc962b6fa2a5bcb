#pragma once
#include <QSqlDatabase>
#include <QString>

class QComboBox;

namespace velmor {

// Fills a drop-down from a catalogue: each row of the statement gives the item's id (first
// column) and text (second). What the operator had chosen stays chosen while its id is still
// listed, so that the list can be read again whenever its window comes up (a row added in the
// catalogue's own window meanwhile) without losing what was being typed. False when the
// statement fails (the list is then empty).
bool preencherCatalogo(QComboBox *lista, const QSqlDatabase &db, const QString &sql);

} // namespace velmor
