#include "TraducaoQt.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace velmor {

bool instalarTraducaoQt(QCoreApplication *app)
{
    if (!app)
        return false;
    auto *t = new QTranslator(app);
    // "qt" is the catalogue that gathers every module's translations.
    if (!t->load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qt"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    return QCoreApplication::installTranslator(t);
}

} // namespace velmor
