#include "CelulasGrade.h"

#include <QHeaderView>
#include <QTableView>

namespace velmor {

QVariant celulaFlag(const QString &texto, int role)
{
    const bool verdadeiro = texto.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
    if (!verdadeiro && texto.compare(QLatin1String("False"), Qt::CaseInsensitive) != 0)
        return {};
    if (role == Qt::CheckStateRole)
        return verdadeiro ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::DisplayRole)
        return QString();
    return {};
}

void ajustarColunas(QTableView *grade)
{
    if (!grade || !grade->model())
        return;
    QHeaderView *h = grade->horizontalHeader();
    const bool esticar = h->stretchLastSection();
    // A stretched last column would be sized to the rest of the width, not to its content.
    h->setStretchLastSection(false);
    grade->resizeColumnsToContents();
    // Before the view is laid out its width means nothing: the limit waits for the next fill.
    if (!grade->isVisible()) {
        h->setStretchLastSection(esticar);
        return;
    }
    const int limite = qMax(60, grade->viewport()->width());
    for (int c = 0; c < h->count(); ++c)
        if (h->sectionSize(c) > limite)
            h->resizeSection(c, limite);
    h->setStretchLastSection(esticar);
}

} // namespace velmor
