#include "PainelVisitante.h"

#include "OnLineState.h"
#include "SincronizadorVisitante.h"

#include <QCheckBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velmor::visitantes {

namespace {
QString corCss(int cor)
{
    // Windows colour values are 0x00BBGGRR.
    return QStringLiteral("background:#%1%2%3")
        .arg(cor & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((cor >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((cor >> 16) & 0xFF, 2, 16, QLatin1Char('0'));
}
} // namespace

PainelVisitante::PainelVisitante(SincronizadorVisitante *sincronizador, QWidget *parent, int pingPrimeiroMs, int pingMs)
    : QWidget(parent), m_sinc(sincronizador), m_pingMs(pingMs)
{
    auto *raiz = new QVBoxLayout(this);
    auto *topo = new QHBoxLayout;
    m_lbLocal = new QLabel(this);
    m_lbLocal->setObjectName(QStringLiteral("lbLocal"));
    m_aidWait = new QLabel(QStringLiteral("DISPONIVEL"), this);
    m_aidWait->setObjectName(QStringLiteral("aidWait"));
    m_lbThread = new QLabel(this);
    m_lbThread->setObjectName(QStringLiteral("lbThread"));
    topo->addWidget(m_lbLocal);
    topo->addWidget(m_aidWait);
    topo->addWidget(m_lbThread);
    topo->addStretch();
    raiz->addLayout(topo);

    auto *corpo = new QHBoxLayout;
    auto *rolagem = new QScrollArea(this);
    rolagem->setObjectName(QStringLiteral("sbxPanel"));
    rolagem->setWidgetResizable(true);
    auto *lista = new QWidget(rolagem);
    auto *linhas = new QVBoxLayout(lista);
    const QList<TRec_SN> &dispositivos = m_sinc->dispositivos();
    for (int i = 0; i < dispositivos.size(); ++i) {
        const QString n = QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        auto *linha = new QHBoxLayout;
        auto *lampada = new QLabel(QString::number(i + 1), lista);
        lampada->setObjectName(QStringLiteral("Shape") + n);
        lampada->setFixedSize(30, 15);
        lampada->setAlignment(Qt::AlignCenter);
        lampada->setStyleSheet(QStringLiteral("background:blue;color:white"));
        auto *marca = new QCheckBox(dispositivos[i].auxDS_EQUIPAMENTO_EQP, lista);
        marca->setObjectName(QStringLiteral("lbTerm") + n);
        marca->setEnabled(false);
        marca->setChecked(true);
        linha->addWidget(lampada);
        linha->addWidget(marca);
        linha->addStretch();
        linhas->addLayout(linha);
        m_lampadas << lampada;
        m_marcas << marca;
    }
    linhas->addStretch();
    rolagem->setWidget(lista);
    corpo->addWidget(rolagem, 1);

    auto *memos = new QVBoxLayout;
    m_mmLogRegras = new QPlainTextEdit(this);
    m_mmLogRegras->setObjectName(QStringLiteral("mmLogRegras"));
    m_mmLogRegras->setReadOnly(true);
    m_mmGetRequest = new QPlainTextEdit(this);
    m_mmGetRequest->setObjectName(QStringLiteral("mmGetRequest"));
    m_mmGetRequest->setReadOnly(true);
    memos->addWidget(m_mmLogRegras);
    memos->addWidget(m_mmGetRequest);
    corpo->addLayout(memos, 2);
    raiz->addLayout(corpo, 1);

    auto *botoes = new QHBoxLayout;
    m_btnLimpar = new QPushButton(QStringLiteral("Limpar"), this);
    m_btnLimpar->setObjectName(QStringLiteral("btnLimpar"));
    m_btnClose = new QPushButton(QStringLiteral("Fechar"), this);
    m_btnClose->setObjectName(QStringLiteral("btnClose"));
    botoes->addStretch();
    botoes->addWidget(m_btnLimpar);
    botoes->addWidget(m_btnClose);
    raiz->addLayout(botoes);

    connect(m_btnLimpar, &QPushButton::clicked, this, [this] {
        m_mmLogRegras->clear();
        m_mmGetRequest->clear();
    });
    connect(m_sinc, &SincronizadorVisitante::registro, this, &PainelVisitante::Listar_Logs);
    connect(m_sinc, &SincronizadorVisitante::trace, this, &PainelVisitante::EscreveMemo);
    connect(m_sinc, &SincronizadorVisitante::traceLimpo, m_mmGetRequest, &QPlainTextEdit::clear);
    connect(m_sinc, &SincronizadorVisitante::ocupado, this, [this](bool sim) {
        m_aidWait->setText(sim ? QStringLiteral("ATUALIZANDO") : QStringLiteral("DISPONIVEL"));
    });
    connect(m_sinc, &SincronizadorVisitante::varreduraFila, this,
            [this](int n) { m_lbThread->setText(QStringLiteral("Thread Progress : %1").arg(n)); });
    connect(m_sinc, &SincronizadorVisitante::dispositivoMarcado, this, [this](int i, const QString &conectado) {
        if (QCheckBox *m = m_marcas.value(i))
            m->setChecked(conectado != QLatin1String("N"));
    });

    m_tmExecutaPing.setSingleShot(false);
    m_tmExecutaPing.setInterval(pingPrimeiroMs);
    connect(&m_tmExecutaPing, &QTimer::timeout, this, &PainelVisitante::tmExecutaPingTimer);
    m_tmExecutaPing.start();
}

void PainelVisitante::InicializarComLocal(const QString &local) { m_lbLocal->setText(local); }

QString PainelVisitante::local() const { return m_lbLocal->text(); }

void PainelVisitante::tmExecutaPingTimer()
{
    m_tmExecutaPing.setInterval(m_pingMs);
    const online::OnLineState &estado = online::OnLineState::instance();
    const QList<TRec_SN> &dispositivos = m_sinc->dispositivos();
    for (int i = 0; i < m_lampadas.size() && i < dispositivos.size(); ++i) {
        const int cor = estado.corDoEndereco(dispositivos[i].auxIP);
        if (cor >= 0 && cor != online::kCorNenhuma)
            m_lampadas[i]->setStyleSheet(corCss(cor) + QStringLiteral(";color:white"));
    }
}

void PainelVisitante::Listar_Logs(const QString &texto)
{
    if (m_mmLogRegras->blockCount() > kLinhasRegras)
        m_mmLogRegras->clear();
    m_mmLogRegras->appendPlainText(QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) +
                                   QStringLiteral(" - ") + texto);
}

void PainelVisitante::EscreveMemo(const QString &texto)
{
    if (m_mmGetRequest->blockCount() > kLinhasTrace)
        m_mmGetRequest->clear();
    m_mmGetRequest->appendPlainText(texto);
}

} // namespace velmor::visitantes
