#include "ModuloProprio.h"

#include "ConexaoPropria.h"
#include "Validacao.h"

namespace velmor {

ModuloProprio::ModuloProprio() : m_dm(std::make_shared<std::unique_ptr<TdmValidacoes>>()) {}

TdmValidacoes &ModuloProprio::operator()(const QSqlDatabase &db) const
{
    if (!*m_dm)
        *m_dm = std::make_unique<TdmValidacoes>(db, TdmValidacoes::Avisos::Log);
    return **m_dm;
}

void ModuloProprio::encerrar(ConexaoPropria &conexao) const
{
    conexao.executar([dm = m_dm](const QSqlDatabase &) { dm->reset(); });
}

} // namespace velmor
