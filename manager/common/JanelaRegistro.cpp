#include "JanelaRegistro.h"

#include <QMap>

namespace velmor {

const QList<SecaoMenu> &secoesMenu()
{
    static const QList<SecaoMenu> s = {
        {QStringLiteral("AUTORIZA"), QStringLiteral("&Autorizações")},
        {QStringLiteral("INFRA"), QStringLiteral("Infra Estrutura")},
        {QStringLiteral("CADASTRO"), QStringLiteral("Cadastros")},
        {QStringLiteral("RELATORIO"), QStringLiteral("Relatórios CSV")},
        {QStringLiteral("UTILITARIO"), QStringLiteral("Utilitários")},
        {QStringLiteral("CONFIGURACAO"), QStringLiteral("Configurações")},
    };
    return s;
}

const QList<BotaoMenu> &botoesMenu()
{
    static const QList<BotaoMenu> b = {
        {1, "btnGrupoPriv", "Gru Usuários", "AUTORIZA", "TCadGrupoPrivilegios", "Cadastro de grupos de usuários", false},
        {7, "btnGruPrivProg", "Prog. Pivilég.", "AUTORIZA", "TCadGrupoPrivProgramas", "Privilégios dos grupos por programa", false},
        {8, "btnUsuarios", "Usuários", "AUTORIZA", "TCadUsuarios", "Cadastro de usuários", false},

        {10, "btnRotas", "Rotas", "INFRA", "TCadRotas", "Cadastro de rotas", false},
        {12, "btnUnidades", "Unidades", "INFRA", "TCadUnidades", "Cadastro de unidades", false},
        {13, "btnHorarios", "Horários", "INFRA", "TCadHorarios", "Cadastro de horários", false},
        {14, "btnGrupoHorarios", "Gru Horários", "INFRA", "TCadGrupoHorarios", "Cadastro de grupos de horários", false},
        {21, "btnGrupoHorarioEqpto", "Gru Hr Eqpto", "INFRA", "TCadGrupoHorarioEquipamentos", "Grupos de horários por equipamento", false},
        {23, "btnCartaoVisitante", "Cartao Visita", "INFRA", "TCad_F_CartaoVisita", "Cadastro de cartões de visitante", false},
        {28, "btnParentesco", "Parentesco", "INFRA", "TCad_F_Parentesco", "Cadastro de parentesco", false},
        {30, "btnCores", "Cores", "INFRA", "TCad_F_Cores", "Cadastro de cores", false},
        {31, "btnFabricante", "Fabricantes", "INFRA", "TCad_F_Fabricantes", "Cadastro de fabricantes de veículos", false},
        {32, "btnModelo", "Modelos", "INFRA", "TCad_F_Modelos", "Cadastro de modelos de veículos", false},
        {33, "btnTipoEncomenda", "Tp Encomenda", "INFRA", "TCad_F_Tipo_Encomenda", "Cadastro de tipos de encomenda", false},
        {35, "btnTipoDispositivo", "Tp Dispositivo", "INFRA", "TCad_F_Tipo_Dispositivo", "Cadastro de tipos de dispositivo", false},
        {39, "btnTpEqpTpDisp", "Eqpto X Dispos", "INFRA", "TCad_F_TpEqpto_TpDispos", "Tipos de equipamento por tipo de dispositivo", true},
        {40, "btnGruAceBravas", "Gru Ace Bravas", "INFRA", "TCad_F_GrupoAcessoBravas", "Grupos de acesso Bravas", true},
        {41, "btnGruHrBravas", "Gru Hr Bravas", "INFRA", "TCad_F_GrupoHorarioBravas", "Grupos de horário Bravas", true},
        {44, "btnBotoeiraVirtual", "Botoeira Virtual", "INFRA", "TCad_F_Botoeira_Virtual", "Cadastro de botoeiras virtuais", false},
        {48, "btnTipoVisitante", "Tipo Visitante", "INFRA", "TCad_F_Tipo_Visitante", "Cadastro de tipos de visitante", false},
        {51, "btnConfigRTSP", "Config RTSP", "INFRA", "TCad_F_Configuracao_RTSP", "Configuração RTSP", false},
        {52, "btnAreasCond", "Areas Condom.", "INFRA", "TCad_F_AreasCondominio", "Cadastro de áreas do condomínio", false},

        {3, "btnPessoa", "Pessoas", "CADASTRO", "TCadPessoas", "Cadastro de pessoas", false},
        {15, "btnDispositivos", "Dispositivos", "CADASTRO", "TCadDispositivos", "Cadastro de dispositivos", false},
        {19, "btnVisitante", "Visitantes", "CADASTRO", "TCad_F_Visitante", "Cadastro de visitantes", false},
        {20, "btnVeiculos", "Veículos", "CADASTRO", "TCadVeiculos", "Cadastro de veículos", false},
        {24, "btnDistribuicao", "Distribuição", "CADASTRO", "TConsulta_F_Distribuicao", "Consulta da distribuição", false},
        {26, "btnEncomenda", "Encomendas", "CADASTRO", "TCad_F_Encomenda", "Cadastro de encomendas", false},
        {38, "btnAvisoVisitantes", "Aviso Visitas", "CADASTRO", "TCad_F_AvisoVisitas", "Avisos de visitantes", false},
        {47, "btnOcorrencia", "Ocorrência", "CADASTRO", "TCad_F_Ocorrencia", "Cadastro de ocorrências", false},
        {53, "btnCtrlChaves", "Contr. de Chave", "CADASTRO", "TCad_F_ControleChaves", "Controle de chaves", false},

        {34, "btnGeracaoCSV", "Geração CSV", "RELATORIO", "TCad_F_Geracao_CSV", "Geração de arquivos CSV", false},
        {0, "btnRelPessoas", "Pessoas", "RELATORIO", QString(), QString(), true},

        {9, "btnEquipamento", "Equipamentos", "UTILITARIO", "TCadEquipamentos", "Cadastro de equipamentos", false},
        {16, "btnMonitor", "Monitor", "UTILITARIO", "TVelmorMonitorar", "Monitor de eventos", true},
        {22, "btnCargas", "Cargas Eqptos", "UTILITARIO", "TAtual_F_Equipamentos", "Cargas de equipamentos", false},
        {27, "btnImpUnidade", "Import Unid.", "UTILITARIO", "TImp_F_Unidades", "Importação de unidades", false},
        {29, "btnVisConRapida", "Consulta Visita", "UTILITARIO", "TCons_F_VisitanteRapida", "Consulta rápida de visitantes", false},
        {36, "btnImpPessoas", "Import Pessoa", "UTILITARIO", "TImp_F_Pessoas", "Importação de pessoas", false},
        {37, "btnImpOrdal", "Import Ordal", "UTILITARIO", "TImp_F_Ordal", "Importação do sistema Ordal", false},
        {42, "btnRestoreBck", "Restore DB", "UTILITARIO", "TImp_F_RestoreBck", "Restauração do banco de dados", true},
        {43, "btnBotoaVirtual", "Botão Virtual", "UTILITARIO", "TUtil_F_Botoeira_Virtual", "Botoeira virtual", true},
        {45, "btnServerVisitante", "Serv.Visitante", "UTILITARIO", "TCTRL_F_Visitante", "Controlador de visitantes", false},
        {46, "btnEqptoOnLine", "Eqpto On Line", "UTILITARIO", "TUtil_F_On_Line_Equipamentos", "Painel de Equipamentos On Line", false},
        {50, "btnPesConRapida", "Consul. Pessoa", "UTILITARIO", "TCons_F_PessoaRapida", "Consulta rápida de pessoas", false},
        {0, "btnAnydesk", "Anydesk", "UTILITARIO", QString(), QString(), true},
        {0, "btnTeamviewer", "TeamViewer", "UTILITARIO", QString(), QString(), true},

        {4, "btnAtuaSistema", "Atualizar BD", "CONFIGURACAO", "TAtuaSistema", "Atualizar Sistema", false},
        {5, "btnConfiguracao", "Configurar", "CONFIGURACAO", "TConfigurcoes", "Configuração Inicial", false},
        {6, "btnDB_SQL", "DB SQL", "CONFIGURACAO", "TdbSQL_Velmor", "Console SQL", false},
        {11, "btnParametros", "Parâmetros", "CONFIGURACAO", "TCadParametros", "Cadastro de Parâmetros", false},
        {17, "btnTipoEqpto", "Tipo Eqp x Disp", "CONFIGURACAO", "TCadTipoEquipamentos", "Cadastro de tipos de equipamento", false},
        {18, "btnGuarita", "Config. Guarita", "CONFIGURACAO", "TVelmorGuaritaConfigs", "Configuração dos módulos Guarita", false},
        {0, "btnAtalhoVelmor", "Atalho Velmor", "CONFIGURACAO", QString(), QString(), true},
        {0, "btnAtalhoMonitor", "Atalho Monitor", "CONFIGURACAO", QString(), QString(), true},
        {0, "btnDHCP", "Ativar DHCP", "CONFIGURACAO", QString(), QString(), true},
        {0, "btnIPFixo", "Ativar IP FIXO", "CONFIGURACAO", QString(), QString(), true},
    };
    return b;
}

const BotaoMenu *botaoPorTag(int tag)
{
    if (tag <= 0)
        return nullptr;
    for (const BotaoMenu &b : botoesMenu())
        if (b.tag == tag)
            return &b;
    return nullptr;
}

const BotaoMenu *botaoPorNome(const QString &nome)
{
    for (const BotaoMenu &b : botoesMenu())
        if (b.nome == nome)
            return &b;
    return nullptr;
}

namespace {
QMap<int, FabricaJanela> &fabricas()
{
    static QMap<int, FabricaJanela> m;
    return m;
}
} // namespace

bool registrarJanela(int tag, FabricaJanela fabrica)
{
    fabricas().insert(tag, std::move(fabrica));
    return true;
}

FabricaJanela fabricaJanela(int tag)
{
    return fabricas().value(tag);
}

} // namespace velmor
