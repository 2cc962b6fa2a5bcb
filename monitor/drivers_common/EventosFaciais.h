#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>

// What the face-terminal drivers (Hikvision, Intelbras) read the same way from the events
// their terminals push.

namespace velmor::drivers {

// The JSON part of a pushed multipart body: the body taken byte by byte (a byte of 0x80 or
// more becomes "?", so an accented letter arrives as one "?" per byte of its UTF-8 form),
// without TAB, CR and LF; when it begins with the boundary text, the part from the first "{"
// up to, not including, the next boundary; empty otherwise (no multipart, no closing
// boundary). Later parts (pictures) are left out.
QString textoEventoMultipart(const QByteArray &corpo, const QByteArray &fronteira);

// "S" when the event's time lies within 30 s of the monitor's clock, "N" otherwise.
QString exibeNoMonitor(const QDateTime &evento, const QDateTime &agora);

// The fixed date-time text of events ("dd/MM/yyyy HH:mm:ss").
inline const QString kFormatoDataHora = QStringLiteral("dd/MM/yyyy HH:mm:ss");

// That text for a device's Unix seconds, at the installation's offset (minutes from UTC).
QString horaUnix(qint64 segundos, int fusoMinutos);

} // namespace velmor::drivers
