#pragma once
#include "CadastroFrame.h"

namespace velmor {

// The lookup list of operator groups (name "Descricao", number "Codigo"); true with the
// chosen group's number and name.
bool escolherGrupoUsuario(QString *numero, QString *nome);

// "Cadastro de Grupo de Usuário": operator groups. The table has no status: a group is
// deleted for good, and only while no operator, active or not, belongs to it.
class TCadGrupoPrivilegios : public CadastroFrame {
    Q_OBJECT
public:
    explicit TCadGrupoPrivilegios(QWidget *parent = nullptr);
    static DescricaoCadastro descricaoTela();

    void Excluir() override;

protected:
    bool preencherNovo(QVariantMap &linha) override;
    qlonglong gravar(QVariantMap &linha, bool nova) override;
};

} // namespace velmor
