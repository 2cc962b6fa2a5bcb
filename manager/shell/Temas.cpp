/*
 * Looks up everything by theme name: a fixed name list, a letter for each name and a palette for
 * each name. aplicarTema checks the name against the list first, then puts the Fusion style and
 * that palette on the running application. The list and the palette table are separate, so a name
 * has to be spelled the same in both.
 */
#include "Temas.h"

#include <QApplication>
#include <QStyleFactory>

namespace velmor {

const QStringList &nomesTemas()
{
    static const QStringList n = {
        QStringLiteral("Aqua Light Slate"), QStringLiteral("Emerald Light Slate"), QStringLiteral("Onyx Blue"),
        QStringLiteral("Ruby Graphite"), QStringLiteral("Windows"), QStringLiteral("Windows10 Blue"),
        QStringLiteral("Windows10 Purple"), QStringLiteral("Windows10 SlateGray"),
    };
    return n;
}

QString letraTema(const QString &nome)
{
    // The tests below use positions in nomesTemas, so inserting or reordering names there shifts
    // the letters. "Ruby Graphite" is at 3 and gives "P"; an unknown name gives -1 and ends as
    // "B".
    const int pos = nomesTemas().indexOf(nome);
    if (pos == 4)
        return QStringLiteral("W");
    if (pos == 2 || pos == 3 || pos == 7)
        return QStringLiteral("P");
    return QStringLiteral("B");
}

QPalette paletaTema(const QString &nome)
{
    struct Cores { const char *janela, *base, *texto, *botao, *destaque; };
    // Matched by exact name, so the order here is free. A name without a row gets a
    // default-constructed QPalette.
    static const QList<QPair<QString, Cores>> tabela = {
        {QStringLiteral("Aqua Light Slate"), {"#dfe8ee", "#ffffff", "#1c2a33", "#c9d7e0", "#3a8fb7"}},
        {QStringLiteral("Emerald Light Slate"), {"#e1ebe4", "#ffffff", "#1d2b22", "#cbdccf", "#2e8b57"}},
        {QStringLiteral("Onyx Blue"), {"#2b2f36", "#1f2328", "#e6e9ee", "#3a404a", "#3d7bd9"}},
        {QStringLiteral("Ruby Graphite"), {"#34302f", "#262322", "#eee7e6", "#463f3e", "#b3263c"}},
        {QStringLiteral("Windows"), {"#f0f0f0", "#ffffff", "#000000", "#e1e1e1", "#0078d7"}},
        {QStringLiteral("Windows10 Blue"), {"#dce6f4", "#ffffff", "#10243e", "#c3d5ee", "#1e5fb4"}},
        {QStringLiteral("Windows10 Purple"), {"#e6def0", "#ffffff", "#2a1a3d", "#d4c6e6", "#6b3fa0"}},
        {QStringLiteral("Windows10 SlateGray"), {"#3b4550", "#2f3740", "#e8edf2", "#4a5663", "#5b8db8"}},
    };
    QPalette p;
    for (const auto &t : tabela) {
        if (t.first != nome)
            continue;
        const Cores &c = t.second;
        p.setColor(QPalette::Window, QColor(QLatin1String(c.janela)));
        p.setColor(QPalette::Base, QColor(QLatin1String(c.base)));
        p.setColor(QPalette::AlternateBase, QColor(QLatin1String(c.botao)));
        p.setColor(QPalette::WindowText, QColor(QLatin1String(c.texto)));
        p.setColor(QPalette::Text, QColor(QLatin1String(c.texto)));
        p.setColor(QPalette::ButtonText, QColor(QLatin1String(c.texto)));
        p.setColor(QPalette::Button, QColor(QLatin1String(c.botao)));
        p.setColor(QPalette::Highlight, QColor(QLatin1String(c.destaque)));
        p.setColor(QPalette::HighlightedText, Qt::white);
        p.setColor(QPalette::ToolTipBase, QColor(QLatin1String(c.base)));
        p.setColor(QPalette::ToolTipText, QColor(QLatin1String(c.texto)));
    }
    return p;
}

bool aplicarTema(const QString &nome)
{
    if (!nomesTemas().contains(nome))
        return false;
    // Without a QApplication, for instance in a console run, nothing is set, yet a known name
    // still returns true.
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance())) {
        // The application takes ownership of the style. It is set before the palette because a
        // style change can reset the colours.
        if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
            app->setStyle(fusion);
        app->setPalette(paletaTema(nome));
    }
    return true;
}

} // namespace velmor
