#pragma once
#include "OpcoesCliente.h"

#include <QObject>
#include <QString>

class QProcess;
class QTemporaryFile;

namespace velmor {

// Loads a dump into the system's database through the mariadb command-line client: the dump
// is the client's standard input, the account reaches it through a private option file, and
// the client's output and errors are collected. A restore succeeded only when the client ended
// with status 0 and printed no "ERROR".
class RestauracaoBanco : public QObject {
    Q_OBJECT
public:
    struct Opcoes {
        ContaCliente conta;
        QString banco;
        QString cliente;   // empty: the client on the PATH
    };
    // The installation's restore settings (account, server, database).
    static Opcoes opcoesInstalacao();

    explicit RestauracaoBanco(Opcoes opcoes, QObject *parent = nullptr);
    void setOpcoes(Opcoes opcoes) { m_op = std::move(opcoes); }

    // The message that refuses a dump before anything runs, or "" when it may be restored.
    static QString conferirArquivo(const QString &arquivo);

    // Starts the client over the dump; false when it is already running.
    bool iniciar(const QString &arquivo);
    bool rodando() const { return m_proc != nullptr; }

signals:
    // iniciou false: the client could not be started.
    void terminou(bool iniciou, bool ok, const QString &saida);

private:
    void fim(bool iniciou, bool ok);

    Opcoes m_op;
    QProcess *m_proc = nullptr;
    QTemporaryFile *m_opcoes = nullptr;
};

} // namespace velmor
