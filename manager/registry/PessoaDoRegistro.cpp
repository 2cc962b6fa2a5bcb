#include "PessoaDoRegistro.h"

#include "Db.h"
#include "LookupUnidade.h"
#include "Mensagem.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QToolButton>

namespace velmor {

namespace PessoaDoRegistro {

QString colunas(const QString &colunaPessoa)
{
    return QStringLiteral(
               "COALESCE(PDR.NM_PESSOA_PES, CONCAT(\"Código \", %1, \" não localizado\")) AS %2, "
               "COALESCE(PDR.CD_STATUS_PES, \"\") AS %3, UDR.CD_UNIDADE1_UNI AS %4, UDR.CD_UNIDADE2_UNI AS %5, "
               "UDR.CD_UNIDADE3_UNI AS %6")
        .arg(colunaPessoa, kNome, kStatus, unidade(1), unidade(2), unidade(3));
}

QString juncao(const QString &colunaPessoa)
{
    return QStringLiteral(" LEFT JOIN PESSOA PDR ON PDR.ID_CODIGO_PES = %1"
                          " LEFT JOIN UNIDADES UDR ON UDR.ID_CODIGO_UNI = PDR.ID_CODIGO_UNI_PES")
        .arg(colunaPessoa);
}

Mostrada ler(const QSqlDatabase &db, const QString &id)
{
    Mostrada m;
    const QString sql = QStringLiteral("SELECT NM_PESSOA_PES, ID_CODIGO_UNI_PES, CD_STATUS_PES FROM PESSOA WHERE ID_CODIGO_PES = ?");
    SqlQuery q(db);
    if (!q.exec(sql, {id.toLongLong()})) {
        ShowMessage(QStringLiteral("Erro Sql\r") + sql);
        m.ok = false;
        return m;
    }
    if (q.countRows() != 1 || !q.next()) {
        m.nome = QStringLiteral("Código %1 não localizado").arg(id);
        return m;
    }
    m.nome = q.text(0);
    m.status = q.text(2);
    const QVariant uni = q.value(1);
    if (uni.isNull())
        return m;
    SqlQuery u(db);
    if (!u.exec(QStringLiteral("SELECT CD_UNIDADE1_UNI, CD_UNIDADE2_UNI, CD_UNIDADE3_UNI FROM UNIDADES WHERE ID_CODIGO_UNI = ?"),
                {uni})) {
        for (QString &p : m.unidade)
            p = QStringLiteral("???");
        return m;
    }
    if (u.next())
        for (int i = 0; i < 3; ++i)
            m.unidade[i] = u.text(i);
    return m;
}

} // namespace PessoaDoRegistro

CamposPessoa::CamposPessoa(QWidget *parent, bool comUnidade) : QWidget(parent)
{
    auto *l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    m_nome = new QLineEdit(this);
    m_nome->setObjectName(QStringLiteral("edtNomePessoa"));
    m_nome->setReadOnly(true);
    m_btnPessoa = new QToolButton(this);
    m_btnPessoa->setObjectName(QStringLiteral("btnPessoa"));
    m_btnPessoa->setText(QStringLiteral("..."));
    l->addWidget(m_nome, 1);
    l->addWidget(m_btnPessoa);
    for (int i = 0; i < 3; ++i) {
        l->addWidget(new QLabel(cabecalhoUnidade(i + 1), this));
        m_unidade[i] = new QLabel(this);
        m_unidade[i]->setObjectName(QStringLiteral("lbUnidade%1").arg(i + 1));
        m_unidade[i]->setMinimumWidth(40);
        l->addWidget(m_unidade[i]);
    }
    if (comUnidade) {
        m_btnUnidade = new QToolButton(this);
        m_btnUnidade->setObjectName(QStringLiteral("btnUnidade"));
        m_btnUnidade->setText(QStringLiteral("..."));
        l->addWidget(m_btnUnidade);
    }
}

void CamposPessoa::mostrar(const QString &nome, const QString unidade[3])
{
    m_nome->setText(nome);
    for (int i = 0; i < 3; ++i)
        m_unidade[i]->setText(unidade[i]);
}

void CamposPessoa::limpar()
{
    const QString vazio[3];
    mostrar(QString(), vazio);
}

void soNumeros(QLineEdit *campo)
{
    campo->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), campo));
}

} // namespace velmor
