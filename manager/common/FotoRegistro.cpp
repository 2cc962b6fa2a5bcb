#include "FotoRegistro.h"

#include "Paths.h"
#include "VelmorMain.h"

#include <QFileInfo>
#include <QLabel>
#include <QPixmap>
#include <QRegularExpression>

namespace velmor {

QString arquivoFoto(const QString &colunaPasta, const QString &id, const QString &sufixo, const QString &substituto)
{
    const QString pasta = dbFolder(parametro(colunaPasta));
    if (pasta.isEmpty())
        return QString();
    static const QRegularExpression digitos(QStringLiteral("^[0-9]+$"));
    if (digitos.match(id).hasMatch()) {
        const QString foto = pasta + id + sufixo;
        if (QFileInfo::exists(foto))
            return foto;
    }
    const QString semFoto = pasta + substituto;
    return QFileInfo::exists(semFoto) ? semFoto : QString();
}

QString arquivoFoto(const QString &colunaPasta, const QString &id)
{
    return arquivoFoto(colunaPasta, id, QStringLiteral(".jpg"), QStringLiteral("SemFoto.JPG"));
}

bool mostrarArquivo(QLabel *alvo, const QString &arquivo)
{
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

bool mostrarFoto(QLabel *alvo, const QString &colunaPasta, const QString &id)
{
    return mostrarArquivo(alvo, arquivoFoto(colunaPasta, id));
}

} // namespace velmor
