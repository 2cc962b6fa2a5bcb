#include "VelmorMain.h"

#include <QVariant>

namespace velmor {

namespace {
MainWindowServices *g_form = nullptr;
}

MainWindowServices *VelmorForm() { return g_form; }
void setVelmorForm(MainWindowServices *form) { g_form = form; }

QString parametro(const QString &column)
{
    if (!g_form)
        return QString();
    const QSqlRecord &r = g_form->qryMainParametros();
    const int i = r.indexOf(column);
    if (i < 0)
        return QString();
    const QVariant v = r.value(i);
    if (!v.isValid() || v.isNull())
        return QString();
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

} // namespace velmor
