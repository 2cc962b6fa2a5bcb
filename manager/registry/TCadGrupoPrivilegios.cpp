#include "TCadGrupoPrivilegios.h"

#include "Db.h"
#include "JanelaRegistro.h"
#include "ListVal.h"
#include "Mensagem.h"
#include "VelmorMain.h"

#include <QDateTime>

namespace velmor {

bool escolherGrupoUsuario(QString *numero, QString *nome)
{
    VelmorMain::auxDeBotao = QStringLiteral("S");
    if (!LV(35, QStringLiteral("DS_GRUPO_GRU"),
            QStringLiteral("Select DS_GRUPO_GRU AS Descricao, ID_CODIGO_GRU AS Codigo FROM GRUPO_USUARIO"), QString(),
            VelmorMain::auxDeBotao, QStringLiteral(" order by 1"), QStringLiteral("S"), QStringLiteral("S"), 0))
        return false;
    *numero = RET(2);
    *nome = RET(1);
    return true;
}

DescricaoCadastro TCadGrupoPrivilegios::descricaoTela()
{
    DescricaoCadastro d;
    d.detalhe();
    d.tag = 1;
    d.botaoMenu = QStringLiteral("btnGrupoPriv");
    d.titulo = QStringLiteral("Cadastro de Grupo de Usuário");
    d.tituloPainel = QStringLiteral("Grupo de Usuário");
    d.tabela = QStringLiteral("GRUPO_USUARIO");
    d.codigo = QStringLiteral("GRU");
    ColunaCadastro id{QStringLiteral("ID_CODIGO_GRU"), QStringLiteral("Código"), 0};
    id.editavel = false;
    id.rotulo = QStringLiteral("ID Grupo :");
    ColunaCadastro ds{QStringLiteral("DS_GRUPO_GRU"), QStringLiteral("Descrição do Grupo"), 30};
    ds.rotulo = QStringLiteral("Descrição :");
    d.colunas = {id, ds};
    d.colunaDescricao = ds.nome;
    d.filtros = {{QStringLiteral("Descrição :"), ds.nome}};
    d.temStatus = false;
    d.ordemDaTabela = true;
    d.cargaEscreveQtde = false;
    d.msgFalhaGravacao = QStringLiteral("Erro Atualização do Registro!");
    return d;
}

TCadGrupoPrivilegios::TCadGrupoPrivilegios(QWidget *parent) : CadastroFrame(descricaoTela(), parent)
{
    setObjectName(QStringLiteral("CadGrupoPrivilegios"));
    iniciar();
}

bool TCadGrupoPrivilegios::preencherNovo(QVariantMap &l)
{
    // The only audit pair of the table records who created the group.
    l.insert(QStringLiteral("CD_USU_ULT_ATU_GRU"), VelmorMain::auxUsuario);
    l.insert(QStringLiteral("TS_ULT_ATU_GRU"), QDateTime::currentDateTime());
    return true;
}

qlonglong TCadGrupoPrivilegios::gravar(QVariantMap &l, bool nova)
{
    QVariantMap valores{{QStringLiteral("DS_GRUPO_GRU"), l.value(QStringLiteral("DS_GRUPO_GRU"))}};
    if (nova) {
        valores.insert(QStringLiteral("CD_USU_ULT_ATU_GRU"), VelmorMain::auxUsuario);
        valores.insert(QStringLiteral("TS_ULT_ATU_GRU"), QDateTime::currentDateTime());
        const qlonglong id = registro().inserir(valores);
        if (id < 0)
            ShowMessage(QStringLiteral("Erro inclusão do Registro"));
        return id;
    }
    // Alterations leave the audit pair as the creation set it.
    l.insert(QStringLiteral("CD_USU_ULT_ATU_GRU"), linhaCorrente().value(QStringLiteral("CD_USU_ULT_ATU_GRU")));
    l.insert(QStringLiteral("TS_ULT_ATU_GRU"), linhaCorrente().value(QStringLiteral("TS_ULT_ATU_GRU")));
    const QVariant id = l.value(QStringLiteral("ID_CODIGO_GRU"));
    return registro().atualizar(id, valores) < 0 ? -1 : id.toLongLong();
}

void TCadGrupoPrivilegios::Excluir()
{
    // Operators of any status keep their group; its rights rows stay.
    excluirDaTabela(QStringLiteral("SELECT ID_CODIGO_USU FROM USUARIO WHERE ID_CODIGO_GRU_USU = ?"),
                    QStringLiteral("Exclusão não permitida existem %1 Usuários cadastrados neste Grupo!"));
}

VELMOR_REGISTRAR_JANELA(1, TCadGrupoPrivilegios)

} // namespace velmor
