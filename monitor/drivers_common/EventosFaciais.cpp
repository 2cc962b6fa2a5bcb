#include "EventosFaciais.h"

namespace velmor::drivers {

QString textoEventoMultipart(const QByteArray &corpo, const QByteArray &fronteira)
{
    QByteArray texto;
    texto.reserve(qMin<qsizetype>(corpo.size(), 64 * 1024));
    // Only the start of the body matters: the JSON part ends at the first boundary after
    // it, so the bytes of a picture are never copied once that boundary was seen.
    qsizetype inicioJson = -1;
    for (qsizetype i = 0; i < corpo.size(); ++i) {
        const uchar c = uchar(corpo.at(i));
        if (c == '\t' || c == '\r' || c == '\n')
            continue;
        texto.append(c < 0x80 ? char(c) : '?');
        if (inicioJson < 0 && c == '{')
            inicioJson = texto.size() - 1;
        if (inicioJson >= 0 && texto.endsWith(fronteira))
            break;
        if (inicioJson < 0 && texto.size() == fronteira.size() && texto != fronteira)
            return QString();
    }
    if (!texto.startsWith(fronteira) || inicioJson < 0)
        return QString();
    const qsizetype fim = texto.indexOf(fronteira, inicioJson);
    if (fim < 0)
        return QString();
    return QString::fromLatin1(texto.mid(inicioJson, fim - inicioJson));
}

QString exibeNoMonitor(const QDateTime &evento, const QDateTime &agora)
{
    return qAbs(evento.msecsTo(agora)) > 30000 ? QStringLiteral("N") : QStringLiteral("S");
}

QString horaUnix(qint64 segundos, int fusoMinutos)
{
    return QDateTime::fromSecsSinceEpoch(segundos, Qt::UTC).addSecs(qint64(fusoMinutos) * 60).toString(kFormatoDataHora);
}

} // namespace velmor::drivers
