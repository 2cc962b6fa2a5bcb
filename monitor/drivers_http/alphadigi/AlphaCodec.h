#pragma once
#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// What the plate-camera window writes to its cameras and reads from them. Pure functions.

namespace velmor::alphadigi {

inline const QString cm_Programa = QStringLiteral("btnAlphaDigLPR");
inline const QString cm_Fim = QStringLiteral("FIM");   // the end of a full load in its list
inline constexpr int kPlacasPorComando = 100;

// One plate of the white list and the days it is valid.
struct ItemPlaca {
    QString placa;
    QDate de, ate;
};

QString comandoApagarTudo();
QString comandoApagar(const QString &placa);
QString comandoAdicionar(const QList<ItemPlaca> &itens);
// The full load of a white list: erase it all, the empty-plate delete, the plates in
// commands of 100, then the end marker.
QStringList cargaTotal(const QList<ItemPlaca> &itens);
// yyyyMMdd followed by the suffix ("000000" from, "255959" to: the cameras' own form).
QString Cacula_Data_AlphaDig(const QDate &data, const QString &sufixo);

// The posted body as the window reads it: one character per byte, bytes from 0x80 on as "?".
QString corpoTexto(const QByteArray &corpo);
// The name of the first key of the top-level object; empty when the text is no JSON object.
QString GetTopLevelKey(const QString &json);
// heartbeat.serialno; empty when missing.
QString ExtractSerialNo(const QString &json);

// What an acknowledgement says.
enum class Reponse { OK, Outro, Ausente, NaoJson };
// The key "reponse" (any case) at any depth; OK when its value, upper-cased, is "OK".
Reponse FindReponseValue(const QString &json);

// A plate event, read afresh from each request.
struct EventoPlaca {
    QString ipaddr, license, confidence;
    bool temSec = false;
    qint64 sec = 0;
    QStringList linhas;   // what the event memo shows
};
// The keys "ipaddr", "license", "sec" and "confidence" found at any depth.
EventoPlaca ExtractPairs(const QString &json);

} // namespace velmor::alphadigi
