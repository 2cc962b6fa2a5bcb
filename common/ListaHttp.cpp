#include "ListaHttp.h"
#include "Mensagem.h"

namespace velmor {

void TListaHttp::Remover(qint32 Index)
{
    if (Index < 0 || Index >= Count()) {
        ShowMessage(QStringLiteral("Item não encontrado!"));
        return;
    }
    m_itens.removeAt(Index);
}

THttpDadosPtr TListaHttp::Exibe(qint32 Index) const
{
    if (Index < 0 || Index >= Count())
        return {};
    return m_itens.at(Index);
}

} // namespace velmor
