#pragma once
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace velmor::monitor {

// What the main window reads and writes in the database, and the decisions it takes from it.

// Distinct controller families (ID_CODIGO_CTL_EQT) of the enabled, active equipment with an
// active type. *ok false, with the statement in *sql, when the read fails.
QList<int> familiasEmUso(const QSqlDatabase &db, bool *ok, QString *sql = nullptr);

// Which windows Validar_Server opens, in order, and whether the monitor runs in Bravas mode
// (family 2 present: decided on every pass, never carried over from an earlier one).
struct PlanoJanelas {
    bool temBravas = false;
    QList<int> abrir;            // tags, in opening order
    QList<int> esconderBotoes;   // menu buttons hidden by this pass
};
PlanoJanelas planejarJanelas(const QList<int> &familias, bool controlaVisitante);

// The station's own address among the host name and its IPv4 addresses: the first entry
// that lies in the gateway's network (gatewayPrefix is "192.168.0" for 192.168.0.1).
// The whole first three groups must match: "192.168.1" does not match 192.168.10.5.
QString escolherEnderecoLocal(const QString &gatewayPrefix, const QStringList &entradas);

// Host name followed by the host's IPv4 addresses (auxIPsLocal).
QStringList enderecosLocais();

// Writes CD_GATEWAY_PAR and CD_IP_SERVIDOR_PAR into the one PARAMETROS row.
bool gravarEnderecoServidor(const QSqlDatabase &db, const QString &gateway, const QString &ip,
                            QString *sql = nullptr);

} // namespace velmor::monitor
