#include "TCadRotas.h"

#include "Db.h"
#include "Funcoes.h"
#include "JanelaRegistro.h"
#include "ListVal.h"
#include "Mensagem.h"
#include "VelmorMain.h"

#include <QApplication>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmor {

DescricaoCadastro TCadRotas::descricaoTela()
{
    DescricaoCadastro d = DescricaoCadastro::de(10, QStringLiteral("btnRotas"), QStringLiteral("Cadastro de Rotas"),
                                                QStringLiteral("Rotas"), QStringLiteral("ROTAS"), QStringLiteral("ROT"));
    d.detalhe();
    const ColunaCadastro id = ColunaCadastro::leitura(QStringLiteral("ID_CODIGO_ROT"), QStringLiteral("ID Grupo :"));
    ColunaCadastro ds{QStringLiteral("DS_ROTA_ROT"), QStringLiteral("Descrição :"), 40};
    ColunaCadastro tp{QStringLiteral("TP_ROTA_ROT"), QStringLiteral("Tipo Rota :"), 1,
                      {QString(), QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("V")}};
    d.colunas = {id, ds, tp};
    d.cargaSoAtivos = true;
    d.cargaEscreveQtde = false;
    d.cancelarRecarrega = true;
    d.msgFalhaGravacao = QStringLiteral("Erro Atualização Grupo Pessoa");
    return d;
}

TCadRotas::TCadRotas(QWidget *parent) : CadastroFrame(descricaoTela(), parent)
{
    setObjectName(QStringLiteral("CadRotas"));
    auto *aviso = new QLabel(
        QStringLiteral("As alterações de ROTAS somente irão surtir efeito após atualização dos equipamentos."), this);
    conteudo()->insertWidget(0, aviso);
    auto *ajuda = new QToolButton(pnCadastro());
    ajuda->setText(QStringLiteral("?"));
    formCadastro()->addWidget(ajuda, 2, 2);
    connect(ajuda, &QToolButton::clicked, this, [] {
        ShowMessage(QStringLiteral("A = Rota Permitida para Condominos e Visitante\rC = Rota Permitida para Condominos "
                                   "\rV = Rota Permitida para Visitante"));
    });

    m_listas = new QWidget(this);
    auto *h = new QHBoxLayout(m_listas);
    auto *esq = new QVBoxLayout;
    esq->addWidget(new QLabel(QStringLiteral("Equipamentos Disponíveis no Local"), m_listas));
    m_disponiveis = new QListWidget(m_listas);
    m_disponiveis->setObjectName(QStringLiteral("lstDisponiveis"));
    esq->addWidget(m_disponiveis);
    auto *meio = new QVBoxLayout;
    auto *add = new QPushButton(QStringLiteral(">"), m_listas);
    add->setObjectName(QStringLiteral("btnAdicionar"));
    auto *rem = new QPushButton(QStringLiteral("<"), m_listas);
    rem->setObjectName(QStringLiteral("btnRemover"));
    meio->addStretch(1);
    meio->addWidget(add);
    meio->addWidget(rem);
    meio->addStretch(1);
    auto *dir = new QVBoxLayout;
    dir->addWidget(new QLabel(QStringLiteral("Equipamentos Selecionados para a Rota"), m_listas));
    m_selecionados = new QListWidget(m_listas);
    m_selecionados->setObjectName(QStringLiteral("lstSelecionados"));
    dir->addWidget(m_selecionados);
    h->addLayout(esq, 1);
    h->addLayout(meio);
    h->addLayout(dir, 1);
    conteudo()->addWidget(m_listas, 1);
    connect(add, &QPushButton::clicked, this, [this] { adicionar(); });
    connect(rem, &QPushButton::clicked, this, [this] { remover(); });
    connect(this, &CadastroFrame::linhaMudou, this, [this] { atualizarPaineis(); });
    iniciar();
}

void TCadRotas::atualizarPaineis()
{
    m_disponiveis->clear();
    m_selecionados->clear();
    const QVariant rota = linhaCorrente().value(QStringLiteral("ID_CODIGO_ROT"));
    const QString sqlDisp = QStringLiteral(
        "SELECT E.ID_CODIGO_EQP, E.DS_EQUIPAMENTO_EQP FROM EQUIPAMENTOS E JOIN EQUIPAMENTO_TIPOS T ON T.ID_CODIGO_EQT = "
        "E.ID_CODIGO_EQT_EQP WHERE E.CD_STATUS_EQP = \"ATIVO\" AND T.CD_STATUS_EQT = \"ATIVO\" AND T.IC_EXIBE_ROTA_EQT = \"S\" "
        "AND NOT EXISTS (SELECT 1 FROM EQUIPAMENTO_ROTAS R WHERE R.ID_CODIGO_EQP_EQR = E.ID_CODIGO_EQP AND "
        "R.ID_CODIGO_ROT_EQR = ? AND R.CD_STATUS_EQR = \"ATIVO\") ORDER BY E.DS_EQUIPAMENTO_EQP");
    const QString sqlSel = QStringLiteral(
        "SELECT R.ID_CODIGO_EQR, COALESCE(E.DS_EQUIPAMENTO_EQP, 'Descrição não Localizada') FROM EQUIPAMENTO_ROTAS R "
        "LEFT JOIN EQUIPAMENTOS E ON E.ID_CODIGO_EQP = R.ID_CODIGO_EQP_EQR WHERE R.ID_CODIGO_ROT_EQR = ? AND "
        "R.CD_STATUS_EQR = \"ATIVO\" ORDER BY R.ID_CODIGO_EQR");
    // Each list: identifier and text of every row of its statement, the first one current.
    auto encher = [this, &rota](QListWidget *lista, const QString &sql) {
        SqlQuery q(conexao());
        if (!q.exec(sql, {rota.isNull() ? QVariant(0) : rota})) {
            ShowMessage(QStringLiteral("Erro Sql\r") + sql);
            return false;
        }
        while (q.next()) {
            auto *it = new QListWidgetItem(q.text(1), lista);
            it->setData(Qt::UserRole, q.value(0));
        }
        if (lista->count())
            lista->setCurrentRow(0);
        return true;
    };
    if (encher(m_disponiveis, sqlDisp))
        encher(m_selecionados, sqlSel);
}

void TCadRotas::adicionar()
{
    if (m_disponiveis->count() == 0) {
        ShowMessage(QStringLiteral("Não existem registros para serem Atualizados"));
        return;
    }
    QListWidgetItem *it = m_disponiveis->currentItem() ? m_disponiveis->currentItem() : m_disponiveis->item(0);
    const QDateTime agora = QDateTime::currentDateTime();
    SqlQuery q(conexao());
    if (!q.exec(QStringLiteral("INSERT INTO EQUIPAMENTO_ROTAS (ID_CODIGO_EQP_EQR, ID_CODIGO_ROT_EQR, CD_STATUS_EQR, "
                               "CD_USU_CAD_EQR, CD_USU_ULT_ATU_EQR, TS_CADASTRO_EQR, TS_ULT_ATU_EQR) "
                               "VALUES (?, ?, \"ATIVO\", ?, ?, ?, ?)"),
                {it->data(Qt::UserRole), linhaCorrente().value(QStringLiteral("ID_CODIGO_ROT")), VelmorMain::auxUsuario,
                 VelmorMain::auxUsuario, agora, agora})) {
        ShowMessage(QStringLiteral("Não foi possível inserir o Equipamento a Rota!"));
        return;
    }
    atualizarPaineis();
    m_alterado = true;
}

void TCadRotas::remover()
{
    if (m_selecionados->count() == 0) {
        ShowMessage(QStringLiteral("Não existem registros para serem Excluídos"));
        return;
    }
    if (!AskYesNo(QStringLiteral("Você tem certeza que deseja excluir o Equipamento da Rota?")))
        return;
    QListWidgetItem *it = m_selecionados->currentItem() ? m_selecionados->currentItem() : m_selecionados->item(0);
    SqlQuery q(conexao());
    if (!q.exec(QStringLiteral("UPDATE EQUIPAMENTO_ROTAS SET CD_STATUS_EQR = \"INATIVO\", CD_USU_ULT_ATU_EQR = ?, "
                               "TS_ULT_ATU_EQR = ? WHERE ID_CODIGO_EQR = ?"),
                {VelmorMain::auxUsuario, QDateTime::currentDateTime(), it->data(Qt::UserRole)})) {
        ShowMessage(QStringLiteral("Erro ao Excluir Registro."));
        return;
    }
    atualizarPaineis();
    m_alterado = true;
}

void TCadRotas::Incluir()
{
    CadastroFrame::Incluir();
    // Equipment is linked only to a route that has been written.
    if (pendente())
        m_listas->hide();
}

void TCadRotas::Cancelar()
{
    m_listas->show();
    CadastroFrame::Cancelar();
}

bool TCadRotas::conferir(const QVariantMap &l)
{
    if (RegistroTabela::texto(l.value(QStringLiteral("TP_ROTA_ROT"))).isEmpty()) {
        ShowMessage(QStringLiteral("Falta informar o Tipo de Rota!"));
        return false;
    }
    return true;
}

void TCadRotas::aposGravar(qlonglong, bool) { atualizarPaineis(); }

void TCadRotas::aposProgresso()
{
    CadastroFrame::aposProgresso();
    m_listas->show();
}

void TCadRotas::Excluir()
{
    if (linhas() == 0 || linhaAtual() < 0) {
        ShowMessage(QStringLiteral("Não existe Registros para serem Excluídos"));
        return;
    }
    const QVariant id = linhaCorrente().value(QStringLiteral("ID_CODIGO_ROT"));
    // People keep their route whatever their status.
    const int n = contar(QStringLiteral("SELECT ID_CODIGO_PES FROM PESSOA WHERE ID_CODIGO_ROT_PES = ?"), {id});
    if (n < 0)
        return;
    if (n > 0) {
        ShowMessage(QStringLiteral("Exclusão não permitida existem %1 Pessoas cadastradas nesta Rota!").arg(n));
        return;
    }
    if (!AskYesNo(QStringLiteral("Você tem certeza que deseja excluir este registro?")))
        return;
    // The links and the route go together or not at all.
    const QSqlDatabase db = conexao();
    const QDateTime agora = QDateTime::currentDateTime();
    Db::begin(db);
    SqlQuery q(db);
    const QString links = QStringLiteral("UPDATE EQUIPAMENTO_ROTAS SET CD_STATUS_EQR = \"INATIVO\", CD_USU_ULT_ATU_EQR = ?, "
                                         "TS_ULT_ATU_EQR = ? WHERE ID_CODIGO_ROT_EQR = ? AND CD_STATUS_EQR = \"ATIVO\"");
    if (!q.exec(links, {VelmorMain::auxUsuario, agora, id})) {
        Db::rollback(db);
        ShowMessage(QStringLiteral("Erro Sql\r") + links);
        return;
    }
    const QString rota = QStringLiteral("UPDATE ROTAS SET CD_STATUS_ROT = \"INATIVO\", CD_USU_ULT_ATU_ROT = ?, "
                                        "TS_ULT_ATU_ROT = ? WHERE ID_CODIGO_ROT = ? AND CD_STATUS_ROT = \"ATIVO\"");
    if (!q.exec(rota, {VelmorMain::auxUsuario, agora, id}) || !Db::commit(db)) {
        Db::rollback(db);
        ShowMessage(QStringLiteral("Erro Sql\r") + rota);
        return;
    }
    rodarProgresso();
    carregarDados();
}

void TCadRotas::Consultar()
{
    botoesHabilita(false);
    VelmorMain::auxDeBotao = QStringLiteral("S");
    if (LV(30, QStringLiteral("DS_ROTA_ROT"),
           QStringLiteral("Select DS_ROTA_ROT AS Descricao, ID_CODIGO_ROT AS Codigo FROM ROTAS WHERE CD_STATUS_ROT = "
                          "\"ATIVO\""),
           QString(), VelmorMain::auxDeBotao, QString(), QStringLiteral("S"), QStringLiteral("S"), 0))
        consultarDescricao(RET(1));
    else
        botoesHabilita(true);
}

void TCadRotas::consultarDescricao(const QString &descricao)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString sql = QStringLiteral("SELECT * FROM ROTAS WHERE CD_STATUS_ROT = \"ATIVO\"");
    sql += SqlForm(sql, QStringLiteral("DS_ROTA_ROT"), descricao, QStringLiteral("LIKE"), QStringLiteral("="),
                   VelmorMain::auxBanco);
    if (!carregar(sql)) {
        ShowMessage(QStringLiteral("Erro Sql\r") + sql);
    } else {
        lbQtde()->setText(QString::number(linhas()));
        if (linhas() == 0)
            ShowMessage(QStringLiteral("A pesquisa não retornou nenhum registro!"));
    }
    QApplication::restoreOverrideCursor();
    modoNavegacao();
}

void TCadRotas::aoFechar()
{
    if (m_alterado)
        ShowMessage(QStringLiteral("Atenção : \rAs alterações de ROTAS somente irão surtir efeito após atualização dos "
                                   "equipamentos."));
    m_alterado = false;
}

VELMOR_REGISTRAR_JANELA(10, TCadRotas)

} // namespace velmor
