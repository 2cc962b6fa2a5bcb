#pragma once
// Helpers shared by the source files of the data module; not for other callers.
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace velmor::validacao {

// Program name of every log line the data module writes.
inline const QString kPrograma = QStringLiteral("dmValidacoes");
// The event-time text "dd/mm/yyyy hh:nn:ss" as the database converts it.
inline const QString kFormatoEvento = QStringLiteral("'%d/%m/%Y %H:%i:%s'");

QString textoDe(const QVariant &v);

// A numeric value given as text, bound as a number. An empty text is 0 (what the server
// stored for it before strict mode); any other non-number is bound as given, so that the
// server refuses it and the caller learns of it.
QVariant numero(const QString &valor);

// A table or column name fit to be placed in a statement.
bool identificadorSql(const QString &nome);

// The SQL for a time given by a caller: NOW() for the database's current time, otherwise
// a bound "dd/mm/yyyy hh:nn:ss" (appended to valores).
QString tempoSql(const QString &valor, QVariantList &valores);

// A reader or level number from 1 to maximo given as text; 0 when it is anything else.
// Column names are built only from this number.
inline int leitorValido(const QString &valor, int maximo)
{
    bool ok = false;
    const int n = valor.trimmed().toInt(&ok);
    return ok && n >= 1 && n <= maximo ? n : 0;
}

// The DISPOSITIVO_TIPOS column holding a credential type's code on a make's equipment:
// "ZK", "HK", "ITB" and "CTI" (Control iD); empty for any other make.
QString colunaCodigoFabricante(const QString &fabrica);

} // namespace velmor::validacao
