#include "JanelaProvisoria.h"
#include "JanelaRegistro.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmor {

JanelaProvisoria::JanelaProvisoria(int tag, QWidget *parent)
    : JanelaVelmor(tag, parent)
{
    const BotaoMenu *b = botaoPorTag(tag);
    setObjectName(QStringLiteral("JanelaProvisoria_%1").arg(tag));
    setWindowTitle(b ? b->descricao : QStringLiteral("Janela %1").arg(tag));
    auto *layout = new QVBoxLayout(this);
    m_texto = new QLabel(this);
    m_texto->setAlignment(Qt::AlignCenter);
    m_texto->setWordWrap(true);
    m_texto->setText(b ? QStringLiteral("%1\n(%2, janela %3)\n\nTela em construção.")
                             .arg(b->descricao, b->classe)
                             .arg(tag)
                       : QStringLiteral("Janela %1\n\nTela em construção.").arg(tag));
    layout->addWidget(m_texto, 1);
    auto *saida = new QPushButton(QStringLiteral("Saída"), this);
    layout->addWidget(saida, 0, Qt::AlignRight);
    connect(saida, &QPushButton::clicked, this, &JanelaVelmor::Encerra_Programa);
    resize(520, 260);
}

QString JanelaProvisoria::descricao() const { return m_texto->text(); }

} // namespace velmor
