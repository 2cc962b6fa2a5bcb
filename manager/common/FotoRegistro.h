#pragma once
#include <QString>

class QLabel;

namespace velmor {

// The photo of a record: "<folder><id>.jpg" in the folder a PARAMETROS column names (people,
// visitors, vehicles), else "SemFoto.JPG" of that folder, else none. An id that is not all
// digits never becomes a file name.
QString arquivoFoto(const QString &colunaPasta, const QString &id);
// The same with the record's own file name after its id (a parcel's "E.jpg" and "R.jpg") and
// placeholder.
QString arquivoFoto(const QString &colunaPasta, const QString &id, const QString &sufixo, const QString &substituto);
// Shows that photo scaled into the label (cleared when there is none); false without a photo.
bool mostrarFoto(QLabel *alvo, const QString &colunaPasta, const QString &id);
// Shows a picture file scaled into the label (cleared when there is none or it cannot be read).
bool mostrarArquivo(QLabel *alvo, const QString &arquivo);

} // namespace velmor
