#include "OpcoesCliente.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace velmor {

namespace {
// A value of the option file, quoted, with the escapes the client reads back.
QByteArray valorOpcao(const QString &s)
{
    QString out = s;
    out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    out.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return (QLatin1Char('"') + out + QLatin1Char('"')).toUtf8();
}
} // namespace

QTemporaryFile *arquivoOpcoesCliente(const ContaCliente &conta, QObject *parent)
{
    auto *f = new QTemporaryFile(QDir::tempPath() + QStringLiteral("/velmor-cliente-XXXXXX.cnf"), parent);
    // The mode is set before the password is written.
    if (!f->open() || !f->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        delete f;
        return nullptr;
    }
    QByteArray cnf = "[client]\n";
    cnf += "user=" + valorOpcao(conta.usuario) + '\n';
    cnf += "password=" + valorOpcao(conta.senha) + '\n';
    cnf += "host=" + valorOpcao(conta.host) + '\n';
    cnf += "port=" + QByteArray::number(conta.porta) + '\n';
    if (f->write(cnf) != cnf.size() || !f->flush()) {
        delete f;
        return nullptr;
    }
    return f;
}

QString programaClienteBanco()
{
    QString found = QStandardPaths::findExecutable(QStringLiteral("mariadb"));
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(QStringLiteral("mysql"));
    return found.isEmpty() ? QStringLiteral("mariadb") : found;
}

} // namespace velmor
