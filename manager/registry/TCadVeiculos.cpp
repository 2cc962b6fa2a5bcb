#include "TCadVeiculos.h"

#include "Db.h"
#include "Funcoes.h"
#include "JanelaRegistro.h"
#include "ListaCatalogo.h"
#include "ListVal.h"
#include "LookupUnidade.h"
#include "Mensagem.h"
#include "VelmorMain.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmor {

namespace {
QString sqlFabricantes()
{
    return QStringLiteral("SELECT ID_CODIGO_FBV, DS_FABRICANTE_FBV FROM FABRICANTES_VEIC WHERE CD_STATUS_FBV = \"ATIVO\" "
                          "ORDER BY DS_FABRICANTE_FBV");
}
QString sqlCores()
{
    return QStringLiteral("SELECT ID_CODIGO_COR, DS_COR_COR FROM CORES WHERE CD_STATUS_COR = \"ATIVO\" ORDER BY DS_COR_COR");
}
const QString kFbv = QStringLiteral("ID_CODIGO_FBV_VEI");
const QString kMdv = QStringLiteral("ID_CODIGO_MDV_VEI");
const QString kCor = QStringLiteral("ID_CODIGO_COR_VEI");
QString texto(const QVariant &v) { return RegistroTabela::texto(v); }
} // namespace

DescricaoCadastro TCadVeiculos::descricaoTela()
{
    DescricaoCadastro d;
    d.detalhe();
    d.tag = 20;
    d.botaoMenu = QStringLiteral("btnVeiculos");
    d.titulo = QStringLiteral("Cadastro de Veículos");
    d.tituloPainel = QStringLiteral("Veículos");
    d.tabela = QStringLiteral("VEICULOS");
    d.codigo = QStringLiteral("VEI");
    ColunaCadastro placa{QStringLiteral("CD_PLACA_VEI"), QStringLiteral("Placa"), 7};
    placa.rotulo = QStringLiteral("Placa :");
    ColunaCadastro fab{QStringLiteral("AUXDS_FABRICANTE_FBV"), QStringLiteral("Fabricante do Veículo"), 0};
    ColunaCadastro mod{QStringLiteral("AUXDS_MODELO_MDV"), QStringLiteral("Modelo"), 0};
    ColunaCadastro cor{QStringLiteral("AUXDS_COR_COR"), QStringLiteral("Cor do Veículo"), 0};
    for (ColunaCadastro *c : {&fab, &mod, &cor}) {
        c->noCadastro = false;
        c->editavel = false;
    }
    ColunaCadastro vaga{QStringLiteral("DS_VAGA_VEI"), QStringLiteral("Vaga"), 20};
    vaga.rotulo = QStringLiteral("Vaga :");
    vaga.naGrade = false;
    ColunaCadastro obs{QStringLiteral("DS_OBS_VEI"), QStringLiteral("Observação"), 50};
    obs.rotulo = QStringLiteral("Observação :");
    obs.naGrade = false;
    d.colunas = {placa, fab, mod, cor, vaga, obs};
    d.cargaInicial = false;
    d.msgFalhaGravacao = QStringLiteral("Erro ao Incluir novo Registro!");
    d.msgExclusaoOk.clear();
    d.msgFalhaExclusao = QStringLiteral("Erro ao Excluir Registro!");
    d.msgSemExclusao = QStringLiteral("Não existem Registros para serem Excluídos");
    d.progressoNaExclusao = false;
    return d;
}

TCadVeiculos::TCadVeiculos(QWidget *parent) : CadastroFrame(descricaoTela(), parent)
{
    setObjectName(QStringLiteral("CadVeiculos"));
    // The unit above the record area.
    auto *unidade = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        unidade->addWidget(new QLabel(parametro(QStringLiteral("DS_UNIDADE%1_PAR").arg(i + 1)), this));
        m_codigos[i] = new QLabel(this);
        unidade->addWidget(m_codigos[i]);
    }
    unidade->addWidget(new QLabel(QStringLiteral("Qtd Vagas :"), this));
    m_vagas = new QLabel(this);
    unidade->addWidget(m_vagas);
    unidade->addWidget(new QLabel(QStringLiteral("ID Unidade :"), this));
    m_idUnidade = new QLabel(this);
    unidade->addWidget(m_idUnidade);
    auto *btnUnidade = new QToolButton(this);
    btnUnidade->setObjectName(QStringLiteral("btnUnidConsulta"));
    btnUnidade->setText(QStringLiteral("..."));
    unidade->addWidget(btnUnidade);
    unidade->addStretch(1);
    conteudo()->insertLayout(0, unidade);

    if (auto *placa = edtPlaca())
        placa->setInputMask(QStringLiteral(">AAA9N99;_"));
    QGridLayout *g = formCadastro();
    QWidget *area = pnCadastro();
    int r = g->rowCount();
    m_fabricante = new QComboBox(area);
    m_fabricante->setObjectName(QStringLiteral("cblFabricante"));
    g->addWidget(new QLabel(QStringLiteral("Fabricante :"), area), r, 0);
    g->addWidget(m_fabricante, r++, 1);
    auto *mw = new QWidget(area);
    auto *ml = new QHBoxLayout(mw);
    ml->setContentsMargins(0, 0, 0, 0);
    m_modelo = new QLabel(mw);
    m_modelo->setObjectName(QStringLiteral("auxDS_MODELO_MDV"));
    auto *btnModelo = new QToolButton(mw);
    btnModelo->setText(QStringLiteral("..."));
    ml->addWidget(m_modelo, 1);
    ml->addWidget(btnModelo);
    g->addWidget(new QLabel(QStringLiteral("Modelo :"), area), r, 0);
    g->addWidget(mw, r++, 1);
    m_cor = new QComboBox(area);
    m_cor->setObjectName(QStringLiteral("cblCor"));
    g->addWidget(new QLabel(QStringLiteral("Cor :"), area), r, 0);
    g->addWidget(m_cor, r++, 1);
    m_proprios << m_fabricante << btnModelo << m_cor;

    m_donos = new QStandardItemModel(0, 1, this);
    m_donos->setHorizontalHeaderLabels({QStringLiteral("Nome dos Proprietários")});
    m_gradeDonos = new QTableView(this);
    m_gradeDonos->setModel(m_donos);
    m_gradeDonos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_gradeDonos->horizontalHeader()->setStretchLastSection(true);
    conteudo()->addWidget(m_gradeDonos);
    auto *modelos = new QPushButton(QStringLiteral("Modelos"), this);
    conteudo()->addWidget(modelos);

    connect(btnModelo, &QToolButton::clicked, this, &TCadVeiculos::lookupModelo);
    connect(btnUnidade, &QToolButton::clicked, this, [this] {
        UnidadeEscolhida u;
        if (escolherUnidadeAtiva(&u))
            lerUnidade(u.id.toInt());
    });
    connect(modelos, &QPushButton::clicked, this, [this] {
        if (MainWindowServices *f = VelmorForm()) {
            f->auxVeiculo_Modelo = m_fabricante->currentData().toString();
            f->armar_tmModelos();
        }
    });
    connect(m_fabricante, &QComboBox::currentIndexChanged, this, [this] {
        if (pendente() && m_fabricante->hasFocus())
            escolherModelo(0, QString());
    });

    if (!lerListas())
        return;
    iniciar();
}

QLineEdit *TCadVeiculos::edtPlaca() const { return qobject_cast<QLineEdit *>(editor(QStringLiteral("CD_PLACA_VEI"))); }
int TCadVeiculos::proprietarios() const { return m_donos->rowCount(); }

bool TCadVeiculos::lerListas()
{
    struct Lista {
        QComboBox *combo;
        QString sql, erro;
    };
    const Lista listas[] = {
        {m_fabricante, sqlFabricantes(), QStringLiteral("Erro ao Abrir Tabela de Fabricantes")},
        {nullptr, QStringLiteral("SELECT COUNT(*) FROM MODELOS_VEIC"), QStringLiteral("Erro ao Abrir Tabela de Modelos")},
        {m_cor, sqlCores(), QStringLiteral("Erro ao Abrir Tabela de Cores")}};
    for (const Lista &l : listas) {
        const bool ok = l.combo ? preencherCatalogo(l.combo, conexao(), l.sql) : SqlQuery(conexao()).exec(l.sql);
        if (!ok) {
            ShowMessage(l.erro);
            return false;
        }
    }
    return true;
}

bool TCadVeiculos::event(QEvent *e)
{
    // The hand-over from the person or credential screen is used once.
    if (e->type() == QEvent::WindowActivate || e->type() == QEvent::Show) {
        // Makes and colours added in their own windows meanwhile can be chosen at once.
        if (m_fabricante && m_cor) {
            preencherCatalogo(m_fabricante, conexao(), sqlFabricantes());
            preencherCatalogo(m_cor, conexao(), sqlCores());
        }
        if (MainWindowServices *f = VelmorForm(); f && !f->auxPessoa_Unidade.isEmpty()) {
            const int id = f->auxPessoa_Unidade.toInt();
            f->auxPessoa_Unidade.clear();
            lerUnidade(id);
        }
    }
    return CadastroFrame::event(e);
}

bool TCadVeiculos::lerUnidade(int id)
{
    const QString sql = QStringLiteral(
        "SELECT ID_CODIGO_UNI, CD_UNIDADE1_UNI, CD_UNIDADE2_UNI, CD_UNIDADE3_UNI, QT_VAGAS_UNI FROM UNIDADES "
        "WHERE ID_CODIGO_UNI = ?");
    SqlQuery q(conexao());
    if (!q.exec(sql, {id})) {
        ShowMessage(QStringLiteral("Erro Sql\r") + sql);
        return false;
    }
    m_unidade = q.next() ? id : 0;
    for (int i = 0; i < 3; ++i)
        m_codigos[i]->setText(m_unidade ? q.text(i + 1) : QString());
    m_vagas->setText(m_unidade ? q.text(4) : QString());
    m_idUnidade->setText(m_unidade ? QString::number(id) : QString());
    lerVeiculos();
    const QString sqlDonos = QStringLiteral(
        "SELECT NM_PESSOA_PES FROM PESSOA WHERE ID_CODIGO_UNI_PES = ? AND CD_STATUS_PES = \"ATIVO\"");
    SqlQuery d(conexao());
    if (!d.exec(sqlDonos, {id})) {
        ShowMessage(QStringLiteral("Erro Sql\r") + sqlDonos);
        return false;
    }
    m_donos->setRowCount(0);
    while (d.next())
        m_donos->appendRow(new QStandardItem(d.text(0)));
    return true;
}

bool TCadVeiculos::lerVeiculos()
{
    // The descriptions in the same read, whatever the status of make, model and colour.
    const QString sql = QStringLiteral(
        "SELECT V.*, COALESCE(F.DS_FABRICANTE_FBV, \"????\") AS AUXDS_FABRICANTE_FBV, "
        "COALESCE(M.DS_MODELO_MDV, \"????\") AS AUXDS_MODELO_MDV, COALESCE(C.DS_COR_COR, \"????\") AS AUXDS_COR_COR "
        "FROM VEICULOS V LEFT JOIN FABRICANTES_VEIC F ON F.ID_CODIGO_FBV = V.ID_CODIGO_FBV_VEI "
        "LEFT JOIN MODELOS_VEIC M ON M.ID_CODIGO_MDV = V.ID_CODIGO_MDV_VEI "
        "LEFT JOIN CORES C ON C.ID_CODIGO_COR = V.ID_CODIGO_COR_VEI WHERE V.ID_CODIGO_UNI_VEI = ?");
    if (!carregar(sql, {m_unidade})) {
        ShowMessage(QStringLiteral("Erro Sql\r") + sql);
        return false;
    }
    lbQtde()->setText(QString::number(linhas()));
    return true;
}

void TCadVeiculos::escolherModelo(int id, const QString &descricao)
{
    m_idModelo = id;
    m_modelo->setText(descricao);
}

void TCadVeiculos::lookupModelo()
{
    VelmorMain::auxDeBotao = QStringLiteral("S");
    const int fabricante = m_fabricante->currentIndex() < 0 ? 0 : m_fabricante->currentData().toInt();
    if (LV(35, QStringLiteral("DS_MODELO_MDV"),
           QStringLiteral("Select DS_MODELO_MDV AS Modelo, ID_CODIGO_MDV AS Codigo FROM MODELOS_VEIC WHERE "
                          "CD_STATUS_MDV = \"ATIVO\" AND ID_CODIGO_FBV_MDV = %1")
               .arg(fabricante),
           QString(), VelmorMain::auxDeBotao, QStringLiteral("order by 1"), QStringLiteral("S"), QStringLiteral("S"), 0))
        escolherModelo(RET(2).toInt(), RET(1));
}

void TCadVeiculos::mostrarCampos(const QVariantMap &l)
{
    CadastroFrame::mostrarCampos(l);
    m_fabricante->setCurrentIndex(l.value(kFbv).isNull() ? -1 : m_fabricante->findData(l.value(kFbv).toInt()));
    m_cor->setCurrentIndex(l.value(kCor).isNull() ? -1 : m_cor->findData(l.value(kCor).toInt()));
    escolherModelo(l.value(kMdv).toInt(), texto(l.value(QStringLiteral("AUXDS_MODELO_MDV"))));
}

void TCadVeiculos::lerCampos(QVariantMap &l) const
{
    l.insert(kFbv, m_fabricante->currentIndex() < 0 ? QVariant() : m_fabricante->currentData());
    l.insert(kCor, m_cor->currentIndex() < 0 ? QVariant() : m_cor->currentData());
    l.insert(kMdv, m_idModelo > 0 ? QVariant(m_idModelo) : QVariant());
    l.insert(QStringLiteral("AUXDS_FABRICANTE_FBV"), m_fabricante->currentText());
    l.insert(QStringLiteral("AUXDS_MODELO_MDV"), m_modelo->text());
    l.insert(QStringLiteral("AUXDS_COR_COR"), m_cor->currentText());
}

void TCadVeiculos::habilitarCampos(bool on)
{
    CadastroFrame::habilitarCampos(on);
    for (QWidget *w : std::as_const(m_proprios))
        w->setEnabled(on);
}

void TCadVeiculos::Incluir()
{
    if (m_unidade == 0) {
        ShowMessage(QStringLiteral("Escolha uma Unidade antes"));
        return;
    }
    CadastroFrame::Incluir();
    if (pendente()) {
        lbQtde()->setText(QStringLiteral("1"));
        if (edtPlaca())
            edtPlaca()->setFocus();
    }
}

bool TCadVeiculos::preencherNovo(QVariantMap &l)
{
    l.insert(QStringLiteral("DS_VAGA_VEI"), QString(QLatin1String("")));
    return true;
}

void TCadVeiculos::Confirma()
{
    if (edtPlaca()->text().trimmed().isEmpty()) {
        ShowMessage(QStringLiteral("Falta informar a placa do Veículo!"));
        edtPlaca()->setFocus();
        return;
    }
    if (m_fabricante->currentIndex() < 0) {
        ShowMessage(QStringLiteral("Falta informar o Fabricante do Veículo!"));
        m_fabricante->setFocus();
        return;
    }
    if (m_idModelo <= 0) {
        ShowMessage(QStringLiteral("Falta informar o Modelo do Veículo!"));
        return;
    }
    if (m_cor->currentIndex() < 0) {
        ShowMessage(QStringLiteral("Falta informar a Côr do Veículo!"));
        m_cor->setFocus();
        return;
    }
    CadastroFrame::Confirma();
}

void TCadVeiculos::antesDeGravar(QVariantMap &l)
{
    l.insert(QStringLiteral("ID_CODIGO_UNI_VEI"), m_unidade);
    l.insert(QStringLiteral("CD_PLACA_VEI"), texto(l.value(QStringLiteral("CD_PLACA_VEI"))).toUpper());
}

void TCadVeiculos::aposGravar(qlonglong, bool) { lerVeiculos(); }

void TCadVeiculos::Cancelar()
{
    const bool inclusao = inserindo();
    CadastroFrame::Cancelar();
    if (inclusao) {
        // The next inclusion asks for a unit again.
        m_unidade = 0;
        for (QLabel *l : {m_codigos[0], m_codigos[1], m_codigos[2], m_vagas, m_idUnidade})
            l->clear();
    }
}

void TCadVeiculos::Consultar()
{
    botoesHabilita(false);
    VelmorMain::auxDeBotao = QStringLiteral("S");
    if (LV(30, QStringLiteral("CD_PLACA_VEI"),
           QStringLiteral("Select CD_PLACA_VEI AS \"PLACA VEIC\", ID_CODIGO_UNI_VEI AS \"ID UNID.\" FROM VEICULOS "
                          "WHERE CD_STATUS_VEI = \"ATIVO\""),
           QString(), VelmorMain::auxDeBotao, QStringLiteral("order by 1"), QStringLiteral("S"), QStringLiteral("S"), 0)
        && !RET(2).isEmpty()) {
        lerUnidade(RET(2).toInt());
        botoesHabilita(true);
    }
}

bool TCadVeiculos::podeExcluir(const QVariantMap &l)
{
    const QString sql = QStringLiteral(
        "SELECT ID_CODIGO_DSP, ID_CODIGO_PES_DSP FROM DISPOSITIVOS WHERE ID_CODIGO_VEI_DSP = ? AND CD_STATUS_DSP = \"ATIVO\" "
        "ORDER BY ID_CODIGO_DSP");
    SqlQuery q(conexao());
    if (!q.exec(sql, {l.value(QStringLiteral("ID_CODIGO_VEI")).toInt()})) {
        ShowMessage(QStringLiteral("Erro Sql \r") + sql);
        return false;
    }
    if (q.countRows() == 0)
        return true;
    ShowMessage(QStringLiteral("Exclusão não permitida existem %1 Dispositivos cadastrados com este Veículo!")
                    .arg(q.countRows()));
    // The credential screen opens on the first of them.
    q.next();
    if (MainWindowServices *f = VelmorForm()) {
        f->auxDispositivo_Pessoa = q.text(0);
        f->auxPessoa_Dispositivo = q.text(1);
        f->armar_tmCadDispositivo();
    }
    return false;
}

VELMOR_REGISTRAR_JANELA(20, TCadVeiculos)

} // namespace velmor
