#pragma once
#include <QString>
#include <QStringList>

// How the Bravas controllers' pushed events read: the access and event names, the members the
// driver uses, what is sent for each kind of event and with which critique and relay. Pure:
// no database, no sockets.

namespace velmor::bravas {

// The credential type an event name stands for ("" for a name the controllers do not send).
QString tipoDoEvento(const QString &nomeEvento);

struct EventoBravas {
    bool objeto = false;        // the body is a JSON object
    bool valido = false;        // the event name is one of the eight
    QString acesso;             // first "name": the controller's access
    QString nomeEvento;         // second "name"
    QString tipo;               // D: the credential type or "PA", "AV", "CE", "CS"
    QString detail, type, result, info, userUuid, date, data, time;
    QString nome;               // the last "name" member
    QStringList linhas;         // "auxArrayJson[1] = key" / "auxArrayJson[2] = value"
};
// Reads a pushed body (UTF-8 text). Members of objects inside arrays are not looked at;
// "-" in the date becomes "/".
EventoBravas lerEvento(const QString &corpo);

// What is done with an event by its type: sent or not, with the result and credential type it
// then carries.
struct Envio {
    bool enviar = false;
    QString result;
    QString tipo;
};
Envio decidirEnvio(const QString &type, const QString &result, const QString &tipo);

// The critique and relay of an event sent ("rele" is the relay its access resolved to);
// desconhecido: the result is none the controllers are known to send.
struct Critica {
    QString critica;
    QString rele;
    bool desconhecido = false;
};
Critica criticar(const QString &type, const QString &result, const QString &info, const QString &nome,
                 const QString &rele);

// The person type of a pushed user_uuid: "V" above 50000, "P" otherwise; "" when it is no number.
QString tipoPessoa(const QString &userUuid);

} // namespace velmor::bravas
