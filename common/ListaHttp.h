#pragma once
#include "HttpDados.h"

#include <QList>

namespace velmor {

// An ordered list of task records, oldest first. Not locked: TSyncList1 guards it.
class TListaHttp {
public:
    qint32 Count() const { return qint32(m_itens.size()); }
    // Appends at the end.
    void Adicionar(THttpDadosPtr pHttpDados) { m_itens.append(std::move(pHttpDados)); }
    // Takes the record at Index out of the list (it is not destroyed while someone holds it).
    // An index outside the list shows "Item não encontrado!" and changes nothing.
    void Remover(qint32 Index);
    // The record at Index, left in the list; none for an index outside the list.
    THttpDadosPtr Exibe(qint32 Index) const;

private:
    QList<THttpDadosPtr> m_itens;
};

} // namespace velmor
