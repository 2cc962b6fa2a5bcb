#pragma once
#include <QSqlDatabase>

#include <memory>

namespace velmor {

class ConexaoPropria;
class TdmValidacoes;

// The shared data module of a connection of its own, for the work handed to it: made on the
// connection's thread by the first work that asks for it (its statements are prepared there
// and kept) and ended there by encerrar(), before the connection closes. Copies share the one
// module, so each piece of work takes a copy:
//     m_banco->executar<R>([dm = m_modulo](const QSqlDatabase &db) { return dm(db).executar(...); }, ...);
//     ~Owner() { m_modulo.encerrar(*m_banco); m_banco.reset(); }
class ModuloProprio {
public:
    ModuloProprio();
    // On the connection's thread only.
    TdmValidacoes &operator()(const QSqlDatabase &db) const;
    // Hands the module's end to the connection's thread, behind the work already handed over.
    void encerrar(ConexaoPropria &conexao) const;

private:
    std::shared_ptr<std::unique_ptr<TdmValidacoes>> m_dm;
};

} // namespace velmor
