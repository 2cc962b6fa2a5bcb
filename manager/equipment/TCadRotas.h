#pragma once
#include "CadastroFrame.h"

class QListWidget;

namespace velmor {

// "Cadastro de Rotas": named sets of equipment through which people and visitors may pass.
class TCadRotas : public CadastroFrame {
    Q_OBJECT
public:
    explicit TCadRotas(QWidget *parent = nullptr);
    static DescricaoCadastro descricaoTela();

    QListWidget *disponiveis() const { return m_disponiveis; }
    QListWidget *selecionados() const { return m_selecionados; }
    QWidget *paineisEquipamento() const { return m_listas; }
    bool alterado() const { return m_alterado; }

    // The buttons between the lists, on the current item of each list.
    void adicionar();
    void remover();
    // What the route lookup of "Consultar" does with a chosen description.
    void consultarDescricao(const QString &descricao);

    void Consultar() override;
    void Incluir() override;
    void Cancelar() override;
    void Excluir() override;

protected:
    bool conferir(const QVariantMap &linha) override;
    void aposGravar(qlonglong id, bool nova) override;
    void aposProgresso() override;
    void aoFechar() override;

private:
    void atualizarPaineis();

    QWidget *m_listas = nullptr;
    QListWidget *m_disponiveis = nullptr;
    QListWidget *m_selecionados = nullptr;
    bool m_alterado = false;
};

} // namespace velmor
