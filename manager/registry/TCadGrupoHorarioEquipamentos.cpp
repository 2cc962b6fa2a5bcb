/*
 * Keeps one selected pair of group and equipment, m_grh and m_eqp, and drives three grids from it.
 * carregarLinks fills the link grid, tomarLinkAtual turns its current row into the pair, and
 * atualizarListas asks linkDoPar for the pair's link and splits the schedules into free and
 * attached ones. Adicionar and Remover write one schedule at a time and then refresh those two
 * grids, while Excluir deactivates the pair's links together with their schedules. The lookup
 * buttons can also form a pair that has no link yet; Adicionar then creates it. Zero in either ID
 * means nothing is chosen.
 */
#include "TCadGrupoHorarioEquipamentos.h"

#include "Db.h"
#include "JanelaRegistro.h"
#include "ListVal.h"
#include "Mensagem.h"
#include "VelmorMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QEvent>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmor {

namespace {
// Bound into the COALESCE calls of the queries with LEFT JOINs, so that a row whose group,
// equipment or schedule is gone stays visible and selectable under this text.
const QString kSemDescricao = QStringLiteral("Descrição não Localizada");

QTableWidget *novaGrade(QWidget *parent, const char *nome, const QStringList &cabecalhos)
{
    auto *t = new QTableWidget(0, int(cabecalhos.size()), parent);
    t->setObjectName(QString::fromLatin1(nome));
    t->setHorizontalHeaderLabels(cabecalhos);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

// Fills a grid with the rows of a statement; false when the statement fails.
bool preencher(QTableWidget *t, const QSqlDatabase &db, const QString &sql, const QVariantList &valores)
{
    SqlQuery q(db);
    if (!q.exec(sql, valores)) {
        ShowMessage(QStringLiteral("Erro Sql\r") + sql);
        return false;
    }
    // Old rows go only after the statement has succeeded, so a failed query leaves the grid
    // showing what it had before.
    t->setRowCount(0);
    while (q.next()) {
        const int r = t->rowCount();
        t->insertRow(r);
        for (int c = 0; c < t->columnCount(); ++c)
            t->setItem(r, c, new QTableWidgetItem(q.text(c)));
    }
    if (t->rowCount() > 0)
        t->setCurrentCell(0, 0);
    return true;
}

int numero(QTableWidget *t, int coluna)
{
    const int r = t->currentRow();
    return r >= 0 && t->item(r, coluna) ? t->item(r, coluna)->text().toInt() : 0;
}
} // namespace

TCadGrupoHorarioEquipamentos::TCadGrupoHorarioEquipamentos(QWidget *parent)
    : CadastroFrame(21, QStringLiteral("btnGrupoHorarioEqpto"), QStringLiteral("Cadastro de Grupo de Horário Equipamentos"),
                    parent)
{
    setObjectName(QStringLiteral("CadGrupoHorarioEquipamentos"));
    // Adicionar and Remover write to the database at once, so no collected change is left for a
    // confirm button.
    btnConfirma()->hide();
    resize(937, height());
    resize(673, height());

    auto *cab = new QHBoxLayout;
    auto *titulo = new QLabel(QStringLiteral("Grupo de Horário Equipamentos"), this);
    cab->addWidget(titulo, 1);
    cab->addWidget(new QLabel(QStringLiteral("Qtde :"), this));
    m_qtde = new QLabel(QStringLiteral("0000"), this);
    m_qtde->setObjectName(QStringLiteral("lbQtde"));
    cab->addWidget(m_qtde);
    conteudo()->addLayout(cab);

    m_links = novaGrade(this, "grdLinks", {QStringLiteral("Código"), QStringLiteral("Descrição do Grupo Horário"),
                                       QStringLiteral("Descrição do Equipamento")});
    conteudo()->addWidget(m_links, 1);
    auto *nav = new QHBoxLayout;
    const char *textos[] = {"|<", "<", ">", ">|"};
    for (int i = 0; i < 4; ++i) {
        auto *b = new QPushButton(QString::fromLatin1(textos[i]), this);
        b->setMaximumWidth(40);
        nav->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, i] {
            const int n = m_links->rowCount();
            if (n == 0)
                return;
            const int r = m_links->currentRow();
            // The indexes 0 to 3 mean first, previous, next and last, kept inside the grid. With 5
            // rows and row 4 current, next gives qMin(4, 5) = 4 and stays; with no current row r
            // is -1 and previous gives qMax(0, -2) = 0.
            irParaLink(i == 0 ? 0 : i == 1 ? qMax(0, r - 1) : i == 2 ? qMin(n - 1, r + 1) : n - 1);
        });
    }
    m_refresh = new QPushButton(QStringLiteral("Refresh"), this);
    m_filtro = new QCheckBox(QStringLiteral("Ativar filtro de Horário"), this);
    nav->addStretch(1);
    nav->addWidget(m_refresh);
    nav->addWidget(m_filtro);
    conteudo()->addLayout(nav);

    // The enabled state of this panel doubles as the mark of an edit in progress: Incluir and
    // Alterar enable it, habilitarCampos(false) disables it, and event reads it before letting the
    // link grid change the selection.
    m_area = new QWidget(this);
    m_area->setObjectName(QStringLiteral("pnCadastro"));
    auto *g = new QGridLayout(m_area);
    m_lbGrupo = new QLabel(m_area);
    m_lbEquipamento = new QLabel(m_area);
    auto *btnGrupo = new QToolButton(m_area);
    btnGrupo->setText(QStringLiteral("..."));
    auto *btnEqp = new QToolButton(m_area);
    btnEqp->setText(QStringLiteral("..."));
    g->addWidget(new QLabel(QStringLiteral("Grupo Horário :"), m_area), 0, 0);
    g->addWidget(m_lbGrupo, 0, 1);
    g->addWidget(btnGrupo, 0, 2);
    g->addWidget(new QLabel(QStringLiteral("Equipamento :"), m_area), 1, 0);
    g->addWidget(m_lbEquipamento, 1, 1);
    g->addWidget(btnEqp, 1, 2);
    m_disponiveis = novaGrade(m_area, "grdDisponiveis", {QStringLiteral("ID"), QStringLiteral("Descrição do Horário")});
    m_selecionados = novaGrade(m_area, "grdSelecionados", {QStringLiteral("ID"), QStringLiteral("Descrição do Horário")});
    g->addWidget(new QLabel(QStringLiteral("Horários Disponíveis para escolha"), m_area), 2, 0, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Horários Selecionados para o Grupo Horário"), m_area), 2, 3);
    g->addWidget(m_disponiveis, 3, 0, 1, 2);
    auto *meio = new QVBoxLayout;
    m_adicionar = new QPushButton(QStringLiteral("Adicionar"), m_area);
    m_remover = new QPushButton(QStringLiteral("Remover"), m_area);
    meio->addWidget(m_adicionar);
    meio->addWidget(m_remover);
    meio->addStretch(1);
    g->addLayout(meio, 3, 2);
    g->addWidget(m_selecionados, 3, 3);
    conteudo()->addWidget(m_area, 1);

    // The consult panel only shows and hides itself.
    m_consulta = new QFrame(this);
    m_consulta->setFrameShape(QFrame::Panel);
    m_consulta->setAutoFillBackground(true);
    auto *cl = new QFormLayout(m_consulta);
    auto *c1 = new QLineEdit(m_consulta);
    auto *c2 = new QLineEdit(m_consulta);
    cl->addRow(QStringLiteral("Grupo Horário :"), c1);
    cl->addRow(QStringLiteral("Equipamento :"), c2);
    auto *cb = new QHBoxLayout;
    auto *cCancelar = new QPushButton(QStringLiteral("Cancelar"), m_consulta);
    auto *cLimpar = new QPushButton(QStringLiteral("Limpar"), m_consulta);
    auto *cExecutar = new QPushButton(QStringLiteral("Executar"), m_consulta);
    cb->addWidget(cCancelar);
    cb->addWidget(cLimpar);
    cb->addWidget(cExecutar);
    cl->addRow(cb);
    m_consulta->resize(588, 200);
    m_consulta->hide();
    connect(cLimpar, &QPushButton::clicked, c1, &QLineEdit::clear);
    connect(cCancelar, &QPushButton::clicked, m_consulta, &QWidget::hide);
    connect(cExecutar, &QPushButton::clicked, m_consulta, &QWidget::hide);

    connect(m_links, &QTableWidget::cellClicked, this, [this](int r, int) { irParaLink(r); });
    connect(m_adicionar, &QPushButton::clicked, this, &TCadGrupoHorarioEquipamentos::Adicionar);
    connect(m_remover, &QPushButton::clicked, this, &TCadGrupoHorarioEquipamentos::Remover);
    connect(m_refresh, &QPushButton::clicked, this, &TCadGrupoHorarioEquipamentos::Refresh);
    // The filter takes its group from the selection: with a link of group 3 current, m_grh is 3
    // and carregarLinks lists only the links of group 3. Unticking goes through comecar, which
    // zeroes m_grh first so that the links of all groups return.
    connect(m_filtro, &QCheckBox::toggled, this, [this](bool on) {
        if (on) {
            carregarLinks(false);
        } else {
            comecar();
            tomarLinkAtual();
        }
    });
    connect(btnGrupo, &QToolButton::clicked, this, [this] {
        VelmorMain::auxDeBotao = QStringLiteral("S");
        // The select gives the description before the code, so RET(1) is passed on as the text and
        // RET(2) as the ID. Reordering the columns means swapping the arguments too.
        if (LV(35, QStringLiteral("DS_GRUPO_HORARIO_GRH"),
               QStringLiteral("Select DS_GRUPO_HORARIO_GRH AS Descricao, ID_CODIGO_GRH AS Codigo FROM GRUPO_HORARIOS "
                              "WHERE CD_STATUS_GRH = \"ATIVO\""),
               QString(), VelmorMain::auxDeBotao, QStringLiteral(" order by 1"), QStringLiteral("S"), QStringLiteral("S"), 0))
            escolherGrupo(RET(2).toInt(), RET(1));
    });
    connect(btnEqp, &QToolButton::clicked, this, [this] {
        VelmorMain::auxDeBotao = QStringLiteral("S");
        if (LV(35, QStringLiteral("DS_EQUIPAMENTO_EQP"),
               QStringLiteral("Select DS_EQUIPAMENTO_EQP AS Descricao, ID_CODIGO_EQP AS Codigo FROM EQUIPAMENTOS "
                              "WHERE CD_STATUS_EQP = \"ATIVO\""),
               QString(), VelmorMain::auxDeBotao, QStringLiteral(" order by 1"), QStringLiteral("S"), QStringLiteral("S"), 0))
            escolherEquipamento(RET(2).toInt(), RET(1));
    });

    iniciar();
    comecar();
    QApplication::restoreOverrideCursor();
}

QString TCadGrupoHorarioEquipamentos::textoGrupo() const { return m_lbGrupo->text(); }
QString TCadGrupoHorarioEquipamentos::textoEquipamento() const { return m_lbEquipamento->text(); }

void TCadGrupoHorarioEquipamentos::limparSelecao()
{
    m_grh = m_eqp = 0;
    m_lbGrupo->clear();
    m_lbEquipamento->clear();
}

// Lists the active links, restricted to one group when m_grh is set, and takes the first row or,
// with ultimo, the last one as the selection. Because tomarLinkAtual writes m_grh, a second call
// is restricted to the group taken by the first; for the whole list go through comecar. An empty
// result sets the count to 0 but leaves the selection as it was.
bool TCadGrupoHorarioEquipamentos::carregarLinks(bool ultimo)
{
    QString sql = QStringLiteral(
        "SELECT L.ID_CODIGO_GHE, COALESCE(G.DS_GRUPO_HORARIO_GRH, ?), COALESCE(E.DS_EQUIPAMENTO_EQP, ?), "
        "L.ID_CODIGO_GRH_GHE, L.ID_CODIGO_EQP_GHE FROM GRUPO_HORARIO_EQUIPAMENTOS L "
        "LEFT JOIN GRUPO_HORARIOS G ON G.ID_CODIGO_GRH = L.ID_CODIGO_GRH_GHE "
        "LEFT JOIN EQUIPAMENTOS E ON E.ID_CODIGO_EQP = L.ID_CODIGO_EQP_GHE WHERE L.CD_STATUS_GHE = \"ATIVO\"");
    QVariantList valores{kSemDescricao, kSemDescricao};
    if (m_grh > 0) {
        sql += QStringLiteral(" AND L.ID_CODIGO_GRH_GHE = ?");
        valores << m_grh;
    }
    sql += QStringLiteral(" ORDER BY L.ID_CODIGO_GHE");
    // preencher copies as many columns as the grid has, so the grid is widened to five before the
    // call. Columns 3 and 4 carry the group and equipment IDs that tomarLinkAtual reads back, and
    // are hidden from the operator.
    m_links->setColumnCount(5);
    const bool ok = preencher(m_links, conexao(), sql, valores);
    m_links->setColumnHidden(3, true);
    m_links->setColumnHidden(4, true);
    if (!ok)
        return false;
    m_qtde->setText(QString::number(m_links->rowCount()));
    if (m_links->rowCount() > 0) {
        m_links->setCurrentCell(ultimo ? m_links->rowCount() - 1 : 0, 0);
        tomarLinkAtual();
    }
    return true;
}

// The selection is cleared before loading, because a group left in m_grh would act as a filter on
// the list.
void TCadGrupoHorarioEquipamentos::comecar()
{
    limparSelecao();
    carregarLinks(false);
}

void TCadGrupoHorarioEquipamentos::irParaLink(int linha)
{
    if (linha < 0 || linha >= m_links->rowCount())
        return;
    m_links->setCurrentCell(linha, 0);
    tomarLinkAtual();
}

bool TCadGrupoHorarioEquipamentos::event(QEvent *e)
{
    // Coming back to the window takes the link the list points at, but only while browsing:
    // while adding or removing, the selection is the operator's own choice of group and
    // equipment, and the lists refreshed under a pending question would move its row.
    if (e->type() == QEvent::WindowActivate && m_area && !m_area->isEnabled())
        tomarLinkAtual();
    return CadastroFrame::event(e);
}

void TCadGrupoHorarioEquipamentos::tomarLinkAtual()
{
    // An empty list, no current row or a row without its cells leaves the selection as it is.
    const int r = m_links ? m_links->currentRow() : -1;
    if (r < 0 || r >= m_links->rowCount())
        return;
    QTableWidgetItem *grupo = m_links->item(r, 3), *eqp = m_links->item(r, 4);
    QTableWidgetItem *dsGrupo = m_links->item(r, 1), *dsEqp = m_links->item(r, 2);
    // Everything is checked before anything is assigned, so the pair and its labels change
    // together or not at all. A row with 3 and 8 in its hidden columns makes m_grh 3 and m_eqp 8.
    if (!grupo || !eqp || !dsGrupo || !dsEqp || grupo->text().toInt() <= 0 || eqp->text().toInt() <= 0)
        return;
    m_grh = grupo->text().toInt();
    m_eqp = eqp->text().toInt();
    m_lbGrupo->setText(dsGrupo->text());
    m_lbEquipamento->setText(dsEqp->text());
    atualizarListas();
}

int TCadGrupoHorarioEquipamentos::linkDoPar()
{
    const QString sql = QStringLiteral(
        "SELECT ID_CODIGO_GHE FROM GRUPO_HORARIO_EQUIPAMENTOS WHERE ID_CODIGO_GRH_GHE = ? AND ID_CODIGO_EQP_GHE = ? "
        "AND CD_STATUS_GHE = \"ATIVO\"");
    SqlQuery q(conexao());
    if (!q.exec(sql, {m_grh, m_eqp})) {
        ShowMessage(QStringLiteral("Erro Sql\r") + sql);
        return 0;
    }
    if (q.countRows() != 1)
        return 0;
    q.next();
    return q.value(0).toInt();
}

// Without a complete pair both schedule grids stay as they are and the result is true. Suppose the
// active schedules 1, 2 and 3 exist and 2 is attached to the pair's link: the left grid shows 1
// and 3, the right one the attachment of 2. A pair without a link gets an empty right grid and all
// three on the left.
bool TCadGrupoHorarioEquipamentos::atualizarListas()
{
    if (m_grh <= 0 || m_eqp <= 0)
        return true;
    const int link = linkDoPar();
    // Column 0 differs between the two grids: on the left it is the schedule's ID, which Adicionar
    // inserts, on the right the ID of the attachment row, which Remover updates. Only "ATIVO"
    // attachments hide a schedule, so a removed one returns to the left. If the first query fails,
    // the second is not run.
    if (link > 0) {
        // Every schedule not attached yet, whatever its status, and the attached ones.
        return preencher(m_disponiveis, conexao(),
                         QStringLiteral("SELECT H.ID_CODIGO_HOR, H.DS_HORARIO_HOR FROM HORARIOS H WHERE NOT EXISTS "
                                        "(SELECT 1 FROM GRUPO_HORARIO_EQUIPAMENTO_HORARIOS S WHERE S.ID_CODIGO_GHE_GEH = ? "
                                        "AND S.ID_CODIGO_HOR_GEH = H.ID_CODIGO_HOR AND S.CD_STATUS_GEH = \"ATIVO\") "
                                        "ORDER BY H.ID_CODIGO_HOR"),
                         {link})
            && preencher(m_selecionados, conexao(),
                         QStringLiteral("SELECT S.ID_CODIGO_GEH, COALESCE(H.DS_HORARIO_HOR, ?) FROM "
                                        "GRUPO_HORARIO_EQUIPAMENTO_HORARIOS S LEFT JOIN HORARIOS H ON "
                                        "H.ID_CODIGO_HOR = S.ID_CODIGO_HOR_GEH WHERE S.ID_CODIGO_GHE_GEH = ? AND "
                                        "S.CD_STATUS_GEH = \"ATIVO\" ORDER BY S.ID_CODIGO_GEH"),
                         {kSemDescricao, link});
    }
    m_selecionados->setRowCount(0);
    return preencher(m_disponiveis, conexao(),
                     QStringLiteral("SELECT ID_CODIGO_HOR, DS_HORARIO_HOR FROM HORARIOS WHERE CD_STATUS_HOR = \"ATIVO\" "
                                    "ORDER BY ID_CODIGO_HOR"),
                     {});
}

// If the new group has links, carregarLinks takes the first of them, which also replaces the
// equipment chosen earlier. If it has none, m_eqp stays and the lists still belong to the former
// pair until atualizarListas fills them for the new one.
void TCadGrupoHorarioEquipamentos::escolherGrupo(int id, const QString &descricao)
{
    m_grh = id;
    m_lbGrupo->setText(descricao);
    carregarLinks(false);
    atualizarListas();
}

// The link grid is neither reloaded nor moved, so its current row may now name another pair. From
// here on m_grh and m_eqp count, which is how a new pair is put together for Adicionar.
void TCadGrupoHorarioEquipamentos::escolherEquipamento(int id, const QString &descricao)
{
    m_eqp = id;
    m_lbEquipamento->setText(descricao);
    atualizarListas();
}

void TCadGrupoHorarioEquipamentos::habilitarCampos(bool on)
{
    m_area->setEnabled(on);
    if (!on) {
        m_adicionar->hide();
        m_remover->hide();
    }
}

// The base version is not called, so a finished write does not end the mode and the operator can
// go on with the next schedule.
void TCadGrupoHorarioEquipamentos::aposProgresso()
{
    progresso()->setValue(0);
    m_adicionar->setEnabled(true);
    m_remover->setEnabled(true);
}

void TCadGrupoHorarioEquipamentos::navegar()
{
    modoNavegacao();
    m_adicionar->setEnabled(true);
    m_remover->setEnabled(true);
}

void TCadGrupoHorarioEquipamentos::Incluir()
{
    m_area->setEnabled(true);
    m_remover->hide();
    m_adicionar->show();
}

void TCadGrupoHorarioEquipamentos::Alterar()
{
    m_area->setEnabled(true);
    m_adicionar->hide();
    m_remover->show();
}

void TCadGrupoHorarioEquipamentos::Adicionar()
{
    if (m_grh <= 0 || m_eqp <= 0) {
        ShowMessage(QStringLiteral("Escolher um Grupo de Horário e um Equipamento para associação!"));
        return;
    }
    if (m_disponiveis->rowCount() == 0) {
        navegar();
        ShowMessage(QStringLiteral("Não existem registros para serem Atualizados"));
        return;
    }
    const int horario = numero(m_disponiveis, 0);
    // The link is looked for again inside the transaction, so that two stations adding the
    // same pair at once cannot leave two "ATIVO" links.
    const QSqlDatabase db = conexao();
    Db::begin(db);
    // The group's row serves as the lock, since a link that does not exist yet cannot be locked.
    // FOR UPDATE holds it until commit or rollback, so it must come after Db::begin and before
    // linkDoPar.
    SqlQuery trava(db);
    trava.exec(QStringLiteral("SELECT ID_CODIGO_GRH FROM GRUPO_HORARIOS WHERE ID_CODIGO_GRH = ? FOR UPDATE"), {m_grh});
    int link = linkDoPar();
    const bool novo = link == 0;
    if (novo) {
        const QString ins = QStringLiteral(
            "INSERT INTO GRUPO_HORARIO_EQUIPAMENTOS (ID_CODIGO_GRH_GHE, ID_CODIGO_EQP_GHE, CD_STATUS_GHE, CD_USU_CAD_GHE, "
            "TS_CADASTRO_GHE, CD_USU_ULT_ATU_GHE, TS_ULT_ATU_GHE) VALUES (?, ?, \"ATIVO\", ?, CURRENT_TIMESTAMP(), ?, "
            "CURRENT_TIMESTAMP())");
        SqlQuery q(db);
        if (!q.exec(ins, {m_grh, m_eqp, VelmorMain::auxUsuario, VelmorMain::auxUsuario})) {
            Db::rollback(db);
            ShowMessage(QStringLiteral("Erro Sql\r") + ins);
            return;
        }
        link = int(q.lastInsertId());
    }
    const QDateTime agora = QDateTime::currentDateTime();
    SqlQuery h(db);
    // The chain stops at the first failure: no usable link ID, the schedule insert or the commit.
    // All three share one rollback, which also takes back a link inserted just above, so that it
    // is not left without its first schedule.
    if (link <= 0
        || !h.exec(QStringLiteral("INSERT INTO GRUPO_HORARIO_EQUIPAMENTO_HORARIOS (ID_CODIGO_GHE_GEH, ID_CODIGO_HOR_GEH, "
                                  "CD_STATUS_GEH, CD_USU_CAD_GEH, TS_CADASTRO_GEH, CD_USU_ULT_ATU_GEH, TS_ULT_ATU_GEH) "
                                  "VALUES (?, ?, \"ATIVO\", ?, ?, ?, ?)"),
                   {link, horario, VelmorMain::auxUsuario, agora, VelmorMain::auxUsuario, agora})
        || !Db::commit(db)) {
        Db::rollback(db);
        ShowMessage(QStringLiteral("Não foi possível inserir o Grupo Equipamento Horário!"));
        return;
    }
    if (novo) {
        // The group's links, the new one current.
        const int eqp = m_eqp;
        const QString ds = m_lbEquipamento->text();
        // The reload ends in tomarLinkAtual, which overwrites the equipment with that of the
        // group's last row. That row may be a link another station has created meanwhile, so the
        // equipment just written is put back before atualizarListas reads the pair.
        carregarLinks(true);
        m_eqp = eqp;
        m_lbEquipamento->setText(ds);
    }
    m_adicionar->setEnabled(false);
    m_remover->setEnabled(false);
    rodarProgresso();
    atualizarListas();
    if (m_disponiveis->rowCount() == 0)
        navegar();
}

// Detaches the schedule that is current in the right grid. The link stays active even when its
// last schedule goes; Excluir is what deactivates links.
void TCadGrupoHorarioEquipamentos::Remover()
{
    if (m_selecionados->rowCount() == 0) {
        navegar();
        ShowMessage(QStringLiteral("Não existem registros para serem Removidos"));
        return;
    }
    if (!AskYesNo(QStringLiteral("Você tem certeza que deseja excluir o Horário do Grupo?")))
        return;
    SqlQuery q(conexao());
    if (!q.exec(QStringLiteral("UPDATE GRUPO_HORARIO_EQUIPAMENTO_HORARIOS SET CD_STATUS_GEH = \"INATIVO\", "
                               "CD_USU_ULT_ATU_GEH = ?, TS_ULT_ATU_GEH = ? WHERE ID_CODIGO_GEH = ?"),
                {VelmorMain::auxUsuario, QDateTime::currentDateTime(), numero(m_selecionados, 0)})) {
        ShowMessage(QStringLiteral("Erro ao Excluir Registro."));
        return;
    }
    m_adicionar->setEnabled(false);
    m_remover->setEnabled(false);
    rodarProgresso();
    atualizarListas();
    if (m_selecionados->rowCount() == 0)
        navegar();
}

void TCadGrupoHorarioEquipamentos::Excluir()
{
    if (m_grh <= 0 || m_eqp <= 0) {
        ShowMessage(QStringLiteral("Escolher um Grupo de Horário e um Equipamento para Exclusão!"));
        return;
    }
    // The check is by group alone, so active people in the group block the removal of any of its
    // pairs. A negative count ends the call, 0 goes on to the question, and 5 shows the refusal
    // with 5 in its text.
    const int n = contar(QStringLiteral("SELECT ID_CODIGO_PES FROM PESSOA WHERE ID_CODIGO_GRH_PES = ? AND "
                                        "CD_STATUS_PES = \"ATIVO\""),
                         {m_grh});
    if (n < 0)
        return;
    if (n > 0) {
        ShowMessage(QStringLiteral("Exclusão não permitida existem %1 Pessoas cadastradas neste Grupo de Horários!").arg(n));
        return;
    }
    if (AskYesNo(QStringLiteral("Deseja excluir todo o Grupo de Horário Equipamentos?"))) {
        // The schedules and the links of the pair go together (one transaction).
        const QSqlDatabase db = conexao();
        Db::begin(db);
        // The schedules go first because the subselect finds them through links that are still
        // "ATIVO"; after the links' own update it would match nothing. It covers every active link
        // of the pair, even several, where linkDoPar would give 0.
        const QString horarios = QStringLiteral(
            "UPDATE GRUPO_HORARIO_EQUIPAMENTO_HORARIOS SET CD_STATUS_GEH = \"INATIVO\", CD_USU_ULT_ATU_GEH = ?, "
            "TS_ULT_ATU_GEH = CURRENT_TIMESTAMP() WHERE CD_STATUS_GEH = \"ATIVO\" AND ID_CODIGO_GHE_GEH IN "
            "(SELECT ID_CODIGO_GHE FROM GRUPO_HORARIO_EQUIPAMENTOS WHERE ID_CODIGO_GRH_GHE = ? AND "
            "ID_CODIGO_EQP_GHE = ? AND CD_STATUS_GHE = \"ATIVO\")");
        const QString links = QStringLiteral(
            "UPDATE GRUPO_HORARIO_EQUIPAMENTOS SET CD_STATUS_GHE = \"INATIVO\", CD_USU_ULT_ATU_GHE = ?, "
            "TS_ULT_ATU_GHE = CURRENT_TIMESTAMP() WHERE ID_CODIGO_GRH_GHE = ? AND ID_CODIGO_EQP_GHE = ? AND "
            "CD_STATUS_GHE = \"ATIVO\"");
        for (const QString &sql : {horarios, links}) {
            SqlQuery q(db);
            if (!q.exec(sql, {VelmorMain::auxUsuario, m_grh, m_eqp})) {
                Db::rollback(db);
                ShowMessage(QStringLiteral("Erro Sql\r") + sql);
                return;
            }
        }
        if (!Db::commit(db)) {
            Db::rollback(db);
            ShowMessage(QStringLiteral("Erro Sql\r") + links);
            return;
        }
    }
    rodarProgresso();
    comecar();
}

void TCadGrupoHorarioEquipamentos::Consultar()
{
    botoesHabilita(false);
    // The panel is in no layout and is placed by hand; 588 and 200 are the size the constructor
    // gives it. At a width of 937 the left edge is (937 - 705) / 2 = 116, while 673 gives -16,
    // which qMax turns into 0.
    m_consulta->move(qMax(0, (width() - 588 - 117) / 2), qMax(0, (height() - 200) / 2 - 60));
    m_consulta->raise();
    m_consulta->show();
}

// Schedules already added or removed stay so, as they were written at once; only the selection and
// the mode are reset.
void TCadGrupoHorarioEquipamentos::Cancelar()
{
    m_consulta->hide();
    comecar();
    navegar();
}

void TCadGrupoHorarioEquipamentos::Refresh()
{
    // comecar clears m_grh and would list the links of all groups under a ticked filter, so a
    // refresh does nothing while the filter is on.
    if (m_filtro->isChecked())
        return;
    comecar();
    tomarLinkAtual();
}

VELMOR_REGISTRAR_JANELA(21, TCadGrupoHorarioEquipamentos)

} // namespace velmor
