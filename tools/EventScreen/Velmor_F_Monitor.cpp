/*
 * Turns eight command-line values into an event card with photo, name, unit and place.
 * deLinhaDeComando stores the values as plain text, and small methods interpret them later: one
 * gives the closing time, the other the alarm colour. The constructor builds the controls, fills
 * them, sets up the closing timer and any alarm colour, and calls iniciarSubida last, when the
 * card's content is in place.
 */
#include "Velmor_F_Monitor.h"

#include <QFileInfo>
#include <QFrame>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include <limits>

namespace velmor::popup {

// The order of this pointer array is the order of the arguments. Index 0 of args is the program
// name, hence i + 1, and value() gives an empty string for a missing argument. With "prog S 2",
// fechaSozinho is "S", corAlerta is "2" and the other six are empty.
ArgumentosEvento ArgumentosEvento::deLinhaDeComando(const QStringList &args)
{
    ArgumentosEvento a;
    QString *campos[] = { &a.fechaSozinho, &a.corAlerta, &a.evento, &a.foto, &a.nome, &a.unidade, &a.local, &a.tempo };
    for (int i = 0; i < 8; ++i)
        *campos[i] = args.value(i + 1);
    return a;
}

// Converts whole seconds to milliseconds. "7" gives 7000, while an empty text, "abc" or "7.5" does
// not parse and gives 5000.
int ArgumentosEvento::intervaloFechamentoMs() const
{
    bool ok = false;
    const qlonglong segundos = tempo.toLongLong(&ok);
    if (!ok)
        return 5000;
    // The bounds keep the result in the range of int: "-3" gives 0, and "3000000" would be
    // 3,000,000,000, so it is cut to 2,147,483,647.
    return int(qBound<qlonglong>(0, segundos * 1000, qlonglong(std::numeric_limits<int>::max())));
}

QColor ArgumentosEvento::corDoAlarme() const
{
    if (corAlerta == QLatin1String("2"))
        return QColor(255, 0, 0);      // colour value 255
    if (corAlerta == QLatin1String("3"))
        return QColor(0x80, 0, 0x80);  // colour value $800080
    // An invalid colour means no alarm; the constructor tests it with isValid.
    return QColor();
}

namespace {
QLabel *rotulo(QWidget *pai, const QString &texto, const QRect &g)
{
    auto *l = new QLabel(texto, pai);
    l->setGeometry(g);
    return l;
}
} // namespace

Velmor_F_Monitor::Velmor_F_Monitor(const ArgumentosEvento &args, const Intervalos &intervalos, QWidget *parent)
    : CartaoPopup(QSize(491, 214), QStringLiteral("V"), intervalos, parent)
{
    Image1 = new QLabel(this);
    Image1->setGeometry(8, 8, 143, 156);
    // Pictures are stretched to the label's 143x156 pixels, without keeping their proportions.
    Image1->setScaledContents(true);
    // Set before the event's photo is tried, because Exibe_Fotos leaves the label untouched when
    // it finds no usable picture.
    Image1->setPixmap(fotoPadrao());

    pnEvento = new QLabel(this);
    pnEvento->setGeometry(157, 8, 326, 31);
    pnEvento->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pnEvento->setAlignment(Qt::AlignCenter);
    pnEvento->setAutoFillBackground(true);
    QFont negrito = pnEvento->font();
    negrito.setBold(true);
    negrito.setPointSize(negrito.pointSize() + 2);
    pnEvento->setFont(negrito);

    quadro = new QFrame(this);
    quadro->setGeometry(157, 45, 327, 119);
    quadro->setFrameStyle(QFrame::Box | QFrame::Sunken);
    rotulo(quadro, QStringLiteral("Nome:"), QRect(8, 12, 70, 20));
    rotulo(quadro, QStringLiteral("Unidade : "), QRect(8, 48, 70, 20));
    rotulo(quadro, QStringLiteral("Local : "), QRect(8, 84, 70, 20));
    lbNome = rotulo(quadro, QString(), QRect(80, 12, 240, 20));
    lbUnidade = rotulo(quadro, QString(), QRect(80, 48, 240, 20));
    lbLocal = rotulo(quadro, QString(), QRect(80, 84, 240, 20));

    SpeedButton1 = new QPushButton(QStringLiteral("Fechar"), this);
    SpeedButton1->setGeometry(8, 167, 143, 26);
    connect(SpeedButton1, &QPushButton::clicked, this, &QWidget::close);

    lbTimeMon = rotulo(this, QString(), QRect(441, 182, 48, 20));
    // Stays hidden unless the first argument is exactly "S", the case in which the card closes by
    // itself.
    lbTimeMon->hide();

    // Creation, in the order the pop-up has always followed.
    if (args.fechaSozinho == QLatin1String("S")) {
        tmMensagem.start();
        lbTimeMon->show();
    }
    // Keeps the code as received, including codes that have no alarm colour.
    m_cor = args.corAlerta;
    pnEvento->setText(args.evento);
    Exibe_Fotos(args.foto);
    lbNome->setText(args.nome);
    lbUnidade->setText(args.unidade);
    lbLocal->setText(args.local);
    lbTimeMon->setText(args.tempo + QStringLiteral(" Seg"));
    tmMensagem.setInterval(args.intervaloFechamentoMs());
    SetControlsTabStop(this, false);

    // While the alarm colour is solid it hides everything but the event text.
    shpAlerta->raise();
    pnEvento->raise();
    const QColor cor = args.corDoAlarme();
    // Only the codes "2" and "3" get here with a valid colour; with another code the card appears
    // without the alarm.
    if (cor.isValid())
        Alerta(cor, true);

    iniciarSubida(0, height() - 25, Bipe::Padrao);
}

void Velmor_F_Monitor::Exibe_Fotos(const QString &foto)
{
    // A bare ".jpg", in either case, is an extension without a name and counts as no photo. A
    // missing file or a folder is skipped in the same way.
    if (foto.toUpper() == QLatin1String(".JPG") || !QFileInfo(foto).isFile())
        return;
    QImageReader leitor(foto);
    // Applies the orientation stored in the image, so photos taken with a turned camera appear
    // upright.
    leitor.setAutoTransform(true);
    const QImage img = leitor.read();
    // A file that cannot be decoded keeps the placeholder, and m_fotoCarregada is not set.
    if (img.isNull())
        return;
    Image1->setPixmap(QPixmap::fromImage(img));
    m_fotoCarregada = true;
}

// Draws a grey head and shoulders in code, so the placeholder needs no image file. Both shapes are
// centred on x = 71.5, half of the 143-pixel width.
QPixmap Velmor_F_Monitor::fotoPadrao()
{
    QPixmap px(143, 156);
    px.fill(QColor(0xd5, 0xda, 0xe0));
    QPainter p(&px);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x8a, 0x95, 0xa3));
    p.drawEllipse(QPointF(71.5, 58), 30, 32);
    QPainterPath ombros;
    ombros.moveTo(15, 156);
    // The curve peaks at y = 114 (a quarter of 156 plus three quarters of 100), leaving a gap
    // below the head, which ends at 58 + 32 = 90.
    ombros.cubicTo(15, 100, 128, 100, 128, 156);
    ombros.closeSubpath();
    p.drawPath(ombros);
    return px;
}

} // namespace velmor::popup
