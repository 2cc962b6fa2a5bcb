#include "CartaoPopup.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <QStyleFactory>

namespace velmor::popup {

Q_LOGGING_CATEGORY(lcPopup, "velmor.popup", QtWarningMsg)

namespace {
std::function<void(Bipe)> &bipeAtual()
{
    static std::function<void(Bipe)> f = [](Bipe) { QApplication::beep(); };
    return f;
}
} // namespace

FormaAlerta::FormaAlerta(QWidget *parent)
    : QWidget(parent)
{
    // The shape only shows; clicks reach the controls under it ("Fechar" stays usable).
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void FormaAlerta::setSolida(bool solida)
{
    m_solida = solida;
    update();
}

void FormaAlerta::setCor(const QColor &cor)
{
    m_cor = cor;
    update();
}

void FormaAlerta::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (m_solida) {
        p.fillRect(rect(), m_cor);
    } else {
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

CartaoPopup::CartaoPopup(const QSize &cliente, const QString &titulo, const Intervalos &intervalos, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setWindowTitle(titulo);
    setFixedSize(cliente);
    // The guard keeps working in the window that had the focus.
    setAttribute(Qt::WA_ShowWithoutActivating);

    tmTela.setInterval(intervalos.subidaMs);
    tmPisca.setInterval(intervalos.piscaMs);
    connect(&tmTela, &QTimer::timeout, this, &CartaoPopup::tmTelaTimer);
    connect(&tmPisca, &QTimer::timeout, this, &CartaoPopup::tmPiscaTimer);
    connect(&tmMensagem, &QTimer::timeout, this, &QWidget::close);

    shpAlerta = new FormaAlerta(this);
    shpAlerta->hide();
}

void CartaoPopup::Alerta(const QColor &cor, bool bipeAoPiscar)
{
    m_bipeAoPiscar = bipeAoPiscar;
    shpAlerta->setCor(cor);
    shpAlerta->setGeometry(rect());
    shpAlerta->show();
    tmPisca.start();
}

void CartaoPopup::armarFechamento(int ms)
{
    tmMensagem.setInterval(ms);
    tmMensagem.start();
}

void CartaoPopup::iniciarSubida(int left, int limite, Bipe tipo)
{
    move(left, tamanhoTela().height() - 70);
    m_contador = 0;
    m_limite = limite;
    tmTela.start();
    bipe(tipo);
}

void CartaoPopup::tmTelaTimer()
{
    tmTela.stop();
    m_contador += 5;
    move(x(), y() - 5);
    if (m_contador < m_limite)
        tmTela.start();
    else
        emit subidaConcluida();
}

void CartaoPopup::tmPiscaTimer()
{
    if (!shpAlerta->solida()) {
        shpAlerta->setSolida(true);
        if (m_bipeAoPiscar)
            bipe(Bipe::Informacao);
    } else {
        shpAlerta->setSolida(false);
    }
}

void CartaoPopup::setBipe(std::function<void(Bipe)> f)
{
    bipeAtual() = f ? std::move(f) : [](Bipe) { QApplication::beep(); };
}

void CartaoPopup::bipe(Bipe tipo)
{
    bipeAtual()(tipo);
}

void CartaoPopup::SetControlsTabStop(QWidget *w, bool flag)
{
    w->setFocusPolicy(flag ? Qt::TabFocus : Qt::NoFocus);
    const auto filhos = w->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *c : filhos)
        SetControlsTabStop(c, flag);
}

void CartaoPopup::paintEvent(QPaintEvent *e)
{
    QWidget::paintEvent(e);
    if (!m_exibido) {
        m_exibido = true;
        qCDebug(lcPopup) << "exibido";
    }
}

void CartaoPopup::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    if (shpAlerta->isVisible())
        shpAlerta->setGeometry(rect());
}

QSize tamanhoTela()
{
    const QScreen *tela = QGuiApplication::primaryScreen();
    return tela ? tela->geometry().size() : QSize(1024, 768);
}

bool existeTela()
{
    for (const char *v : { "QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY" })
        if (!qEnvironmentVariableIsEmpty(v))
            return true;
    return false;
}

void aplicarEstilo(QApplication &app)
{
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette p;
    const QColor fundo(0x3b, 0x46, 0x55);
    const QColor base(0x2a, 0x32, 0x3d);
    const QColor texto(0xe8, 0xec, 0xf1);
    p.setColor(QPalette::Window, fundo);
    p.setColor(QPalette::WindowText, texto);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, fundo);
    p.setColor(QPalette::Text, texto);
    p.setColor(QPalette::Button, QColor(0x4d, 0x5a, 0x6b));
    p.setColor(QPalette::ButtonText, texto);
    p.setColor(QPalette::Highlight, QColor(0x5b, 0x8d, 0xc9));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Light, QColor(0x6a, 0x78, 0x8a));
    p.setColor(QPalette::Dark, QColor(0x22, 0x29, 0x31));
    p.setColor(QPalette::Mid, QColor(0x33, 0x3d, 0x49));
    app.setPalette(p);
}

} // namespace velmor::popup
