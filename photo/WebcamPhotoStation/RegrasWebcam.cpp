#include "RegrasWebcam.h"

namespace velmor::foto {

QStringList camerasVisiveis(const QStringList &dispositivos)
{
    QStringList r;
    for (const QString &d : dispositivos)
        if (!d.toUpper().contains(QLatin1String("OBS VIRTUAL")))
            r << d;
    return r;
}

int cameraInicial(const QStringList &cameras, const QString &nome)
{
    if (cameras.isEmpty())
        return -1;
    const int i = int(cameras.indexOf(nome));
    return i >= 0 ? i : 0;
}

QSize tamanhoVideo(const QString &videoSize)
{
    return videoSize.left(7) == QLatin1String("640*360") ? QSize(640, 360) : QSize(640, 480);
}

int tamanhoSuportado(const QStringList &tamanhos, QSize alvo)
{
    const QString texto = QStringLiteral("%1*%2").arg(alvo.width()).arg(alvo.height());
    for (int i = 0; i < tamanhos.size(); ++i)
        if (tamanhos.at(i).contains(texto))
            return i;
    return -1;
}

bool ehEndereco(const QString &nome) { return nome.contains(QLatin1String("://")); }

MedidasJanela medidasJanela(QSize video)
{
    MedidasJanela m;
    if (video.height() == 360) {
        m.altura -= 120;
        m.video -= 120;
        m.baixo -= 120;
        m.lados -= 120;
        m.alturaAlta -= 120;
    }
    return m;
}

} // namespace velmor::foto
