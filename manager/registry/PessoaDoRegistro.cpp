#include "PessoaDoRegistro.h"

#include "Db.h"
#include "ListVal.h"
#include "LookupUnidade.h"
#include "Mensagem.h"
#include "RegistroTabela.h"
#include "VelmorMain.h"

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

QToolButton *botaoLookup(QWidget *parent, const char *nome)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(nome));
    b->setText(QStringLiteral("..."));
    return b;
}

bool escolherPessoaAtiva(QString *id, QString *nome)
{
    VelmorMain::auxDeBotao = QStringLiteral("S");
    if (!LV(30, QStringLiteral("NM_PESSOA_PES"),
            QStringLiteral("Select NM_PESSOA_PES AS NOME, ID_CODIGO_PES AS CODIGO, ID_CODIGO_UNI_PES AS UNIDADE FROM PESSOA "
                           "WHERE CD_STATUS_PES = \"ATIVO\""),
            QString(), VelmorMain::auxDeBotao, QStringLiteral("order by 1"), QStringLiteral("S"), QStringLiteral("S"), 0))
        return false;
    *id = RET(2);
    *nome = RET(1);
    return true;
}

NomeConsulta nomeConsulta(QWidget *parent, bool digitavel)
{
    NomeConsulta n;
    n.linha = new QWidget(parent);
    auto *l = new QHBoxLayout(n.linha);
    l->setContentsMargins(0, 0, 0, 0);
    n.nome = new QLineEdit(n.linha);
    n.nome->setObjectName(QStringLiteral("edtNomeConsulta"));
    n.nome->setReadOnly(!digitavel);
    n.pessoa = botaoLookup(n.linha, "btnPessoaConsulta");
    n.unidade = botaoLookup(n.linha, "btnUnidadeConsulta");
    l->addWidget(n.nome, 1);
    l->addWidget(n.pessoa);
    l->addWidget(n.unidade);
    return n;
}

CamposPessoa::CamposPessoa(QWidget *parent, bool comUnidade) : QWidget(parent)
{
    auto *l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    m_nome = new QLineEdit(this);
    m_nome->setObjectName(QStringLiteral("edtNomePessoa"));
    m_nome->setReadOnly(true);
    m_btnPessoa = botaoLookup(this, "btnPessoa");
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
        m_btnUnidade = botaoLookup(this, "btnUnidade");
        l->addWidget(m_btnUnidade);
    }
}

void CamposPessoa::mostrarLinha(const QVariantMap &linha, const QString &colunaPessoa)
{
    m_id = RegistroTabela::texto(linha.value(colunaPessoa));
    m_status = RegistroTabela::texto(linha.value(PessoaDoRegistro::kStatus));
    m_nome->setText(RegistroTabela::texto(linha.value(PessoaDoRegistro::kNome)));
    for (int i = 0; i < 3; ++i)
        m_unidade[i]->setText(RegistroTabela::texto(linha.value(PessoaDoRegistro::unidade(i + 1))));
}

void CamposPessoa::lerLinha(QVariantMap &linha, const QString &colunaPessoa) const
{
    linha.insert(colunaPessoa, m_id.isEmpty() ? QVariant() : QVariant(m_id.toLongLong()));
    linha.insert(PessoaDoRegistro::kNome, m_nome->text());
    linha.insert(PessoaDoRegistro::kStatus, m_status);
    for (int i = 0; i < 3; ++i)
        linha.insert(PessoaDoRegistro::unidade(i + 1), m_unidade[i]->text());
}

bool CamposPessoa::escolher(const QSqlDatabase &db, const QString &id)
{
    const PessoaDoRegistro::Mostrada p = PessoaDoRegistro::ler(db, id);
    if (!p.ok)
        return false;
    m_id = id;
    m_status = p.status;
    mostrar(p.nome, p.unidade);
    return true;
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
