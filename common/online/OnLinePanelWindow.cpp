#include "OnLinePanelWindow.h"

#include "LinhasDobradas.h"
#include "Mensagem.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmor::online {

namespace {
QString colourName(int cor)
{
    switch (cor) {
    case kCorVerde:
        return QStringLiteral("green");
    case kCorVermelha:
        return QStringLiteral("red");
    default:
        return QStringLiteral("blue");
    }
}
} // namespace

OnLinePanelWindow::OnLinePanelWindow(const PanelSettings &settings, QWidget *parent)
    : QWidget(parent), m_panel(new OnLinePanel(settings, this))
{
    setObjectName(QStringLiteral("Util_F_On_Line_Equipamentos"));
    setWindowTitle(QStringLiteral("Painel de Equipamentos On Line"));
    auto *h = new QHBoxLayout(this);
    auto *box = new QGroupBox(QStringLiteral("Equipamentos ON Line"), this);
    m_lampsBox = box;
    m_lamps = new QVBoxLayout(box);
    h->addWidget(box);
    auto *right = new QVBoxLayout;
    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("Memo1"));
    m_memo->setReadOnly(true);
    right->addWidget(m_memo, 1);
    m_parar = new QCheckBox(QStringLiteral("Parar exibição do Monitor On Line"), this);
    m_naoAbrir = new QCheckBox(QStringLiteral("Não abrir Velmor Monitor"), this);
    right->addWidget(m_parar);
    right->addWidget(m_naoAbrir);
    auto *notice = new QFrame(this);
    notice->setObjectName(QStringLiteral("pnServidorDesligado"));
    notice->setStyleSheet(QStringLiteral("background:red;color:white;font-weight:bold;"));
    auto *nv = new QVBoxLayout(notice);
    nv->addWidget(new QLabel(QStringLiteral("SERVIDOR"), notice));
    nv->addWidget(new QLabel(QStringLiteral("VELMOR MONITOR DESLIGADO"), notice));
    notice->setFixedSize(394, 137);
    notice->hide();
    m_notice = notice;
    right->addWidget(notice);
    auto *fechar = new QPushButton(QStringLiteral("Fechar"), this);
    right->addWidget(fechar);
    h->addLayout(right, 1);

    // In the monitor the box is always ticked (its own panel never comes forward).
    m_parar->setChecked(settings.programa == Programa::Monitor);
    m_panel->pararExibicao = m_parar->isChecked();
    connect(m_parar, &QCheckBox::toggled, this, [this](bool on) { m_panel->pararExibicao = on; });
    connect(m_naoAbrir, &QCheckBox::toggled, this, [this](bool on) { m_panel->naoAbrirMonitor = on; });
    connect(fechar, &QPushButton::clicked, this, [this] {
        QWidget *frame = parentWidget() ? parentWidget() : this;
        frame->showNormal();
        frame->hide();
    });
    // Every round writes one line per entry: a round that changes nothing folds into the last.
    connect(m_panel, &OnLinePanel::linha, this, [this](const QString &t) {
        acrescentarLinhaDobrada(m_memo, t, int(m_panel->state().entradas().size()));
    });
    connect(m_panel, &OnLinePanel::rodadaIniciada, this, [this] {
        if (m_memo->blockCount() > 200)
            m_memo->clear();
    });
    connect(m_panel, &OnLinePanel::trazerParaFrente, this, [this] {
        QWidget *frame = parentWidget() ? parentWidget() : this;
        frame->showMaximized();
        frame->raise();
    });
    connect(m_panel, &OnLinePanel::servidorDesligado, this, [this](bool off) { m_notice->setVisible(off); });
    connect(m_panel, &OnLinePanel::erro, this, [](const QString &t) { ShowMessage(t); });
    connect(&m_panel->state(), &OnLineState::recriado, this, &OnLinePanelWindow::rebuildLamps);
    connect(&m_panel->state(), &OnLineState::mudou, this, &OnLinePanelWindow::paint);
    m_panel->criarEntradas();
}

void OnLinePanelWindow::rebuildLamps()
{
    for (QFrame *f : m_shapes)
        if (f)
            delete f->parentWidget();
    m_shapes.clear();
    const auto entradas = m_panel->state().entradas();
    for (int i = 0; i < entradas.size(); ++i) {
        auto *row = new QWidget(m_lampsBox);
        auto *rh = new QHBoxLayout(row);
        rh->setContentsMargins(0, 0, 0, 0);
        auto *shape = new QFrame(row);
        shape->setFixedSize(30, 15);
        shape->setObjectName(QStringLiteral("lamp%1").arg(i));
        auto *label = new QLabel(i == 0 ? QStringLiteral("MONITOR VELMOR") : entradas[i].descricao, row);
        label->setToolTip(entradas[i].ip);
        rh->addWidget(shape);
        rh->addWidget(label, 1);
        m_lamps->addWidget(row);
        row->setVisible(i > 0 || m_panel->state().temServidor());
        m_shapes.append(shape);
        paint(i);
    }
}

void OnLinePanelWindow::paint(int index)
{
    if (index < 0 || index >= m_shapes.size())
        return;
    m_shapes[index]->setStyleSheet(
        QStringLiteral("background:%1;").arg(colourName(m_panel->state().entrada(index).cor)));
}

QWidget *createOnLinePanelWindow(const PanelSettings &settings)
{
    return new OnLinePanelWindow(settings);
}

} // namespace velmor::online
