#pragma once
#include <QString>

namespace velmor {

// A unit chosen in the lookup list over the active units: the three codes headed by the
// installation's unit captions reduced to their letters, and the key; ordered by the second
// code, the first as a number, then the third.
struct UnidadeEscolhida {
    QString id;
    QString codigo[3];
};
bool escolherUnidadeAtiva(UnidadeEscolhida *u);
// The headings of the three unit codes (the captions reduced to their letters).
QString cabecalhoUnidade(int n);

} // namespace velmor
