#include "ListVal.h"

#include "CelulasGrade.h"
#include "Db.h"
#include "Mensagem.h"
#include "StationConfig.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace velmor {

namespace {
TLOV *g_lov = nullptr;
constexpr int kSlots = 10;

QString asText(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QString();
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString();
}
} // namespace

bool LV(int TAM1, const QString &FieldLike, const QString &QRYLISTA, const QString &QRYVALIDA,
        const QString &auxDeBotao, const QString &auxOrderBy, const QString &auxStartRead,
        const QString &auxAutomatico, int auxQtdLetras)
{
    return TLOV::instancia()->LV(TAM1, FieldLike, QRYLISTA, QRYVALIDA, auxDeBotao, auxOrderBy, auxStartRead,
                                 auxAutomatico, auxQtdLetras);
}

QString RET(int CAMPO)
{
    return TLOV::instancia()->RET(CAMPO);
}

TLOV *TLOV::instancia()
{
    if (!g_lov)
        criar(QApplication::activeWindow());
    return g_lov;
}

void TLOV::criar(QWidget *parent)
{
    if (g_lov)
        return;
    g_lov = new TLOV(parent);
}

void TLOV::destruir()
{
    delete g_lov;
    g_lov = nullptr;
}

TLOV::TLOV(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setWindowTitle(QStringLiteral("Lista de Valores."));
    setModal(true);
    for (int i = 0; i < kSlots; ++i)
        m_retorno << QString();

    auto *layout = new QVBoxLayout(this);
    m_painel = new QWidget(this);
    auto *filtroLayout = new QHBoxLayout(m_painel);
    filtroLayout->setContentsMargins(0, 0, 0, 0);
    m_lblFiltra = new QLabel(QStringLiteral("Filtra :"), m_painel);
    m_filtro = new QLineEdit(m_painel);
    m_filtro->setMaxLength(15);
    m_consulta = new QPushButton(QStringLiteral("Consult&a"), m_painel);
    filtroLayout->addWidget(m_lblFiltra);
    filtroLayout->addWidget(m_filtro, 1);
    filtroLayout->addWidget(m_consulta);
    layout->addWidget(m_painel);

    m_grid = new QTableView(this);
    m_model = new QStandardItemModel(this);
    m_grid->setModel(m_model);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    layout->addWidget(m_grid, 1);

    auto *botoes = new QHBoxLayout;
    m_ok = new QPushButton(QStringLiteral("&OK"), this);
    m_automatico = new QCheckBox(QStringLiteral("Automático"), this);
    m_automatico->setChecked(true);
    m_cancela = new QPushButton(QStringLiteral("&Cancela"), this);
    m_ok->setAutoDefault(false);
    m_cancela->setAutoDefault(false);
    m_consulta->setAutoDefault(false);
    botoes->addWidget(m_ok);
    botoes->addWidget(m_automatico);
    botoes->addWidget(m_cancela);
    layout->addLayout(botoes);
    m_consulta->setVisible(false);

    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(600);

    connect(m_ok, &QPushButton::clicked, this, [this] { m_botao = QStringLiteral("O"); accept(); });
    connect(m_cancela, &QPushButton::clicked, this, [this] { m_botao = QStringLiteral("C"); reject(); });
    connect(m_consulta, &QPushButton::clicked, this, &TLOV::Pesquisar);
    connect(m_filtro, &QLineEdit::textChanged, this, &TLOV::filtroAlterado);
    connect(m_timer, &QTimer::timeout, this, [this] { m_timer->stop(); Pesquisar(); });
    connect(m_automatico, &QCheckBox::toggled, this, [this](bool on) { m_consulta->setVisible(!on); });
    connect(m_grid, &QTableView::doubleClicked, this, [this] { m_botao = QStringLiteral("O"); accept(); });

    m_connectionName = QStringLiteral("ListVal");
    abrirConexao();
}

int TLOV::typingIntervalMs() const { return m_timer->interval(); }
void TLOV::setTypingIntervalMs(int ms) { m_timer->setInterval(ms); }

int TLOV::linhas() const { return m_model->rowCount(); }

bool TLOV::abrirConexao()
{
    // A fresh connection each time, through the shared routine that reads the station file.
    if (m_db.isValid() && m_db.isOpen())
        m_db.close();
    m_db = odbcConnection(m_connectionName);
    if (!DBConnect(m_db) || !openConnection(m_db)) {
        ShowMessage(QStringLiteral("Não foi possível se conectar ao Banco, verifique as configurações!"));
        return false;
    }
    return true;
}

void TLOV::limparRetorno()
{
    for (int i = 0; i < kSlots; ++i)
        m_retorno[i].clear();
}

bool TLOV::LV(int TAM1, const QString &FieldLike, const QString &QRYLISTA, const QString &QRYVALIDA,
              const QString &auxDeBotao, const QString &auxOrderBy, const QString &auxStartRead,
              const QString &auxAutomatico, int auxQtdLetras)
{
    m_primeiraLeitura = auxStartRead.toUpper();
    m_qtdLetras = auxQtdLetras;
    m_qryLista = QRYLISTA;
    m_orderBy = auxOrderBy;
    if (auxAutomatico == QLatin1String("N"))
        m_automatico->setChecked(false);
    const int w = qMax(35, TAM1);
    m_campoFiltro = FieldLike.left(30);
    m_painel->setVisible(!m_campoFiltro.isEmpty());

    if (auxDeBotao == QLatin1String("S")) {
        int grid = w * 6 + 118;
        int painel = w * 6 + 150;
        int dialogo = w * 6 + 200;
        if (dialogo > 740) {
            grid = 700;
            painel = 720;
            dialogo = 740;
        }
        Q_UNUSED(painel);
        m_grid->setMinimumWidth(grid);
        resize(dialogo, 420);
        setFixedWidth(dialogo);
        m_ok->setVisible(true);
    } else {
        if (!m_db.isOpen())
            abrirConexao();
        SqlQuery q(m_db);
        bool achou = false;
        if (!q.exec(QRYVALIDA)) {
            ShowMessage(QStringLiteral("Erro Sql ListVal \r") + QRYVALIDA);
        } else if (q.countRows() > 0) {
            limparRetorno();
            const QSqlRecord r = q.rows().first();
            for (int i = 0; i < kSlots && i < r.count(); ++i)
                m_retorno[i] = asText(r.value(i));
            achou = true;
        }
        if (achou)
            return true;
    }

    if (auxDeBotao != QLatin1String("N")) {
        QString sql = QRYLISTA;
        if (!auxOrderBy.isEmpty())
            sql += QLatin1Char(' ') + auxOrderBy;
        executarLista(sql, {});
    }
    if (auxDeBotao == QLatin1String("N")) {
        ShowMessage(QStringLiteral("         Registro não Localizado!     "));
        return false;
    }
    if (auxDeBotao == QLatin1String("S")) {
        m_botao.clear();
        exec();
        return m_botao == QLatin1String("O");
    }
    return false;
}

QString TLOV::RET(int CAMPO) const
{
    if (CAMPO > kSlots) {
        ShowMessage(QStringLiteral("Campo de retorno > 10"));
        return QString();
    }
    if (CAMPO < 1)
        return QString();
    return m_retorno.at(CAMPO - 1);
}

bool TLOV::executarLista(const QString &sql, const QVariantList &values)
{
    if (!abrirConexao()) {
        if (isVisible())
            reject();
        return false;
    }
    m_listaAberta = true;
    m_model->clear();
    if (m_primeiraLeitura != QLatin1String("S")) {
        m_primeiraLeitura = QStringLiteral("S");
        return true;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    SqlQuery q(m_db);
    const bool ok = q.exec(sql, values);
    if (ok) {
        const QSqlRecord header = q.raw().record();
        m_colunas = header.count();
        QStringList titulos;
        for (int i = 0; i < header.count(); ++i)
            titulos << header.fieldName(i);
        m_model->setColumnCount(m_colunas);
        m_model->setHorizontalHeaderLabels(titulos);
        for (const QSqlRecord &r : q.rows()) {
            QList<QStandardItem *> linha;
            for (int i = 0; i < r.count(); ++i)
                linha << new QStandardItem(asText(r.value(i)));
            m_model->appendRow(linha);
        }
        if (m_model->rowCount() > 0)
            m_grid->setCurrentIndex(m_model->index(0, 0));
        ajustarColunas(m_grid);
    }
    QApplication::restoreOverrideCursor();
    if (!ok) {
        ShowMessage(QStringLiteral("Pesquisa não acessível. Tente novamente!"));
        return false;
    }
    return true;
}

void TLOV::Pesquisar()
{
    const QString texto = m_filtro->text().trimmed();
    QString orderBy = m_orderBy.isEmpty() ? QStringLiteral(" order by 1") : m_orderBy;
    QString sql;
    QVariantList values;
    if (texto.isEmpty() || m_campoFiltro.isEmpty()) {
        sql = m_qryLista + QLatin1Char(' ') + orderBy;
    } else {
        // The typed text is a bound value; the column is the caller's constant.
        const QString cond = m_campoFiltro + QStringLiteral(" LIKE ?");
        sql = m_qryLista
            + (m_qryLista.toUpper().contains(QLatin1String("WHERE")) ? QStringLiteral(" AND ") : QStringLiteral(" WHERE "))
            + cond + QLatin1Char(' ') + orderBy;
        values << QStringLiteral("%") + texto + QStringLiteral("%");
    }
    m_primeiraLeitura = QStringLiteral("S");
    executarLista(sql, values);
    if (!m_automatico->isChecked())
        m_grid->setFocus();
}

void TLOV::filtroAlterado()
{
    m_timer->stop();
    if (m_automatico->isChecked() && (m_qtdLetras == 0 || m_filtro->text().size() > m_qtdLetras))
        m_timer->start();
}

void TLOV::copiarLinhaAtual()
{
    limparRetorno();
    if (m_model->rowCount() == 0)
        return;
    int row = m_grid->currentIndex().isValid() ? m_grid->currentIndex().row() : 0;
    for (int i = 0; i < kSlots && i < m_model->columnCount(); ++i)
        m_retorno[i] = m_model->item(row, i) ? m_model->item(row, i)->text() : QString();
}

void TLOV::done(int r)
{
    m_timer->stop();
    if (m_listaAberta) {
        copiarLinhaAtual();
        m_listaAberta = false;
    }
    QDialog::done(r);
}

void TLOV::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_filtro->blockSignals(true);
    m_filtro->clear();
    m_filtro->blockSignals(false);
    m_filtro->setFocus();
}

void TLOV::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_F4:
        Pesquisar();
        return;
    case Qt::Key_F5:
    case Qt::Key_Escape:
        m_botao = QStringLiteral("C");
        reject();
        return;
    case Qt::Key_F7:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        m_botao = QStringLiteral("O");
        accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

} // namespace velmor
