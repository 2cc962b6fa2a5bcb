/*
 * Edits vehicle models under a chosen maker, whose id in m_fabricante is the state the other steps
 * rely on. carregarFabricante sets it and fills the grid; it runs from the maker lookup, from
 * Consultar, after a save and when an id is waiting in auxVeiculo_Modelo. Incluir refuses to start
 * while the id is 0, and antesDeGravar stamps it on the row being saved. Cancelling an inclusion
 * puts it back to 0 through fecharFabricante, so a maker must be loaded again before the next one.
 */
#include "TCad_F_Modelos.h"

#include "Db.h"
#include "JanelaRegistro.h"
#include "ListVal.h"
#include "Mensagem.h"
#include "VelmorMain.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmor {

DescricaoCadastro TCad_F_Modelos::descricaoTela()
{
    DescricaoCadastro d;
    d.detalhe();
    d.tag = 32;
    d.botaoMenu = QStringLiteral("btnModelo");
    d.titulo = QStringLiteral("Cadastro de Modelos");
    d.tituloPainel = QStringLiteral("Modelos");
    d.tabela = QStringLiteral("MODELOS_VEIC");
    d.codigo = QStringLiteral("MDV");
    ColunaCadastro ds{QStringLiteral("DS_MODELO_MDV"), QStringLiteral("Modelo Veículo"), 30};
    ds.rotulo = QStringLiteral("Modelo :");
    d.colunas = {ds};
    d.cargaInicial = false;
    d.msgFalhaGravacao = QStringLiteral("Erro ao Incluir novo Registro!");
    d.msgExclusaoOk.clear();
    d.msgFalhaExclusao = QStringLiteral("Erro ao Excluir Registro!");
    d.msgSemExclusao = QStringLiteral("Não existem Registros para serem Excluídos");
    return d;
}

TCad_F_Modelos::TCad_F_Modelos(QWidget *parent) : CadastroFrame(descricaoTela(), parent)
{
    setObjectName(QStringLiteral("Cad_F_Modelos"));
    QGridLayout *g = formCadastro();
    auto *area = pnCadastro();
    m_idFabricante = new QLabel(area);
    m_idFabricante->setObjectName(QStringLiteral("lbIdFabricante"));
    m_nomeFabricante = new QLabel(area);
    m_nomeFabricante->setObjectName(QStringLiteral("lbFabricante"));
    auto *btn = new QToolButton(area);
    btn->setText(QStringLiteral("..."));
    m_btnFabricante = btn;
    // The maker above the model's own field.
    g->addWidget(new QLabel(QStringLiteral("ID Fabricante :"), area), 10, 0);
    g->addWidget(m_idFabricante, 10, 1);
    g->addWidget(new QLabel(QStringLiteral("Fabricante :"), area), 11, 0);
    g->addWidget(m_nomeFabricante, 11, 1);
    g->addWidget(btn, 11, 2);
    m_veiculos = new QPushButton(QStringLiteral("Veículos"), this);
    // The index is counted from the end: with 8 items in the bar the button goes in at 5, leaving
    // the last three to its right.
    barraBotoes()->insertWidget(barraBotoes()->count() - 3, m_veiculos);

    connect(btn, &QToolButton::clicked, this, [this] {
        VelmorMain::auxDeBotao = QStringLiteral("S");
        // RET counts the columns of this Select from 1, so RET(2) is Codigo, the maker's id;
        // reordering the columns means changing that number too.
        if (LV(35, QStringLiteral("DS_FABRICANTE_FBV"),
               QStringLiteral("Select DS_FABRICANTE_FBV AS Fabricante, ID_CODIGO_FBV AS Codigo FROM FABRICANTES_VEIC "
                              "WHERE CD_STATUS_FBV = \"ATIVO\""),
               QString(), VelmorMain::auxDeBotao, QStringLiteral(" order by 1"), QStringLiteral("S"), QStringLiteral("S"), 0))
            carregarFabricante(RET(2).toInt());
    });
    connect(m_veiculos, &QPushButton::clicked, this, [] {
        if (MainWindowServices *f = VelmorForm())
            f->armar_tmCadVeiculo();
    });
    // Has to stay after the widgets are built: habilitarCampos uses m_btnFabricante with no null
    // check.
    iniciar();
}

QString TCad_F_Modelos::nomeFabricante() const { return m_nomeFabricante->text(); }

bool TCad_F_Modelos::event(QEvent *e)
{
    // The maker handed over by the vehicle screen is used once.
    if (e->type() == QEvent::WindowActivate || e->type() == QEvent::Show) {
        if (MainWindowServices *f = VelmorForm(); f && !f->auxVeiculo_Modelo.isEmpty()) {
            const int id = f->auxVeiculo_Modelo.toInt();
            // Cleared before the load, because a message shown by carregarFabricante can bring the
            // window a new activation, which would otherwise load the same maker again.
            f->auxVeiculo_Modelo.clear();
            carregarFabricante(id);
        }
    }
    return CadastroFrame::event(e);
}

bool TCad_F_Modelos::carregarFabricante(int fabricante, int modelo)
{
    const QString sqlFab = QStringLiteral("SELECT ID_CODIGO_FBV, DS_FABRICANTE_FBV FROM FABRICANTES_VEIC WHERE ID_CODIGO_FBV = ?");
    SqlQuery f(conexao());
    if (!f.exec(sqlFab, {fabricante})) {
        ShowMessage(QStringLiteral("Erro Sql\r") + sqlFab);
        return false;
    }
    const bool achou = f.next();
    // An unknown maker becomes 0 with blank labels. The model query below still runs, with 0, so
    // the grid does not keep the previous maker's models.
    m_fabricante = achou ? fabricante : 0;
    m_idFabricante->setText(achou ? QString::number(fabricante) : QString());
    m_nomeFabricante->setText(achou ? f.text(1) : QString());
    QString sql = QStringLiteral("SELECT * FROM MODELOS_VEIC WHERE ID_CODIGO_FBV_MDV = ?");
    QVariantList valores{m_fabricante};
    // Each condition added needs its value appended in the same order: (3, 12) binds 3 then 12,
    // while (3) alone binds one value and lists all of the maker's models.
    if (modelo > 0) {
        sql += QStringLiteral(" AND ID_CODIGO_MDV = ?");
        valores << modelo;
    }
    sql += QStringLiteral(" ORDER BY DS_MODELO_MDV, ID_CODIGO_MDV");
    if (!carregar(sql, valores)) {
        ShowMessage(QStringLiteral("Erro Sql\r") + sql);
        return false;
    }
    lbQtde()->setText(QString::number(linhas()));
    return true;
}

void TCad_F_Modelos::fecharFabricante()
{
    m_fabricante = 0;
    m_idFabricante->clear();
    m_nomeFabricante->clear();
    // Empties the grid through the normal load path, which relies on no model having id 0.
    carregar(QStringLiteral("SELECT * FROM MODELOS_VEIC WHERE ID_CODIGO_MDV = 0"));
}

void TCad_F_Modelos::Consultar()
{
    botoesHabilita(false);
    VelmorMain::auxDeBotao = QStringLiteral("S");
    if (LV(35, QStringLiteral("DS_MODELO_MDV"),
           QStringLiteral("Select DS_MODELO_MDV AS \"Modelo Veiculo\", ID_CODIGO_FBV_MDV AS \"ID Fabricante\", "
                          "ID_CODIGO_MDV AS \"ID MODELO\" FROM MODELOS_VEIC WHERE CD_STATUS_MDV = \"ATIVO\""),
           QString(), VelmorMain::auxDeBotao, QStringLiteral(" order by 1"), QStringLiteral("S"), QStringLiteral("S"), 0)) {
        // Passes the maker before the model, matching columns 2 and 3 of the Select, and so leaves
        // only the chosen model in the grid.
        carregarFabricante(RET(2).toInt(), RET(3).toInt());
        botoesHabilita(true);
    }
}

void TCad_F_Modelos::Incluir()
{
    if (m_fabricante == 0) {
        ShowMessage(QStringLiteral("Escolha antes um Fabricante"));
        return;
    }
    CadastroFrame::Incluir();
    // The base call may end without opening a new row, so the counter changes only when one is
    // pending.
    if (pendente())
        lbQtde()->setText(QStringLiteral("1"));
}

// The maker has no input field in the row, so its id is written here for inclusions and
// alterations alike.
void TCad_F_Modelos::antesDeGravar(QVariantMap &l) { l.insert(QStringLiteral("ID_CODIGO_FBV_MDV"), m_fabricante); }

// Reloads without a model id, so a grid narrowed to one model by Consultar shows the maker's whole
// list after a save.
void TCad_F_Modelos::aposGravar(qlonglong, bool) { carregarFabricante(m_fabricante); }

void TCad_F_Modelos::Cancelar()
{
    // An abandoned alteration is dropped with the pending row, never written by a later
    // "Confirma"; an abandoned inclusion closes the maker.
    const bool inclusao = inserindo();
    CadastroFrame::Cancelar();
    if (inclusao)
        fecharFabricante();
}

bool TCad_F_Modelos::podeExcluir(const QVariantMap &l)
{
    // Vehicles of any status keep their model.
    const int n = contar(QStringLiteral("SELECT ID_CODIGO_VEI FROM VEICULOS WHERE ID_CODIGO_MDV_VEI = ?"),
                         {l.value(QStringLiteral("ID_CODIGO_MDV"))});
    if (n > 0)
        ShowMessage(QStringLiteral("Exclusão não permitida existem %1 Veículos cadastrados com este Modelo!").arg(n));
    // Only an exact 0 allows the deletion; a negative count, should contar give one, refuses
    // without a message.
    return n == 0;
}

void TCad_F_Modelos::habilitarCampos(bool on)
{
    CadastroFrame::habilitarCampos(on);
    // The maker is chosen while browsing.
    m_btnFabricante->setEnabled(true);
}

// The number is the same as d.tag in descricaoTela; keep the two equal.
VELMOR_REGISTRAR_JANELA(32, TCad_F_Modelos)

} // namespace velmor
