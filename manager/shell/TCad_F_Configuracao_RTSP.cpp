#include "TCad_F_Configuracao_RTSP.h"

#include "Db.h"
#include "Mensagem.h"
#include "VelmorMain.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace velmor {

namespace {
enum Col { ColLocal = 0, ColEndereco = 1 };
constexpr int RoleId = Qt::UserRole + 1;
constexpr int RoleValor = Qt::UserRole + 2;
} // namespace

TCad_F_Configuracao_RTSP::TCad_F_Configuracao_RTSP(QWidget *parent)
    : CadastroFrame(51, QStringLiteral("btnConfigRTSP"), QStringLiteral("Configuração RTSP"), parent)
{
    setObjectName(QStringLiteral("Cad_F_Configuracao_RTSP"));
    auto *estilo = new QPushButton(QStringLiteral("Estilo"), this);
    estilo->setObjectName(QStringLiteral("btnEstilo"));
    barraBotoes()->addWidget(estilo);
    connect(estilo, &QPushButton::clicked, this, [this] { alternarEstilo(QSize(927, 625)); });
    setPainelCentrado(QSize(937, 673));
    m_model = new QStandardItemModel(0, 2, this);
    m_model->setHorizontalHeaderLabels({QStringLiteral("Descrição do Local da Câmera"),
                                        QStringLiteral("Descrição do Endereço RTSP")});
    m_grid = new QTableView(this);
    m_grid->setModel(m_model);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    conteudo()->addWidget(m_grid, 1);
    m_qtde = new QLabel(this);
    conteudo()->addWidget(m_qtde);

    auto *form = new QFormLayout;
    m_local = new QLineEdit(this);
    m_local->setMaxLength(30);
    m_endereco = new QLineEdit(this);
    m_endereco->setMaxLength(200);
    form->addRow(QStringLiteral("Descrição do Local da Câmera"), m_local);
    form->addRow(QStringLiteral("Descrição do Endereço RTSP"), m_endereco);
    conteudo()->addLayout(form);

    m_consulta = new QWidget(this);
    m_consulta->setObjectName(QStringLiteral("pnlConsulta"));
    auto *cl = new QVBoxLayout(m_consulta);
    cl->addWidget(new QLabel(QStringLiteral("Consulta Parametrizada"), m_consulta));
    auto *cf = new QFormLayout;
    m_consultaLocal = new QLineEdit(m_consulta);
    cf->addRow(QStringLiteral("Descrição do Local :"), m_consultaLocal);
    cl->addLayout(cf);
    auto *cb = new QHBoxLayout;
    m_limpar = new QPushButton(QStringLiteral("Limpar"), m_consulta);
    m_executar = new QPushButton(QStringLiteral("Executar"), m_consulta);
    m_cancelarConsulta = new QPushButton(QStringLiteral("Cancelar"), m_consulta);
    cb->addWidget(m_limpar);
    cb->addWidget(m_executar);
    cb->addWidget(m_cancelarConsulta);
    cl->addLayout(cb);
    conteudo()->addWidget(m_consulta);
    m_consulta->setVisible(false);

    connect(m_limpar, &QPushButton::clicked, m_consultaLocal, &QLineEdit::clear);
    connect(m_executar, &QPushButton::clicked, this, &TCad_F_Configuracao_RTSP::Executar);
    connect(m_cancelarConsulta, &QPushButton::clicked, this, [this] {
        m_consulta->setVisible(false);
        modoNavegacao();
    });
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (!editando())
            mostrarAtual();
    });

    resize(673, 520);
    aplicarDireitos();
    lerAtivos();
    modoNavegacao();
}

QString TCad_F_Configuracao_RTSP::enderecoMascarado(const QString &endereco)
{
    static const QRegularExpression re(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*://[^:/@]*):([^@/]*)@"));
    QString r = endereco;
    return r.replace(re, QStringLiteral("\\1:****@"));
}

int TCad_F_Configuracao_RTSP::linhas() const { return m_model->rowCount(); }

QString TCad_F_Configuracao_RTSP::local(int row) const
{
    return m_model->item(row, ColLocal) ? m_model->item(row, ColLocal)->text() : QString();
}

QString TCad_F_Configuracao_RTSP::endereco(int row) const
{
    return m_model->item(row, ColEndereco) ? m_model->item(row, ColEndereco)->data(RoleValor).toString() : QString();
}

void TCad_F_Configuracao_RTSP::definirLinha(int row, const QString &id, const QString &local, const QString &endereco)
{
    auto *l = new QStandardItem(local);
    l->setData(id, RoleId);
    auto *e = new QStandardItem(enderecoMascarado(endereco));
    e->setData(endereco, RoleValor);
    m_model->setItem(row, ColLocal, l);
    m_model->setItem(row, ColEndereco, e);
}

bool TCad_F_Configuracao_RTSP::ler(const QString &sql, const QVariantList &valores, bool avisarVazio)
{
    SqlQuery q(VelmorForm()->dbConexao());
    if (!q.exec(sql, valores)) {
        ShowMessage(QStringLiteral("Erro Sql \r") + sql);
        return false;
    }
    m_model->removeRows(0, m_model->rowCount());
    int row = 0;
    for (const QSqlRecord &r : q.rows()) {
        definirLinha(row++, r.value(0).toString(), QString::fromUtf8(r.value(1).toByteArray()),
                     QString::fromUtf8(r.value(2).toByteArray()));
    }
    m_qtde->setText(QStringLiteral("Qtde : %1").arg(m_model->rowCount()));
    if (m_model->rowCount() > 0)
        m_grid->setCurrentIndex(m_model->index(0, 0));
    mostrarAtual();
    if (avisarVazio && m_model->rowCount() == 0)
        ShowMessage(QStringLiteral("A pesquisa não retornou nenhum registro!"));
    return true;
}

bool TCad_F_Configuracao_RTSP::lerAtivos()
{
    return ler(QStringLiteral("SELECT CD_CAMERA_RTS, DS_LOCAL_RTS, DS_RTSP_CONNECT_RTS FROM RTSPPHOTOSTATION "
                              "WHERE CD_STATUS_RTS = \"ATIVO\" ORDER BY DS_LOCAL_RTS"),
               {}, false);
}

void TCad_F_Configuracao_RTSP::mostrarAtual()
{
    const int row = m_grid->currentIndex().isValid() ? m_grid->currentIndex().row() : -1;
    m_local->setText(row >= 0 ? local(row) : QString());
    m_endereco->setText(row >= 0 ? endereco(row) : QString());
}

void TCad_F_Configuracao_RTSP::habilitarCampos(bool on)
{
    m_local->setEnabled(on);
    m_endereco->setEnabled(on);
    m_grid->setEnabled(!on);
}

void TCad_F_Configuracao_RTSP::Consultar()
{
    for (QPushButton *b : {btnConsultar(), btnIncluir(), btnExcluir(), btnAlterar()})
        b->setEnabled(false);
    m_consulta->setVisible(true);
    m_consultaLocal->setFocus();
}

void TCad_F_Configuracao_RTSP::Executar()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_consulta->setVisible(false);
    QString sql = QStringLiteral("SELECT CD_CAMERA_RTS, DS_LOCAL_RTS, DS_RTSP_CONNECT_RTS FROM RTSPPHOTOSTATION "
                                 "WHERE CD_STATUS_RTS = \"ATIVO\"");
    QVariantList valores;
    const QString texto = m_consultaLocal->text().trimmed();
    if (!texto.isEmpty()) {
        // "*" stands for any run of characters; the typed text is bound.
        QString padrao = texto;
        padrao.replace(QLatin1Char('*'), QLatin1Char('%'));
        sql += QStringLiteral(" AND DS_LOCAL_RTS LIKE ?");
        valores << QStringLiteral("%") + padrao + QStringLiteral("%");
    }
    sql += QStringLiteral(" ORDER BY DS_LOCAL_RTS");
    ler(sql, valores, true);
    QApplication::restoreOverrideCursor();
    modoNavegacao();
}

void TCad_F_Configuracao_RTSP::Incluir()
{
    if (!ler(QStringLiteral("SELECT CD_CAMERA_RTS, DS_LOCAL_RTS, DS_RTSP_CONNECT_RTS FROM RTSPPHOTOSTATION "
                            "ORDER BY DS_LOCAL_RTS"),
             {}, false))
        return;
    const int row = m_model->rowCount();
    definirLinha(row, QString(), QString(), QString());
    m_grid->setCurrentIndex(m_model->index(row, 0));
    m_linhaEditada = row;
    m_nova = true;
    m_local->clear();
    m_endereco->clear();
    modoEdicao();
    m_local->setFocus();
}

void TCad_F_Configuracao_RTSP::Alterar()
{
    if (m_model->rowCount() == 0 || !m_grid->currentIndex().isValid()) {
        ShowMessage(QStringLiteral("Não existe Registros para serem alterados"));
        return;
    }
    m_linhaEditada = m_grid->currentIndex().row();
    m_nova = false;
    mostrarAtual();
    modoEdicao();
    m_local->setFocus();
    m_local->end(false);
}

void TCad_F_Configuracao_RTSP::Excluir()
{
    if (m_model->rowCount() == 0 || !m_grid->currentIndex().isValid()) {
        ShowMessage(QStringLiteral("Não existe Registros para serem Excluídos"));
        return;
    }
    if (!AskYesNo(QStringLiteral("Você tem certeza que deseja excluir o registro?")))
        return;
    const int row = m_grid->currentIndex().row();
    const QString id = m_model->item(row, ColLocal)->data(RoleId).toString();
    SqlQuery q(VelmorForm()->dbConexao());
    if (id.isEmpty()
        || !q.exec(QStringLiteral("UPDATE RTSPPHOTOSTATION SET CD_STATUS_RTS = \"INATIVO\", CD_USU_ULT_ATU_RTS = ?, "
                                  "TS_ULT_ATU_RTS = NOW() WHERE CD_CAMERA_RTS = ?"),
                   {VelmorMain::auxUsuario, id.toInt()})) {
        ShowMessage(QStringLiteral("Erro ao Excluir Registro."));
        return;
    }
    ShowMessage(QStringLiteral("Exclusão relizada com sucesso!"));
}

void TCad_F_Configuracao_RTSP::Confirma()
{
    if (!editando() || m_linhaEditada < 0) {
        ShowMessage(QStringLiteral("Não existe Registros em modo Edição"));
        return;
    }
    SqlQuery q(VelmorForm()->dbConexao());
    bool ok;
    QString id = m_model->item(m_linhaEditada, ColLocal)->data(RoleId).toString();
    if (m_nova) {
        ok = q.exec(QStringLiteral("INSERT INTO RTSPPHOTOSTATION (DS_LOCAL_RTS, DS_RTSP_CONNECT_RTS, CD_USUARIO_RTS, "
                                   "TS_CADASTRO_RTS, CD_STATUS_RTS, CD_USU_ULT_ATU_RTS, TS_ULT_ATU_RTS) "
                                   "VALUES (?, ?, ?, NOW(), \"ATIVO\", ?, NOW())"),
                    {m_local->text(), m_endereco->text(), VelmorMain::auxUsuario, VelmorMain::auxUsuario});
        if (ok)
            id = QString::number(q.lastInsertId());
    } else {
        ok = q.exec(QStringLiteral("UPDATE RTSPPHOTOSTATION SET DS_LOCAL_RTS = ?, DS_RTSP_CONNECT_RTS = ?, "
                                   "CD_USU_ULT_ATU_RTS = ?, TS_ULT_ATU_RTS = NOW() WHERE CD_CAMERA_RTS = ?"),
                    {m_local->text(), m_endereco->text(), VelmorMain::auxUsuario, id.toInt()});
    }
    if (!ok) {
        ShowMessage(QStringLiteral("Erro Atualização, tente novamente!"));
        Cancelar();
        return;
    }
    definirLinha(m_linhaEditada, id, m_local->text(), m_endereco->text());
    m_linhaEditada = -1;
    m_nova = false;
    habilitarCampos(false);
    rodarProgresso();
}

void TCad_F_Configuracao_RTSP::aposProgresso()
{
    // The list stays as it is (all rows after an inclusion) until the next read.
    modoNavegacao();
}

void TCad_F_Configuracao_RTSP::Cancelar()
{
    m_linhaEditada = -1;
    m_nova = false;
    m_consulta->setVisible(false);
    modoNavegacao();
    lerAtivos();
}

} // namespace velmor
