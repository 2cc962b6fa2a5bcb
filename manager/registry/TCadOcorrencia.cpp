#include "TCadOcorrencia.h"

#include "Funcoes.h"
#include "JanelaRegistro.h"
#include "ListVal.h"
#include "LookupUnidade.h"
#include "Mensagem.h"
#include "PessoaDoRegistro.h"
#include "VelmorMain.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

namespace velmor {

namespace {
const QString kPes = QStringLiteral("ID_CODIGO_PES_OCO");
const QString kTipo = QStringLiteral("TP_OCORRENCIA_OCO");
const QString kTexto = QStringLiteral("DS_OCORRENCIA_OCO");
const QStringList kTipos{QStringLiteral("OCORRENCIA"), QStringLiteral("RECLAMACAO"), QStringLiteral("TURNO"),
                         QStringLiteral("OUTROS")};

QString texto(const QVariant &v) { return RegistroTabela::texto(v); }
} // namespace

DescricaoCadastro TCadOcorrencia::descricaoTela()
{
    DescricaoCadastro d = DescricaoCadastro::de(47, QStringLiteral("btnOcorrencia"), QStringLiteral("Cadastro de Ocorrências"),
                                                QStringLiteral("Ocorrências"), QStringLiteral("OCORRENCIA"),
                                                QStringLiteral("OCO"));
    d.detalhe();
    ColunaCadastro id = ColunaCadastro::leitura(QStringLiteral("ID_CODIGO_OCO"), QStringLiteral("Código"));
    id.rotulo = QStringLiteral("Código :");
    ColunaCadastro data = ColunaCadastro::leitura(QStringLiteral("TS_CADASTRO_OCO"), QStringLiteral("Data"));
    data.rotulo = QStringLiteral("Data :");
    data.naGrade = false;
    d.colunas = {id, ColunaCadastro::leitura(PessoaDoRegistro::kNome, QStringLiteral("Nome da Pessoa"), false), data};
    d.cargaSoAtivos = true;
    d.cargaEscreveQtde = false;
    d.msgFalhaGravacao = PessoaDoRegistro::kNaoAtualizado;
    d.msgExclusaoOk.clear();
    d.msgSemExclusao = d.msgFalhaExclusao;
    d.msgConsultaVazia = QStringLiteral("Não existe registros para serem exibidos!");
    return d;
}

TCadOcorrencia::TCadOcorrencia(QWidget *parent) : CadastroFrame(descricaoTela(), parent)
{
    setObjectName(QStringLiteral("Cad_F_Ocorrencia"));
    QGridLayout *g = formCadastro();
    QWidget *area = pnCadastro();
    int r = g->rowCount();
    m_pessoa = new CamposPessoa(area, false);
    g->addWidget(new QLabel(QStringLiteral("Pessoa :"), area), r, 0);
    g->addWidget(m_pessoa, r++, 1);
    m_statusPessoa = new QLabel(area);
    m_statusPessoa->setObjectName(QStringLiteral("lbStatusPessoa"));
    g->addWidget(new QLabel(QStringLiteral("Status :"), area), r, 0);
    g->addWidget(m_statusPessoa, r++, 1);
    m_tipo = new QComboBox(area);
    m_tipo->setObjectName(QStringLiteral("cbTipoOcorrencia"));
    m_tipo->addItems(kTipos);
    m_tipo->setCurrentIndex(-1);
    g->addWidget(new QLabel(QStringLiteral("Tipo Ocorrência  :"), area), r, 0);
    g->addWidget(m_tipo, r++, 1);
    m_texto = new QPlainTextEdit(area);
    m_texto->setObjectName(QStringLiteral("edtOcorrencia"));
    g->addWidget(new QLabel(QStringLiteral("Ocorrência :"), area), r, 0);
    g->addWidget(m_texto, r++, 1);

    QFormLayout *f = formConsulta();
    QWidget *pn = pnConsulta();
    const NomeConsulta nome = nomeConsulta(pn, true);
    m_cNome = nome.nome;
    QToolButton *cPessoa = nome.pessoa, *cUnidade = nome.unidade;
    f->addRow(QStringLiteral("Nome Pessoa :"), nome.linha);
    m_cIdPessoa = new QLineEdit(pn);
    m_cIdPessoa->setObjectName(QStringLiteral("edtIdPessoaConsulta"));
    soNumeros(m_cIdPessoa);
    f->addRow(QStringLiteral("ID Pessoa :"), m_cIdPessoa);
    auto *unidade = new QWidget(pn);
    auto *lu = new QHBoxLayout(unidade);
    lu->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 3; ++i) {
        lu->addWidget(new QLabel(cabecalhoUnidade(i + 1), unidade));
        m_cUnidade[i] = new QLabel(unidade);
        lu->addWidget(m_cUnidade[i]);
    }
    f->addRow(QString(), unidade);
    m_cTipo = new QComboBox(pn);
    m_cTipo->addItem(QString());
    m_cTipo->addItems(kTipos);
    f->addRow(QStringLiteral("Tipo Ocorrência  :"), m_cTipo);

    connect(m_pessoa->btnPessoa(), &QToolButton::clicked, this, [this] {
        QString id, nome;
        if (escolherPessoaAtiva(&id, &nome))
            escolherPessoa(id);
    });
    connect(cPessoa, &QToolButton::clicked, this, [this] {
        QString id, nome;
        if (escolherPessoaAtiva(&id, &nome))
            escolherPessoaConsulta(id, nome);
    });
    connect(cUnidade, &QToolButton::clicked, this, [this] {
        UnidadeEscolhida u;
        if (escolherUnidadeAtiva(&u))
            escolherUnidadeConsulta(u.id, u.codigo[0], u.codigo[1], u.codigo[2]);
    });

    setMinimumWidth(673);
    iniciar();
}

QString TCadOcorrencia::selecao() const
{
    return QStringLiteral("SELECT X.*, ") + PessoaDoRegistro::colunas(QStringLiteral("X.ID_CODIGO_PES_OCO"))
           + QStringLiteral(" FROM OCORRENCIA X") + PessoaDoRegistro::juncao(QStringLiteral("X.ID_CODIGO_PES_OCO"));
}

QString TCadOcorrencia::sqlCarga() const
{
    return selecao() + QStringLiteral(" WHERE X.CD_STATUS_OCO = \"ATIVO\"") + ordem();
}

QString TCadOcorrencia::sqlConsulta() const
{
    // Only occurrences whose person exists, as a join with PESSOA gives them.
    QString sql = selecao() + QStringLiteral(" WHERE PDR.ID_CODIGO_PES IS NOT NULL AND X.CD_STATUS_OCO = \"ATIVO\"");
    bool ok = false;
    // The id wins over the name; typed texts go in as literals only.
    if (const qlonglong id = m_cIdPessoa->text().toLongLong(&ok); ok)
        sql += QStringLiteral(" AND PDR.ID_CODIGO_PES = %1").arg(id);
    else
        sql += SqlForm(sql, QStringLiteral("PDR.NM_PESSOA_PES"), m_cNome->text(), QStringLiteral("LIKE"), QStringLiteral("="),
                       VelmorMain::auxBanco);
    if (m_cTipo->currentIndex() > 0)
        sql += QStringLiteral(" AND X.TP_OCORRENCIA_OCO = \"%1\"").arg(m_cTipo->currentText());
    if (const qlonglong uni = m_unidadeFiltro.toLongLong(&ok); ok)
        sql += QStringLiteral(" AND PDR.ID_CODIGO_UNI_PES = %1").arg(uni);
    return sql + ordem();
}

bool TCadOcorrencia::preencherNovo(QVariantMap &)
{
    m_pessoa->edtNome()->setFocus();
    return true;
}

bool TCadOcorrencia::conferir(const QVariantMap &l)
{
    QString falta;
    if (texto(l.value(kTipo)).isEmpty())
        falta = QStringLiteral("Falta identificar o Tipo de Ocorrência!");
    else if (texto(l.value(kPes)).isEmpty())
        falta = QStringLiteral("Falta identificar a Pessoa geradora da Ocorrência!");
    if (falta.isEmpty())
        return true;
    ShowMessage(falta);
    ShowMessage(PessoaDoRegistro::kNaoAtualizado);
    return false;
}

void TCadOcorrencia::mostrarCampos(const QVariantMap &l)
{
    CadastroFrame::mostrarCampos(l);
    m_pessoa->mostrarLinha(l, kPes);
    m_statusPessoa->setText(m_pessoa->status());
    m_tipo->setCurrentIndex(m_tipo->findText(texto(l.value(kTipo))));
    m_texto->setPlainText(texto(l.value(kTexto)));
}

void TCadOcorrencia::lerCampos(QVariantMap &l) const
{
    m_pessoa->lerLinha(l, kPes);
    l.insert(kTipo, m_tipo->currentIndex() < 0 ? QVariant() : QVariant(m_tipo->currentText()));
    l.insert(kTexto, m_texto->toPlainText());
}

void TCadOcorrencia::escolherPessoa(const QString &id)
{
    if (m_pessoa->escolher(conexao(), id))
        m_statusPessoa->setText(m_pessoa->status());
}

void TCadOcorrencia::escolherPessoaConsulta(const QString &id, const QString &nome)
{
    m_cIdPessoa->setText(id);
    m_cNome->setText(nome);
}

void TCadOcorrencia::escolherUnidadeConsulta(const QString &id, const QString &c1, const QString &c2, const QString &c3)
{
    m_unidadeFiltro = id;
    m_cUnidade[0]->setText(c1);
    m_cUnidade[1]->setText(c2);
    m_cUnidade[2]->setText(c3);
}

void TCadOcorrencia::Consultar()
{
    m_unidadeFiltro.clear();
    CadastroFrame::Consultar();
}

void TCadOcorrencia::Limpar()
{
    m_cIdPessoa->clear();
    m_cNome->clear();
    escolherUnidadeConsulta(QString(), QString(), QString(), QString());
    m_cTipo->setCurrentIndex(0);
}

VELMOR_REGISTRAR_JANELA(47, TCadOcorrencia)

} // namespace velmor
