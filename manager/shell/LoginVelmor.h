#pragma once
#include <QList>
#include <QMap>
#include <QSqlDatabase>
#include <QString>

namespace velmor {

// The operator as the login reads it.
struct OperadorLogin {
    int id = 0;
    int grupo = 0;
    QString login;
    QString nome;
    bool primeiroAcesso = false;
    // Section flags by column (IC_CONFIGURACAO_USU ... IC_AUTORIZACAO_USU), as stored.
    QMap<QString, QString> secoes;
};

// One row of a group's menu rights.
struct LinhaMenu {
    QString botao;       // PROGRAMA.CD_BOTAO_MENU_PRO
    QString menu;        // PROGRAMA.CD_MENU_PRO
    int ordem = 0;
    QString permissao;   // GRUPO_USUARIO_PROG.IC_PERMISSAO_GUP
};

// Login, password change and menu rights of the management program, on the main connection.
// Passwords are kept as salted hashes; a password still stored in the old reversible form is
// accepted once and rewritten as a hash.
class LoginVelmor {
public:
    enum class Resultado {
        Vazio,          // login or password empty: nothing happens
        NaoEncontrado,  // not exactly one active operator: "Usuário e senha Inválidos!"
        SenhaErrada,    // "Senha ou Usuário Inválidos!"
        TrocarSenha,    // first access or "Trocar Senha" ticked: the change comes first
        Ok,
        ErroSql,        // "Erro Sql", a line break and the statement
    };

    explicit LoginVelmor(const QSqlDatabase &db);

    // The login text as the field keeps it: upper case.
    static QString normalizarLogin(const QString &login) { return login.toUpper(); }

    Resultado conferir(const QString &login, const QString &senha, bool trocarSenha, OperadorLogin *operador);
    // Stores the new password (hashed) and clears the first-access flag.
    bool trocarSenha(const QString &login, const QString &novaSenha);
    // The group's rows of GRUPO_USUARIO_PROG with their programs in the menu, in menu order.
    bool lerMenu(int grupo, QList<LinhaMenu> *linhas);
    // The menu buttons of the programs for which the group has no rights row.
    bool lerSemDireito(int grupo, QStringList *botoes);

    // The statement of the last failure, for the "Erro Sql" message.
    QString sqlErro() const { return m_sqlErro; }

    // The six section flags and the section word each shows.
    static const QList<QPair<QString, QString>> &colunasSecao();

private:
    QSqlDatabase m_db;
    QString m_sqlErro;
};

} // namespace velmor
