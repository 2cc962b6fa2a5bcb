#include "ImportacaoColagem.h"

#include "ConexaoTrabalho.h"
#include "Db.h"
#include "Funcoes.h"
#include "Validacao.h"

#include <QDir>
#include <QFile>

namespace velmor {

namespace {

QVariant numeroOuNulo(const QString &s)
{
    bool ok = false;
    const qlonglong n = s.trimmed().toLongLong(&ok);
    return ok ? QVariant(n) : QVariant(QMetaType(QMetaType::LongLong));
}

QString erroSql(const QString &sql)
{
    return QStringLiteral("Erro Sql\r") + sql;
}

const QString kInserirUnidade = QStringLiteral(
    "INSERT INTO UNIDADES (CD_UNIDADE1_UNI, CD_UNIDADE2_UNI, CD_UNIDADE3_UNI, DS_ENDERECO_UNI, CD_STATUS_UNI, QT_VAGAS_UNI, "
    "QT_VAGAS_OCUPADA_UNI, CD_USU_CAD_UNI, TS_CADASTRO_UNI, CD_USU_ULT_ATU_UNI, TS_ULT_ATU_UNI) "
    "VALUES (?, ?, ?, ?, 'ATIVO', 0, 0, ?, NOW(), ?, NOW())");

} // namespace

ResultadoImportacao importarUnidades(const QString &conexaoOrigem, const QList<QStringList> &linhas, int usuario)
{
    ResultadoImportacao r;
    ConexaoTrabalho c(conexaoOrigem, QStringLiteral("velmor_imp_unidades"));
    if (!c.ok()) {
        r.mensagens << erroSql(kInserirUnidade);
        return r;
    }
    for (const QStringList &l : linhas) {
        SqlQuery q(c.db());
        if (!q.exec(kInserirUnidade, {Db::text(l.value(0)), Db::text(l.value(1)), Db::text(l.value(2)),
                                      Db::text(l.value(3).left(150)), usuario, usuario})) {
            r.mensagens << erroSql(kInserirUnidade);
            return r;
        }
        ++r.gravados;
    }
    r.concluida = true;
    return r;
}

ResultadoImportacao importarPessoas(const QString &conexaoOrigem, const QList<QStringList> &linhas,
                                    const OpcoesImportacaoPessoas &o)
{
    ResultadoImportacao r;
    ConexaoTrabalho c(conexaoOrigem, QStringLiteral("velmor_imp_pessoas"));
    const QString inserirPessoa = QStringLiteral(
        "INSERT INTO PESSOA (ID_CODIGO_UNI_PES, ID_CODIGO_ROT_PES, ID_CODIGO_GRH_PES, ID_CODIGO_PRT_PES, NM_PESSOA_PES, "
        "DS_OBS_PES, CD_TIPO_PES, CD_STATUS_PES, IC_NIVEL_ACES1_PES, IC_NIVEL_ACES2_PES, IC_NIVEL_ACES3_PES, "
        "CD_PESSOA_ORDAL_PES, DT_VALIDADE_DE_PES, DT_VALIDADE_ATE_PES, CD_USU_CAD_PES, TS_CADASTRO_PES, "
        "CD_USU_ULT_ATU_PES, TS_ULT_ATU_PES) VALUES (?, ?, ?, ?, ?, ?, 'C', 'ATIVO', 'A', 'A', 'A', ?, "
        "'2024-01-01 00:00:00', '2032-01-01 00:00:00', ?, NOW(), ?, NOW())");
    if (!c.ok()) {
        r.mensagens << erroSql(inserirPessoa);
        return r;
    }
    const QSqlDatabase db = c.db();
    TdmValidacoes validacoes(db, TdmValidacoes::Avisos::Log);
    validacoes.auxUsuario = o.usuario;

    for (const QStringList &l : linhas) {
        const QString u1 = l.value(2), u2 = l.value(3), u3 = l.value(4);
        if (!Db::begin(db)) {
            r.mensagens << erroSql(inserirPessoa);
            return r;
        }
        // The unit: the one with these parts (a missing third part matches), else a new one.
        QVariant unidade;
        const QString buscaUnidade = QStringLiteral(
            "SELECT ID_CODIGO_UNI FROM UNIDADES WHERE CD_UNIDADE1_UNI = ? AND CD_UNIDADE2_UNI = ? "
            "AND (CD_UNIDADE3_UNI = ? OR CD_UNIDADE3_UNI IS NULL)");
        SqlQuery qu(db);
        if (!qu.exec(buscaUnidade, {Db::text(u1), Db::text(u2), Db::text(u3)})) {
            r.mensagens << QStringLiteral("Erro Sql") + buscaUnidade;
        } else if (qu.countRows() == 1) {
            qu.next();
            unidade = qu.value(0);
        } else {
            SqlQuery qi(db);
            if (qi.exec(kInserirUnidade, {Db::text(u1), Db::text(u2), Db::text(u3), QVariant(QMetaType(QMetaType::QString)),
                                          o.usuario, o.usuario}))
                unidade = qi.lastInsertId();
            else
                r.mensagens << QStringLiteral("Erro cadastro -> Unidade 1 : ") + u1 + QStringLiteral(" -> Unidade 2 : ") + u2
                                   + QStringLiteral(" -> Unidade 3 : ") + u3;
        }
        // The kinship by its description; none: 0.
        qlonglong parentesco = 0;
        const QString buscaParentesco =
            QStringLiteral("SELECT ID_CODIGO_PRT FROM PARENTESCO WHERE CD_STATUS_PRT = 'ATIVO' AND DS_PARENTESCO_PRT = ?");
        SqlQuery qp(db);
        if (!qp.exec(buscaParentesco, {Db::text(l.value(10))}))
            r.mensagens << QStringLiteral("Erro Sql \r") + buscaParentesco;
        else if (qp.next())
            parentesco = qp.value(0).toLongLong();

        SqlQuery qs(db);
        if (!qs.exec(inserirPessoa,
                     {unidade.isValid() ? unidade : QVariant(QMetaType(QMetaType::LongLong)), numeroOuNulo(l.value(5)),
                      numeroOuNulo(l.value(7)), parentesco, Db::text(RemoverAcentos(l.value(1)).toUpper()),
                      Db::text(l.value(19)), Db::text(l.value(0)), o.usuario, o.usuario})) {
            Db::rollback(db);
            r.mensagens << erroSql(inserirPessoa);
            return r;
        }
        // This connection's own insert: another station's person can never be taken for it.
        const QString id = QString::number(qs.lastInsertId());
        if (!l.value(0).isEmpty() && o.criarFacial
            && !validacoes.Validacao_Cria_Dispositivo(QStringLiteral("btnImpPessoas"), id, QStringLiteral("2"),
                                                      QStringLiteral("0"), QStringLiteral("0"), QString::number(o.usuario))) {
            Db::rollback(db);
            r.mensagens << QStringLiteral("Importação não foi concluída!");
            return r;
        }
        // Personal data, when any of the six is filled.
        const QString email = l.value(11), celular = l.value(12), fixo = l.value(13), cpf = l.value(14), rg = l.value(15),
                      nascimento = l.value(16);
        if (!(email + celular + fixo + cpf + rg + nascimento).isEmpty()) {
            const QString inserirCryp = QStringLiteral(
                "INSERT INTO PESSOA_CRYP (ID_CODIGO_PSC, CD_USU_CAD_PSC, TS_CADASTRO_PSC, CD_USU_ULT_ATU_PSC, TS_ULT_ATU_PSC) "
                "VALUES (?, ?, NOW(), ?, NOW())");
            const QString cifrar = QStringLiteral(
                "UPDATE PESSOA_CRYP SET DS_EMAIL_PSC = AES_ENCRYPT(?, ?), NR_TELEFONE_CEL_PSC = AES_ENCRYPT(?, ?), "
                "NR_TELEFONE_PSC = AES_ENCRYPT(?, ?), NR_CPF_PSC = AES_ENCRYPT(?, ?), NR_RG_PSC = AES_ENCRYPT(?, ?), "
                "DT_NASCIMENTO_PSC = AES_ENCRYPT(?, ?) WHERE ID_CODIGO_PSC = ?");
            SqlQuery qc(db);
            if (!qc.exec(inserirCryp, {id.toLongLong(), o.usuario, o.usuario})) {
                r.mensagens << erroSql(inserirCryp);
            } else {
                const QVariant k = Db::text(o.chave);
                SqlQuery qk(db);
                if (!qk.exec(cifrar, {Db::text(email), k, Db::text(celular), k, Db::text(fixo), k, Db::text(cpf), k,
                                      Db::text(rg), k, Db::text(nascimento), k, id.toLongLong()}))
                    r.mensagens << erroSql(cifrar);
            }
        }
        if (!Db::commit(db)) {
            Db::rollback(db);
            r.mensagens << erroSql(inserirPessoa);
            return r;
        }
        ++r.gravados;
        // The photo, once the person is stored; an existing photo is kept.
        if (!l.value(0).isEmpty()) {
            const QString fonte = QDir(o.origem).filePath(l.value(0) + QStringLiteral(".jpg"));
            const QString alvo = QDir(o.destino).filePath(id + QStringLiteral(".jpg"));
            if (QFile::exists(fonte) && !QFile::exists(alvo)) {
                QDir().mkpath(o.destino);
                QFile::copy(fonte, alvo);
            }
        }
    }
    r.mensagens << QStringLiteral("Importação realizada com Sucesso!");
    r.concluida = true;
    return r;
}

QList<PessoaEncontrada> pessoasPorPrefixo(const QString &conexao, const QString &nome, QString *erroSql)
{
    QList<PessoaEncontrada> r;
    QString prefixo = nome.left(15);
    prefixo.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    prefixo.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    prefixo.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    const QString sql = QStringLiteral("SELECT ID_CODIGO_PES, NM_PESSOA_PES FROM PESSOA WHERE NM_PESSOA_PES LIKE ? "
                                       "ORDER BY NM_PESSOA_PES");
    SqlQuery q(QSqlDatabase::database(conexao, false));
    if (!q.exec(sql, {Db::text(prefixo + QLatin1Char('%'))})) {
        if (erroSql)
            *erroSql = sql;
        return r;
    }
    while (q.next())
        r << PessoaEncontrada{q.text(0), q.text(1)};
    return r;
}

} // namespace velmor
