#pragma once
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace velmor {

// The station file VelmorConfig.ini as the station settings screen edits it, and the grant
// that lets a client computer reach the system database.
namespace ConfiguracaoEstacao {

struct Chave {
    QString rotulo;
    QString chave;
    QStringList lista;   // empty: free text
};
// The keys of the screen, in the order they are written.
const QList<Chave> &chaves();

QMap<QString, QString> ler(const QString &arquivo);
bool gravar(const QString &arquivo, const QMap<QString, QString> &valores);

// A host name, an address or a MariaDB host pattern; nothing that could leave the quotes.
bool hostValido(const QString &host);

// Grants the system database user everything on the system database (only that one), from
// the given host, through a connection as the installation's privileged account to the
// station's data source. The outcome is the statement's real one.
struct ResultadoGrant {
    bool ok = false;
    QString erro;   // for the log; never holds a password
};
ResultadoGrant liberarCliente(const QString &dataSource, const QString &host);

} // namespace ConfiguracaoEstacao

} // namespace velmor
