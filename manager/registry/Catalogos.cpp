#include "Catalogos.h"

#include "JanelaRegistro.h"

namespace velmor {

namespace {
DescricaoCadastro catalogo(int tag, const char *botao, const char *titulo, const char *painel, const char *tabela,
                           const char *codigo, const char *coluna, int tamanho, const char *cabecalho,
                           const char *rotuloFiltro)
{
    DescricaoCadastro d;
    d.tag = tag;
    d.botaoMenu = QString::fromUtf8(botao);
    d.titulo = QString::fromUtf8(titulo);
    d.tituloPainel = QString::fromUtf8(painel);
    d.tabela = QString::fromUtf8(tabela);
    d.codigo = QString::fromUtf8(codigo);
    d.colunas = {{QString::fromUtf8(coluna), QString::fromUtf8(cabecalho), tamanho}};
    d.filtros = {{QString::fromUtf8(rotuloFiltro), QString::fromUtf8(coluna)}};
    return d;
}
} // namespace

const QList<DescricaoCadastro> &catalogos()
{
    static const QList<DescricaoCadastro> lista = [] {
        QList<DescricaoCadastro> l;
        l << catalogo(28, "btnParentesco", "Cadastro de Parentescos", "Parentescos", "PARENTESCO", "PRT",
                      "DS_PARENTESCO_PRT", 20, "Descrição do Parentesco", "Parentesco :");
        DescricaoCadastro cores = catalogo(30, "btnCores", "Cadastro de Cores", "Cores", "CORES", "COR", "DS_COR_COR", 30,
                                           "Descrição das Cores", "Cor :");
        // The colour's code on Guarita modules ("FANTASIA").
        cores.novosValores.insert(QStringLiteral("CD_GUARITA_COR"), 6);
        l << cores;
        DescricaoCadastro fab = catalogo(31, "btnFabricante", "Cadastro de Fabricantes", "Fabricantes", "FABRICANTES_VEIC",
                                         "FBV", "DS_FABRICANTE_FBV", 30, "Descrição dos Fabricantes", "Fabricante :");
        // The make's code on Guarita modules: 22 is "VEICULO", the modules' default maker
        // (23 there is a real make).
        fab.novosValores.insert(QStringLiteral("CD_GUARITA_FBV"), 22);
        l << fab;
        l << catalogo(52, "btnAreasCond", "Cadastro de Areas Condominiais", "Areas Condomínio", "AREAS_CONDOMINIO", "ARC",
                      "DS_AREA_COND_ARC", 100, "Descrição da Area", "Area do Condominio :");
        l << catalogo(33, "btnTipoEncomenda", "Cadastro de Tipo Encomenda", "Tipo de Encomenda", "ENCOMENDA_TIPOS", "ECT",
                      "DS_TIPO_ENCOMENDA_ECT", 30, "Descrição do Tipo de Encomenda", "Tipo de Encomenda :");
        DescricaoCadastro vtp = catalogo(48, "btnTipoVisitante", "Cadastro de Tipo Visitante", "Tipo de Visitante",
                                         "VISITANTE_TIPOS", "VTP", "DS_TIPOS_VISITA_VTP", 30,
                                         "Descrição do Tipo de Visitante", "Tipo de Visitante :");
        vtp.colunas << ColunaCadastro{QStringLiteral("IC_BAIXA_VIS_SAIDA_VTP"), QStringLiteral("Baixa de Visitante Saída"), 1,
                                      {QStringLiteral("S"), QStringLiteral("N")}};
        vtp.cargaSoAtivos = true;
        vtp.consultarFocaFiltro = true;
        l << vtp;
        return l;
    }();
    return lista;
}

const DescricaoCadastro *catalogo(int tag)
{
    for (const DescricaoCadastro &d : catalogos())
        if (d.tag == tag)
            return &d;
    return nullptr;
}

namespace {
const bool registrados = [] {
    for (const DescricaoCadastro &d : catalogos())
        registrarJanela(d.tag, [d](QWidget *parent) -> JanelaVelmor * { return criarCadastro(d, parent); });
    return true;
}();
} // namespace

} // namespace velmor
