#pragma once
#include <QDateTime>
#include <QList>
#include <QString>

// How the Intelbras window reads what its terminals push: the events of one push, the
// result codes and identification methods that go on, the critique, the person's kind and
// the event time. Pure functions.

namespace velmor::intelbras {

inline const QString cm_Programa = QStringLiteral("btnIntelbras");

// One element of "Events", every value as text (a number as its decimal text, a JSON null
// as "null"). Door is already counted from 1.
struct EventoItb {
    QString code;
    QString errorCode, cardName, cardNo, door, method, userId, status, readerId;
    bool completo = false;   // an access event with every member read and an integer Door
    QString hora;            // the element's own time ("Data"."LocaleTime", else "Data"."UTC"); empty when none
};

struct PushItb {
    bool objeto = false;     // the text is a JSON object with an "Events" array
    QString time;            // top-level "Time" as received; empty when missing
    QList<EventoItb> eventos;
};
PushItb lerEventos(const QString &json);

enum class Resultado { Segue, Silencioso, Nulo, Desconhecido };
Resultado resultado(const QString &errorCode);
// "OK", "VE", "FH" for the codes that go on; empty otherwise.
QString critica(const QString &errorCode);

enum class Metodo { Face, Cartao, PortaPorEndereco, PortaPorTabela, Desconhecido };
Metodo metodo(const QString &method);
// The credential type of a person's identification ("2" face, "9" card); empty otherwise.
QString tipoCredencial(Metodo m);

// "dd-MM-yyyy HH:mm:ss" (also with "/" between the date's parts); invalid when unreadable.
QDateTime transformaData(const QString &auxDataIntelbras);
// An element's own time: "yyyy-MM-dd HH:mm:ss" (LocaleTime) or Unix seconds (UTC) taken at
// the installation's offset; invalid when unreadable.
QDateTime horaDoElemento(const QString &hora, int fusoMinutos);

// "V" from 50001 on, "P" below, "" when the id is no number.
QString tipoPessoa(const QString &userId);

} // namespace velmor::intelbras
