#pragma once
#include <QPalette>
#include <QString>
#include <QStringList>

namespace velmor {

// The eight visual styles the program carries, by the names PARAMETROS.CD_THEMES_PAR stores,
// sorted as the theme list shows them.
const QStringList &nomesTemas();
inline const QString temaInicial = QStringLiteral("Windows10 SlateGray");

// The theme letter the live monitor and the Guarita window read: "W" for "Windows", "P" for
// "Onyx Blue", "Ruby Graphite" and "Windows10 SlateGray", "B" for the others.
QString letraTema(const QString &nome);

// Applies the style to the whole program (Fusion with the style's palette); false for a
// name the program does not carry.
bool aplicarTema(const QString &nome);
QPalette paletaTema(const QString &nome);

} // namespace velmor
