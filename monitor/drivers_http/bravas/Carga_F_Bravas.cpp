#include "Carga_F_Bravas.h"

#include "MonitorContext.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTime>
#include <QVBoxLayout>

namespace velmor::bravas {

Carga_F_Bravas::Carga_F_Bravas(const QString &conexaoBase, const QString &mensagem, const CargaBravas::Intervalos &iv,
                               QWidget *parent)
    : QWidget(parent), m_carga(new CargaBravas(conexaoBase, mensagem, iv, this))
{
    setObjectName(QStringLiteral("Carga_F_Bravas"));
    resize(460, 141);
    auto *v = new QVBoxLayout(this);
    auto *topo = new QHBoxLayout;
    auto *btnHorarios = new QPushButton(QStringLiteral("H"), this);
    btnHorarios->setObjectName(QStringLiteral("btnHorarios"));
    btnHorarios->setFixedWidth(24);
    m_lbCurso = new QLabel(this);
    m_lbCurso->setObjectName(QStringLiteral("lbCurso"));
    auto *btnExpandir = new QPushButton(QStringLiteral("+"), this);
    btnExpandir->setObjectName(QStringLiteral("btnExpandir"));
    btnExpandir->setFixedWidth(24);
    topo->addWidget(btnHorarios);
    topo->addWidget(m_lbCurso, 1);
    topo->addWidget(btnExpandir);
    v->addLayout(topo);
    auto *progresso = new QHBoxLayout;
    m_ggProgress = new QProgressBar(this);
    m_ggProgress->setObjectName(QStringLiteral("ggProgress"));
    m_lbProgress = new QLabel(this);
    m_lbProgress->setObjectName(QStringLiteral("lbProgress"));
    progresso->addWidget(m_ggProgress, 1);
    progresso->addWidget(m_lbProgress);
    v->addLayout(progresso);
    m_detalhe = new QWidget(this);
    auto *dv = new QVBoxLayout(m_detalhe);
    dv->setContentsMargins(0, 0, 0, 0);
    m_memo = new QPlainTextEdit(m_detalhe);
    m_memo->setObjectName(QStringLiteral("mmLog"));
    m_memo->setReadOnly(true);
    auto *btnLimpar = new QPushButton(QStringLiteral("Limpar Logs"), m_detalhe);
    btnLimpar->setObjectName(QStringLiteral("btnLimparLogs"));
    dv->addWidget(m_memo, 1);
    dv->addWidget(btnLimpar);
    v->addWidget(m_detalhe, 1);
    m_detalhe->hide();

    connect(btnLimpar, &QPushButton::clicked, m_memo, &QPlainTextEdit::clear);
    connect(btnExpandir, &QPushButton::clicked, this, [this] {
        m_carga->manterAberta();
        m_detalhe->setVisible(!m_detalhe->isVisible());
        resize(466, m_detalhe->isVisible() ? 418 : 141);
    });
    connect(btnHorarios, &QPushButton::clicked, m_carga, &CargaBravas::iniciarHorarios);
    connect(m_carga, &CargaBravas::status, this, &Carga_F_Bravas::mostrar);
    connect(m_carga, &CargaBravas::limparMemo, m_memo, &QPlainTextEdit::clear);
    connect(m_carga, &CargaBravas::progressoMudou, this, [this](int feito, int total) {
        m_ggProgress->setRange(0, qMax(total, 1));
        m_ggProgress->setValue(qMin(feito, qMax(total, 1)));
        m_lbProgress->setText(QStringLiteral("%1/%2").arg(feito, 4, 10, QLatin1Char('0')).arg(total));
    });
    connect(m_carga, &CargaBravas::erroServidor, this, [this] { setStyleSheet(QStringLiteral("background:#f08080;")); });
    connect(m_carga, &CargaBravas::encerrar, this, [this] {
        QWidget *frame = parentWidget() ? parentWidget() : this;
        frame->close();
    });
    m_carga->iniciar();
}

void Carga_F_Bravas::mostrar(const QString &texto, bool comHora)
{
    if (m_memo->blockCount() > 2000)
        m_memo->clear();
    if (comHora) {
        m_memo->appendPlainText(QTime::currentTime().toString(QStringLiteral("(HH:mm:ss:zzz) ")) + texto);
        m_lbCurso->setText(texto);
    } else {
        m_memo->appendPlainText(texto);
    }
}

QWidget *createCargaBravasWindow(const QString &caption, const QString &mensagem)
{
    monitor::MonitorContext *ctx = monitor::MonitorContext::instance();
    auto *w = new Carga_F_Bravas(ctx ? ctx->connectionName() : QString(), mensagem);
    w->setWindowTitle(caption);
    const int seq = qMax(1, w->carga()->seqCarga());
    w->move(0, (seq - 1) * 20);
    return w;
}

} // namespace velmor::bravas
