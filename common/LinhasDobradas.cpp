#include "LinhasDobradas.h"

#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>

namespace velmor {

namespace {
QString comContagem(const QString &texto, int vezes)
{
    return vezes > 1 ? texto + QStringLiteral(" (%1x)").arg(vezes) : texto;
}
} // namespace

QString textoSemContagem(const QString &linhaMostrada, int *vezes)
{
    static const QRegularExpression contagem(QStringLiteral(" \\((\\d+)x\\)$"));
    const QRegularExpressionMatch m = contagem.match(linhaMostrada);
    if (vezes)
        *vezes = m.hasMatch() ? m.captured(1).toInt() : 1;
    return m.hasMatch() ? linhaMostrada.left(m.capturedStart()) : linhaMostrada;
}

void acrescentarLinhaDobrada(QPlainTextEdit *log, const QString &linha, int alcance)
{
    if (!log)
        return;
    QTextDocument *doc = log->document();
    // The count lives in the block, so that a line that itself ends like a count is never
    // mistaken for a repeat.
    QTextBlock b = doc->lastBlock();
    const bool vazio = doc->blockCount() == 1 && b.text().isEmpty();
    for (int i = 0; !vazio && i < qMax(1, alcance) && b.isValid(); ++i, b = b.previous()) {
        const int vezes = qMax(1, b.userState());
        if ((vezes > 1 ? textoSemContagem(b.text()) : b.text()) != linha)
            continue;
        QTextCursor c(b);
        c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        c.insertText(comContagem(linha, vezes + 1));
        b.setUserState(vezes + 1);
        return;
    }
    log->appendPlainText(linha);
    doc->lastBlock().setUserState(1);
}

} // namespace velmor
