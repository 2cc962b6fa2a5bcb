#include "TdbSQL_Velmor.h"

#include "CelulasGrade.h"
#include "Db.h"
#include "ErroNaoTratado.h"
#include "Mensagem.h"
#include "StationConfig.h"
#include "VelmorMain.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QSqlRecord>
#include <QStyledItemDelegate>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace velmor {

namespace {
const QString kTableNames = QStringLiteral("TableNames");
const QString kHintTabela = QStringLiteral("Hey, Selecione uma Tabela");
const QString kHintCampos = QStringLiteral("Field Names");
const QString kSemBanco = QStringLiteral("Selecione primeiro um DB.");

// Cells of the grid open for editing only when the console's check lets them.
class DelegadoGrid : public QStyledItemDelegate {
public:
    DelegadoGrid(std::function<bool()> podeEditar, QObject *parent)
        : QStyledItemDelegate(parent), m_podeEditar(std::move(podeEditar)) {}
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (!m_podeEditar())
            return nullptr;
        return QStyledItemDelegate::createEditor(parent, option, index);
    }
private:
    std::function<bool()> m_podeEditar;
};
QString texto(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QString();
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString();
}
} // namespace

TdbSQL_Velmor::TdbSQL_Velmor(QWidget *parent)
    : JanelaVelmor(6, parent), m_console(std::make_unique<ConsoleSql>())
{
    setObjectName(QStringLiteral("dbSQL_Velmor"));
    setWindowTitle(QStringLiteral(" SQL "));
    auto *layout = new QVBoxLayout(this);

    auto *topo = new QHBoxLayout;
    topo->addWidget(new QLabel(QStringLiteral("Tabelas :"), this));
    m_tabelas = new QComboBox(this);
    // Its text may be cleared by the operator; the hint then blinks until a table is chosen.
    m_tabelas->setEditable(true);
    m_tabelas->setInsertPolicy(QComboBox::NoInsert);
    m_tabelas->addItem(kTableNames);
    m_tabelas->addItems(ConsoleSql::tabelas());
    topo->addWidget(m_tabelas, 1);
    topo->addWidget(new QLabel(QStringLiteral("Comandos  :"), this));
    m_comandos = new QComboBox(this);
    m_comandos->addItem(QStringLiteral("Key Words"));
    m_comandos->addItems(ConsoleSql::palavrasChave());
    // The maintenance snippets are long: the list opens as wide as they are, the box itself
    // keeps to the window's width.
    for (QComboBox *cb : {m_tabelas, m_comandos}) {
        cb->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        cb->setMinimumContentsLength(16);
    }
    topo->addWidget(m_comandos, 1);
    auto *executa = new QPushButton(QStringLiteral("Executa SQL"), this);
    auto *check = new QPushButton(QStringLiteral("Check Table"), this);
    auto *repair = new QPushButton(QStringLiteral("Repair"), this);
    auto *indice = new QPushButton(QStringLiteral("Show Index"), this);
    auto *doRascunho = new QPushButton(QStringLiteral("<-- Rascunho"), this);
    auto *limpa = new QPushButton(QStringLiteral("Limpa"), this);
    m_maximizar = new QPushButton(QStringLiteral("Maximizar"), this);
    auto *estilo = new QPushButton(QStringLiteral("Estilo"), this);
    estilo->setObjectName(QStringLiteral("btnEstilo"));
    // The buttons on a row of their own, so that the console fits a gatehouse's screen.
    auto *botoes = new QHBoxLayout;
    for (QPushButton *b : {executa, check, repair, indice, doRascunho, limpa, m_maximizar, estilo})
        botoes->addWidget(b);
    botoes->addStretch(1);
    layout->addLayout(topo);
    layout->addLayout(botoes);

    auto *split = new QSplitter(this);
    m_paginas = new QTabWidget(split);
    // Editor SQL
    auto *pgEditor = new QWidget(m_paginas);
    auto *le = new QVBoxLayout(pgEditor);
    m_editor = new QPlainTextEdit(pgEditor);
    m_model = new QStandardItemModel(this);
    m_grid = new QTableView(pgEditor);
    m_grid->setModel(m_model);
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                            | QAbstractItemView::AnyKeyPressed);
    m_grid->setItemDelegate(new DelegadoGrid([this] { return editarCelula(); }, m_grid));
    m_grid->installEventFilter(this);
    connect(m_model, &QStandardItemModel::itemChanged, this, [this](QStandardItem *it) {
        if (!m_preenchendo)
            gravarCelula(it->row(), it->column());
    });
    le->addWidget(m_editor, 1);
    le->addWidget(m_grid, 2);
    m_paginas->addTab(pgEditor, QStringLiteral("Editor SQL"));
    m_historico = new QPlainTextEdit(m_paginas);
    m_historico->setReadOnly(true);
    m_paginas->addTab(m_historico, QStringLiteral("Sql Executado"));
    m_rascunho = new QPlainTextEdit(m_paginas);
    m_paginas->addTab(m_rascunho, QStringLiteral("Rascunho"));
    // Querys
    auto *pgQ = new QWidget(m_paginas);
    auto *lq = new QVBoxLayout(pgQ);
    m_queries = new QListWidget(pgQ);
    lq->addWidget(m_queries, 1);
    auto *lqNome = new QHBoxLayout;
    lqNome->addWidget(new QLabel(QStringLiteral("Query's :"), pgQ));
    m_nomeQuery = new QLineEdit(pgQ);
    m_nomeQuery->setMaxLength(40);
    lqNome->addWidget(m_nomeQuery, 1);
    lq->addLayout(lqNome);
    m_textoQuery = new QPlainTextEdit(pgQ);
    lq->addWidget(m_textoQuery, 1);
    auto *lqBotoes = new QHBoxLayout;
    auto *novaQ = new QPushButton(QStringLiteral("Nova"), pgQ);
    auto *gravaQ = new QPushButton(QStringLiteral("Gravar"), pgQ);
    auto *excluiQ = new QPushButton(QStringLiteral("Excluir"), pgQ);
    auto *usaQ = new QPushButton(QStringLiteral("--> Editor"), pgQ);
    for (QPushButton *b : {novaQ, gravaQ, excluiQ, usaQ})
        lqBotoes->addWidget(b);
    lq->addLayout(lqBotoes);
    connect(novaQ, &QPushButton::clicked, this, &TdbSQL_Velmor::novaQuery);
    connect(gravaQ, &QPushButton::clicked, this, &TdbSQL_Velmor::gravarQuery);
    connect(excluiQ, &QPushButton::clicked, this, &TdbSQL_Velmor::excluirQuery);
    connect(usaQ, &QPushButton::clicked, this, [this] {
        m_editor->setPlainText(m_textoQuery->toPlainText());
        m_paginas->setCurrentIndex(0);
    });
    connect(m_queries, &QListWidget::currentRowChanged, this, &TdbSQL_Velmor::mostrarQuery);
    m_paginas->addTab(pgQ, QStringLiteral("Querys"));
    // Exec. Script
    auto *pgS = new QWidget(m_paginas);
    auto *ls = new QVBoxLayout(pgS);
    m_script = new QPlainTextEdit(pgS);
    auto *execScript = new QPushButton(QStringLiteral("Executa Script"), pgS);
    ls->addWidget(m_script, 1);
    ls->addWidget(execScript);
    m_paginas->addTab(pgS, QStringLiteral("Exec. Script"));
    // Grant IP
    auto *pgG = new QWidget(m_paginas);
    auto *lg = new QVBoxLayout(pgG);
    auto *lgTopo = new QHBoxLayout;
    lgTopo->addWidget(new QLabel(QStringLiteral("Mask IP :"), pgG));
    m_mascara = new QLineEdit(pgG);
    lgTopo->addWidget(m_mascara, 1);
    auto *gerar = new QPushButton(QStringLiteral("Gerar Grant IP"), pgG);
    lgTopo->addWidget(gerar);
    lg->addLayout(lgTopo);
    m_grant = new QPlainTextEdit(pgG);
    m_grant->setReadOnly(true);
    lg->addWidget(m_grant, 1);
    m_paginas->addTab(pgG, QStringLiteral("Grant IP"));
    m_erro = new QPlainTextEdit(m_paginas);
    m_erro->setReadOnly(true);
    m_paginas->addTab(m_erro, QStringLiteral("Erro"));

    // Right-hand side: tables, their columns and the analysis.
    auto *direita = new QWidget(split);
    auto *ld = new QVBoxLayout(direita);
    ld->addWidget(new QLabel(QStringLiteral("Tabelas disponíveis"), direita));
    m_disponiveis = new QListWidget(direita);
    m_disponiveis->addItems(ConsoleSql::tabelas());
    ld->addWidget(m_disponiveis, 2);
    m_campos = new QListWidget(direita);
    m_campos->setObjectName(QStringLiteral("lstCampos"));
    ld->addWidget(m_campos, 2);
    auto *analisar = new QPushButton(QStringLiteral("Analisar tabelas"), direita);
    ld->addWidget(analisar);
    m_gauge = new QProgressBar(direita);
    ld->addWidget(m_gauge);
    m_analisando = new QLabel(direita);
    m_tabelaAtual = new QLabel(direita);
    ld->addWidget(m_analisando);
    ld->addWidget(m_tabelaAtual);
    m_analise = new QListWidget(direita);
    ld->addWidget(m_analise, 2);
    split->addWidget(m_paginas);
    split->addWidget(direita);
    split->setStretchFactor(0, 3);
    layout->addWidget(split, 1);

    auto *status = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        m_painel[i] = new QLabel(this);
        m_painel[i]->setFrameShape(QFrame::StyledPanel);
        status->addWidget(m_painel[i], i == 0 ? 2 : 1);
    }
    auto *fechar = new QPushButton(QStringLiteral("Fechar"), this);
    status->addWidget(fechar);
    layout->addLayout(status);

    connect(executa, &QPushButton::clicked, this, &TdbSQL_Velmor::ExecutaSQL);
    connect(check, &QPushButton::clicked, this,
            [this] { m_editor->setPlainText(QStringLiteral("check table velmor.TABELA extended")); });
    connect(repair, &QPushButton::clicked, this,
            [this] { m_editor->setPlainText(QStringLiteral("repair local table velmor.TABELA extended")); });
    connect(indice, &QPushButton::clicked, this, [this] {
        if (m_tabelaEscolhida.isEmpty()) {
            ShowMessage(QStringLiteral("Escolha uma tabela antes."));
            return;
        }
        m_editor->setPlainText(QStringLiteral("SHOW INDEX FROM ") + m_tabelaEscolhida);
        ExecutaSQL();
    });
    connect(doRascunho, &QPushButton::clicked, this, [this] {
        m_editor->setPlainText(m_rascunho->toPlainText());
        m_paginas->setCurrentIndex(0);
        m_editor->moveCursor(QTextCursor::Start);
    });
    connect(limpa, &QPushButton::clicked, m_editor, &QPlainTextEdit::clear);
    connect(m_maximizar, &QPushButton::clicked, this, [this] {
        // The frame of the console: its sub-window, or the console itself while it is free.
        QWidget *frame = livre() ? static_cast<QWidget *>(this) : parentWidget();
        if (m_maximizar->text() == QLatin1String("Maximizar")) {
            if (frame)
                frame->showMaximized();
            m_maximizar->setText(QStringLiteral("Normal"));
        } else {
            if (frame)
                frame->showNormal();
            m_maximizar->setText(QStringLiteral("Maximizar"));
        }
    });
    connect(estilo, &QPushButton::clicked, this, [this] {
        // Back to the normal state first, then the other kind of window.
        if (livre())
            showNormal();
        else if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
            sub->showNormal();
        m_maximizar->setText(QStringLiteral("Maximizar"));
        alternarEstilo();
    });
    m_tmListas = new QTimer(this);
    m_tmListas->setInterval(1000);
    connect(m_tmListas, &QTimer::timeout, this, &TdbSQL_Velmor::tmListasTimer);
    connect(m_tabelas, &QComboBox::activated, this, [this](int i) {
        if (i > 0)
            escolherTabela(m_tabelas->itemText(i));
    });
    connect(m_comandos, &QComboBox::activated, this, [this](int i) {
        if (i > 0)
            m_editor->insertPlainText(m_comandos->itemText(i));
    });
    connect(m_disponiveis, &QListWidget::currentTextChanged, this, [this](const QString &t) {
        m_campos->clear();
        if (!m_conectado || !ConsoleSql::tabelas().contains(t))
            return;
        SqlQuery q(m_console->db());
        if (q.exec(QStringLiteral("Select * From ") + t + QStringLiteral(" limit 1"))) {
            const QSqlRecord r = q.raw().record();
            for (int i = 0; i < r.count(); ++i)
                m_campos->addItem(r.fieldName(i));
            m_campos->scrollToTop();
        }
    });
    connect(m_campos, &QListWidget::itemActivated, this, [this](QListWidgetItem *it) {
        if (it->text() != kHintCampos)
            m_editor->insertPlainText(it->text());
    });
    connect(execScript, &QPushButton::clicked, this, &TdbSQL_Velmor::ExecutaScript);
    connect(gerar, &QPushButton::clicked, this, &TdbSQL_Velmor::GerarGrantIP);
    connect(analisar, &QPushButton::clicked, this, &TdbSQL_Velmor::AnalisarTabelas);
    connect(m_queries, &QListWidget::itemActivated, this, [this](QListWidgetItem *it) {
        m_editor->setPlainText(it->data(Qt::UserRole).toString());
        m_paginas->setCurrentIndex(0);
    });
    connect(fechar, &QPushButton::clicked, this, &JanelaVelmor::Encerra_Programa);

    // Opening.
    m_editor->clear();
    m_historico->clear();
    m_paginas->setCurrentIndex(0);
    // A group without the console's right never gets a connection.
    if (!VelmorForm() || !consoleAutorizado(VelmorForm()->dbConexao(), VelmorMain::auxGrupoUsu)) {
        ShowMessage(QStringLiteral("Não foi possível se conectar ao Banco, verifique as configurações!"));
        QTimer::singleShot(0, this, &JanelaVelmor::Encerra_Programa);
        return;
    }
    const VelmorConfig cfg = readVelmorConfig(ConfigLocation::BesideProgram);
    if (!m_console->abrir(cfg.Instancia_DB, cfg.Usuario_DB)) {
        ShowMessage(QStringLiteral("Não foi possível se conectar ao Banco, verifique as configurações!"));
        QTimer::singleShot(0, this, &JanelaVelmor::Encerra_Programa);
        return;
    }
    m_conectado = true;
    lerQueries();
    m_painel[0]->setText(QStringLiteral("Selecione um DB"));
    // While the console is open, errors no window handles come to its page "Erro".
    assumirErros(this, [this](const QString &classe, const QString &mensagem) {
        mostrarErroNaoTratado(classe, mensagem);
    });
    m_tmListas->start();
    VelmorForm()->Parametros();
    m_mascara->setText(parametro(QStringLiteral("CD_GATEWAY_PAR")) + QStringLiteral("."));
}

TdbSQL_Velmor::~TdbSQL_Velmor()
{
    devolverErros(this);
}

void TdbSQL_Velmor::aoFechar()
{
    devolverErros(this);
    m_tmListas->stop();
    m_preenchendo = true;
    m_model->clear();
    m_preenchendo = false;
    m_linhas.clear();
    m_origem = {};
}

void TdbSQL_Velmor::tmListasTimer()
{
    // Blinks the hint while the table list is empty, until a table is chosen.
    const QString t = m_tabelas->currentText();
    if (t.isEmpty())
        m_tabelas->setEditText(kHintTabela);
    else if (t == kHintTabela)
        m_tabelas->setEditText(QString());
    if (m_campos->count() == 0)
        m_campos->addItem(kHintCampos);
}

bool TdbSQL_Velmor::editarCelula()
{
    if (m_origem.editavel())
        return true;
    ShowMessage(QStringLiteral("Erro. Edição Canceleda..."));
    m_painel[0]->setText(QStringLiteral("Erro. Edição Canceleda."));
    return false;
}

void TdbSQL_Velmor::gravarCelula(int linha, int coluna)
{
    QStandardItem *it = m_model->item(linha, coluna);
    if (!it || linha >= m_linhas.size())
        return;
    QSqlRecord &registro = m_linhas[linha];
    const QString nome = registro.fieldName(coluna);
    QString erro;
    if (m_console->gravarCelula(m_origem, registro, nome, it->text(), &erro)) {
        registro.setValue(coluna, it->text());
        return;
    }
    // The change is discarded: the cell shows the row as it is.
    m_preenchendo = true;
    it->setText(texto(registro.value(coluna)));
    m_preenchendo = false;
    const QString msg = QStringLiteral("Atenção, não pode ser atualizado... ") + erro;
    m_painel[0]->setText(msg);
    ShowMessage(msg);
}

void TdbSQL_Velmor::excluirLinhaGrid()
{
    const int linha = m_grid->currentIndex().row();
    if (linha < 0 || linha >= m_linhas.size() || !m_origem.editavel())
        return;
    if (!AskYesNo(QStringLiteral("Você tem certeza que deseja excluir o registro?")))
        return;
    QString erro;
    if (!m_console->excluirLinha(m_origem, m_linhas.at(linha), &erro)) {
        ShowMessage(QStringLiteral("Erro. Exclusão Canceleda."));
        m_painel[0]->setText(QStringLiteral("Erro. Exclusão Canceleda"));
        return;
    }
    m_preenchendo = true;
    m_model->removeRow(linha);
    m_preenchendo = false;
    m_linhas.removeAt(linha);
}

bool TdbSQL_Velmor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_Delete && (k->modifiers() & Qt::ControlModifier)) {
            excluirLinhaGrid();
            return true;
        }
    }
    return JanelaVelmor::eventFilter(watched, event);
}

void TdbSQL_Velmor::mostrarErroNaoTratado(const QString &classe, const QString &mensagem)
{
    mostrarErro(mensagem, classe);
    m_paginas->setCurrentWidget(m_erro);
}

QString TdbSQL_Velmor::painel(int i) const { return (i >= 0 && i < 3) ? m_painel[i]->text() : QString(); }

void TdbSQL_Velmor::lerQueries()
{
    m_queries->clear();
    const QString sql = QStringLiteral("SELECT * FROM QUERYS");
    SqlQuery q(VelmorForm()->dbConexao());
    if (!q.exec(sql)) {
        ShowMessage(QStringLiteral("Erro Sql\r") + sql);
        return;
    }
    while (q.next()) {
        auto *it = new QListWidgetItem(q.text(QStringLiteral("NM_QUERY_QRY")), m_queries);
        it->setData(Qt::UserRole, q.text(QStringLiteral("DS_QUERY_QRY")));
        it->setData(Qt::UserRole + 1, q.text(QStringLiteral("ID_CODIGO_QRY")));
    }
}

void TdbSQL_Velmor::mostrarQuery()
{
    QListWidgetItem *it = m_queries->currentItem();
    m_nomeQuery->setText(it ? it->text() : QString());
    m_textoQuery->setPlainText(it ? it->data(Qt::UserRole).toString() : QString());
}

void TdbSQL_Velmor::novaQuery()
{
    m_queries->setCurrentRow(-1);
    m_nomeQuery->clear();
    m_textoQuery->clear();
    m_nomeQuery->setFocus();
}

bool TdbSQL_Velmor::gravarQuery()
{
    QListWidgetItem *it = m_queries->currentItem();
    SqlQuery q(VelmorForm()->dbConexao());
    const QString sql = it ? QStringLiteral("UPDATE QUERYS SET NM_QUERY_QRY = ?, DS_QUERY_QRY = ? WHERE ID_CODIGO_QRY = ?")
                           : QStringLiteral("INSERT INTO QUERYS (NM_QUERY_QRY, DS_QUERY_QRY) VALUES (?, ?)");
    QVariantList valores{m_nomeQuery->text(), m_textoQuery->toPlainText().toUtf8()};
    if (it)
        valores << it->data(Qt::UserRole + 1).toInt();
    if (!q.exec(sql, valores)) {
        ShowMessage(QStringLiteral("Erro Sql\r") + sql);
        return false;
    }
    const QString nome = m_nomeQuery->text();
    lerQueries();
    const auto achados = m_queries->findItems(nome, Qt::MatchExactly);
    if (!achados.isEmpty())
        m_queries->setCurrentItem(achados.last());
    return true;
}

bool TdbSQL_Velmor::excluirQuery()
{
    QListWidgetItem *it = m_queries->currentItem();
    if (!it)
        return false;
    const QString sql = QStringLiteral("DELETE FROM QUERYS WHERE ID_CODIGO_QRY = ?");
    SqlQuery q(VelmorForm()->dbConexao());
    if (!q.exec(sql, {it->data(Qt::UserRole + 1).toInt()})) {
        ShowMessage(QStringLiteral("Erro Sql\r") + sql);
        return false;
    }
    lerQueries();
    return true;
}

void TdbSQL_Velmor::mostrarErro(const QString &mensagem, const QString &classe)
{
    const QString linha(36, QLatin1Char('-'));
    m_erro->setPlainText(linha + QLatin1Char('\n') + classe + QLatin1Char('\n') + linha + QLatin1Char('\n') + mensagem
                         + QLatin1Char('\n') + linha);
}

void TdbSQL_Velmor::executarTexto(const QString &textoSql)
{
    m_painel[0]->setText(QStringLiteral("Tentando SQL."));
    m_tmListas->stop();
    m_preenchendo = true;
    m_model->clear();
    m_linhas.clear();
    m_origem = {};
    m_historico->appendPlainText(textoSql);
    const QString tabela = m_tabelas->currentIndex() > 0 && m_tabelas->currentText() == m_tabelas->itemText(m_tabelas->currentIndex())
                               ? m_tabelas->currentText() : QString();
    const ConsoleSql::Resultado r = m_console->executar(textoSql, tabela);
    // The list timer starts again whatever the outcome.
    struct Retomar {
        TdbSQL_Velmor *c;
        ~Retomar()
        {
            c->m_preenchendo = false;
            c->m_tmListas->start();
        }
    } retomar{this};
    if (!r.ok) {
        m_painel[0]->setText(r.erro);
        m_painel[1]->setText(QStringLiteral("Registro INDEFINIDO"));
        m_painel[2]->setText(QStringLiteral("Campos = INDEFINIDOS"));
        mostrarErro(r.erro);
        ShowMessage(r.erro);
        return;
    }
    if (r.consulta) {
        m_model->setColumnCount(r.colunas.size());
        m_model->setHorizontalHeaderLabels(r.colunas);
        for (const QSqlRecord &rec : r.linhas) {
            QList<QStandardItem *> linha;
            for (int i = 0; i < rec.count(); ++i)
                linha << new QStandardItem(texto(rec.value(i)));
            m_model->appendRow(linha);
        }
        ajustarColunas(m_grid);
        m_linhas = r.linhas;
        m_origem = m_console->origemEditavel(r.cabecalho);
        m_painel[1]->setText(QStringLiteral("Registros: %1").arg(r.contagem >= 0 ? r.contagem : int(r.linhas.size())));
        m_painel[2]->setText(QStringLiteral("Campos:  %1").arg(r.colunas.size()));
        if (r.contagemFalhou) {
            m_painel[1]->setText(QStringLiteral("Erro na contagem de Registros"));
            m_painel[0]->setText(QStringLiteral("Falha na contagem. "));
            return;
        }
    } else {
        m_painel[1]->setText(QStringLiteral("Registros: %1").arg(r.afetadas));
        m_painel[2]->setText(QStringLiteral("Campos:  0"));
    }
    m_painel[0]->setText(QStringLiteral("SQL executado."));
}

void TdbSQL_Velmor::ExecutaSQL()
{
    if (!m_conectado)
        return;
    executarTexto(m_editor->toPlainText());
}

void TdbSQL_Velmor::escolherTabela(const QString &tabela)
{
    m_paginas->setCurrentIndex(0);
    if (m_tabelas->currentText() == kSemBanco) {
        m_tabelas->setEditText(QStringLiteral("Hey! Selecione um DB!!!"));
        return;
    }
    if (!ConsoleSql::tabelas().contains(tabela))
        return;
    m_tabelaEscolhida = tabela;
    m_tabelas->setCurrentIndex(m_tabelas->findText(tabela));
    m_editor->setPlainText(QStringLiteral("Select * From ") + tabela);
    executarTexto(m_editor->toPlainText());
    m_campos->clear();
    for (int i = 0; i < m_model->columnCount(); ++i)
        m_campos->addItem(m_model->headerData(i, Qt::Horizontal).toString());
    m_painel[2]->setText(QStringLiteral("Campos = %1").arg(m_model->columnCount()));
    m_painel[0]->setText(QStringLiteral("Tabela = ") + tabela);
    m_grid->setFocus();
}

void TdbSQL_Velmor::ExecutaScript()
{
    if (m_script->toPlainText().isEmpty()) {
        ShowMessage(QStringLiteral("Não existe Script para execução!"));
        return;
    }
    for (const QString &c : ConsoleSql::comandosScript(m_script->toPlainText())) {
        m_paginas->setCurrentIndex(0);
        m_editor->setPlainText(c);
        executarTexto(c);
    }
    ShowMessage(QStringLiteral("Lote Finalizado"));
}

void TdbSQL_Velmor::GerarGrantIP()
{
    m_grant->setPlainText(m_console->linhasGrant(m_mascara->text()).join(QLatin1Char('\n')));
}

void TdbSQL_Velmor::AnalisarTabelas()
{
    if (!m_conectado)
        return;
    m_analise->clear();
    m_analisando->setText(QStringLiteral("Analisando tabelas"));
    m_gauge->setRange(1, int(ConsoleSql::tabelas().size()));
    m_console->analisarTabelas(
        [this](int i, const QString &t) {
            m_gauge->setValue(i);
            m_tabelaAtual->setText(t);
        },
        [this](const QString &l) { m_analise->addItem(l); });
}

void TdbSQL_Velmor::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1) {
        ExecutaSQL();
        return;
    }
    JanelaVelmor::keyPressEvent(event);
}

} // namespace velmor
