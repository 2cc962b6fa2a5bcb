#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <nlohmann/json.hpp>

#include <optional>

// What the Control iD terminals say and what they are told, as texts and bodies: event and
// alarm texts, card codes, the notifications they push, the identifications they post on
// line and the answers and commands they get. No sockets, no database.
namespace velmor::controlid {

using Json = nlohmann::ordered_json;

// ---- Texts -----------------------------------------------------------------------------
// The stored-log list's text of an access event; "Desconhecido" outside 1..13.
QString eventIdToString(int evento);
// The alarm cause's text; "Desconhecido" for an unknown cause.
QString causeIdToString(int causa);
// The window's own texts of pushed access events, index 1..15; empty outside.
QString auxTabEvento(int evento);

// ---- Cards -----------------------------------------------------------------------------
// "fff,nnnnn": facility (card div 2^32) and number (card mod 2^32), zero-filled to 3 and 5.
QString Uhelper_cardToWiegand(qint64 cartao);
// The credential code of a card value by the equipment type's codification: "W" the Wiegand
// digits, "H" the six hexadecimal digits after the first of Wieg2Hex. Empty for any other
// codification and for a card text that is no integer.
QString Convert_Cartao_W_H(const QString &codificacao, const QString &cartao);
// The same from a number.
QString cartaoPorCodificacao(const QString &codificacao, qint64 cartao);

// The credential type of a stored log by equipment type and card; empty where the type
// gives none (*conhecido false for an equipment type outside the table).
QString Pegar_Tipo_Dispositivo(const QString &tipoEquipamento, const QString &cartao, bool *conhecido = nullptr);

// ---- Reading bodies ---------------------------------------------------------------------
// The body as a JSON object; null when it is not one.
Json objeto(const QByteArray &corpo);
// A member as text: strings as they are, numbers as their digits, true/false, "null";
// empty when missing.
QString texto(const Json &obj, const char *chave);
// A member as a whole number, from a number or from a string of digits.
std::optional<qint64> inteiro(const Json &obj, const char *chave);
// The name of the first member of the top-level object; empty when the text is no object.
QString Pegar_Tipo_Evento(const QByteArray &corpo);

// Time ("values"."time", unless the change is a deletion) and type of the first element of
// "object_changes"; both empty when there is none.
struct TTime_Type {
    QString auxTime, auxType;
};
TTime_Type GetFirstTimeValue(const Json &corpo);

// A form body ("a=1&b=x%20y") as a JSON object of texts, names and values decoded, in order.
Json formulario(const QByteArray &corpo);

// The "device_id" a pushed body or a posted form names (top level, else the first change's
// values); empty when none.
QString deviceIdDoCorpo(const QByteArray &corpo, bool form);

// ---- Answers to on-line identifications --------------------------------------------------
// E "7" or "6", P the person (empty: 0), N the name (escaped). With "7" the action is given
// by the form; with "6" the action list is empty.
QByteArray respostaSingle(const QString &evento, const QString &pessoa, const QString &nome,
                          const QString &releSecundario);
QByteArray respostaIdBox(const QString &evento, const QString &pessoa, const QString &nome, int rele);
// The relay is swapped 1<->2 when invertido is "S".
QByteArray respostaIdBlock(const QString &evento, const QString &pessoa, const QString &nome,
                           const QString &invertido, int rele);
// "clockwise", "anticlockwise", "both" for 1, 2, 3; empty otherwise.
QString sentidoCatraca(int rele);

// ---- Commands ---------------------------------------------------------------------------
QByteArray comandoSingle();
QByteArray comandoIdBox(int rele);
// Relay 1..3 turns the turnstile, 4 opens the collector; nothing for any other.
std::optional<QByteArray> comandoIdBlock(int rele);
// The station's clock, each part without leading zeros.
QByteArray corpoRelogio(const QDateTime &agora);
// A page of stored logs after the id `depois`, in id order.
QByteArray corpoCarregarLogs(const QString &objeto, qint64 depois, int limite);
// Removes the stored logs up to and including the id `ate`.
QByteArray corpoApagarLogs(const QString &objeto, qint64 ate);

// A session token as the status log shows it: its first 4 characters and asterisks.
QString mascararSessao(const QString &sessao);

} // namespace velmor::controlid
