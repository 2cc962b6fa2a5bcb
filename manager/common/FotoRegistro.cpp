#include "FotoRegistro.h"

#include "Paths.h"
#include "VelmorMain.h"

#include <QFileInfo>
#include <QLabel>
#include <QPixmap>
#include <QRegularExpression>

namespace velmor {

QString arquivoFoto(const QString &colunaPasta, const QString &id)
{
    const QString pasta = dbFolder(parametro(colunaPasta));
    if (pasta.isEmpty())
        return QString();
    static const QRegularExpression digitos(QStringLiteral("^[0-9]+$"));
    if (digitos.match(id).hasMatch()) {
        const QString foto = pasta + id + QStringLiteral(".jpg");
        if (QFileInfo::exists(foto))
            return foto;
    }
    const QString semFoto = pasta + QStringLiteral("SemFoto.JPG");
    return QFileInfo::exists(semFoto) ? semFoto : QString();
}

bool mostrarFoto(QLabel *alvo, const QString &colunaPasta, const QString &id)
{
    const QString arquivo = arquivoFoto(colunaPasta, id);
    QPixmap p;
    if (arquivo.isEmpty() || !p.load(arquivo)) {
        alvo->clear();
        return false;
    }
    // The label scales it; its pixmap stays the file's own picture.
    alvo->setScaledContents(true);
    alvo->setPixmap(p);
    return true;
}

} // namespace velmor
