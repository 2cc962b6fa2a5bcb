#pragma once
#include <QString>

class QLabel;

namespace velmor {

// The photo of a record: "<folder><id>.jpg" in the folder a PARAMETROS column names (people,
// visitors, vehicles), else "SemFoto.JPG" of that folder, else none. An id that is not all
// digits never becomes a file name.
QString arquivoFoto(const QString &colunaPasta, const QString &id);
// Shows that photo scaled into the label (cleared when there is none); false without a photo.
bool mostrarFoto(QLabel *alvo, const QString &colunaPasta, const QString &id);

} // namespace velmor
