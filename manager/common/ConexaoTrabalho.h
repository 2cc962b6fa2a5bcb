#pragma once
#include <QSqlDatabase>
#include <QString>

namespace velmor {

// A connection of a worker thread, cloned from a connection of the program by its name, opened
// with the session settings, and closed and removed when the object goes (on the same thread).
class ConexaoTrabalho {
public:
    explicit ConexaoTrabalho(const QString &origem, const QString &prefixo = QStringLiteral("velmor_trabalho"));
    ~ConexaoTrabalho();
    ConexaoTrabalho(const ConexaoTrabalho &) = delete;
    ConexaoTrabalho &operator=(const ConexaoTrabalho &) = delete;

    bool ok() const { return m_ok; }
    QString erro() const { return m_erro; }
    QSqlDatabase db() const;

private:
    QString m_nome;
    bool m_ok = false;
    QString m_erro;
};

} // namespace velmor
