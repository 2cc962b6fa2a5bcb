#include "LoginVelmor.h"

#include "Db.h"
#include "SenhaOperador.h"

namespace velmor {

LoginVelmor::LoginVelmor(const QSqlDatabase &db) : m_db(db) {}

const QList<QPair<QString, QString>> &LoginVelmor::colunasSecao()
{
    static const QList<QPair<QString, QString>> c = {
        {QStringLiteral("IC_CONFIGURACAO_USU"), QStringLiteral("CONFIGURACAO")},
        {QStringLiteral("IC_UTILITARIO_USU"), QStringLiteral("UTILITARIO")},
        {QStringLiteral("IC_RELATORIO_USU"), QStringLiteral("RELATORIO")},
        {QStringLiteral("IC_CADASTRO_USU"), QStringLiteral("CADASTRO")},
        {QStringLiteral("IC_INFRA_ESTR_USU"), QStringLiteral("INFRA")},
        {QStringLiteral("IC_AUTORIZACAO_USU"), QStringLiteral("AUTORIZA")},
    };
    return c;
}

static QString textoDe(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QString();
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

LoginVelmor::Resultado LoginVelmor::conferir(const QString &loginDigitado, const QString &senha, bool trocar,
                                             OperadorLogin *operador)
{
    m_sqlErro.clear();
    const QString login = normalizarLogin(loginDigitado);
    if (login.isEmpty() || senha.isEmpty())
        return Resultado::Vazio;

    // The old reversible form is read back only to be replaced; the key is the login, bound.
    SqlQuery q(m_db);
    const QString sql = QStringLiteral(
        "SELECT ID_CODIGO_USU, ID_CODIGO_GRU_USU, CD_USUARIO_USU, NM_USUARIO_USU, CD_SENHA_USU, "
        "IC_PRIM_ACESSO_USU, IC_CONFIGURACAO_USU, IC_UTILITARIO_USU, IC_RELATORIO_USU, IC_CADASTRO_USU, "
        "IC_INFRA_ESTR_USU, IC_AUTORIZACAO_USU, CAST(AES_DECRYPT(CD_SENHA_USU, ?) AS char(255)) AS SENHA "
        "FROM USUARIO WHERE CD_STATUS_USU = \"ATIVO\" AND CD_USUARIO_USU = ?");
    if (!q.exec(sql, {login, login})) {
        m_sqlErro = sql;
        return Resultado::ErroSql;
    }
    if (q.countRows() != 1)
        return Resultado::NaoEncontrado;
    q.next();
    const QString armazenada = q.text(QStringLiteral("CD_SENHA_USU"));
    bool confere = false;
    bool reescrever = false;
    if (ehHashSenha(armazenada)) {
        confere = conferirSenhaOperador(senha, armazenada);
    } else {
        const QVariant antiga = q.value(QStringLiteral("SENHA"));
        confere = !antiga.isNull() && textoDe(antiga) == senha;
        reescrever = confere;
    }
    if (!confere)
        return Resultado::SenhaErrada;

    OperadorLogin op;
    op.id = q.value(QStringLiteral("ID_CODIGO_USU")).toInt();
    op.grupo = q.value(QStringLiteral("ID_CODIGO_GRU_USU")).toInt();
    op.login = login;
    op.nome = q.text(QStringLiteral("NM_USUARIO_USU"));
    op.primeiroAcesso = q.text(QStringLiteral("IC_PRIM_ACESSO_USU")) == QLatin1String("S");
    for (const auto &c : colunasSecao())
        op.secoes.insert(c.first, q.text(c.first));

    if (reescrever) {
        SqlQuery u(m_db);
        const QString upd = QStringLiteral("UPDATE USUARIO SET CD_SENHA_USU = ? WHERE ID_CODIGO_USU = ?");
        if (!u.exec(upd, {hashSenhaOperador(senha), op.id})) {
            m_sqlErro = upd;
            return Resultado::ErroSql;
        }
    }
    if (operador)
        *operador = op;
    if (op.primeiroAcesso || trocar)
        return Resultado::TrocarSenha;
    return Resultado::Ok;
}

bool LoginVelmor::trocarSenha(const QString &loginDigitado, const QString &novaSenha)
{
    m_sqlErro.clear();
    const QString sql = QStringLiteral(
        "UPDATE USUARIO SET IC_PRIM_ACESSO_USU = \"N\", CD_SENHA_USU = ? WHERE CD_USUARIO_USU = ?");
    SqlQuery q(m_db);
    if (!q.exec(sql, {hashSenhaOperador(novaSenha), normalizarLogin(loginDigitado)})) {
        m_sqlErro = sql;
        return false;
    }
    return true;
}

bool LoginVelmor::lerMenu(int grupo, QList<LinhaMenu> *linhas)
{
    m_sqlErro.clear();
    const QString sql = QStringLiteral(
        "SELECT PROGRAMA.CD_BOTAO_MENU_PRO, PROGRAMA.CD_MENU_PRO, PROGRAMA.NR_ORDEM_MENU_PRO, "
        "GRUPO_USUARIO_PROG.IC_PERMISSAO_GUP FROM GRUPO_USUARIO_PROG "
        "INNER JOIN PROGRAMA ON PROGRAMA.ID_CODIGO_PRO = GRUPO_USUARIO_PROG.ID_CODIGO_PRO_GUP "
        "WHERE GRUPO_USUARIO_PROG.ID_CODIGO_GRU_GUP = ? AND PROGRAMA.NR_ORDEM_MENU_PRO <> 0 "
        "ORDER BY PROGRAMA.CD_MENU_PRO, PROGRAMA.NR_ORDEM_MENU_PRO");
    SqlQuery q(m_db);
    if (!q.exec(sql, {grupo})) {
        m_sqlErro = sql;
        return false;
    }
    linhas->clear();
    while (q.next()) {
        LinhaMenu l;
        l.botao = q.text(0);
        l.menu = q.text(1);
        l.ordem = q.value(2).toInt();
        l.permissao = q.text(3);
        linhas->append(l);
    }
    return true;
}

bool LoginVelmor::lerSemDireito(int grupo, QStringList *botoes)
{
    m_sqlErro.clear();
    const QString sql = QStringLiteral(
        "SELECT P.CD_BOTAO_MENU_PRO FROM PROGRAMA P WHERE P.NR_ORDEM_MENU_PRO <> 0 AND NOT EXISTS "
        "(SELECT 1 FROM GRUPO_USUARIO_PROG G WHERE G.ID_CODIGO_PRO_GUP = P.ID_CODIGO_PRO AND G.ID_CODIGO_GRU_GUP = ?)");
    SqlQuery q(m_db);
    if (!q.exec(sql, {grupo})) {
        m_sqlErro = sql;
        return false;
    }
    botoes->clear();
    while (q.next())
        botoes->append(q.text(0));
    return true;
}

} // namespace velmor
