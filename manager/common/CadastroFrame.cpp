#include "CadastroFrame.h"

#include "CelulasGrade.h"
#include "Db.h"
#include "Funcoes.h"
#include "Mensagem.h"
#include "LeituraLotes.h"
#include "ModeloLotes.h"
#include "VelmorMain.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

namespace velmor {

namespace {
constexpr int kPassosProgresso = 20;
constexpr QSize kPainelConsulta(588, 422);

// The rows of a list that another replaces: tens of thousands of rows take a tenth of a second
// and more to free, which a worker does while the window goes on.
void soltar(QList<QVariantMap> &&linhas)
{
    if (linhas.size() < 2000)
        return;
    QThreadPool::globalInstance()->start([velhas = std::move(linhas)]() mutable { velhas = {}; });
}

} // namespace

// The grid's model: a view of the frame's rows as they are, the shown ones in order. It
// keeps nothing of its own but the headings, so filling it costs nothing beyond the rows
// read (an item per cell in a QStandardItemModel costs a search of its parent's children
// each, and a load of n rows grew as n squared).
class ModeloCadastro : public QAbstractTableModel {
public:
    ModeloCadastro(const QList<ColunaCadastro> &colunas, const QList<QVariantMap> &linhas, const QList<int> &visiveis,
                   QObject *parent)
        : QAbstractTableModel(parent), m_linhas(linhas), m_visiveis(visiveis)
    {
        for (const ColunaCadastro &c : colunas)
            if (c.naGrade) {
                m_colunas << c;
                m_cabecalhos << c.cabecalho;
            }
    }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_visiveis.size()); }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_colunas.size());
    }
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override
    {
        if ((role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::CheckStateRole) || !index.isValid()
            || index.row() >= m_visiveis.size() || index.column() >= m_colunas.size())
            return {};
        const ColunaCadastro &c = m_colunas.at(index.column());
        const int i = m_visiveis.at(index.row());
        const QString v = i < m_linhas.size() ? RegistroTabela::texto(m_linhas.at(i).value(c.nome)) : QString();
        const QString mostrado = c.exibir ? c.exibir(v) : v;
        if (role == Qt::EditRole)
            return mostrado;
        const QVariant flag = celulaFlag(mostrado, role);
        if (flag.isValid() || role != Qt::DisplayRole)
            return flag;
        return mostrado;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override
    {
        if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section >= 0 && section < m_cabecalhos.size())
            return m_cabecalhos.at(section);
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    // A screen may rename a heading (the units' headings follow the installation's names).
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role = Qt::EditRole) override
    {
        if (orientation != Qt::Horizontal || (role != Qt::EditRole && role != Qt::DisplayRole) || section < 0
            || section >= m_cabecalhos.size())
            return false;
        m_cabecalhos[section] = value.toString();
        emit headerDataChanged(orientation, section, section);
        return true;
    }

    // The frame changes its rows only between these calls.
    void antesDeRefazer() { beginResetModel(); }
    void depoisDeRefazer() { endResetModel(); }
    // Shown rows appended at the end: the count of shown rows after them.
    void antesDeAcrescentar(int novas)
    {
        beginInsertRows({}, int(m_visiveis.size()), int(m_visiveis.size()) + novas - 1);
    }
    void depoisDeAcrescentar() { endInsertRows(); }

private:
    const QList<QVariantMap> &m_linhas;
    const QList<int> &m_visiveis;
    QList<ColunaCadastro> m_colunas;
    QStringList m_cabecalhos;
};

DescricaoCadastro &DescricaoCadastro::detalhe()
{
    layout = Layout::Detalhe;
    incluirSoNova = true;
    cancelarRecarrega = false;
    cancelarConsultaNavega = false;
    executarNavega = false;
    descartarNaFalha = false;
    return *this;
}

CadastroFrame::CadastroFrame(const DescricaoCadastro &descricao, QWidget *parent)
    : JanelaVelmor(descricao.tag, parent), m_desc(descricao),
      m_registro(descricao.tabela, descricao.chaveEfetiva())
{
    montar();
}

CadastroFrame::CadastroFrame(int tag, const QString &botaoMenu, const QString &titulo, QWidget *parent)
    : JanelaVelmor(tag, parent), m_registro(QString(), QString())
{
    m_desc.tag = tag;
    m_desc.botaoMenu = botaoMenu;
    m_desc.titulo = titulo;
    m_desc.layout = DescricaoCadastro::Layout::Casca;
    m_desc.cargaInicial = false;
    montar();
}

CadastroFrame *criarCadastro(const DescricaoCadastro &descricao, QWidget *parent)
{
    auto *f = new CadastroFrame(descricao, parent);
    f->iniciar();
    return f;
}

QSqlDatabase CadastroFrame::conexao() const
{
    return VelmorForm() ? VelmorForm()->dbConexao() : QSqlDatabase::database();
}

void CadastroFrame::montar()
{
    setWindowTitle(m_desc.titulo);
    setPainelCentrado(QSize(937, 673));
    auto *layout = new QVBoxLayout(this);

    // The form is laid out from the top and scrolls when the window is lower than it; the
    // operation buttons stay below it, outside what scrolls, so that they are always in sight.
    m_rolagem = new QScrollArea(this);
    m_rolagem->setObjectName(QStringLiteral("scrCadastro"));
    m_rolagem->setWidgetResizable(true);
    m_rolagem->setFrameShape(QFrame::NoFrame);
    auto *corpo = new QWidget(m_rolagem);
    corpo->setObjectName(QStringLiteral("pnPosicao"));
    auto *layoutCorpo = new QVBoxLayout(corpo);
    layoutCorpo->setContentsMargins(0, 0, 0, 0);
    if (m_desc.layout != DescricaoCadastro::Layout::Casca) {
        auto *titulo = new QHBoxLayout;
        auto *lt = new QLabel(m_desc.tituloPainel, this);
        lt->setObjectName(QStringLiteral("lbTitulo"));
        titulo->addWidget(lt, 1);
        titulo->addWidget(new QLabel(QStringLiteral("Qtde :"), this));
        m_qtde = new QLabel(QStringLiteral("0000"), this);
        m_qtde->setObjectName(QStringLiteral("lbQtde"));
        titulo->addWidget(m_qtde);
        layoutCorpo->addLayout(titulo);
    }
    m_conteudo = new QVBoxLayout;
    layoutCorpo->addLayout(m_conteudo, 1);
    if (m_desc.layout == DescricaoCadastro::Layout::Grade)
        montarGrade();
    else if (m_desc.layout == DescricaoCadastro::Layout::Detalhe)
        montarDetalhe();
    m_rolagem->setWidget(corpo);
    layout->addWidget(m_rolagem, 1);
    m_rodape = new QVBoxLayout;
    layout->addLayout(m_rodape);
    montarBotoes();
    layout->addLayout(m_barra);
    if (m_desc.layout != DescricaoCadastro::Layout::Casca)
        montarConsulta();
    resize(673, 560);
}

void CadastroFrame::montarBotoes()
{
    m_barra = new QHBoxLayout;
    auto botao = [this](const char *nome, const QString &texto) {
        auto *b = new QPushButton(texto, this);
        b->setObjectName(QString::fromLatin1(nome));
        m_barra->addWidget(b);
        return b;
    };
    m_consultar = botao("btnConsultar", QStringLiteral("Consultar"));
    m_incluir = botao("btnIncluir", QStringLiteral("Incluir"));
    m_excluir = botao("btnExcluir", QStringLiteral("Excluir"));
    m_alterar = botao("btnAlterar", QStringLiteral("Alterar"));
    m_cancelar = botao("btnCancelar", QStringLiteral("Cancelar"));
    m_confirma = botao("btnConfirmar", QStringLiteral("Confirma"));
    m_progresso = new QProgressBar(this);
    m_progresso->setObjectName(QStringLiteral("pbOperacao"));
    m_progresso->setRange(0, 10);
    m_progresso->setValue(0);
    m_barra->addWidget(m_progresso, 1);
    m_ajuda = botao("btnAjuda", QStringLiteral("Ajuda"));
    m_estilo = botao("btnEstilo", QStringLiteral("Estilo"));
    m_saida = botao("btnSaida", QStringLiteral("Saída"));

    m_timerProgresso = new QTimer(this);
    m_timerProgresso->setInterval(60);
    connect(m_timerProgresso, &QTimer::timeout, this, [this] {
        const int passo = m_timerProgresso->property("passo").toInt() + 1;
        m_timerProgresso->setProperty("passo", passo);
        m_progresso->setValue(qMin(passo, m_progresso->maximum()));
        if (passo >= kPassosProgresso) {
            m_timerProgresso->stop();
            aposProgresso();
        }
    });

    connect(m_consultar, &QPushButton::clicked, this, [this] { Consultar(); });
    connect(m_incluir, &QPushButton::clicked, this, [this] { Incluir(); });
    connect(m_excluir, &QPushButton::clicked, this, [this] { Excluir(); });
    connect(m_alterar, &QPushButton::clicked, this, [this] { Alterar(); });
    connect(m_cancelar, &QPushButton::clicked, this, [this] { Cancelar(); });
    connect(m_confirma, &QPushButton::clicked, this, [this] { Confirma(); });
    connect(m_estilo, &QPushButton::clicked, this, [this] { alternarEstilo(QSize(927, 625)); });
    connect(m_saida, &QPushButton::clicked, this, [this] { Encerra_Programa(); });
}

void CadastroFrame::montarGrade()
{
    m_grade = new QTableView(this);
    m_grade->setObjectName(QStringLiteral("grdCadastro"));
    if (!m_desc.lotesPor.isEmpty()) {
        m_lotes = new ModeloLotes(this);
        QList<ModeloLotes::Coluna> colunas;
        for (const ColunaCadastro &c : std::as_const(m_desc.colunas))
            if (c.naGrade)
                colunas << ModeloLotes::Coluna{c.nome, c.cabecalho, c.exibir};
        m_lotes->setColunas(colunas);
        connect(m_lotes, &ModeloLotes::lidas, this, [this] {
            if (m_desc.cargaEscreveQtde)
                escreverQtde();
        });
        // The list stops short: the operator is told, as when the first page fails.
        connect(m_lotes, &ModeloLotes::paginaFalhou, this,
                [this] { ShowMessage(QStringLiteral("Erro Sql \r") + m_lotes->sql()); });
        m_grade->setModel(m_lotes);
    } else {
        m_modelo = new ModeloCadastro(m_desc.colunas, m_linhas, m_visiveis, this);
        m_grade->setModel(m_modelo);
        if (!m_desc.paginasPor.isEmpty()) {
            m_leitor = new LeituraLotes(this);
            m_leitor->setAoLer([this](const SqlQuery &q) {
                m_novas.append(RegistroTabela::mapa(m_leitor->campos(), [&q](int i) { return q.value(i); }));
            });
            connect(m_leitor, &LeituraLotes::lidas, this, [this](int, bool fim) {
                if (m_primeiraPagina)
                    return;
                acrescentarLidas();
                emit linhasChegaram(fim);
            });
            // The list stops short: the operator is told, as when the first page fails.
            connect(m_leitor, &LeituraLotes::paginaFalhou, this,
                    [this] { ShowMessage(QStringLiteral("Erro Sql \r") + m_leitor->sql()); });
        }
    }
    m_grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grade->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grade->horizontalHeader()->setStretchLastSection(true);
    m_grade->verticalHeader()->setDefaultSectionSize(24);
    m_grade->setMinimumHeight(15 * 24 + 30);
    connect(m_grade->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &cur) {
                if (m_pendente) {
                    // The row being edited stays the current one.
                    const int r = m_visiveis.indexOf(m_editada);
                    if (r >= 0 && cur.row() != r)
                        QTimer::singleShot(0, this, [this] { setLinhaAtual(m_visiveis.indexOf(m_editada)); });
                    return;
                }
                m_atual = cur.isValid() ? cur.row() : -1;
                mostrarLinha();
                emit linhaMudou();
            });
    if (m_desc.layout == DescricaoCadastro::Layout::Grade) {
        m_pnCadastro = m_grade;
        m_conteudo->addWidget(m_grade, 1);
    }
    auto *nav = new QHBoxLayout;
    const char *nomes[] = {"btnPrimeiro", "btnAnterior", "btnProximo", "btnUltimo"};
    const char *textos[] = {"|<", "<", ">", ">|"};
    for (int i = 0; i < 4; ++i) {
        auto *b = new QPushButton(QString::fromLatin1(textos[i]), this);
        b->setObjectName(QString::fromLatin1(nomes[i]));
        b->setMaximumWidth(40);
        nav->addWidget(b);
        m_navegador << b;
        connect(b, &QPushButton::clicked, this, [this, i] {
            if (linhas() == 0 || m_pendente)
                return;
            const int alvo = i == 0 ? 0 : i == 1 ? qMax(0, m_atual - 1)
                           : i == 2 ? qMin(linhas() - 1, m_atual + 1) : linhas() - 1;
            setLinhaAtual(alvo);
        });
    }
    nav->addStretch(1);
    m_conteudo->addLayout(nav);
}

void CadastroFrame::montarDetalhe()
{
    m_pnCadastro = new QWidget(this);
    m_pnCadastro->setObjectName(QStringLiteral("pnCadastro"));
    m_formCadastro = new QGridLayout(m_pnCadastro);
    int r = 0;
    for (const ColunaCadastro &c : std::as_const(m_desc.colunas)) {
        if (!c.noCadastro)
            continue;
        QWidget *w = novoEditor(c, m_pnCadastro);
        m_formCadastro->addWidget(new QLabel(c.rotulo.isEmpty() ? c.cabecalho : c.rotulo, m_pnCadastro), r, 0);
        m_formCadastro->addWidget(w, r, 1);
        m_editores.insert(c.nome, w);
        ++r;
    }
    m_conteudo->addWidget(m_pnCadastro);
    montarGrade();
    m_conteudo->insertWidget(1, m_grade, 1);
    m_pnCadastro->setEnabled(false);
}

void CadastroFrame::montarConsulta()
{
    m_pnConsulta = new QFrame(this);
    m_pnConsulta->setObjectName(QStringLiteral("pnConsulta"));
    m_pnConsulta->setFrameShape(QFrame::Panel);
    m_pnConsulta->setAutoFillBackground(true);
    m_pnConsulta->resize(kPainelConsulta);
    auto *l = new QVBoxLayout(m_pnConsulta);
    l->addWidget(new QLabel(QStringLiteral("Consulta Parametrizada"), m_pnConsulta));
    m_formConsulta = new QFormLayout;
    l->addLayout(m_formConsulta);
    QList<FiltroCadastro> filtros = m_desc.filtros;
    for (const FiltroCadastro &f : std::as_const(filtros)) {
        auto *e = new QLineEdit(m_pnConsulta);
        e->setObjectName(QStringLiteral("edt") + f.coluna);
        m_formConsulta->addRow(f.rotulo, e);
        m_filtros.insert(f.coluna, e);
    }
    l->addStretch(1);
    auto *b = new QHBoxLayout;
    m_cancelarConsulta = new QPushButton(QStringLiteral("Cancelar"), m_pnConsulta);
    m_limpar = new QPushButton(QStringLiteral("Limpar"), m_pnConsulta);
    m_executar = new QPushButton(QStringLiteral("Executar"), m_pnConsulta);
    b->addWidget(m_cancelarConsulta);
    b->addWidget(m_limpar);
    b->addWidget(m_executar);
    l->addLayout(b);
    m_pnConsulta->hide();
    connect(m_limpar, &QPushButton::clicked, this, [this] { Limpar(); });
    connect(m_executar, &QPushButton::clicked, this, [this] { Executar(); });
    connect(m_cancelarConsulta, &QPushButton::clicked, this, [this] {
        m_pnConsulta->hide();
        if (m_desc.cancelarConsultaNavega)
            modoNavegacao();
    });
}

QWidget *CadastroFrame::novoEditor(const ColunaCadastro &c, QWidget *parent)
{
    QWidget *w;
    if (!c.opcoes.isEmpty()) {
        auto *cb = new QComboBox(parent);
        cb->addItems(c.opcoes);
        w = cb;
    } else {
        auto *e = new QLineEdit(parent);
        if (c.tamanho > 0)
            e->setMaxLength(c.tamanho);
        e->setReadOnly(!c.editavel);
        w = e;
    }
    w->setObjectName(QStringLiteral("edb") + c.nome);
    return w;
}

void CadastroFrame::escreverEditor(QWidget *w, const QString &texto)
{
    if (auto *e = qobject_cast<QLineEdit *>(w))
        e->setText(texto);
    else if (auto *cb = qobject_cast<QComboBox *>(w))
        cb->setCurrentIndex(qMax(0, cb->findText(texto)));
}

QString CadastroFrame::lerEditor(const QWidget *w)
{
    if (auto *e = qobject_cast<const QLineEdit *>(w))
        return e->text();
    if (auto *cb = qobject_cast<const QComboBox *>(w))
        return cb->currentText();
    return QString();
}

QWidget *CadastroFrame::editor(const QString &coluna) const { return m_editores.value(coluna).data(); }

QString CadastroFrame::textoEditor(const QString &coluna) const
{
    QWidget *w = editor(coluna);
    return w ? lerEditor(w) : QString();
}

void CadastroFrame::setTextoEditor(const QString &coluna, const QString &texto)
{
    if (QWidget *w = editor(coluna))
        escreverEditor(w, texto);
}

QLineEdit *CadastroFrame::filtro(const QString &coluna) const { return m_filtros.value(coluna); }

void CadastroFrame::setPassoProgressoMs(int ms) { m_timerProgresso->setInterval(ms); }

void CadastroFrame::setPaginas(int primeira, int demais)
{
    if (m_leitor)
        m_leitor->setPaginas(primeira, demais);
}

void CadastroFrame::iniciar()
{
    aplicarDireitos();
    if (m_desc.cargaInicial)
        carregarDados();
    modoNavegacao();
    QApplication::restoreOverrideCursor();
}

// ---- Rows --------------------------------------------------------------------------

int CadastroFrame::linhas() const { return m_lotes ? m_lotes->rowCount() : int(m_visiveis.size()); }

QVariantMap CadastroFrame::linha(int i) const
{
    if (m_lotes)
        return m_lotes->linha(i);
    return i >= 0 && i < m_visiveis.size() ? m_linhas.value(m_visiveis.at(i)) : QVariantMap();
}

QString CadastroFrame::valor(int i, const QString &coluna) const
{
    return RegistroTabela::texto(linha(i).value(coluna));
}

void CadastroFrame::setLinhaAtual(int linha)
{
    if (!m_grade || linha < 0 || linha >= linhas())
        return;
    m_grade->setCurrentIndex(m_grade->model()->index(linha, 0));
}

QVariantMap CadastroFrame::bufferEdicao() const
{
    QVariantMap b = m_linhas.value(m_editada);
    for (const ColunaCadastro &c : std::as_const(m_desc.colunas)) {
        if (!c.editavel)
            continue;
        if (QWidget *w = editor(c.nome))
            b.insert(c.nome, lerEditor(w));
    }
    lerCampos(b);
    return b;
}

bool CadastroFrame::linhaVisivel(const QVariantMap &linha) const
{
    if (!m_desc.filtroAtivos || !m_desc.temStatus)
        return true;
    return RegistroTabela::texto(linha.value(m_desc.status())) == QLatin1String("ATIVO");
}

void CadastroFrame::refazerModelo()
{
    if (!m_modelo)
        return;
    const QVariantMap antes = linhaCorrente();
    const QString chave = m_desc.chaveEfetiva();
    const QSignalBlocker bloqueio(m_grade->selectionModel());
    m_modelo->antesDeRefazer();
    m_visiveis.clear();
    for (int i = 0; i < m_linhas.size(); ++i)
        if ((m_pendente && i == m_editada) || linhaVisivel(m_linhas.at(i)))
            m_visiveis << i;
    m_modelo->depoisDeRefazer();
    // The current row stays where it was when it is still shown.
    int atual = m_visiveis.isEmpty() ? -1 : 0;
    if (!antes.isEmpty()) {
        for (int r = 0; r < m_visiveis.size(); ++r)
            if (m_linhas.at(m_visiveis.at(r)).value(chave) == antes.value(chave) && !antes.value(chave).isNull()) {
                atual = r;
                break;
            }
    }
    m_atual = atual;
    if (atual >= 0)
        m_grade->setCurrentIndex(m_modelo->index(atual, 0));
    else
        m_grade->setCurrentIndex(QModelIndex());
    mostrarLinha();
    emit linhaMudou();
}

bool CadastroFrame::carregar(const QString &sql, const QVariantList &valores)
{
    if (m_lotes) {
        m_atual = -1;
        if (!m_lotes->carregar(conexao(), sql, valores, m_desc.lotesPor))
            return false;
        setLinhaAtual(0);
        ajustarColunas(m_grade);
        return true;
    }
    if (m_leitor) {
        m_leitor->parar();
        m_novas.clear();
    }
    m_registro.setConexao(conexao());
    QList<QVariantMap> lidas;
    if (!m_registro.ler(sql, valores, &lidas))
        return false;
    mostrarLinhas(std::move(lidas));
    return true;
}

void CadastroFrame::mostrarLinhas(QList<QVariantMap> linhas)
{
    if (m_leitor) {
        m_leitor->parar();
        m_novas.clear();
    }
    fecharEditoresGrade();
    m_pendente = false;
    m_editada = -1;
    soltar(std::exchange(m_linhas, std::move(linhas)));
    m_atual = -1;
    refazerModelo();
    if (!m_visiveis.isEmpty())
        setLinhaAtual(0);
    ajustarColunas(m_grade);
}

bool CadastroFrame::carregarEmPaginas(const QString &sql)
{
    if (!m_leitor)
        return carregar(sql);
    // The frame's own order, when the statement ends with it, is kept by the pages: by the
    // description and the key, or by the key alone.
    QString corpo = sql;
    QString coluna;
    const QString o = ordem();
    if (!o.isEmpty() && corpo.endsWith(o)) {
        corpo.chop(o.size());
        if (!m_desc.ordemDaTabela)
            coluna = m_desc.descricao();
    }
    // Pages by the key alone add their condition to the statement's WHERE clause.
    if (corpo.contains(QLatin1String(" ORDER BY "), Qt::CaseInsensitive)
        || (coluna.isEmpty() && !corpo.contains(QLatin1String(" WHERE "), Qt::CaseInsensitive)))
        return carregar(sql);
    m_leitor->parar();
    m_novas.clear();
    m_primeiraPagina = true;
    const bool ok = m_leitor->carregar(conexao(), corpo, {}, m_desc.paginasPor, coluna);
    m_primeiraPagina = false;
    if (!ok) {
        m_novas.clear();
        return false;
    }
    fecharEditoresGrade();
    m_pendente = false;
    m_editada = -1;
    soltar(std::exchange(m_linhas, std::exchange(m_novas, {})));
    m_atual = -1;
    refazerModelo();
    // A load that shows nothing yet reads on until it shows a row or ends, so that "nothing
    // found" is told only of an empty result.
    while (m_visiveis.isEmpty() && m_leitor->lendo())
        m_leitor->ler(m_leitor->pagina(), 0);
    if (!m_visiveis.isEmpty())
        setLinhaAtual(0);
    ajustarColunas(m_grade);
    return true;
}

void CadastroFrame::acrescentarLidas()
{
    if (m_novas.isEmpty())
        return;
    const int de = int(m_linhas.size());
    m_linhas += std::exchange(m_novas, {});
    QList<int> novas;
    for (int i = de; i < m_linhas.size(); ++i)
        if (linhaVisivel(m_linhas.at(i)))
            novas << i;
    if (!novas.isEmpty()) {
        m_modelo->antesDeAcrescentar(int(novas.size()));
        m_visiveis += novas;
        m_modelo->depoisDeAcrescentar();
    }
    if (m_qtdeAoLer)
        escreverQtde();
}

bool CadastroFrame::lendo() const { return m_leitor && m_leitor->lendo(); }

void CadastroFrame::escreverQtde()
{
    if (m_qtde)
        m_qtde->setText(QString::number(linhas()));
}

QString CadastroFrame::sqlCarga() const
{
    QString sql = QStringLiteral("SELECT * FROM ") + m_desc.tabela;
    if (m_desc.cargaSoAtivos)
        sql += QStringLiteral(" WHERE ") + m_desc.status() + QStringLiteral(" = \"ATIVO\"");
    return sql + ordem();
}

QString CadastroFrame::ordem() const
{
    const QString coluna = m_desc.ordemDaTabela ? m_desc.chaveEfetiva() : m_desc.descricao();
    return coluna.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + coluna;
}

bool CadastroFrame::carregarDados()
{
    const QString sql = sqlCarga();
    m_qtdeAoLer = m_desc.cargaEscreveQtde;
    if (!carregarEmPaginas(sql)) {
        ShowMessage(QStringLiteral("Erro Sql \r") + sql);
        return false;
    }
    if (m_desc.cargaEscreveQtde)
        escreverQtde();
    return true;
}

QString CadastroFrame::sqlConsulta() const
{
    QString sql = QStringLiteral("SELECT * FROM ") + m_desc.tabela;
    if (m_desc.temStatus)
        sql += QStringLiteral(" WHERE ") + m_desc.status() + QStringLiteral(" = \"ATIVO\"");
    for (const FiltroCadastro &f : std::as_const(m_desc.filtros)) {
        const QLineEdit *e = m_filtros.value(f.coluna);
        sql += SqlForm(sql, f.coluna, e ? e->text() : QString(), f.tipo, QStringLiteral("="), VelmorMain::auxBanco);
    }
    return sql + ordem();
}

void CadastroFrame::mostrarLinhaPendente()
{
    if (m_desc.layout == DescricaoCadastro::Layout::Detalhe && m_pendente)
        mostrarCampos(m_linhas.at(m_editada));
}

void CadastroFrame::mostrarLinha()
{
    if (m_desc.layout == DescricaoCadastro::Layout::Detalhe && !m_pendente)
        mostrarCampos(linhaCorrente());
}

void CadastroFrame::mostrarCampos(const QVariantMap &l)
{
    for (const ColunaCadastro &c : std::as_const(m_desc.colunas))
        if (QWidget *w = editor(c.nome))
            escreverEditor(w, RegistroTabela::texto(l.value(c.nome)));
}

void CadastroFrame::lerCampos(QVariantMap &) const {}

// ---- States ------------------------------------------------------------------------

void CadastroFrame::aplicarDireitos()
{
    m_direitos = Valida_PrivilegioProg(m_desc.botaoMenu, conexao(), VelmorMain::auxGrupoUsu);
    m_incluir->setVisible(True_False(m_direitos.auxIncluir));
    m_alterar->setVisible(True_False(m_direitos.auxAlterar));
    m_excluir->setVisible(True_False(m_direitos.auxExcluir));
    m_consultar->setVisible(True_False(m_direitos.auxConsultar));
}

void CadastroFrame::botoesHabilita(bool on)
{
    for (QPushButton *b : {m_incluir, m_alterar, m_excluir, m_consultar})
        b->setEnabled(on);
    m_cancelar->setFocus();
}

void CadastroFrame::habilitarCampos(bool on)
{
    if (m_desc.layout == DescricaoCadastro::Layout::Detalhe)
        m_pnCadastro->setEnabled(on);
    else if (m_desc.layout == DescricaoCadastro::Layout::Grade)
        m_grade->setEnabled(on);
}

void CadastroFrame::modoNavegacao()
{
    m_timerProgresso->stop();
    botoesHabilita(true);
    habilitarCampos(false);
    m_progresso->setValue(0);
    for (QPushButton *b : std::as_const(m_navegador))
        b->setVisible(true);
    if (m_pendente)
        descartarPendente();
    m_editando = false;
}

void CadastroFrame::modoEdicao(bool desabilitarBotoes)
{
    m_editando = true;
    if (desabilitarBotoes)
        botoesHabilita(false);
    habilitarCampos(true);
}

void CadastroFrame::rodarProgresso()
{
    m_progresso->setValue(0);
    m_timerProgresso->setProperty("passo", 0);
    m_timerProgresso->start();
}

void CadastroFrame::aposProgresso() { modoNavegacao(); }

void CadastroFrame::abrirEditoresGrade()
{
    if (m_desc.layout != DescricaoCadastro::Layout::Grade)
        return;
    const int r = m_visiveis.indexOf(m_editada);
    if (r < 0)
        return;
    const QVariantMap &l = m_linhas.at(m_editada);
    int col = 0;
    for (const ColunaCadastro &c : std::as_const(m_desc.colunas)) {
        if (!c.naGrade)
            continue;
        if (c.editavel) {
            QWidget *w = novoEditor(c, m_grade->viewport());
            escreverEditor(w, RegistroTabela::texto(l.value(c.nome)));
            m_grade->setIndexWidget(m_modelo->index(r, col), w);
            m_editores.insert(c.nome, w);
        }
        ++col;
    }
}

void CadastroFrame::fecharEditoresGrade()
{
    if (m_desc.layout != DescricaoCadastro::Layout::Grade || !m_grade || m_editores.isEmpty())
        return;
    for (int r = 0; r < m_modelo->rowCount(); ++r)
        for (int c = 0; c < m_modelo->columnCount(); ++c)
            if (m_grade->indexWidget(m_modelo->index(r, c)))
                m_grade->setIndexWidget(m_modelo->index(r, c), nullptr);
    m_editores.clear();
}

void CadastroFrame::descartarPendente()
{
    fecharEditoresGrade();
    if (m_pendente && m_editada >= 0 && m_editada < m_linhas.size()) {
        if (m_nova)
            m_linhas.removeAt(m_editada);
        else
            m_linhas[m_editada] = m_antes;
    }
    m_pendente = false;
    m_nova = false;
    m_editada = -1;
    refazerModelo();
}

// ---- Operations --------------------------------------------------------------------

QString CadastroFrame::sqlInclusao() const
{
    return QStringLiteral("SELECT * FROM ") + m_desc.tabela
           + (m_desc.incluirSoNova ? QStringLiteral(" WHERE ") + m_desc.chaveEfetiva() + QStringLiteral(" = 0") : QString())
           + (m_desc.incluirOrdenado && !m_desc.descricao().isEmpty() ? QStringLiteral(" ORDER BY ") + m_desc.descricao()
                                                                      : QString());
}

void CadastroFrame::Incluir()
{
    const QString sql = sqlInclusao();
    if (!carregar(sql)) {
        ShowMessage(QStringLiteral("Erro Sql\r") + sql);
        return;
    }
    QVariantMap nova;
    const QString cod = m_desc.codigo;
    if (m_desc.temStatus) {
        nova.insert(m_desc.status(), QStringLiteral("ATIVO"));
        nova.insert(m_desc.colunaUsuCad.isEmpty() ? QStringLiteral("CD_USU_CAD_") + cod : m_desc.colunaUsuCad,
                    VelmorMain::auxUsuario);
        nova.insert(QStringLiteral("TS_CADASTRO_") + cod, QDateTime::currentDateTime());
    }
    for (auto it = m_desc.novosValores.cbegin(); it != m_desc.novosValores.cend(); ++it)
        nova.insert(it.key(), it.value());
    m_linhas.append(nova);
    m_editada = int(m_linhas.size()) - 1;
    m_antes = nova;
    m_pendente = true;
    m_nova = true;
    refazerModelo();
    setLinhaAtual(m_visiveis.indexOf(m_editada));
    const bool defaults = preencherNovo(m_linhas[m_editada]);
    abrirEditoresGrade();
    mostrarLinhaPendente();
    modoEdicao(m_desc.incluirDesabilita);
    if (!defaults)
        ShowMessage(QStringLiteral("Erro inclusão do Registro!"));
    if (QWidget *w = editor(m_desc.descricao()))
        w->setFocus();
}

void CadastroFrame::Alterar()
{
    if (m_visiveis.isEmpty() || m_atual < 0) {
        ShowMessage(QStringLiteral("Não existe Registros para serem alterados"));
        return;
    }
    if (!m_pendente) {
        m_editada = m_visiveis.at(m_atual);
        m_antes = m_linhas.at(m_editada);
        m_pendente = true;
        m_nova = false;
        abrirEditoresGrade();
    }
    modoEdicao(m_desc.alterarDesabilita);
    if (auto *e = qobject_cast<QLineEdit *>(editor(m_desc.descricao()))) {
        e->setFocus();
        e->end(false);
    }
}

void CadastroFrame::Confirma()
{
    if (!m_pendente) {
        ShowMessage(QStringLiteral("Não existe Registros em modo Edição"));
        return;
    }
    QVariantMap buffer = bufferEdicao();
    if (!conferir(buffer))
        return;
    buffer.insert(QStringLiteral("CD_USU_ULT_ATU_") + m_desc.codigo, VelmorMain::auxUsuario);
    buffer.insert(QStringLiteral("TS_ULT_ATU_") + m_desc.codigo, QDateTime::currentDateTime());
    antesDeGravar(buffer);
    const bool nova = m_nova;
    m_registro.setConexao(conexao());
    const qlonglong id = gravar(buffer, nova);
    if (id < 0) {
        ShowMessage(m_desc.msgFalhaGravacao);
        if (m_desc.descartarNaFalha)
            descartarPendente();   // the editing layout stays until "Cancelar"
        return;
    }
    buffer.insert(m_desc.chaveEfetiva(), id);
    fecharEditoresGrade();
    m_linhas[m_editada] = buffer;
    m_pendente = false;
    m_nova = false;
    m_editada = -1;
    refazerModelo();
    habilitarCampos(false);
    aposGravar(id, nova);
    rodarProgresso();
}

void CadastroFrame::Cancelar()
{
    if (m_pnConsulta)
        m_pnConsulta->hide();
    modoNavegacao();
    if (m_desc.cancelarRecarrega)
        carregarDados();
}

void CadastroFrame::Excluir()
{
    if (m_visiveis.isEmpty() || m_atual < 0) {
        ShowMessage(m_desc.msgSemExclusao);
        return;
    }
    const int idx = m_visiveis.at(m_atual);
    QVariantMap l = m_linhas.at(idx);
    if (!podeExcluir(l))
        return;
    if (!AskYesNo(QStringLiteral("Você tem certeza que deseja excluir o registro?")))
        return;
    QVariantMap mudancas;
    mudancas.insert(m_desc.status(), QStringLiteral("INATIVO"));
    mudancas.insert(QStringLiteral("CD_USU_ULT_ATU_") + m_desc.codigo, VelmorMain::auxUsuario);
    mudancas.insert(QStringLiteral("TS_ULT_ATU_") + m_desc.codigo, QDateTime::currentDateTime());
    m_registro.setConexao(conexao());
    const QVariant id = l.value(m_desc.chaveEfetiva());
    if (id.isNull() || m_registro.atualizar(id, mudancas) < 1) {
        ShowMessage(m_desc.msgFalhaExclusao);
        // The row stays in edit until "Cancelar".
        m_editada = idx;
        m_antes = l;
        m_pendente = true;
        m_nova = false;
        for (auto it = mudancas.cbegin(); it != mudancas.cend(); ++it)
            m_linhas[idx].insert(it.key(), it.value());
        m_editando = true;
        return;
    }
    for (auto it = mudancas.cbegin(); it != mudancas.cend(); ++it)
        l.insert(it.key(), it.value());
    m_linhas[idx] = l;
    refazerModelo();
    if (m_desc.progressoNaExclusao)
        rodarProgresso();
    if (!m_desc.msgExclusaoOk.isEmpty())
        ShowMessage(m_desc.msgExclusaoOk);
}

int CadastroFrame::contar(const QString &sql, const QVariantList &valores)
{
    SqlQuery q(conexao());
    if (!q.exec(sql, valores)) {
        ShowMessage(QStringLiteral("Erro Sql \r") + sql);
        return -1;
    }
    return q.countRows();
}

void CadastroFrame::excluirDaTabela(const QString &sqlGuarda, const QString &msgEmUso)
{
    if (m_visiveis.isEmpty() || m_atual < 0) {
        ShowMessage(m_desc.msgSemExclusao);
        return;
    }
    const QVariant id = linhaCorrente().value(m_desc.chaveEfetiva());
    const int n = contar(sqlGuarda, {id});
    if (n < 0)
        return;
    if (n > 0) {
        ShowMessage(msgEmUso.arg(n));
        return;
    }
    if (!AskYesNo(QStringLiteral("Você tem certeza que deseja excluir o registro?")))
        return;
    SqlQuery d(conexao());
    if (!d.exec(QStringLiteral("DELETE FROM ") + m_desc.tabela + QStringLiteral(" WHERE ") + m_desc.chaveEfetiva()
                    + QStringLiteral(" = ?"),
                {id})) {
        ShowMessage(m_desc.msgFalhaExclusao);
        return;
    }
    carregarDados();
    rodarProgresso();
}

void CadastroFrame::mostrarConsulta()
{
    const int left = (width() - kPainelConsulta.width() - 117) / 2;
    const int top = (height() - kPainelConsulta.height()) / 2 - 60;
    m_pnConsulta->move(qMax(0, left), qMax(0, top));
    m_pnConsulta->raise();
    m_pnConsulta->show();
}

void CadastroFrame::Consultar()
{
    if (m_desc.consultarDesabilita)
        botoesHabilita(false);
    if (!m_pnConsulta)
        return;
    mostrarConsulta();
    if (m_desc.consultarFocaFiltro && !m_desc.filtros.isEmpty())
        m_filtros.value(m_desc.filtros.first().coluna)->setFocus();
}

void CadastroFrame::Limpar()
{
    for (QLineEdit *e : std::as_const(m_filtros))
        e->clear();
}

void CadastroFrame::Executar()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_pnConsulta->hide();
    QCoreApplication::processEvents();
    const QString sql = sqlConsulta();
    m_qtdeAoLer = true;
    if (!carregarEmPaginas(sql)) {
        ShowMessage(QStringLiteral("Erro Sql\r") + sql);
    } else {
        escreverQtde();
        if (linhas() == 0)
            ShowMessage(m_desc.msgConsultaVazia);
    }
    QApplication::restoreOverrideCursor();
    if (m_desc.executarNavega)
        modoNavegacao();
    else
        botoesHabilita(true);
}

bool CadastroFrame::atualizarCorrente(const QVariantMap &mudancas)
{
    if (m_pendente || m_atual < 0 || m_atual >= m_visiveis.size())
        return false;
    const int idx = m_visiveis.at(m_atual);
    m_registro.setConexao(conexao());
    const QVariant id = m_linhas.at(idx).value(m_desc.chaveEfetiva());
    if (id.isNull() || m_registro.atualizar(id, mudancas) < 1)
        return false;
    return mostrarNaLista(id, mudancas);
}

bool CadastroFrame::mostrarNaLista(const QVariant &chave, const QVariantMap &mudancas)
{
    const QString k = m_desc.chaveEfetiva();
    const QString alvo = RegistroTabela::texto(chave);
    if (m_lotes || alvo.isEmpty())
        return false;
    // Most often the current row; a row being edited keeps what the operator typed.
    int idx = m_atual >= 0 && m_atual < m_visiveis.size() ? m_visiveis.at(m_atual) : -1;
    if (idx < 0 || RegistroTabela::texto(m_linhas.at(idx).value(k)) != alvo) {
        idx = -1;
        for (int i = 0; i < m_linhas.size() && idx < 0; ++i)
            if (RegistroTabela::texto(m_linhas.at(i).value(k)) == alvo)
                idx = i;
    }
    if (idx < 0 || (m_pendente && idx == m_editada))
        return false;
    for (auto it = mudancas.cbegin(); it != mudancas.cend(); ++it)
        m_linhas[idx].insert(it.key(), it.value());
    refazerModelo();
    return true;
}

// ---- Hooks -------------------------------------------------------------------------

bool CadastroFrame::preencherNovo(QVariantMap &) { return true; }
bool CadastroFrame::podeExcluir(const QVariantMap &) { return true; }
bool CadastroFrame::conferir(const QVariantMap &) { return true; }
void CadastroFrame::antesDeGravar(QVariantMap &) {}
void CadastroFrame::aposGravar(qlonglong, bool) {}

qlonglong CadastroFrame::gravar(QVariantMap &linha, bool nova)
{
    // Only the table's own columns are written (screens may keep display values in the row).
    QVariantMap valores;
    for (auto it = linha.cbegin(); it != linha.cend(); ++it)
        if (it.key().endsWith(QLatin1Char('_') + m_desc.codigo) || it.key() == m_desc.chaveEfetiva()
            || it.key() == m_desc.colunaUsuCad)
            valores.insert(it.key(), it.value());
    if (nova) {
        for (auto it = valores.begin(); it != valores.end();)
            it = it.value().isNull() ? valores.erase(it) : std::next(it);
        return m_registro.inserir(valores);
    }
    // An update writes what changed, so that columns kept by others (the rules engine keeps
    // some of the people's) are never written back from an old read.
    for (auto it = valores.begin(); it != valores.end();)
        it = it.value() == m_antes.value(it.key()) && !it.key().startsWith(QLatin1String("CD_USU_ULT_ATU_"))
                     && !it.key().startsWith(QLatin1String("TS_ULT_ATU_"))
                 ? valores.erase(it)
                 : std::next(it);
    const QVariant id = linha.value(m_desc.chaveEfetiva());
    return m_registro.atualizar(id, valores) < 0 ? -1 : id.toLongLong();
}

} // namespace velmor
