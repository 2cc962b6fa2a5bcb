#include "ImportacaoColagem.h"

namespace velmor {

QList<QStringList> linhasColadas(const QString &texto, int campos)
{
    QList<QStringList> r;
    const QStringList linhas = texto.split(QLatin1Char('\n'));
    for (QString l : linhas) {
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
        const QStringList f = l.split(QLatin1Char('\t'));
        if (f.size() == campos)
            r << f;
    }
    return r;
}

} // namespace velmor
