#include "OrdalMensagem.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace velmor::popup {

OrdalMensagem::OrdalMensagem(const QStringList &args, const Intervalos &intervalos, int fechamentoMs, QWidget *parent)
    : CartaoPopup(QSize(477, 269), QStringLiteral("OrdalMensagem"), intervalos, parent)
{
    Label1 = new QLabel(QStringLiteral("MENSAGEM"), this);
    Label1->move(168, 14);
    QFont titulo = Label1->font();
    titulo.setBold(true);
    titulo.setPointSize(titulo.pointSize() + 8);
    Label1->setFont(titulo);
    Label1->adjustSize();

    mmMensagem = new QPlainTextEdit(this);
    mmMensagem->setGeometry(37, 64, 401, 145);
    mmMensagem->setReadOnly(true);

    btnFechaMensagem = new QPushButton(QStringLiteral("Fechar"), this);
    btnFechaMensagem->setGeometry(200, 224, 75, 25);
    connect(btnFechaMensagem, &QPushButton::clicked, this, &QWidget::close);

    // The red colour fills the background; heading, text and button stay in front of it.
    shpAlerta->lower();

    tmMensagem.setInterval(fechamentoMs);
    if (args.value(1) == QLatin1String("S"))
        tmMensagem.start();
    if (args.value(2) == QLatin1String("S"))
        Alerta(QColor(255, 0, 0), false);
    mmMensagem->clear();
    mmMensagem->appendPlainText(args.value(3));

    iniciarSubida(tamanhoTela().width() - width(), height(), Bipe::Erro);
}

} // namespace velmor::popup
