#include "TCadAvisoVisitas.h"

#include "CampoData.h"
#include "Db.h"
#include "JanelaRegistro.h"
#include "ListVal.h"
#include "LookupUnidade.h"
#include "Mensagem.h"
#include "VelmorMain.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace velmor {

namespace {
const QString kPessoa = QStringLiteral("ID_CODIGO_PES_VIA");
const QString kIni = QStringLiteral("DT_INI_VALIDADE_VIA");
const QString kFim = QStringLiteral("DT_FIM_VALIDADE_VIA");
const QString kDataFormato = QStringLiteral("dd/MM/yyyy");
const QString kNaoAtualizado = QStringLiteral(
    "Registro não foi Atualizado, verifique se todos os campos obrigatorios estão preenchidos corretamente!");

QString texto(const QVariant &v) { return RegistroTabela::texto(v); }
QVariant dataDe(const QString &t)
{
    const QDate d = QDate::fromString(t, kDataFormato);
    return d.isValid() ? QVariant(d.startOfDay()) : QVariant();
}
} // namespace

DescricaoCadastro TCadAvisoVisitas::descricaoTela()
{
    DescricaoCadastro d = DescricaoCadastro::de(38, QStringLiteral("btnAvisoVisitantes"), QStringLiteral("Aviso para Visitantes"),
                                                QStringLiteral("Aviso para Visitantes"), QStringLiteral("VISITANTE_AVISOS"),
                                                QStringLiteral("VIA"));
    d.detalhe();
    ColunaCadastro id = ColunaCadastro::leitura(QStringLiteral("ID_CODIGO_VIA"), QStringLiteral("Código"));
    ColunaCadastro nome{QStringLiteral("DS_NOME_VIA"), QStringLiteral("Nome do Visitante"), 100};
    nome.rotulo = QStringLiteral("Nome :");
    auto campo = [](const char *coluna, const char *rotulo, int tamanho, const QStringList &opcoes = {}) {
        ColunaCadastro c{QString::fromLatin1(coluna), QString::fromUtf8(rotulo), tamanho, opcoes};
        c.naGrade = false;
        return c;
    };
    d.colunas = {id,
                 nome,
                 campo("TP_DOCUMENTO_VIA", "Tipo Documento :", 10, {QStringLiteral("RG"), QStringLiteral("CPF"), QStringLiteral("OUTRO")}),
                 campo("CD_DOCUMENTO_VIA", "Documento :", 20),
                 campo("DS_AVISO_VIA", "Descrição :", 254),
                 campo("CD_PERMISSAO_VIA", "Permissão :", 10, {QStringLiteral("AVISO"), QStringLiteral("PROIBIDO")})};
    d.colunaDescricao = QStringLiteral("DS_NOME_VIA");
    d.cargaSoAtivos = true;
    d.cargaEscreveQtde = false;
    d.ordemDaTabela = true;
    d.msgFalhaGravacao = kNaoAtualizado;
    return d;
}

QString TCadAvisoVisitas::sqlLista()
{
    // The resident's name and status and the codes of the resident's unit, read with the notices.
    return QStringLiteral(
        "SELECT A.*, P.NM_PESSOA_PES AS AUXDS_NOME_PES, P.CD_STATUS_PES AS AUXCD_STATUS_PES, "
        "U.CD_UNIDADE1_UNI AS AUXDS_UNIDADE1_UNI, U.CD_UNIDADE2_UNI AS AUXDS_UNIDADE2_UNI, "
        "U.CD_UNIDADE3_UNI AS AUXDS_UNIDADE3_UNI FROM VISITANTE_AVISOS A "
        "LEFT JOIN PESSOA P ON P.ID_CODIGO_PES = A.ID_CODIGO_PES_VIA "
        "LEFT JOIN UNIDADES U ON U.ID_CODIGO_UNI = P.ID_CODIGO_UNI_PES WHERE A.CD_STATUS_VIA = \"ATIVO\"");
}

TCadAvisoVisitas::TCadAvisoVisitas(QWidget *parent) : CadastroFrame(descricaoTela(), parent)
{
    setObjectName(QStringLiteral("CadAvisoVisitas"));
    QGridLayout *g = formCadastro();
    QWidget *area = pnCadastro();
    int r = g->rowCount();
    auto linha = [&](const QString &rotulo, QWidget *w) {
        g->addWidget(new QLabel(rotulo, area), r, 0);
        g->addWidget(w, r, 1);
        ++r;
    };
    auto botao = [&](const char *nome) {
        auto *b = new QToolButton(area);
        b->setObjectName(QString::fromLatin1(nome));
        b->setText(QStringLiteral("..."));
        m_proprios << b;
        return b;
    };
    auto *uw = new QWidget(area);
    auto *ul = new QHBoxLayout(uw);
    ul->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 3; ++i) {
        ul->addWidget(new QLabel(parametro(QStringLiteral("DS_UNIDADE%1_PAR").arg(i + 1)), uw));
        m_unidade[i] = new QLabel(uw);
        ul->addWidget(m_unidade[i]);
    }
    QToolButton *bUnidade = botao("btnConsultaUnidade");
    ul->addWidget(bUnidade);
    linha(QStringLiteral("Unidade :"), uw);
    auto *pw = new QWidget(area);
    auto *pl = new QHBoxLayout(pw);
    pl->setContentsMargins(0, 0, 0, 0);
    m_nomePessoa = new QLabel(pw);
    m_nomePessoa->setObjectName(QStringLiteral("auxDS_NOME_PES"));
    pl->addWidget(m_nomePessoa, 1);
    QToolButton *bPessoa = botao("SpeedButton1");
    pl->addWidget(bPessoa);
    linha(QStringLiteral("Pessoa :"), pw);
    m_de = new CampoData(area);
    m_de->setObjectName(QStringLiteral("edbDT_INI_VALIDADE_VIA"));
    m_ate = new CampoData(area);
    m_ate->setObjectName(QStringLiteral("edbDT_FIM_VALIDADE_VIA"));
    m_proprios << m_de << m_ate;
    linha(QStringLiteral("Validade DE :"), m_de);
    linha(QStringLiteral("Validade ATE :"), m_ate);
    m_statusPessoa = new QLabel(area);
    linha(QStringLiteral("Status Pessoa :"), m_statusPessoa);

    connect(bPessoa, &QToolButton::clicked, this, [this] {
        VelmorMain::auxDeBotao = QStringLiteral("S");
        if (LV(30, QStringLiteral("NM_PESSOA_PES"),
               QStringLiteral("Select NM_PESSOA_PES AS Nome, ID_CODIGO_PES AS Codigo FROM PESSOA WHERE CD_STATUS_PES = \"ATIVO\""),
               QString(), VelmorMain::auxDeBotao, QStringLiteral("order by 1"), QStringLiteral("S"), QStringLiteral("S"), 0))
            escolherPessoa(RET(2));
    });
    connect(bUnidade, &QToolButton::clicked, this, [this] {
        VelmorMain::auxDeBotao = QStringLiteral("S");
        if (LV(80, QStringLiteral("CD_UNIDADE1_UNI"),
               QStringLiteral("Select CD_UNIDADE1_UNI AS %1, CD_UNIDADE2_UNI AS %2, CD_UNIDADE3_UNI AS %3, NM_PESSOA_PES AS NOME, "
                              "ID_CODIGO_PES AS Codigo FROM UNIDADES, PESSOA WHERE ID_CODIGO_UNI_PES = ID_CODIGO_UNI "
                              "AND CD_STATUS_UNI = \"ATIVO\"")
                   .arg(cabecalhoUnidade(1), cabecalhoUnidade(2), cabecalhoUnidade(3)),
               QString(), VelmorMain::auxDeBotao, QStringLiteral("order by 1,2,3,4"), QStringLiteral("S"),
               QStringLiteral("S"), 0))
            escolherPessoa(RET(5));
    });

    // Consult panel.
    QFormLayout *f = formConsulta();
    QWidget *p = pnConsulta();
    m_cPessoa = new QLineEdit(p);
    m_cPessoa->setReadOnly(true);
    auto *cpw = new QWidget(p);
    auto *cpl = new QHBoxLayout(cpw);
    cpl->setContentsMargins(0, 0, 0, 0);
    cpl->addWidget(m_cPessoa, 1);
    auto *bcp = new QToolButton(cpw);
    bcp->setObjectName(QStringLiteral("btnPessoaConsulta"));
    bcp->setText(QStringLiteral("..."));
    cpl->addWidget(bcp);
    f->addRow(QStringLiteral("Nome Pessoa :"), cpw);
    auto *cuw = new QWidget(p);
    auto *cul = new QHBoxLayout(cuw);
    cul->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 3; ++i) {
        m_cUni[i] = new QLineEdit(cuw);
        m_cUni[i]->setReadOnly(true);
        cul->addWidget(m_cUni[i]);
    }
    auto *bcu = new QToolButton(cuw);
    bcu->setObjectName(QStringLiteral("btnUnidConsulta"));
    bcu->setText(QStringLiteral("..."));
    cul->addWidget(bcu);
    f->addRow(QStringLiteral("Unidade :"), cuw);
    m_cNome = new QLineEdit(p);
    m_cNome->setObjectName(QStringLiteral("edtDS_NOME_VIA"));
    f->addRow(QStringLiteral("Nome Visitante :"), m_cNome);
    m_cPermissao = new QComboBox(p);
    m_cPermissao->addItems({QString(), QStringLiteral("AVISO"), QStringLiteral("PROIBIDO")});
    f->addRow(QStringLiteral("Permissão :"), m_cPermissao);
    connect(bcp, &QToolButton::clicked, this, [this] {
        VelmorMain::auxDeBotao = QStringLiteral("S");
        if (LV(30, QStringLiteral("NM_PESSOA_PES"),
               QStringLiteral("Select NM_PESSOA_PES AS Nome, ID_CODIGO_PES AS Codigo FROM PESSOA WHERE CD_STATUS_PES = \"ATIVO\""),
               QString(), VelmorMain::auxDeBotao, QStringLiteral("order by 1"), QStringLiteral("S"), QStringLiteral("S"), 0))
            escolherPessoaConsulta(RET(2), RET(1));
    });
    connect(bcu, &QToolButton::clicked, this, [this] {
        UnidadeEscolhida u;
        if (!escolherUnidadeAtiva(&u))
            return;
        for (int i = 0; i < 3; ++i)
            m_cUni[i]->setText(u.codigo[i]);
        m_cIdUni = u.id;
    });
    iniciar();
}

QString TCadAvisoVisitas::sqlCarga() const { return sqlLista() + ordem(); }

void TCadAvisoVisitas::escolherPessoa(const QString &id)
{
    m_idPessoa = id;
    m_nomePessoa->clear();
    m_statusPessoa->clear();
    for (QLabel *l : m_unidade)
        l->clear();
    if (id.isEmpty())
        return;
    const QString sql = QStringLiteral(
        "SELECT P.NM_PESSOA_PES, P.CD_STATUS_PES, U.CD_UNIDADE1_UNI, U.CD_UNIDADE2_UNI, U.CD_UNIDADE3_UNI FROM PESSOA P "
        "LEFT JOIN UNIDADES U ON U.ID_CODIGO_UNI = P.ID_CODIGO_UNI_PES WHERE P.ID_CODIGO_PES = ?");
    SqlQuery q(conexao());
    if (!q.exec(sql, {id.toLongLong()})) {
        ShowMessage(QStringLiteral("Erro Sql\r") + sql);
        return;
    }
    if (!q.next())
        return;
    m_nomePessoa->setText(q.text(0));
    m_statusPessoa->setText(q.text(1));
    for (int i = 0; i < 3; ++i)
        m_unidade[i]->setText(q.text(2 + i));
}

void TCadAvisoVisitas::escolherPessoaConsulta(const QString &id, const QString &nome)
{
    m_cIdPessoa = id;
    m_cPessoa->setText(nome);
}

void TCadAvisoVisitas::escolherUnidadeConsulta(const QString &id) { m_cIdUni = id; }

void TCadAvisoVisitas::mostrarCampos(const QVariantMap &l)
{
    CadastroFrame::mostrarCampos(l);
    m_idPessoa = texto(l.value(kPessoa));
    m_nomePessoa->setText(texto(l.value(QStringLiteral("AUXDS_NOME_PES"))));
    m_statusPessoa->setText(texto(l.value(QStringLiteral("AUXCD_STATUS_PES"))));
    for (int i = 0; i < 3; ++i)
        m_unidade[i]->setText(texto(l.value(QStringLiteral("AUXDS_UNIDADE%1_UNI").arg(i + 1))));
    const auto dataTexto = [](const QVariant &v) {
        const QDate d = v.toDate();
        return d.isValid() ? d.toString(kDataFormato) : QString();
    };
    m_de->setText(dataTexto(l.value(kIni)));
    m_ate->setText(dataTexto(l.value(kFim)));
}

void TCadAvisoVisitas::lerCampos(QVariantMap &l) const
{
    l.insert(kPessoa, m_idPessoa.isEmpty() ? QVariant() : QVariant(m_idPessoa.toLongLong()));
    l.insert(kIni, dataDe(m_de->text()));
    l.insert(kFim, dataDe(m_ate->text()));
}

void TCadAvisoVisitas::habilitarCampos(bool on)
{
    CadastroFrame::habilitarCampos(on);
    for (QWidget *w : std::as_const(m_proprios))
        w->setEnabled(on);
}

bool TCadAvisoVisitas::preencherNovo(QVariantMap &l)
{
    l.insert(QStringLiteral("TP_DOCUMENTO_VIA"), QStringLiteral("RG"));
    l.insert(QStringLiteral("CD_USU_ULT_ATU_VIA"), VelmorMain::auxUsuario);
    l.insert(QStringLiteral("TS_ULT_ATU_VIA"), QDateTime::currentDateTime());
    m_idPessoa.clear();
    return true;
}

void TCadAvisoVisitas::Incluir()
{
    CadastroFrame::Incluir();
    if (pendente())
        findChild<QToolButton *>(QStringLiteral("SpeedButton1"))->setFocus();
}

void TCadAvisoVisitas::Alterar()
{
    CadastroFrame::Alterar();
    if (pendente())
        editor(QStringLiteral("CD_PERMISSAO_VIA"))->setFocus();
}

// The checks of every write, deletes included.
bool TCadAvisoVisitas::checar(const QVariantMap &l)
{
    const auto falta = [&l](const char *c) { return texto(l.value(QString::fromLatin1(c))).trimmed().isEmpty(); };
    QString m;
    if (falta("CD_DOCUMENTO_VIA"))
        m = QStringLiteral("Falta informar o número do documento!");
    else if (falta("DS_NOME_VIA"))
        m = QStringLiteral("Falta informar o nome do Visitante!");
    else if (falta("DS_AVISO_VIA"))
        m = QStringLiteral("Falta informar a descrição do Aviso do Visitante!");
    else if (!l.value(kIni).toDateTime().isValid())
        m = QStringLiteral("Falta informar a data Inicio de validade");
    else if (!l.value(kFim).toDateTime().isValid())
        m = QStringLiteral("Falta informar a data Fim de validade!");
    else if (l.value(kIni).toDateTime() > l.value(kFim).toDateTime())
        m = QStringLiteral("Data Fim maior que Data Inicio de validade!");
    if (m.isEmpty())
        return true;
    ShowMessage(m);
    return false;
}

bool TCadAvisoVisitas::conferir(const QVariantMap &l)
{
    if (checar(l))
        return true;
    ShowMessage(kNaoAtualizado);
    return false;
}

void TCadAvisoVisitas::Excluir()
{
    if (!AskYesNo(QStringLiteral("Você tem certeza que deseja excluir o registro?")))
        return;
    if (linhas() == 0 || linhaAtual() < 0 || !checar(linhaCorrente())) {
        ShowMessage(QStringLiteral("Erro ao Excluir Registro."));
        return;
    }
    if (!atualizarCorrente({{QStringLiteral("CD_STATUS_VIA"), QStringLiteral("INATIVO")},
                            {QStringLiteral("CD_USU_ULT_ATU_VIA"), VelmorMain::auxUsuario},
                            {QStringLiteral("TS_ULT_ATU_VIA"), QDateTime::currentDateTime()}}))
        ShowMessage(QStringLiteral("Erro ao Excluir Registro."));
}

void TCadAvisoVisitas::Consultar()
{
    m_cIdUni.clear();
    CadastroFrame::Consultar();
}

void TCadAvisoVisitas::Limpar()
{
    m_cIdPessoa.clear();
    m_cPessoa->clear();
    for (QLineEdit *e : m_cUni)
        e->clear();
    m_cIdUni.clear();
    m_cNome->clear();
    m_cPermissao->setCurrentIndex(0);
}

void TCadAvisoVisitas::Executar()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    pnConsulta()->hide();
    QString sql = sqlLista();
    QVariantList valores;
    if (!m_cIdUni.isEmpty()) {
        // A notice belongs to a resident: the unit is reached through its active residents.
        sql += QStringLiteral(" AND A.ID_CODIGO_PES_VIA IN (SELECT ID_CODIGO_PES FROM PESSOA WHERE ID_CODIGO_UNI_PES = ? "
                              "AND CD_STATUS_PES = \"ATIVO\")");
        valores << m_cIdUni.toLongLong();
    }
    if (!m_cIdPessoa.isEmpty()) {
        sql += QStringLiteral(" AND A.ID_CODIGO_PES_VIA = ?");
        valores << m_cIdPessoa.toLongLong();
    }
    if (!m_cNome->text().trimmed().isEmpty()) {
        sql += QStringLiteral(" AND A.DS_NOME_VIA LIKE ?");
        valores << QStringLiteral("%") + m_cNome->text().trimmed() + QStringLiteral("%");
    }
    if (!m_cPermissao->currentText().isEmpty()) {
        sql += QStringLiteral(" AND A.CD_PERMISSAO_VIA = ?");
        valores << m_cPermissao->currentText();
    }
    sql += ordem();
    if (!carregar(sql, valores))
        ShowMessage(QStringLiteral("Erro Sql\r") + sql);
    else
        lbQtde()->setText(QString::number(linhas()));
    QApplication::restoreOverrideCursor();
    botoesHabilita(true);
}

VELMOR_REGISTRAR_JANELA(38, TCadAvisoVisitas)

} // namespace velmor
