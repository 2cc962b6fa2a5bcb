#pragma once
#include <QDateTime>
#include <QString>

// How the Hikvision window reads the events its terminals push: which events go on and
// how, the person's kind, the credential each kind of recognition names, and the critique.
// Pure functions.

namespace velmor::hikvision {

inline const QString cm_Programa = QStringLiteral("btnHikvision");

// The members of one pushed event, as text ("#ERRO#" for a missing one).
struct EventoHik {
    QString major, minor;
    QString ip;          // the terminal's address as the event states it
    QString dateTime;
    QString pessoa;      // employeeNoString
    QString leitor;      // cardReaderNo
    QString cartao;      // cardNo, empty when the event has none
    QString porta;       // doorNo
};
EventoHik lerEvento(const QString &json);

enum class Tratamento {
    Panico,          // an alarm "PI"
    Acesso,          // an access the terminal decided
    AcessoSemPessoa, // a face it does not know ("DD")
    PortaExterna,    // a door opened from outside ("LM")
    Ignorado,        // a known event of no interest
    Desconhecido,    // a type the window does not know: logged
    Alarme           // another alarm: dropped with a quiet log line
};
Tratamento tratamento(const QString &major, const QString &minor);

// "V" for a visitor ("N/C", "0" or from 50001), "P" for a person, "" when it is no number.
QString tipoPessoa(const QString &pessoa);

// The credential type and code a person's recognition names; false for minor types that
// name none.
bool credencial(const QString &minor, const QString &cartao, QString *tipo, QString *codigo);

// The critique of an access event; empty for a minor type that has none.
QString critica(const QString &minor, bool panico);

// The event's time: its first 19 characters as an ISO date-time without zone, so the
// terminal's local time is taken unchanged. Invalid when unreadable.
QDateTime lerDataHora(const QString &dateTime);

} // namespace velmor::hikvision
