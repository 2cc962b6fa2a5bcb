#include "ListaCatalogo.h"

#include "Db.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace velmor {

bool preencherCatalogo(QComboBox *lista, const QSqlDatabase &db, const QString &sql)
{
    const QVariant escolhido = lista->currentIndex() < 0 ? QVariant() : lista->currentData();
    const QSignalBlocker bloqueio(lista);
    lista->clear();
    SqlQuery q(db);
    const bool ok = q.exec(sql);
    while (ok && q.next())
        lista->addItem(q.text(1), q.value(0).toInt());
    lista->setCurrentIndex(escolhido.isValid() ? lista->findData(escolhido) : -1);
    return ok;
}

} // namespace velmor
