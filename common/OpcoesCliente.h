#pragma once
#include <QString>

#include <memory>

class QObject;
class QTemporaryFile;

namespace velmor {

// The account with which the mariadb command-line client is started. The password reaches the
// client only through an option file, never on its command line.
struct ContaCliente {
    QString usuario;
    QString senha;
    QString host;
    int porta = 3306;
};

// A [client] option file with the account, readable and writable only by the current user,
// removed when the returned object is destroyed. Null when it cannot be written. The client
// takes it as --defaults-extra-file=<fileName()>.
QTemporaryFile *arquivoOpcoesCliente(const ContaCliente &conta, QObject *parent = nullptr);

// The mariadb (or mysql) client on the PATH; "mariadb" when neither is found.
QString programaClienteBanco();

} // namespace velmor
