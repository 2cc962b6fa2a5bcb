#include "GruposBravas.h"

#include "BancoPrograma.h"
#include "Db.h"
#include "JanelaRegistro.h"
#include "Mensagem.h"
#include "Paths.h"
#include "VelmorMain.h"

#include <QDateTime>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace velmor {

namespace {
const QString kQuebra = QStringLiteral("\n");

QTableWidgetItem *item(const QString &texto, const QVariant &chave = QVariant())
{
    auto *i = new QTableWidgetItem(texto);
    i->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    if (chave.isValid())
        i->setData(Qt::UserRole, chave);
    return i;
}

QString diaSN(const QString &v) { return v.trimmed().toUpper() == QLatin1String("TRUE") ? QStringLiteral("S") : QStringLiteral("N"); }
QString hora(const QVariant &v) { return v.toDateTime().toString(QStringLiteral("HH:mm")); }
} // namespace

GrupoBravas::GrupoBravas(int tag, const QString &botao, const QString &titulo, const QString &rotuloAtual,
                         const QString &tituloDisponiveis, const QString &tituloSelecionados, QWidget *parent)
    : CadastroFrame(tag, botao, titulo, parent)
{
    auto *h = new QHBoxLayout;
    m_esquerda = new QTableWidget(this);
    m_esquerda->setObjectName(QStringLiteral("grdEsquerda"));
    m_esquerda->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_esquerda->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(m_esquerda, &QTableWidget::currentCellChanged, this, [this](int r, int, int anterior, int) {
        if (r != anterior && r >= 0) {
            m_atual->setText(m_esquerda->item(r, 0)->text());
            atualizar(chaveAtual());
        }
    });
    auto *esq = new QVBoxLayout;
    esq->addWidget(m_esquerda, 1);
    m_qtde = new QLabel(QStringLiteral("Qtde :"), this);
    m_qtde->setObjectName(QStringLiteral("lbQtde"));
    esq->addWidget(m_qtde);
    h->addLayout(esq, 1);
    m_area = new QWidget(this);
    auto *g = new QGridLayout(m_area);
    g->addWidget(new QLabel(rotuloAtual, m_area), 0, 0);
    m_atual = new QLabel(m_area);
    m_atual->setObjectName(QStringLiteral("lbAtual"));
    g->addWidget(m_atual, 0, 1);
    g->addWidget(new QLabel(tituloDisponiveis, m_area), 1, 0);
    g->addWidget(new QLabel(tituloSelecionados, m_area), 1, 1);
    m_disponiveis = new QListWidget(m_area);
    m_disponiveis->setObjectName(QStringLiteral("lstDisponiveis"));
    g->addWidget(m_disponiveis, 2, 0);
    m_selecionados = new QTableWidget(0, 1, m_area);
    m_selecionados->setObjectName(QStringLiteral("grdSelecionados"));
    m_selecionados->setHorizontalHeaderLabels({QStringLiteral("Acesso")});
    m_selecionados->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->addWidget(m_selecionados, 2, 1);
    m_adicionar = new QPushButton(QStringLiteral("Adicionar"), m_area);
    m_remover = new QPushButton(QStringLiteral("Remover"), m_area);
    connect(m_adicionar, &QPushButton::clicked, this, &GrupoBravas::adicionar);
    connect(m_remover, &QPushButton::clicked, this, &GrupoBravas::remover);
    g->addWidget(m_adicionar, 3, 0);
    g->addWidget(m_remover, 3, 1);
    h->addWidget(m_area, 1);
    conteudo()->addLayout(h, 1);
    fecharArea();
}

QSqlDatabase GrupoBravas::db() const { return bancoPrograma(); }

QString GrupoBravas::chaveAtual() const
{
    const int r = m_esquerda->currentRow();
    return r < 0 ? QString() : m_esquerda->item(r, 0)->data(Qt::UserRole).toString();
}

void GrupoBravas::preencherEsquerda(const QStringList &cabecalhos, const QList<QStringList> &linhas,
                                    const QStringList &chaves)
{
    m_esquerda->clear();
    m_esquerda->setColumnCount(int(cabecalhos.size()));
    m_esquerda->setHorizontalHeaderLabels(cabecalhos);
    m_esquerda->setRowCount(int(linhas.size()));
    for (int r = 0; r < linhas.size(); ++r)
        for (int c = 0; c < linhas.at(r).size(); ++c)
            m_esquerda->setItem(r, c, item(linhas.at(r).at(c), c == 0 ? QVariant(chaves.at(r)) : QVariant()));
    m_qtde->setText(QStringLiteral("Qtde : %1").arg(linhas.size()));
    if (linhas.isEmpty())
        ShowMessage(QStringLiteral("Não existe nenhum Horário criado para geração de Horários Acessos!"));
    else
        m_esquerda->setCurrentCell(0, 0);
}

bool GrupoBravas::lerEsquerda(const QString &sql, const QStringList &cabecalhos,
                              const std::function<QStringList(const SqlQuery &)> &linha)
{
    SqlQuery q(db());
    if (!q.exec(sql)) {
        ShowMessage(QStringLiteral("Erro Sql") + kQuebra + sql);
        return false;
    }
    QList<QStringList> linhas;
    QStringList chaves;
    while (q.next()) {
        linhas << linha(q);
        chaves << q.text(0);
    }
    preencherEsquerda(cabecalhos, linhas, chaves);
    return true;
}

QStringList GrupoBravas::preencherSelecionados(SqlQuery &q, int colunaLigada)
{
    QStringList ligados;
    m_selecionados->setRowCount(0);
    while (q.next()) {
        const int r = m_selecionados->rowCount();
        m_selecionados->insertRow(r);
        m_selecionados->setItem(r, 0, item(q.text(1), q.text(0)));
        ligados << q.text(colunaLigada);
    }
    return ligados;
}

// The binding tables share their shape: <table> with ID_CODIGO_<sfx>, CD_STATUS_<sfx> and the
// audit columns; the names are the screens' own, never outside text.
bool GrupoBravas::inserirVinculo(const QString &tabela, const QString &sfx, const QString &colunaChave,
                                 const QString &colunaItem, const QVariant &chave, const QVariant &item)
{
    SqlQuery q(db());
    const QDateTime agora = QDateTime::currentDateTime();
    return q.exec(QStringLiteral("INSERT INTO %1 (%2, %3, CD_STATUS_%4, CD_USU_CAD_%4, TS_CADASTRO_%4, CD_USU_ULT_ATU_%4, "
                                 "TS_ULT_ATU_%4) VALUES (?, ?, 'ATIVO', ?, ?, ?, ?)")
                      .arg(tabela, colunaChave, colunaItem, sfx),
                  {chave, item, VelmorMain::auxUsuario, agora, VelmorMain::auxUsuario, agora});
}

bool GrupoBravas::inativarLinha(const QString &tabela, const QString &sfx, const QString &chaveVinculo)
{
    SqlQuery q(db());
    if (q.exec(QStringLiteral("UPDATE %1 SET CD_STATUS_%2 = 'INATIVO', CD_USU_ULT_ATU_%2 = ?, TS_ULT_ATU_%2 = ? "
                              "WHERE ID_CODIGO_%2 = ?")
                   .arg(tabela, sfx),
               {VelmorMain::auxUsuario, QDateTime::currentDateTime(), chaveVinculo.toInt()}))
        return true;
    ShowMessage(QStringLiteral("Erro ao Excluir Registro."));
    return false;
}

void GrupoBravas::abrir(const QString &nome)
{
    setObjectName(nome);
    iniciar();
    carregarEsquerda();
}

void GrupoBravas::fecharArea()
{
    m_area->setEnabled(false);
    m_adicionar->setVisible(false);
    m_remover->setVisible(false);
    progresso()->setValue(0);
}

void GrupoBravas::Incluir()
{
    m_area->setEnabled(true);
    m_adicionar->setVisible(true);
    m_remover->setVisible(false);
}

void GrupoBravas::Alterar()
{
    m_area->setEnabled(true);
    m_adicionar->setVisible(false);
    m_remover->setVisible(true);
}

void GrupoBravas::Cancelar()
{
    fecharArea();
    botoesHabilita(true);
}

void GrupoBravas::Confirma()
{
    ShowMessage(QStringLiteral("As atualizações da tabela são automáticas, não a necessidade de confirmação, será "
                               "necessário apenas a carga de todos os equipamentos após o termino das atualizações!"));
}

void GrupoBravas::Executar()
{
    if (pnConsulta())
        pnConsulta()->setVisible(false);
    Cancelar();
}

void GrupoBravas::adicionar()
{
    const QString chave = chaveAtual();
    if (chave.isEmpty()) {
        ShowMessage(msgSemAtual());
        return;
    }
    if (m_disponiveis->count() == 0) {
        fecharArea();
        ShowMessage(QStringLiteral("Não existem registros para serem Atualizados"));
        return;
    }
    QListWidgetItem *escolhido = m_disponiveis->currentItem();
    if (!escolhido) {
        if (!msgSemEscolha().isEmpty()) {
            ShowMessage(msgSemEscolha());
            return;
        }
        escolhido = m_disponiveis->item(0);
    }
    const QString valor = escolhido->data(Qt::UserRole).isValid() ? escolhido->data(Qt::UserRole).toString()
                                                                  : escolhido->text();
    if (!gravarVinculo(chave, valor)) {
        ShowMessage(QStringLiteral("Não foi possível inserir o Grupo Equipamento Horário!"));
        return;
    }
    m_adicionar->setEnabled(false);
    m_remover->setEnabled(false);
    rodarProgresso();
}

void GrupoBravas::remover()
{
    const int r = m_selecionados->currentRow();
    if (r < 0 || m_selecionados->rowCount() == 0) {
        fecharArea();
        ShowMessage(QStringLiteral("Não existem registros para serem Removidos"));
        return;
    }
    if (!AskYesNo(QStringLiteral("Você tem certeza que deseja excluir o Horário do Grupo?")))
        return;
    if (!inativarVinculo(m_selecionados->item(r, 0)->data(Qt::UserRole).toString()))
        return;
    m_adicionar->setEnabled(false);
    m_remover->setEnabled(false);
    rodarProgresso();
}

void GrupoBravas::aposProgresso()
{
    m_adicionar->setEnabled(true);
    m_remover->setEnabled(true);
    atualizar(chaveAtual());
    if (m_adicionar->isVisible() && m_disponiveis->count() == 0)
        fecharArea();
    else if (m_remover->isVisible() && m_selecionados->rowCount() == 0 && fecharSemSelecionados())
        fecharArea();
}

// ---- Access names of each time window ------------------------------------------------------

TCad_F_GrupoAcessoBravas::TCad_F_GrupoAcessoBravas(QWidget *parent)
    : GrupoBravas(40, QStringLiteral("btnGruAceBravas"), QStringLiteral("Cadastro de Grupo de Acesso Bravas"),
                  QStringLiteral("Horário Acesso :"), QStringLiteral("Acessos Disponíveis"),
                  QStringLiteral("Acessos Selecionados"), parent)
{
    abrir(QStringLiteral("TCad_F_GrupoAcessoBravas"));
}

bool TCad_F_GrupoAcessoBravas::carregarEsquerda()
{
    return lerEsquerda(QStringLiteral("SELECT ID_CODIGO_HOR, DS_HORARIO_HOR, HR_INICIO_HOR, HR_FIM_HOR, IC_SEG_HOR, "
                                      "IC_TER_HOR, IC_QUA_HOR, IC_QUI_HOR, IC_SEX_HOR, IC_SAB_HOR, IC_DOM_HOR FROM "
                                      "HORARIOS WHERE CD_STATUS_HOR = 'ATIVO' ORDER BY DS_HORARIO_HOR"),
                       {QStringLiteral("Descrição do Horário Acesso"), QStringLiteral("Hora Inicio"),
                        QStringLiteral("Hora Fim"), QStringLiteral("Seg"), QStringLiteral("Ter"), QStringLiteral("Qua"),
                        QStringLiteral("Qui"), QStringLiteral("Sex"), QStringLiteral("Sab"), QStringLiteral("Dom")},
                       [](const SqlQuery &q) {
                           QStringList l{q.text(1), hora(q.value(2)), hora(q.value(3))};
                           for (int d = 4; d <= 10; ++d)
                               l << diaSN(q.text(d));
                           return l;
                       });
}

void TCad_F_GrupoAcessoBravas::atualizar(const QString &chave)
{
    SqlQuery q(db());
    if (!q.exec(QStringLiteral("SELECT ID_CODIGO_HAB, CD_ACESSO_BRAVAS_HAB FROM HORARIO_ACESSO_BRAVAS WHERE "
                               "ID_CODIGO_HOR_HAB = ? AND CD_STATUS_HAB = 'ATIVO' ORDER BY ID_CODIGO_HAB"),
                {chave}))
        return;
    const QStringList ligados = preencherSelecionados(q);
    QFile f(installPath(QStringLiteral("Temp/BravasAcessos.cfg")));
    if (!f.open(QIODevice::ReadOnly)) {
        ShowMessage(QStringLiteral("Não foi gerada a lista C:\\SORVEND_VELMOR\\TEMP\\BravasAcessos.cfg da Bravas!"));
        return;
    }
    m_disponiveis->clear();
    for (const QByteArray &linha : f.readAll().split('\n')) {
        const QString nome = QString::fromUtf8(linha).remove(QLatin1Char('\r'));
        if (!nome.isEmpty() && !ligados.contains(nome))
            m_disponiveis->addItem(nome);
    }
}

bool TCad_F_GrupoAcessoBravas::gravarVinculo(const QString &chave, const QString &item)
{
    return inserirVinculo(QStringLiteral("HORARIO_ACESSO_BRAVAS"), QStringLiteral("HAB"), QStringLiteral("ID_CODIGO_HOR_HAB"),
                          QStringLiteral("CD_ACESSO_BRAVAS_HAB"), chave.toInt(), item);
}

bool TCad_F_GrupoAcessoBravas::inativarVinculo(const QString &chaveVinculo)
{
    return inativarLinha(QStringLiteral("HORARIO_ACESSO_BRAVAS"), QStringLiteral("HAB"), chaveVinculo);
}

void TCad_F_GrupoAcessoBravas::Executar()
{
    SqlQuery q(db());
    if (q.exec(QStringLiteral("SELECT ID_CODIGO_HAB, CD_ACESSO_BRAVAS_HAB FROM HORARIO_ACESSO_BRAVAS WHERE "
                              "CD_STATUS_HAB = 'ATIVO' ORDER BY ID_CODIGO_HAB")))
        preencherSelecionados(q);
    GrupoBravas::Executar();
}

// ---- Time windows of each schedule group ---------------------------------------------------

TCad_F_GrupoHorarioBravas::TCad_F_GrupoHorarioBravas(QWidget *parent)
    : GrupoBravas(41, QStringLiteral("btnGruHrBravas"), QStringLiteral("Cadastro de Grupo de Horário Bravas"),
                  QStringLiteral("Grupo Horário :"), QStringLiteral("Horários Disponíveis"),
                  QStringLiteral("Horários Selecionados"), parent)
{
    abrir(QStringLiteral("TCad_F_GrupoHorarioBravas"));
}

bool TCad_F_GrupoHorarioBravas::carregarEsquerda()
{
    return lerEsquerda(QStringLiteral("SELECT ID_CODIGO_GRH, DS_GRUPO_HORARIO_GRH FROM GRUPO_HORARIOS WHERE "
                                      "CD_STATUS_GRH = 'ATIVO' ORDER BY DS_GRUPO_HORARIO_GRH"),
                       {QStringLiteral("Descrição do Grupo Horário")},
                       [](const SqlQuery &q) { return QStringList{q.text(1)}; });
}

void TCad_F_GrupoHorarioBravas::atualizar(const QString &chave)
{
    SqlQuery s(db());
    if (!s.exec(QStringLiteral("SELECT G.ID_CODIGO_GHA, H.DS_HORARIO_HOR, H.ID_CODIGO_HOR FROM GRUPO_HORARIO_ACESSO_BRAVAS G "
                               "JOIN HORARIOS H ON H.ID_CODIGO_HOR = G.ID_CODIGO_HOR_GHA AND H.CD_STATUS_HOR = 'ATIVO' "
                               "WHERE G.ID_CODIGO_GRH_GHA = ? AND G.CD_STATUS_GHA = 'ATIVO' ORDER BY G.ID_CODIGO_GHA"),
                {chave}))
        return;
    const QStringList ligados = preencherSelecionados(s, 2);
    SqlQuery d(db());
    if (!d.exec(QStringLiteral("SELECT ID_CODIGO_HOR, DS_HORARIO_HOR FROM HORARIOS WHERE CD_STATUS_HOR = 'ATIVO' "
                               "ORDER BY DS_HORARIO_HOR")))
        return;
    m_disponiveis->clear();
    while (d.next())
        if (!ligados.contains(d.text(0))) {
            auto *i = new QListWidgetItem(d.text(1), m_disponiveis);
            i->setData(Qt::UserRole, d.text(0));
        }
}

bool TCad_F_GrupoHorarioBravas::gravarVinculo(const QString &chave, const QString &item)
{
    return inserirVinculo(QStringLiteral("GRUPO_HORARIO_ACESSO_BRAVAS"), QStringLiteral("GHA"),
                          QStringLiteral("ID_CODIGO_GRH_GHA"), QStringLiteral("ID_CODIGO_HOR_GHA"), chave.toInt(), item.toInt());
}

bool TCad_F_GrupoHorarioBravas::inativarVinculo(const QString &chaveVinculo)
{
    SqlQuery q(db());
    const QString sel = QStringLiteral("SELECT ID_CODIGO_GHA FROM GRUPO_HORARIO_ACESSO_BRAVAS WHERE ID_CODIGO_GHA = ?");
    if (!q.exec(sel, {chaveVinculo.toInt()}) || !q.next()) {
        ShowMessage(QStringLiteral("Erro Sql") + kQuebra + sel);
        return false;
    }
    return inativarLinha(QStringLiteral("GRUPO_HORARIO_ACESSO_BRAVAS"), QStringLiteral("GHA"), chaveVinculo);
}

VELMOR_REGISTRAR_JANELA(40, TCad_F_GrupoAcessoBravas)
VELMOR_REGISTRAR_JANELA(41, TCad_F_GrupoHorarioBravas)

} // namespace velmor
