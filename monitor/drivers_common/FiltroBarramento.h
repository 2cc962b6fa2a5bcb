#pragma once
#include <QString>
#include <QStringList>

#include <functional>

namespace velmor {
class BusClient;
class RequestQueue;
}

namespace velmor::drivers {

// The bus filter of the driver windows that take only some codes: a filter text such as
// "0002|0004|0028|0040|0043" names the codes; a message is taken when its code (its first
// object's "json") is one of them exactly, so "0003A" is no "0003". A text that is no JSON
// object has no code and is never taken.
bool aceitaMensagem(const QString &filtro, const QString &mensagem, QString *codigo = nullptr);

// Wires a window's bus connection to its queue: every taken message becomes task 999
// (address and request "NULL", 3 s, position 1, the given client) and is shown through
// `registrar`; other messages are dropped without a trace.
void ligarFiltro(BusClient *bus, RequestQueue *fila, const QString &filtro, const QString &client = QString(),
                 std::function<void(const QString &)> registrar = {});

} // namespace velmor::drivers
