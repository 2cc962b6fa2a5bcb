/*
 * Searches active people by name, optionally limited to the units that match a plate, a parking
 * position or a picked unit. Those three inputs all end in m_filtroUnidade: leaving the plate or
 * position field runs definirFiltro, and the unit lookup calls escolherUnidade. Consultar then
 * turns that text into an IN list, joins it with the name condition and fills the grid. Selecting
 * a row loads the photo, using the person's id stored in the row's first item. The unit filter
 * must therefore be settled before Consultar runs.
 */
#include "TConsPessoaRapida.h"

#include "Db.h"
#include "FotoRegistro.h"
#include "Funcoes.h"
#include "JanelaRegistro.h"
#include "ListVal.h"
#include "Mensagem.h"
#include "Validacao.h"
#include "VelmorMain.h"

#include <QApplication>
#include <QFormLayout>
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
// Marks a plate or position that matched no unit. It differs from an empty filter, which means no
// limit by unit.
const QString kVazio = QStringLiteral("VAZIO");
} // namespace

TCons_F_PessoaRapida::TCons_F_PessoaRapida(QWidget *parent) : JanelaVelmor(50, parent)
{
    setObjectName(QStringLiteral("Cons_F_PessoaRapida"));
    setWindowTitle(QStringLiteral("Consulta rápida de Pessoa."));
    setPainelCentrado(QSize(874, 611));
    auto *layout = new QHBoxLayout(this);
    auto *esquerda = new QVBoxLayout;
    auto *f = new QFormLayout;
    m_nome = new QLineEdit(this);
    m_nome->setObjectName(QStringLiteral("edtNM_PESSOA_PES"));
    m_placa = new QLineEdit(this);
    m_placa->setObjectName(QStringLiteral("edtCD_PLACA_VEI"));
    m_vaga = new QLineEdit(this);
    m_vaga->setObjectName(QStringLiteral("edtDS_POSICAO_VAGAS_UNI"));
    for (QLineEdit *e : {m_placa, m_vaga}) {
        e->setMaxLength(7);
        // setText does not emit textEdited, so changing the text inside this handler does not call
        // it again.
        connect(e, &QLineEdit::textEdited, e, [e](const QString &t) { e->setText(t.toUpper()); });
    }
    f->addRow(QStringLiteral("Nome  :"), m_nome);
    f->addRow(QStringLiteral("Placa  :"), m_placa);
    f->addRow(QStringLiteral("Vaga  :"), m_vaga);
    auto *uw = new QWidget(this);
    auto *ul = new QHBoxLayout(uw);
    ul->setContentsMargins(0, 0, 0, 0);
    QStringList cab;
    for (int i = 0; i < 3; ++i) {
        const QString rotulo = parametro(QStringLiteral("DS_UNIDADE%1_PAR").arg(i + 1));
        // cab feeds both the grid headers and the column aliases of the lookup's SQL, while the
        // labels show the text as stored.
        cab << SoLetra(rotulo);
        ul->addWidget(new QLabel(rotulo, uw));
        m_unidade[i] = new QLineEdit(uw);
        // Read-only because a typed unit would have no id behind it; escolherUnidade fills these
        // boxes and the filter together.
        m_unidade[i]->setReadOnly(true);
        ul->addWidget(m_unidade[i]);
    }
    auto *lookup = new QToolButton(uw);
    lookup->setText(QStringLiteral("..."));
    ul->addWidget(lookup);
    f->addRow(QStringLiteral("Unidade :"), uw);
    esquerda->addLayout(f);
    auto *botoes = new QHBoxLayout;
    m_consultar = new QPushButton(QStringLiteral("Consultar"), this);
    m_limpar = new QPushButton(QStringLiteral("Limpar"), this);
    botoes->addWidget(m_consultar);
    botoes->addWidget(m_limpar);
    botoes->addStretch(1);
    esquerda->addLayout(botoes);
    m_modelo = new QStandardItemModel(0, 5, this);
    m_modelo->setHorizontalHeaderLabels({QStringLiteral("Nome da Pessoa"), cab[0], cab[1], cab[2], QStringLiteral("Vagas")});
    m_grade = new QTableView(this);
    m_grade->setModel(m_modelo);
    m_grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Four widths for five columns: the last one takes the space left, through
    // setStretchLastSection.
    const int larguras[] = {207, 50, 35, 45};
    for (int i = 0; i < 4; ++i)
        m_grade->setColumnWidth(i, larguras[i]);
    m_grade->horizontalHeader()->setStretchLastSection(true);
    esquerda->addWidget(m_grade, 1);
    layout->addLayout(esquerda, 2);
    m_foto = new QLabel(this);
    m_foto->setObjectName(QStringLiteral("imgFoto"));
    m_foto->setFixedSize(240, 320);
    layout->addWidget(m_foto, 0, Qt::AlignTop);

    // editingFinished comes on Return or loss of focus, so a field's filter is normally ready by
    // the time the focus reaches the Consultar button.
    connect(m_placa, &QLineEdit::editingFinished, this, &TCons_F_PessoaRapida::saidaPlaca);
    connect(m_vaga, &QLineEdit::editingFinished, this, &TCons_F_PessoaRapida::saidaVaga);
    connect(m_consultar, &QPushButton::clicked, this, &TCons_F_PessoaRapida::Consultar);
    connect(m_limpar, &QPushButton::clicked, this, &TCons_F_PessoaRapida::Limpar);
    // setModel gives the view a new selection model, so this connection must come after it.
    connect(m_grade->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TCons_F_PessoaRapida::mostrarFotoAtual);
    // cab is captured by copy since it is a local of the constructor. An empty label is replaced
    // by U1, U2 or U3, because an alias left blank would break the SQL. RET(4) is the unit's id,
    // the fourth column of the Select.
    connect(lookup, &QToolButton::clicked, this, [this, cab] {
        VelmorMain::auxDeBotao = QStringLiteral("S");
        if (LV(30, QStringLiteral("CD_UNIDADE1_UNI"),
               QStringLiteral("Select CD_UNIDADE1_UNI AS %1,CD_UNIDADE2_UNI AS %2,CD_UNIDADE3_UNI AS %3,ID_CODIGO_UNI   AS "
                              "Codigo FROM UNIDADES WHERE CD_STATUS_UNI = \"ATIVO\"")
                   .arg(cab[0].isEmpty() ? QStringLiteral("U1") : cab[0], cab[1].isEmpty() ? QStringLiteral("U2") : cab[1],
                        cab[2].isEmpty() ? QStringLiteral("U3") : cab[2]),
               QString(), VelmorMain::auxDeBotao,
               QStringLiteral("ORDER BY CD_UNIDADE2_UNI, CAST(CD_UNIDADE1_UNI AS UNSIGNED), CD_UNIDADE3_UNI"),
               QStringLiteral("S"), QStringLiteral("S"), 0))
            escolherUnidade(RET(4), RET(1), RET(2), RET(3));
    });

    // Without a main form, the rights check uses Qt's default connection.
    QSqlDatabase db = VelmorForm() ? VelmorForm()->dbConexao() : QSqlDatabase::database();
    m_consultar->setEnabled(True_False(Valida_PrivilegioProg(QStringLiteral("btnPesConRapida"), db,
                                                             VelmorMain::auxGrupoUsu).auxConsultar));
    resize(874, 611);
}

int TCons_F_PessoaRapida::linhas() const { return m_modelo->rowCount(); }
QString TCons_F_PessoaRapida::nome(int linha) const { return m_modelo->index(linha, 0).data().toString(); }
QString TCons_F_PessoaRapida::posicao(int linha) const { return m_modelo->index(linha, 4).data().toString(); }

// Leaves one of three values in m_filtroUnidade: empty when the query fails, kVazio when it finds
// nothing, or the ids joined by commas, such as "12,40". The old value is dropped first so that it
// cannot outlive a failed read. The query must return the unit id in its first column and take
// exactly one value.
void TCons_F_PessoaRapida::definirFiltro(const QString &sql, const QString &valor, const QString &mensagem)
{
    m_filtroUnidade.clear();
    SqlQuery q(VelmorForm()->dbConexao());
    if (!q.exec(sql, {valor})) {
        ShowMessage(QStringLiteral("Erro Sql\r") + sql);
        return;
    }
    QStringList ids;
    while (q.next())
        ids << QString::number(q.value(0).toLongLong());
    if (ids.isEmpty()) {
        m_filtroUnidade = kVazio;
        ShowMessage(mensagem);
        return;
    }
    m_filtroUnidade = ids.join(QLatin1Char(','));
}

void TCons_F_PessoaRapida::saidaPlaca()
{
    // Passing through an empty field must not disturb a filter set by the position or the unit.
    if (m_placa->text().isEmpty())
        return;
    definirFiltro(QStringLiteral("SELECT DISTINCT ID_CODIGO_UNI_VEI FROM VEICULOS WHERE CD_STATUS_VEI = \"ATIVO\" "
                                 "AND CD_PLACA_VEI = ?"),
                  m_placa->text(), QStringLiteral("Veículo inexistente!"));
    // The other inputs are cleared only on a match, as the filter now belongs to the plate. After
    // a miss they keep their text.
    if (m_filtroUnidade != kVazio && !m_filtroUnidade.isEmpty()) {
        m_vaga->clear();
        for (QLineEdit *e : m_unidade)
            e->clear();
    }
}

void TCons_F_PessoaRapida::saidaVaga()
{
    if (m_vaga->text().isEmpty())
        return;
    // FIND_IN_SET compares whole items of the comma-separated list: "15" is found in "14,15" but
    // not in "150,151".
    definirFiltro(QStringLiteral("SELECT ID_CODIGO_UNI FROM UNIDADES WHERE CD_STATUS_UNI = \"ATIVO\" "
                                 "AND FIND_IN_SET(?, DS_POSICAO_VAGAS_UNI) > 0"),
                  m_vaga->text(), QStringLiteral("Vaga inexistente!"));
    if (m_filtroUnidade != kVazio && !m_filtroUnidade.isEmpty()) {
        m_placa->clear();
        for (QLineEdit *e : m_unidade)
            e->clear();
    }
}

void TCons_F_PessoaRapida::escolherUnidade(const QString &id, const QString &c1, const QString &c2, const QString &c3)
{
    m_placa->clear();
    m_vaga->clear();
    m_unidade[0]->setText(c1);
    m_unidade[1]->setText(c2);
    m_unidade[2]->setText(c3);
    // Text that is not a number becomes "0", which still limits the search to unit 0 and does not
    // open it to everyone.
    m_filtroUnidade = QString::number(id.toLongLong());
}

void TCons_F_PessoaRapida::Consultar()
{
    // The kVazio tests come before the reset below and look at the field as well: a miss whose
    // plate or position has since been erased does not block a search by name.
    if (!m_placa->text().isEmpty() && m_filtroUnidade == kVazio) {
        ShowMessage(QStringLiteral("Veículo não localizado!"));
        return;
    }
    if (!m_vaga->text().isEmpty() && m_filtroUnidade == kVazio) {
        ShowMessage(QStringLiteral("Vaga não localizada!"));
        return;
    }
    // Drops a filter whose source fields are now all blank, such as one left by a plate the user
    // deleted.
    if (m_placa->text().isEmpty() && m_vaga->text().isEmpty() && m_unidade[0]->text().isEmpty())
        m_filtroUnidade.clear();
    // The unit list holds ids read from the database; rebuilt from integers all the same.
    QStringList ids;
    // Pieces that are not integers are skipped: "12,x,40" gives 12 and 40, and kVazio gives no id
    // at all.
    for (const QString &s : m_filtroUnidade.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const qlonglong v = s.toLongLong(&ok);
        if (ok)
            ids << QString::number(v);
    }
    // The LEFT JOIN keeps people who have no unit, with blank unit cells; once an IN list is
    // added, they drop out.
    QString sql = QStringLiteral(
        "SELECT P.ID_CODIGO_PES, P.NM_PESSOA_PES, U.CD_UNIDADE1_UNI, U.CD_UNIDADE2_UNI, U.CD_UNIDADE3_UNI, "
        "U.DS_POSICAO_VAGAS_UNI FROM PESSOA P LEFT JOIN UNIDADES U ON U.ID_CODIGO_UNI = P.ID_CODIGO_UNI_PES "
        "WHERE P.CD_STATUS_PES = \"ATIVO\"");
    QVariantList valores;
    if (!m_nome->text().isEmpty()) {
        sql += QStringLiteral(" AND P.NM_PESSOA_PES LIKE ?");
        // Matches the text anywhere in the name; a % or _ typed by the user still works as a LIKE
        // wildcard.
        valores << QStringLiteral("%") + m_nome->text() + QStringLiteral("%");
    }
    if (!ids.isEmpty())
        sql += QStringLiteral(" AND P.ID_CODIGO_UNI_PES IN (%1)").arg(ids.join(QLatin1Char(',')));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    SqlQuery q(VelmorForm()->dbConexao());
    const bool ok = q.exec(sql, valores);
    // Restored before the error test, so the message does not appear under the wait cursor and no
    // return leaves it on.
    QApplication::restoreOverrideCursor();
    if (!ok) {
        ShowMessage(QStringLiteral("Erro Sql\r") + sql);
        return;
    }
    // Old rows go only after the query succeeds, so a failed search leaves the previous result on
    // screen.
    m_modelo->setRowCount(0);
    while (q.next()) {
        auto *nome = new QStandardItem(q.text(1));
        // The id travels hidden in the name cell, where mostrarFotoAtual reads it back.
        nome->setData(q.text(0), Qt::UserRole);
        m_modelo->appendRow({nome, new QStandardItem(q.text(2)), new QStandardItem(q.text(3)), new QStandardItem(q.text(4)),
                             new QStandardItem(q.text(5))});
    }
    // Making the first row current fires currentRowChanged, which loads its photo; with no rows
    // the photo is cleared by hand.
    if (m_modelo->rowCount() > 0)
        m_grade->setCurrentIndex(m_modelo->index(0, 0));
    else
        m_foto->clear();
}

void TCons_F_PessoaRapida::Limpar()
{
    m_filtroUnidade.clear();
    // clear() does not emit editingFinished, so emptying the fields starts no plate or position
    // query.
    for (QLineEdit *e : {m_nome, m_placa, m_vaga, m_unidade[0], m_unidade[1], m_unidade[2]})
        e->clear();
    m_foto->clear();
    m_modelo->setRowCount(0);
}

void TCons_F_PessoaRapida::mostrarFotoAtual()
{
    const QModelIndex i = m_grade->currentIndex();
    if (!i.isValid()) {
        m_foto->clear();
        return;
    }
    mostrarFoto(m_foto, QStringLiteral("DS_DIR_FOTOS_PES_PAR"), m_modelo->index(i.row(), 0).data(Qt::UserRole).toString());
}

// Same number as the one given to JanelaVelmor in the constructor.
VELMOR_REGISTRAR_JANELA(50, TCons_F_PessoaRapida)

} // namespace velmor
