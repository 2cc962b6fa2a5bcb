#include "CargaTotalWindow.h"

#include "OnLineState.h"
#include "../main/MonitorContext.h"
#include "../windows/WindowRegistry.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace velmor::monitor {

namespace {
QString colourName(int cor)
{
    if (cor == online::kCorVerde)
        return QStringLiteral("green");
    if (cor == online::kCorVermelha)
        return QStringLiteral("red");
    return QStringLiteral("blue");
}
} // namespace

CargaTotalWindow::CargaTotalWindow(const CargaTotal::Settings &settings, QWidget *parent)
    : QWidget(parent), m_carga(new CargaTotal(settings, this))
{
    setWindowTitle(QStringLiteral("Cargas"));
    auto *h = new QHBoxLayout(this);
    auto *scroll = new QScrollArea(this);
    m_rowsBox = new QWidget(scroll);
    m_rowsLayout = new QVBoxLayout(m_rowsBox);
    m_rowsLayout->addStretch(1);
    scroll->setWidget(m_rowsBox);
    scroll->setWidgetResizable(true);
    h->addWidget(scroll, 1);

    auto *right = new QVBoxLayout;
    m_lbCarga = new QLabel(QStringLiteral("Carga em Curso"), this);
    m_lbCarga->setObjectName(QStringLiteral("lbCarga"));
    m_lbCarga->hide();
    right->addWidget(m_lbCarga);
    m_log = new QListWidget(this);
    m_log->setObjectName(QStringLiteral("lstLogCarga"));
    right->addWidget(m_log, 1);
    m_trace = new QPlainTextEdit(this);
    m_trace->setObjectName(QStringLiteral("Memo1"));
    m_trace->setReadOnly(true);
    right->addWidget(m_trace, 1);
    auto *buttons = new QHBoxLayout;
    auto addButton = [&](const QString &text) {
        auto *b = new QPushButton(text, this);
        buttons->addWidget(b);
        return b;
    };
    QPushButton *monta = addButton(QStringLiteral("Monta Eqpto"));
    QPushButton *marcar = addButton(QStringLiteral("Marcar Equipamentos"));
    QPushButton *verForm = addButton(QStringLiteral("Ver Form"));
    QPushButton *limpa = addButton(QStringLiteral("Limpa"));
    QPushButton *fechar = addButton(QStringLiteral("Fechar"));
    right->addLayout(buttons);
    h->addLayout(right, 2);

    connect(m_carga, &CargaTotal::linhasMudaram, this, &CargaTotalWindow::rebuildRows);
    connect(m_carga, &CargaTotal::linhaMudou, this, &CargaTotalWindow::paintRow);
    connect(m_carga, &CargaTotal::logCarga, this, [this](const QString &l) {
        if (m_log->count() > 200)
            m_log->clear();
        m_log->addItem(QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) + QStringLiteral(" - ") + l);
    });
    connect(m_carga, &CargaTotal::trace, this, [this](const QString &l) { m_trace->appendPlainText(l); });
    connect(m_carga, &CargaTotal::cargaEmCursoMudou, m_lbCarga, &QWidget::setVisible);
    connect(monta, &QPushButton::clicked, m_carga, &CargaTotal::Monta_Equipamentos);
    connect(marcar, &QPushButton::clicked, this, [this] {
        m_carga->marcarTodos(m_marcar);
        m_marcar = !m_marcar;
    });
    connect(verForm, &QPushButton::clicked, this, [this] {
        if (WindowRegistry *reg = WindowRegistry::instance())
            for (int tag : reg->openTags())
                m_trace->appendPlainText(reg->caption(tag));
    });
    connect(limpa, &QPushButton::clicked, this, [this] {
        m_trace->clear();
        m_log->clear();
    });
    connect(fechar, &QPushButton::clicked, this, [] {
        if (WindowRegistry *reg = WindowRegistry::instance())
            reg->requestClose(Tag::Cargas);
    });
    m_carga->Monta_Equipamentos();
}

void CargaTotalWindow::rebuildRows()
{
    for (QCheckBox *b : m_boxes)
        delete b->parentWidget();
    m_boxes.clear();
    m_lamps.clear();
    const auto &linhas = m_carga->linhas();
    for (int i = 0; i < linhas.size(); ++i) {
        auto *row = new QWidget(m_rowsBox);
        auto *rh = new QHBoxLayout(row);
        rh->setContentsMargins(0, 0, 0, 0);
        auto *lamp = new QFrame(row);
        lamp->setFixedSize(30, 15);
        auto *box = new QCheckBox(linhas[i].descricao, row);
        connect(box, &QCheckBox::toggled, this, [this, i](bool on) {
            if (i < m_carga->linhas().size() && m_carga->linhas()[i].marcada != on)
                m_carga->marcar(i, on);
        });
        rh->addWidget(lamp);
        rh->addWidget(box, 1);
        m_rowsLayout->insertWidget(m_rowsLayout->count() - 1, row);
        m_lamps << lamp;
        m_boxes << box;
        paintRow(i);
    }
}

void CargaTotalWindow::paintRow(int row)
{
    if (row < 0 || row >= m_boxes.size() || row >= m_carga->linhas().size())
        return;
    const auto &l = m_carga->linhas()[row];
    m_lamps[row]->setStyleSheet(QStringLiteral("background:%1;").arg(colourName(l.cor)));
    if (m_boxes[row]->isChecked() != l.marcada)
        m_boxes[row]->setChecked(l.marcada);
}

static FabricaCargaBravas &fabricaCargaBravas()
{
    static FabricaCargaBravas f;
    return f;
}

bool registrarCargaBravas(FabricaCargaBravas fabrica)
{
    fabricaCargaBravas() = std::move(fabrica);
    return true;
}

const FabricaCargaBravas &cargaBravasRegistrada()
{
    return fabricaCargaBravas();
}

QWidget *createCargaTotalWindow()
{
    CargaTotal::Settings s;
    MonitorContext *ctx = MonitorContext::instance();
    if (ctx)
        s.connectionName = ctx->connectionName();
    s.janelaAberta = [](int tag) {
        WindowRegistry *reg = WindowRegistry::instance();
        return reg && reg->isOpen(tag);
    };
    s.janelaComTitulo = [](const QString &caption) {
        WindowRegistry *reg = WindowRegistry::instance();
        return reg && reg->isCaptionRunning(caption);
    };
    s.abrirCargaBravas = [](const QString &caption, const QString &mensagem) -> QObject * {
        WindowRegistry *reg = WindowRegistry::instance();
        const FabricaCargaBravas &fabrica = cargaBravasRegistrada();
        if (!reg || !fabrica)
            return nullptr;
        return reg->openExtra(fabrica(caption, mensagem), caption);
    };
    s.minimizarTelas = [] {
        if (WindowRegistry *reg = WindowRegistry::instance())
            QTimer::singleShot(200, reg, [reg] { reg->minimiseAll(); });
    };
    auto *w = new CargaTotalWindow(s);
    w->carga()->conectarBarramento();
    return w;
}

} // namespace velmor::monitor
