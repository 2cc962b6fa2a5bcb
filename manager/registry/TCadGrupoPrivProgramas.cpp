/*
 * Shows the stored rights of one user group for the programs of one menu category and lets them be
 * ticked. lerDireitos reads the rows into m_linhas, copies them to m_antes and has mostrar draw
 * them. A tick reaches marcar, which changes m_linhas and notes the row in m_suja; gravarSuja
 * writes that row when the operator leaves it, ticks in another or confirms, and falls back on
 * m_antes if the write fails. One row at most is unwritten at a time. m_marcando tells the table's
 * change handler that the code, not the operator, is setting the boxes.
 */
#include "TCadGrupoPrivProgramas.h"

#include "Db.h"
#include "Funcoes.h"
#include "JanelaRegistro.h"
#include "Mensagem.h"
#include "TCadGrupoPrivilegios.h"
#include "VelmorMain.h"

#include <QApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace velmor {

// The order is shared: index i here is flags[i], result column 2 + i in lerDireitos and table
// column i + 1. Index 1, for instance, is IC_INCLUIR_GUP, read from result column 3 and shown in
// table column 2, "Incluir". Reordering one place alone would store a right under another's name.
const QStringList &TCadGrupoPrivProgramas::colunasDireito()
{
    static const QStringList c = {QStringLiteral("IC_PERMISSAO_GUP"), QStringLiteral("IC_INCLUIR_GUP"),
                                  QStringLiteral("IC_ALTERAR_GUP"), QStringLiteral("IC_CONSULTAR_GUP"),
                                  QStringLiteral("IC_EXCLUIR_GUP"), QStringLiteral("IC_LISTAR_GUP")};
    return c;
}

// These names are the button captions and also the values compared with CD_MENU_PRO, so changing a
// caption changes which programs the query finds.
const QStringList &TCadGrupoPrivProgramas::categorias()
{
    static const QStringList c = {QStringLiteral("Cadastros"), QStringLiteral("Autorizações"),
                                  QStringLiteral("Infra Estrutura"), QStringLiteral("Relatórios"),
                                  QStringLiteral("Utilitários"), QStringLiteral("Configurações")};
    return c;
}

TCadGrupoPrivProgramas::TCadGrupoPrivProgramas(QWidget *parent)
    : CadastroFrame(7, QStringLiteral("btnGruPrivProg"), QStringLiteral("Cadastro de Grupo Programa Pivilégios"), parent)
{
    setObjectName(QStringLiteral("CadGrupoPrivProgramas"));
    auto *cab = new QHBoxLayout;
    m_titulo = new QLabel(QStringLiteral("Grupo de Programa Privilégios"), this);
    m_titulo->setObjectName(QStringLiteral("lbTitulo"));
    cab->addWidget(m_titulo, 1);
    cab->addWidget(new QLabel(QStringLiteral("Qtde :"), this));
    m_qtde = new QLabel(QStringLiteral("0000"), this);
    m_qtde->setObjectName(QStringLiteral("lbQtde"));
    cab->addWidget(m_qtde);
    conteudo()->addLayout(cab);

    auto *filtro = new QHBoxLayout;
    filtro->addWidget(new QLabel(QStringLiteral("Filtro Menus"), this));
    for (const QString &c : categorias()) {
        auto *b = new QPushButton(c, this);
        filtro->addWidget(b);
        m_categorias.insert(c, b);
        connect(b, &QPushButton::clicked, this, [this, c] {
            escolherCategoria(c);
            lerDireitos();
        });
    }
    m_atualiza = new QPushButton(QStringLiteral("Atualiza Programa"), this);
    m_atualiza->setObjectName(QStringLiteral("btnAtualizaPrograma"));
    filtro->addWidget(m_atualiza);
    conteudo()->addLayout(filtro);

    m_tabela = new QTableWidget(0, 7, this);
    m_tabela->setObjectName(QStringLiteral("grdDireitos"));
    m_tabela->setHorizontalHeaderLabels({QStringLiteral("Descrição do programa"), QStringLiteral("Perm."),
                                         QStringLiteral("Incluir"), QStringLiteral("Alterar"),
                                         QStringLiteral("Consultar"), QStringLiteral("Excluir"),
                                         QStringLiteral("Listar")});
    m_tabela->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tabela->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tabela->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tabela->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_tabela->verticalHeader()->setDefaultSectionSize(24);
    // Room for 15 rows of the height set above: 15 * 24 + 30 = 390 pixels.
    m_tabela->setMinimumHeight(15 * 24 + 30);
    conteudo()->addWidget(m_tabela, 1);

    connect(m_atualiza, &QPushButton::clicked, this, [this] {
        if (AskYesNo(QStringLiteral("Você deseja atualizar a Tabela de Programas?")) && Atualiza_Programa())
            ShowMessage(QStringLiteral("Atualização realizada com Sucesso!"));
    });
    connect(m_tabela, &QTableWidget::currentCellChanged, this, [this](int linha, int, int anterior, int) {
        // A row is written when the operator leaves it.
        if (linha != anterior && m_suja >= 0 && m_suja == anterior)
            gravarSuja();
    });
    connect(m_tabela, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *it) {
        if (m_marcando || it->column() < 1)
            return;
        marcar(it->row(), it->column() - 1, it->checkState() == Qt::Checked);
    });
    iniciar();
    QApplication::restoreOverrideCursor();
}

QPushButton *TCadGrupoPrivProgramas::btnCategoria(const QString &c) const { return m_categorias.value(c); }
QString TCadGrupoPrivProgramas::titulo() const { return m_titulo->text(); }
QString TCadGrupoPrivProgramas::qtde() const { return m_qtde->text(); }
QString TCadGrupoPrivProgramas::descricaoPrograma(int l) const { return m_linhas.value(l).descricao; }

// Only the row is range-checked; the caller must keep c within 0 to 5. A row outside the list
// counts as not ticked.
bool TCadGrupoPrivProgramas::marcado(int l, int c) const
{
    return l >= 0 && l < m_linhas.size() && True_False(m_linhas.at(l).flags[c]);
}

bool TCadGrupoPrivProgramas::marcavel(int l, int c) const
{
    return m_edicao && l >= 0 && l < m_linhas.size() && m_linhas.at(l).oferece[c];
}

void TCadGrupoPrivProgramas::escolherGrupo(const QString &numero, const QString &nome)
{
    m_grupo = numero;
    m_nomeGrupo = nome;
}

void TCadGrupoPrivProgramas::escolherCategoria(const QString &c) { m_categoria = c; }

void TCadGrupoPrivProgramas::Consultar()
{
    QString n, nome;
    if (escolherGrupoUsuario(&n, &nome)) {
        escolherGrupo(n, nome);
        lerDireitos();
    }
}

// With no group yet it asks for one through Consultar, which calls this method again once a group
// is chosen. The outer call still returns false, although the inner one may have filled the table.
bool TCadGrupoPrivProgramas::lerDireitos()
{
    if (m_grupo.isEmpty()) {
        ShowMessage(QStringLiteral("Grupo de Usuário não foi selecionado!"));
        Consultar();
        return false;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (m_categoria.isEmpty())
        m_categoria = QStringLiteral("Autorizações");
    m_titulo->setText(m_nomeGrupo + QStringLiteral(" [") + m_categoria + QLatin1Char(']'));
    // A row whose program was taken out of the catalogue has no category: it is listed under
    // every one, after the programs, so that it does not go unseen.
    const QString sql = QStringLiteral(
        "SELECT G.ID_CODIGO_GUP, P.DS_PROGRAMA_PRO, G.IC_PERMISSAO_GUP, G.IC_INCLUIR_GUP, G.IC_ALTERAR_GUP, "
        "G.IC_CONSULTAR_GUP, G.IC_EXCLUIR_GUP, G.IC_LISTAR_GUP, P.IC_INCLUIR_PRO, P.IC_ALTERAR_PRO, "
        "P.IC_CONSULTAR_PRO, P.IC_EXCLUIR_PRO, P.IC_LISTAR_PRO, G.ID_CODIGO_PRO_GUP, P.ID_CODIGO_PRO "
        "FROM GRUPO_USUARIO_PROG G LEFT JOIN PROGRAMA P ON P.ID_CODIGO_PRO = G.ID_CODIGO_PRO_GUP "
        "WHERE G.ID_CODIGO_GRU_GUP = ? AND (P.ID_CODIGO_PRO IS NULL OR (P.CD_MENU_PRO = ? AND "
        "P.NR_ORDEM_MENU_PRO <> 0)) ORDER BY P.ID_CODIGO_PRO IS NULL, P.NR_ORDEM_MENU_PRO, G.ID_CODIGO_PRO_GUP");
    SqlQuery q(conexao());
    const bool ok = q.exec(sql, {m_grupo.toInt(), m_categoria});
    if (!ok) {
        QApplication::restoreOverrideCursor();
        ShowMessage(QStringLiteral("Erro Sql\r") + sql);
        return false;
    }
    m_linhas.clear();
    while (q.next()) {
        Linha l;
        l.id = q.value(0);
        // Column 14 is null when the join found no program. The row then shows the program ID it
        // has stored, as in "Erro Leitura Programa ID = 42".
        l.descricao = q.value(14).isNull() ? QStringLiteral("Erro Leitura Programa ID = ") + q.text(13) : q.text(1);
        for (int i = 0; i < 6; ++i)
            l.flags[i] = q.text(2 + i);
        // Starts at 1 because the select has no catalogue column to match IC_PERMISSAO_GUP;
        // oferece[0] keeps the value Linha starts with. Index 1 reads column 8, IC_INCLUIR_PRO.
        for (int i = 1; i < 6; ++i)
            l.oferece[i] = True_False(q.text(7 + i));
        m_linhas << l;
    }
    m_antes = m_linhas;
    // Cleared before mostrar, which moves the current cell: the handler could otherwise take the
    // old index for a row of the new list and write it.
    m_suja = -1;
    m_qtde->setText(m_linhas.isEmpty() ? QStringLiteral("0000") : QString::number(m_linhas.size()));
    mostrar();
    QApplication::restoreOverrideCursor();
    return true;
}

void TCadGrupoPrivProgramas::mostrar()
{
    m_marcando = true;
    m_tabela->setRowCount(int(m_linhas.size()));
    for (int r = 0; r < m_linhas.size(); ++r) {
        auto *d = new QTableWidgetItem(m_linhas.at(r).descricao);
        d->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        m_tabela->setItem(r, 0, d);
        for (int c = 0; c < 6; ++c) {
            auto *it = new QTableWidgetItem;
            it->setCheckState(True_False(m_linhas.at(r).flags[c]) ? Qt::Checked : Qt::Unchecked);
            m_tabela->setItem(r, c + 1, it);
        }
    }
    // aplicarMarcaveis ends by clearing m_marcando, which is a plain flag and does not nest, so
    // the guarded filling is finished before that call.
    m_marcando = false;
    aplicarMarcaveis();
    if (!m_linhas.isEmpty())
        m_tabela->setCurrentCell(0, 0);
}

void TCadGrupoPrivProgramas::aplicarMarcaveis()
{
    // A box can be ticked only while editing and where the program offers the operation; a
    // stored "True" shows all the same.
    m_marcando = true;
    for (int r = 0; r < m_tabela->rowCount(); ++r)
        for (int c = 0; c < 6; ++c)
            if (QTableWidgetItem *it = m_tabela->item(r, c + 1))
                it->setFlags(marcavel(r, c) ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable
                                            : Qt::ItemIsSelectable);
    m_marcando = false;
}

void TCadGrupoPrivProgramas::setLinhaAtual(int linha) { m_tabela->setCurrentCell(linha, 0); }

// Sets the box itself, so that a call from code has the same effect as a click. A right that may
// not be changed gets its box put back to the stored value. A pending change in another row is
// written first, because m_suja can name only one.
void TCadGrupoPrivProgramas::marcar(int l, int c, bool on)
{
    if (l < 0 || l >= m_linhas.size())
        return;
    if (!marcavel(l, c)) {
        m_marcando = true;
        if (QTableWidgetItem *it = m_tabela->item(l, c + 1))
            it->setCheckState(marcado(l, c) ? Qt::Checked : Qt::Unchecked);
        m_marcando = false;
        return;
    }
    if (m_suja >= 0 && m_suja != l)
        gravarSuja();
    m_linhas[l].flags[c] = on ? QStringLiteral("True") : QStringLiteral("False");
    m_suja = l;
    m_marcando = true;
    if (QTableWidgetItem *it = m_tabela->item(l, c + 1))
        it->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    m_marcando = false;
}

// Writes all six rights of the pending row, not just the changed one, and returns true when
// nothing was pending. voltar is kept in m_voltar because aposProgresso reads it to decide whether
// the editing ends.
bool TCadGrupoPrivProgramas::gravarSuja(bool voltar)
{
    m_voltar = voltar;
    if (m_suja < 0)
        return true;
    const Linha &l = m_linhas.at(m_suja);
    QString sql = QStringLiteral("UPDATE GRUPO_USUARIO_PROG SET ");
    QVariantList valores;
    for (int i = 0; i < 6; ++i) {
        sql += (i ? QStringLiteral(", ") : QString()) + colunasDireito().at(i) + QStringLiteral(" = ?");
        valores << l.flags[i];
    }
    sql += QStringLiteral(" WHERE ID_CODIGO_GUP = ?");
    valores << l.id;
    SqlQuery q(conexao());
    if (!q.exec(sql, valores)) {
        ShowMessage(QStringLiteral("Erro Atualização, tente novamente!"));
        m_linhas[m_suja] = m_antes.value(m_suja);
        // Cleared before mostrar, whose change of the current cell could otherwise call this
        // method again for the row that has just failed. rodarProgresso is not reached on this
        // path, so a failed confirmation leaves the editing on.
        m_suja = -1;
        mostrar();
        return false;
    }
    m_antes[m_suja] = l;
    m_suja = -1;
    rodarProgresso();
    return true;
}

bool TCadGrupoPrivProgramas::Atualiza_Programa()
{
    // Every pair of group and menu program without its row gets one, all "False", in one
    // statement: a second run finds nothing missing.
    const QString sql = QStringLiteral(
        "INSERT INTO GRUPO_USUARIO_PROG (ID_CODIGO_PRO_GUP, ID_CODIGO_GRU_GUP, IC_PERMISSAO_GUP, IC_INCLUIR_GUP, "
        "IC_ALTERAR_GUP, IC_CONSULTAR_GUP, IC_EXCLUIR_GUP, IC_LISTAR_GUP, CD_USU_ULT_ATU_GUP, TS_ULT_ATU_GRU) "
        "SELECT P.ID_CODIGO_PRO, G.ID_CODIGO_GRU, \"False\", \"False\", \"False\", \"False\", \"False\", \"False\", ?, ? "
        "FROM GRUPO_USUARIO G CROSS JOIN PROGRAMA P WHERE P.NR_ORDEM_MENU_PRO <> 0 AND NOT EXISTS "
        "(SELECT 1 FROM GRUPO_USUARIO_PROG X WHERE X.ID_CODIGO_GRU_GUP = G.ID_CODIGO_GRU "
        "AND X.ID_CODIGO_PRO_GUP = P.ID_CODIGO_PRO) ORDER BY G.ID_CODIGO_GRU, P.ID_CODIGO_PRO");
    // With 3 groups and 10 menu programs there are 30 pairs; if 28 have their row, 2 are inserted.
    // The table is not read again here, so new rows show at the next lerDireitos.
    SqlQuery q(conexao());
    if (!q.exec(sql, {VelmorMain::auxUsuario, QDateTime::currentDateTime()})) {
        ShowMessage(QStringLiteral("Erro Sql\r") + sql);
        return false;
    }
    return true;
}

// Rows come from Atualiza_Programa, one for each missing pair of group and program, so none is
// added by hand.
void TCadGrupoPrivProgramas::Incluir() { ShowMessage(QStringLiteral("Inclusão de registro não permitida!")); }

void TCadGrupoPrivProgramas::Excluir()
{
    ShowMessage(QStringLiteral(
        "Verificar com administrador do sistema Exclusão não permitida, a Exclusão deverá ser do Grupo."));
}

void TCadGrupoPrivProgramas::Alterar()
{
    if (m_linhas.isEmpty()) {
        ShowMessage(QStringLiteral("Não existe Registros para serem alterados"));
        return;
    }
    modoEdicao(true);
}

// Rows the operator has already left are written by then, so this concerns the last changed row
// alone. With none pending the editing stays on.
void TCadGrupoPrivProgramas::Confirma()
{
    if (m_suja < 0) {
        ShowMessage(QStringLiteral("Não existe Registros em modo Edição"));
        return;
    }
    gravarSuja(true);
}

void TCadGrupoPrivProgramas::aposProgresso()
{
    // Only "Confirma" ends the editing; moving to another row keeps it.
    if (m_voltar)
        CadastroFrame::aposProgresso();
    else
        progresso()->setValue(0);
}

void TCadGrupoPrivProgramas::Cancelar()
{
    // The unwritten change is dropped; the rows are not read again.
    if (m_suja >= 0) {
        m_linhas[m_suja] = m_antes.value(m_suja);
        m_suja = -1;
        // mostrar makes the first row current, so the operator's row is noted before and put back
        // after.
        const int atual = m_tabela->currentRow();
        mostrar();
        m_tabela->setCurrentCell(atual, 0);
    }
    modoNavegacao();
}

// marcavel depends on m_edicao, so the flags of every box are set again whenever it changes.
void TCadGrupoPrivProgramas::habilitarCampos(bool on)
{
    m_edicao = on;
    aplicarMarcaveis();
}

// The constructor passes the same 7 to CadastroFrame; keep the two equal.
VELMOR_REGISTRAR_JANELA(7, TCadGrupoPrivProgramas)

} // namespace velmor
