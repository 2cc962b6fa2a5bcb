#pragma once
#include <QHash>
#include <QString>
#include <QStringList>

namespace velmor::regras {

// The reader of the access events the engine decides ("0001", "0017", "0018", "0022").
//
// Every field is checked when the message is read, before any statement sees it: ids are
// whole numbers that fit the database's integer columns, the reader is 1 to 4, dates and
// times are in their fixed forms and real, codes and flags have their size, and texts (card
// codes, keypad texts) are short and printable, without quotes, backslashes or control
// characters. A value the server would have converted (an id "9102'" read as 9102) never
// reaches a decision: the whole message fails.
struct EventoLido {
    QString codigo;                    // the message's json code
    QHash<QString, QString> campos;    // the fields that passed their check
    QStringList invalidos;             // names of the fields that are missing or failed
    bool valido() const { return !codigo.isEmpty() && invalidos.isEmpty(); }
    // A field that passed its check, "" otherwise.
    QString operator[](const char *chave) const { return campos.value(QLatin1String(chave)); }
};

// Reads and checks a message of one of the four codes; any other code gives an empty codigo.
EventoLido lerEvento(const QString &mensagem);

// A message as a log line shows it: its first bytes and its size when longer.
QString resumoMensagem(const QString &mensagem);

} // namespace velmor::regras
