#pragma once
#include "CadastroFrame.h"

namespace velmor {

// The catalogue screens that are nothing but the registration frame on another table:
// kinships, colours, makes, common areas, parcel types and visitor types.
const QList<DescricaoCadastro> &catalogos();
const DescricaoCadastro *catalogo(int tag);

} // namespace velmor
