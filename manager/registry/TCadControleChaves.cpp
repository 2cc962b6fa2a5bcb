#include "TCadControleChaves.h"

#include "Db.h"
#include "FotoRegistro.h"
#include "JanelaRegistro.h"
#include "ListVal.h"
#include "LookupUnidade.h"
#include "Mensagem.h"
#include "PessoaDoRegistro.h"
#include "VelmorMain.h"

#include <QComboBox>
#include <QDateTime>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace velmor {

namespace {
const QString kPes = QStringLiteral("ID_CODIGO_PES_CTC");
const QString kArc = QStringLiteral("ID_CODIGO_ARC_CTC");
const QString kStatus = QStringLiteral("CD_STATUS_CTC");
const QString kAuxArea = QStringLiteral("AUXDS_AREA");
const QString kRetirada = QStringLiteral("RETIRADA");
const QString &kNaoAtualizado = PessoaDoRegistro::kNaoAtualizado;
const QString kStatusBaixa = QStringLiteral("O Status da CHAVE deverá ser RETIRADA para ser baixada!");

QString texto(const QVariant &v) { return RegistroTabela::texto(v); }
} // namespace

DescricaoCadastro TCadControleChaves::descricaoTela()
{
    DescricaoCadastro d = DescricaoCadastro::de(53, QStringLiteral("btnCtrlChaves"), QStringLiteral("Controle de Chaves"),
                                                QStringLiteral("Controle de Chaves"), QStringLiteral("CONTROLE_CHAVES"),
                                                QStringLiteral("CTC"));
    d.detalhe();
    auto leitura = [](const char *nome, const char *cabecalho, const char *rotulo) {
        ColunaCadastro c = ColunaCadastro::leitura(QString::fromLatin1(nome), QString::fromUtf8(cabecalho), rotulo != nullptr);
        c.rotulo = QString::fromUtf8(rotulo);
        return c;
    };
    ColunaCadastro obs{QStringLiteral("DS_OBSERVACAO_CTC"), QStringLiteral("Observação"), 150};
    obs.rotulo = QStringLiteral("Observação :");
    obs.naGrade = false;
    d.colunas = {leitura("ID_CODIGO_CTC", "Código", "Código :"),
                 ColunaCadastro::leitura(PessoaDoRegistro::kNome, QStringLiteral("Nome da Pessoa"), false),
                 ColunaCadastro::leitura(kAuxArea, QStringLiteral("Area do Condominio"), false),
                 leitura("CD_STATUS_CTC", "Status", "Status :"),
                 leitura("TS_RETIRADA_CTC", "Retirada", "Retirada :"),
                 leitura("TS_DEVOLUCAO_CTC", "Devolução", "Devolução :"),
                 obs};
    d.novosValores.insert(kStatus, kRetirada);
    d.msgFalhaGravacao = kNaoAtualizado;
    d.msgConsultaVazia = QStringLiteral("Não existe registros para serem exibidos!");
    return d;
}

TCadControleChaves::TCadControleChaves(QWidget *parent) : CadastroFrame(descricaoTela(), parent)
{
    setObjectName(QStringLiteral("Cad_F_ControleChaves"));
    QGridLayout *g = formCadastro();
    QWidget *area = pnCadastro();
    int r = g->rowCount();
    m_pessoa = new CamposPessoa(area);
    g->addWidget(new QLabel(QStringLiteral("Pessoa :"), area), r, 0);
    g->addWidget(m_pessoa, r++, 1);
    auto *linhaArea = new QWidget(area);
    auto *la = new QHBoxLayout(linhaArea);
    la->setContentsMargins(0, 0, 0, 0);
    m_area = new QLineEdit(linhaArea);
    m_area->setObjectName(QStringLiteral("edtArea"));
    m_area->setReadOnly(true);
    m_btnArea = botaoLookup(linhaArea, "btnArea");
    la->addWidget(m_area, 1);
    la->addWidget(m_btnArea);
    g->addWidget(new QLabel(QStringLiteral("Área Condomínio :"), area), r, 0);
    g->addWidget(linhaArea, r++, 1);
    m_foto = new QLabel(area);
    m_foto->setObjectName(QStringLiteral("imgFoto"));
    m_foto->setFixedSize(120, 160);
    g->addWidget(m_foto, 0, 2, r, 1);

    m_baixar = new QPushButton(QStringLiteral("Baixar Chave"), this);
    m_baixar->setObjectName(QStringLiteral("btnBaixar"));
    barraBotoes()->insertWidget(6, m_baixar);

    // The consult panel.
    QFormLayout *f = formConsulta();
    QWidget *pn = pnConsulta();
    const NomeConsulta nome = nomeConsulta(pn, false);
    m_cNome = nome.nome;
    QToolButton *cPessoa = nome.pessoa, *cUnidade = nome.unidade;
    f->addRow(QStringLiteral("Nome Pessoa :"), nome.linha);
    m_cIdPessoa = new QLineEdit(pn);
    m_cIdPessoa->setObjectName(QStringLiteral("edtIdPessoaConsulta"));
    soNumeros(m_cIdPessoa);
    f->addRow(QStringLiteral("ID Pessoa :"), m_cIdPessoa);
    m_cStatus = new QComboBox(pn);
    m_cStatus->addItems({QString(), kRetirada, QStringLiteral("DEVOLVIDA")});
    f->addRow(QStringLiteral("Status  :"), m_cStatus);
    auto *areaC = new QWidget(pn);
    auto *lc = new QHBoxLayout(areaC);
    lc->setContentsMargins(0, 0, 0, 0);
    m_cArea = new QLineEdit(areaC);
    m_cArea->setReadOnly(true);
    QToolButton *cArea = botaoLookup(areaC, "btnAreaConsulta");
    lc->addWidget(m_cArea, 1);
    lc->addWidget(cArea);
    f->addRow(QStringLiteral("Área Condomínio :"), areaC);
    m_cIdArea = new QLineEdit(pn);
    m_cIdArea->setObjectName(QStringLiteral("edtIdAreaConsulta"));
    soNumeros(m_cIdArea);
    f->addRow(QStringLiteral("ID Área :"), m_cIdArea);

    connect(m_pessoa->btnPessoa(), &QToolButton::clicked, this, &TCadControleChaves::lookupPessoa);
    connect(m_pessoa->btnUnidade(), &QToolButton::clicked, this, [this] { lookupPessoaUnidade(false); });
    connect(m_btnArea, &QToolButton::clicked, this, [this] { lookupArea(false); });
    connect(cUnidade, &QToolButton::clicked, this, [this] { lookupPessoaUnidade(true); });
    connect(cArea, &QToolButton::clicked, this, [this] { lookupArea(true); });
    connect(cPessoa, &QToolButton::clicked, this, [this] {
        QString id, nome;
        if (escolherPessoaAtiva(&id, &nome)) {
            m_cNome->setText(nome);
            m_cIdPessoa->setText(id);
        }
    });
    connect(m_baixar, &QPushButton::clicked, this, &TCadControleChaves::Baixar);

    setMinimumWidth(673);
    iniciar();
}

// ---- Rows --------------------------------------------------------------------------

QString TCadControleChaves::selecao() const
{
    return QStringLiteral("SELECT X.*, ") + PessoaDoRegistro::colunas(QStringLiteral("X.ID_CODIGO_PES_CTC"))
           + QStringLiteral(", COALESCE(A.DS_AREA_COND_ARC, CONCAT(\"Código \", X.ID_CODIGO_ARC_CTC, \" não localizado\")) AS ")
           + kAuxArea + QStringLiteral(" FROM CONTROLE_CHAVES X")
           + PessoaDoRegistro::juncao(QStringLiteral("X.ID_CODIGO_PES_CTC"))
           + QStringLiteral(" LEFT JOIN AREAS_CONDOMINIO A ON A.ID_CODIGO_ARC = X.ID_CODIGO_ARC_CTC");
}

// The screen opens with the keys that are out.
QString TCadControleChaves::sqlCarga() const
{
    return selecao() + QStringLiteral(" WHERE X.CD_STATUS_CTC = \"RETIRADA\"") + ordem();
}

QString TCadControleChaves::sqlConsulta() const
{
    // The id fields take digits only; each goes in as the number it reads as.
    QStringList cond;
    bool ok = false;
    if (const qlonglong p = m_cIdPessoa->text().toLongLong(&ok); ok)
        cond << QStringLiteral("X.ID_CODIGO_PES_CTC = %1").arg(p);
    if (const qlonglong a = m_cIdArea->text().toLongLong(&ok); ok)
        cond << QStringLiteral("X.ID_CODIGO_ARC_CTC = %1").arg(a);
    if (m_cStatus->currentIndex() > 0)
        cond << QStringLiteral("X.CD_STATUS_CTC = \"%1\"").arg(m_cStatus->currentText());
    return selecao() + (cond.isEmpty() ? QString() : QStringLiteral(" WHERE ") + cond.join(QStringLiteral(" AND "))) + ordem();
}

bool TCadControleChaves::linhaVisivel(const QVariantMap &l) const { return !texto(l.value(kStatus)).isEmpty(); }

bool TCadControleChaves::preencherNovo(QVariantMap &l)
{
    const QDateTime agora = QDateTime::currentDateTime();
    l.insert(QStringLiteral("TS_RETIRADA_CTC"), agora);
    l.insert(QStringLiteral("CD_USU_ULT_ATU_CTC"), VelmorMain::auxUsuario);
    l.insert(QStringLiteral("TS_ULT_ATU_CTC"), agora);
    m_pessoa->edtNome()->setFocus();
    return true;
}

void TCadControleChaves::mostrarCampos(const QVariantMap &l)
{
    CadastroFrame::mostrarCampos(l);
    m_pessoa->mostrarLinha(l, kPes);
    m_idArea = texto(l.value(kArc));
    m_area->setText(texto(l.value(kAuxArea)));
    mostrarFotoPessoa(m_pessoa->id());
}

void TCadControleChaves::lerCampos(QVariantMap &l) const
{
    m_pessoa->lerLinha(l, kPes);
    l.insert(kArc, m_idArea.isEmpty() ? QVariant() : QVariant(m_idArea.toLongLong()));
    l.insert(kAuxArea, m_area->text());
}

void TCadControleChaves::mostrarFotoPessoa(const QString &id) { mostrarFoto(m_foto, QStringLiteral("DS_DIR_FOTOS_PES_PAR"), id); }

// ---- Lookups -----------------------------------------------------------------------

void TCadControleChaves::escolherPessoa(const QString &id)
{
    if (m_pessoa->escolher(conexao(), id))
        mostrarFotoPessoa(id);
}

bool TCadControleChaves::escolherPessoaUnidade(const QString &id, const QString &status, bool naConsulta)
{
    if (status != QLatin1String("ATIVO")) {
        ShowMessage(QStringLiteral("Pessoa/Unidade Inativos!"));
        return false;
    }
    if (naConsulta) {
        m_cIdPessoa->setText(id);
        m_cNome->setText(PessoaDoRegistro::ler(conexao(), id).nome);
    } else {
        escolherPessoa(id);
    }
    return true;
}

bool TCadControleChaves::escolherArea(const QString &id, const QString &descricao)
{
    const QString sql = QStringLiteral(
        "SELECT ID_CODIGO_CTC FROM CONTROLE_CHAVES WHERE ID_CODIGO_ARC_CTC = ? AND CD_STATUS_CTC = \"RETIRADA\"");
    SqlQuery q(conexao());
    if (!q.exec(sql, {id.toLongLong()})) {
        ShowMessage(QStringLiteral("Erro Sql\r") + sql);
        return false;
    }
    if (q.countRows() > 0) {
        ShowMessage(QStringLiteral("Chave da Area %1 não foi devolvida!").arg(descricao));
        return false;
    }
    m_idArea = id;
    m_area->setText(descricao);
    return true;
}

void TCadControleChaves::escolherAreaConsulta(const QString &id, const QString &descricao)
{
    m_cIdArea->setText(id);
    m_cArea->setText(descricao);
}

void TCadControleChaves::lookupPessoa()
{
    QString id, nome;
    if (escolherPessoaAtiva(&id, &nome))
        escolherPessoa(id);
}

void TCadControleChaves::lookupPessoaUnidade(bool naConsulta)
{
    VelmorMain::auxDeBotao = QStringLiteral("S");
    if (LV(90, QStringLiteral("U.CD_UNIDADE1_UNI"),
           QStringLiteral("Select U.CD_UNIDADE1_UNI AS %1, U.CD_UNIDADE2_UNI AS %2, U.CD_UNIDADE3_UNI AS %3, "
                          "P.NM_PESSOA_PES AS NOME, P.CD_STATUS_PES AS STATUS, P.ID_CODIGO_PES AS CODIGO, "
                          "U.ID_CODIGO_UNI AS UNIDADE FROM PESSOA P, UNIDADES U WHERE U.ID_CODIGO_UNI = P.ID_CODIGO_UNI_PES "
                          "AND U.CD_STATUS_UNI = \"ATIVO\"")
               .arg(cabecalhoUnidade(1), cabecalhoUnidade(2), cabecalhoUnidade(3)),
           QString(), VelmorMain::auxDeBotao, QStringLiteral("order by 1, 2, 3, 4"), QStringLiteral("S"),
           QStringLiteral("S"), 0))
        escolherPessoaUnidade(RET(6), RET(5), naConsulta);
}

void TCadControleChaves::lookupArea(bool naConsulta)
{
    VelmorMain::auxDeBotao = QStringLiteral("S");
    if (!LV(30, QStringLiteral("DS_AREA_COND_ARC"),
            QStringLiteral("Select DS_AREA_COND_ARC AS DESCRICAO, ID_CODIGO_ARC AS CODIGO FROM AREAS_CONDOMINIO "
                           "WHERE CD_STATUS_ARC = \"ATIVO\""),
            QString(), VelmorMain::auxDeBotao, QStringLiteral("order by 1"), QStringLiteral("S"), QStringLiteral("S"), 0))
        return;
    if (naConsulta)
        escolherAreaConsulta(RET(2), RET(1));
    else
        escolherArea(RET(2), RET(1));
}

// ---- Operations --------------------------------------------------------------------

bool TCadControleChaves::conferir(const QVariantMap &l)
{
    QString falta;
    if (texto(l.value(kPes)).isEmpty())
        falta = QStringLiteral("Falta identificar a Pessoa requisitante da chave!");
    else if (texto(l.value(kArc)).isEmpty())
        falta = QStringLiteral("Falta identificar a Área do Condomínio requisitante da chave!");
    if (falta.isEmpty())
        return true;
    ShowMessage(falta);
    ShowMessage(kNaoAtualizado);
    return false;
}

void TCadControleChaves::Alterar()
{
    if (texto(linhaCorrente().value(kStatus)) != kRetirada) {
        ShowMessage(QStringLiteral("Para Alterar um empréstimo de chave o STATUS deverá ser RETIRADA!"));
        return;
    }
    if (linhas() == 0) {
        ShowMessage(QStringLiteral("Não existe Registros para serem alterados!"));
        return;
    }
    CadastroFrame::Alterar();
}

void TCadControleChaves::Baixar()
{
    const QVariantMap l = linhaCorrente();
    if (texto(l.value(kStatus)) != kRetirada) {
        ShowMessage(kStatusBaixa);
        return;
    }
    if (texto(l.value(QStringLiteral("ID_CODIGO_CTC"))).isEmpty()) {
        ShowMessage(QStringLiteral("Escolha uma RETIRADA ativa para baixar!"));
        return;
    }
    if (!AskYesNo(QStringLiteral("Confirma a baixa desta Retirada?")))
        return;
    const QDateTime agora = QDateTime::currentDateTime();
    if (!atualizarCorrente({{QStringLiteral("TS_DEVOLUCAO_CTC"), agora},
                            {kStatus, QStringLiteral("DEVOLVIDA")},
                            {QStringLiteral("CD_USU_ULT_ATU_CTC"), VelmorMain::auxUsuario},
                            {QStringLiteral("TS_ULT_ATU_CTC"), agora}})) {
        ShowMessage(QStringLiteral("Não foi possivel efetual a baixa deste emprestimo!"));
        return;
    }
    modoNavegacao();
}

void TCadControleChaves::Excluir()
{
    if (linhas() == 0) {
        ShowMessage(QStringLiteral("Não existe Registros para serem excluídos!"));
        return;
    }
    const QVariantMap l = linhaCorrente();
    if (texto(l.value(kStatus)) != kRetirada) {
        ShowMessage(kStatusBaixa);
        return;
    }
    if (texto(l.value(QStringLiteral("ID_CODIGO_CTC"))).isEmpty()) {
        ShowMessage(QStringLiteral("Escolha uma RETIRADA para excluir!"));
        return;
    }
    if (!AskYesNo(QStringLiteral("Confirma a exclusão deste empréstimo?")))
        return;
    const QDateTime agora = QDateTime::currentDateTime();
    // The deletion time is kept as the key's return time.
    if (!atualizarCorrente({{QStringLiteral("CD_USU_ULT_ATU_CTC"), VelmorMain::auxUsuario},
                            {QStringLiteral("TS_ULT_ATU_CTC"), agora},
                            {QStringLiteral("TS_DEVOLUCAO_CTC"), agora},
                            {kStatus, QStringLiteral("INATIVO")}})) {
        ShowMessage(QStringLiteral("Não foi possível excluir este empréstimo!"));
        return;
    }
    modoNavegacao();
}

void TCadControleChaves::Limpar()
{
    for (QLineEdit *e : {m_cNome, m_cIdPessoa, m_cArea, m_cIdArea})
        e->clear();
    m_cStatus->setCurrentIndex(0);
}

VELMOR_REGISTRAR_JANELA(53, TCadControleChaves)

} // namespace velmor
