#include "LoaderJanela.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QTime>
#include <QVBoxLayout>

namespace velmor::carga {

LoaderJanela::LoaderJanela(const QString &captionDesenho, QSize recolhida, QSize expandida, QWidget *parent)
    : QWidget(parent), m_recolhida(recolhida), m_expandida(expandida)
{
    setWindowTitle(captionDesenho);
    lbTerminal = new QLabel(this);
    lbCurso = new QLabel(QStringLiteral("Curso em curso"), this);
    lbContador = new QLabel(QStringLiteral("0000/0000"), this);
    progressBar = new QProgressBar(this);
    progressBar->setTextVisible(false);
    btnExpandir = new QPushButton(QStringLiteral("+"), this);
    btnExpandir->setFixedWidth(24);
    btnLimparLogs = new QPushButton(QStringLiteral("Limpar Logs"), this);
    DisplayMemo = new QPlainTextEdit(this);
    DisplayMemo->setReadOnly(true);
    DisplayMemo->setMaximumBlockCount(5000);

    auto *topo = new QHBoxLayout;
    topo->addWidget(lbTerminal, 1);
    topo->addWidget(btnExpandir);
    auto *barra = new QHBoxLayout;
    barra->addWidget(progressBar, 1);
    barra->addWidget(lbContador);
    auto *v = new QVBoxLayout(this);
    v->addLayout(topo);
    v->addLayout(barra);
    v->addWidget(lbCurso);
    v->addWidget(btnLimparLogs);
    v->addWidget(DisplayMemo, 1);
    btnLimparLogs->hide();
    DisplayMemo->hide();
    resize(m_recolhida);

    tmPausaParaEncerrar.setSingleShot(true);
    tmPausaParaEncerrar.setInterval(15000);
    connect(&tmPausaParaEncerrar, &QTimer::timeout, this, [this] {
        if (m_auxEncerra)
            close();
    });
    connect(btnExpandir, &QPushButton::clicked, this, &LoaderJanela::expandir);
    connect(btnLimparLogs, &QPushButton::clicked, DisplayMemo, &QPlainTextEdit::clear);
}

void LoaderJanela::showStatus(const QString &texto)
{
    adicionarMemo(QStringLiteral("(") + QTime::currentTime().toString(QStringLiteral("hh:mm:ss:zzz")) + QStringLiteral(") ")
                  + texto);
    lbCurso->setText(texto);
}

void LoaderJanela::adicionarMemo(const QString &texto)
{
    DisplayMemo->appendPlainText(texto);
}

void LoaderJanela::mostrarTerminal(const QString &texto)
{
    lbTerminal->setText(texto);
}

void LoaderJanela::progresso(int valor, int total)
{
    progressBar->setMaximum(qMax(total, 1));
    progressBar->setValue(qMin(valor, qMax(total, 1)));
    lbContador->setText(QStringLiteral("%1/%2").arg(valor, 4, 10, QLatin1Char('0')).arg(total));
}

void LoaderJanela::adicionarExpandido(QWidget *w)
{
    static_cast<QVBoxLayout *>(layout())->insertWidget(layout()->count() - 1, w);
    w->setVisible(m_expandida_);
    m_extras.append(w);
}

void LoaderJanela::adicionarFaixa(QWidget *w)
{
    auto *v = static_cast<QVBoxLayout *>(layout());
    v->insertWidget(v->indexOf(lbCurso), w);
}

void LoaderJanela::vermelho()
{
    setStyleSheet(QStringLiteral("background-color: #ff6060;"));
}

void LoaderJanela::encerrarEm(int ms)
{
    if (ms <= 0) {
        if (m_auxEncerra)
            close();
        return;
    }
    tmPausaParaEncerrar.start(ms);
}

void LoaderJanela::expandir()
{
    m_auxEncerra = false;
    m_expandida_ = !m_expandida_;
    btnLimparLogs->setVisible(m_expandida_);
    DisplayMemo->setVisible(m_expandida_);
    for (QWidget *w : std::as_const(m_extras))
        w->setVisible(m_expandida_);
    resize(m_expandida_ ? m_expandida : m_recolhida);
}

void LoaderJanela::closeEvent(QCloseEvent *e)
{
    emit fechada();
    e->accept();
}

} // namespace velmor::carga
