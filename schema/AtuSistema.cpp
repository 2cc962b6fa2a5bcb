#include "AtuSistema.h"
#include "SchemaTables.h"

#include "Db.h"
#include "InstallSettings.h"
#include "Mensagem.h"
#include "SenhasParametros.h"

#include <QSqlError>

namespace velmor::schema {

namespace {

const QString kQuebra = QStringLiteral("\n");

// Where the value that existing rows receive comes from.
enum class Valor {
    Texto,        // the text of the list
    Agora,        // the date and time of the run
    UsuarioWeb,   // installation settings: the terminals' web user and password,
    SenhaWeb,     // the local administrator user and its password; the two passwords
    UsuarioLocal, // are stored encrypted
    SenhaLocal,
};

struct ColunaNova {
    int n;
    const char *tabela;
    const char *coluna;
    const char *tipo;
    QString valor;
    const char *tag;
    Valor origem;
};

// The newer columns in call order. The two device passwords are VARBINARY: they are
// stored by AES_ENCRYPT like the SMTP password.
const QList<ColunaNova> &colunasNovas()
{
    static const QList<ColunaNova> list = {
    {1, "PARAMETROS", "TP_DISP_VISITA_PAR", "VARCHAR(1)", QString(""), "yjxd34", Valor::Texto},
    {2, "PARAMETROS", "NR_TEMPO_EXIBE_MON_PAR", "INT", QStringLiteral("15"), "FDvXDX", Valor::Texto},
    {3, "EQUIPAMENTOS", "CD_SERIAL_NUMBER_EQP", "VARCHAR(30)", QString(""), "tghuio", Valor::Texto},
    {4, "DISTRIBUICAO_DISP_EQUIP", "CD_SEQ_CARGA_DDE", "INT", QStringLiteral("1"), "DDFDDS", Valor::Texto},
    {5, "DISTRIBUICAO_DISP_EQUIP", "TS_RECADASTRO_DDE", "DATETIME", QStringLiteral("01/10/2023 21:30:00"), "DDf67S", Valor::Texto},
    {6, "CORES", "CD_USU_ULT_ATU_COR", "INT", QStringLiteral("0"), "QSsawe", Valor::Texto},
    {7, "CORES", "TS_ULT_ATU_COR", "DATETIME", QStringLiteral("29/08/2023 15:30:00"), "TSSAAS", Valor::Texto},
    {8, "CORES", "CD_STATUS_COR", "VARCHAR(10)", QStringLiteral("ATIVO"), "QSSAAS", Valor::Texto},
    {9, "ENCOMENDA_TIPOS", "CD_USU_CAD_ECT", "INT", QStringLiteral("1"), "QSe5we", Valor::Texto},
    {10, "ENCOMENDA_TIPOS", "TS_CADASTRO_ECT", "DATETIME", QStringLiteral("29/08/2023 15:30:00"), "TSS67S", Valor::Texto},
    {11, "ENCOMENDA_TIPOS", "CD_STATUS_ECT", "VARCHAR(10)", QStringLiteral("ATIVO"), "QS456S", Valor::Texto},
    {12, "FABRICANTES_VEIC", "CD_USU_ULT_ATU_FBV", "INT", QStringLiteral("1"), "657awe", Valor::Texto},
    {13, "FABRICANTES_VEIC", "TS_ULT_ATU_FBV", "DATETIME", QStringLiteral("29/08/2023 15:30:00"), "TS54AS", Valor::Texto},
    {14, "FABRICANTES_VEIC", "CD_STATUS_FBV", "VARCHAR(10)", QStringLiteral("ATIVO"), "QFRTTS", Valor::Texto},
    {15, "MODELOS_VEIC", "CD_USU_ULT_ATU_MDV", "INT", QStringLiteral("0"), "MDVawe", Valor::Texto},
    {16, "MODELOS_VEIC", "TS_ULT_ATU_MDV", "DATETIME", QStringLiteral("29/08/2023 15:30:00"), "MDV4AS", Valor::Texto},
    {17, "MODELOS_VEIC", "CD_STATUS_MDV", "VARCHAR(10)", QStringLiteral("ATIVO"), "MVVTTS", Valor::Texto},
    {18, "DISPOSITIVO_TIPOS", "QT_DISPOSITIVO_DPT", "INT", QStringLiteral("1"), "QTSDPT", Valor::Texto},
    {19, "DISPOSITIVO_TIPOS", "IC_ACEITA_PANICO_DPT", "VARCHAR(1)", QStringLiteral("N"), "ACPNCN", Valor::Texto},
    {20, "EQUIPAMENTOS", "IC_PANICO1_EQP", "VARCHAR(1)", QStringLiteral("N"), "PANIC1", Valor::Texto},
    {21, "EQUIPAMENTOS", "IC_PANICO2_EQP", "VARCHAR(1)", QStringLiteral("N"), "PANIC2", Valor::Texto},
    {22, "EQUIPAMENTOS", "IC_PANICO3_EQP", "VARCHAR(1)", QStringLiteral("N"), "PANIC3", Valor::Texto},
    {23, "EQUIPAMENTOS", "IC_PANICO4_EQP", "VARCHAR(1)", QStringLiteral("N"), "PANIC4", Valor::Texto},
    {24, "PARAMETROS", "CD_USUARIO_WEB_EQUIP_PAR", "VARCHAR(20)", QString(), "erty5t", Valor::UsuarioWeb},
    {25, "PARAMETROS", "CD_SENHA_WEB_EQUIP_PAR", "VARBINARY(255)", QString(), "erty45", Valor::SenhaWeb},
    {26, "PARAMETROS", "CD_USUARIO_LOCAL_EQUIP_PAR", "VARCHAR(20)", QString(), "dftyu7", Valor::UsuarioLocal},
    {27, "EQUIPAMENTOS", "TP_MODO_OPERACAO_EQP", "VARCHAR(1)", QStringLiteral("1"), "MODO12", Valor::Texto},
    {28, "PARAMETROS", "CD_SENHA_LOCAL_EQUIP_PAR", "VARBINARY(255)", QString(), "yu76gb", Valor::SenhaLocal},
    {29, "DISPOSITIVO_TIPOS", "CD_USU_ULT_ATU_DPT", "INT", QStringLiteral("1"), "hJUYte", Valor::Texto},
    {30, "DISPOSITIVO_TIPOS", "TS_ULT_ATU_DPT", "DATETIME", QStringLiteral("20/11/2023 15:30:00"), "lIKjyH", Valor::Texto},
    {31, "DISTRIBUICAO_DISP_EQUIP", "IC_SEGUNDA_ATUAL_ZK_DDE", "VARCHAR(1)", QStringLiteral("N"), "ER56gb", Valor::Texto},
    {32, "PARAMETROS", "CD_IP_WA_PAR", "VARCHAR(15)", QStringLiteral("127.0.0.1"), "waipNR", Valor::Texto},
    {33, "PARAMETROS", "IC_ATRASO_EVENTO_OFF_PAR", "VARCHAR(1)", QStringLiteral("N"), "atzEOL", Valor::Texto},
    {34, "PARAMETROS", "CD_PORTA_HTTP_HIKVISION_PAR", "INT", QStringLiteral("5500"), "PRTHIK", Valor::Texto},
    {35, "EQUIPAMENTOS", "NR_ATUALIZAR_TIME_EQP", "INT", QStringLiteral("0"), "T6sSDS", Valor::Texto},
    {36, "EQUIPAMENTOS", "TP_ATUALIZAR_TOTAL_EQP", "VARCHAR(1)", QStringLiteral("S"), "sdsd34", Valor::Texto},
    {37, "PARAMETROS", "CD_PORTA_HTTP_INTELBRAS_PAR", "INT", QStringLiteral("5600"), "PRTITB", Valor::Texto},
    {38, "DISPOSITIVO_TIPOS", "CD_CTRL_INTELBRAS_DPT", "VARCHAR(5)", QString(""), "wdttTB", Valor::Texto},
    {39, "EQUIPAMENTO_TIPOS", "IC_FACIAL_EQT", "VARCHAR(1)", QStringLiteral("N"), "jUYHGQ", Valor::Texto},
    {40, "PARAMETROS", "IC_CTRL_VISITANTE_PAR", "VARCHAR(1)", QStringLiteral("N"), "KHWO9A", Valor::Texto},
    {41, "VISITANTE", "TS_CRIA_BAIXA_EQP_VIS", "DATETIME", QString(), "KSEDTA", Valor::Agora},
    {42, "EQUIPAMENTOS", "IC_RETIRAR_APOS_ACESSO_EQP", "VARCHAR(1)", QStringLiteral("N"), "DFHSGS", Valor::Texto},
    {43, "ENCOMENDAS", "CD_RETIRADA_ENC", "VARCHAR(10)", QString(""), "OR73$%", Valor::Texto},
    {44, "PARAMETROS", "CD_GATEWAY_PAR", "VARCHAR(15)", QStringLiteral("192.168.1.1"), "CDF09$", Valor::Texto},
    {45, "PARAMETROS", "NR_REPIQUE_VAGAS_PAR", "INT", QStringLiteral("0"), "kAQP)9", Valor::Texto},
    {46, "UNIDADES", "QT_VAGAS_OCUPADA_UNI", "INT", QStringLiteral("0"), "iUY!%4", Valor::Texto},
    {47, "DISPOSITIVOS", "ID_CODIGO_EQP_DSP", "INT", QStringLiteral("0"), "iJDF%$", Valor::Texto},
    {48, "DISPOSITIVOS", "TS_CTRL_VAGA_DSP", "DATETIME", QString(), "kIp0%2", Valor::Agora},
    {49, "PARAMETROS", "CD_PORTA_HTTP_BRAVAS_PAR", "INT", QStringLiteral("5700"), "PRTBRV", Valor::Texto},
    {50, "EQUIPAMENTO_TIPOS", "IC_INTEGRADO_BRAVAS_EQT", "VARCHAR(1)", QStringLiteral("N"), "jHFGRT", Valor::Texto},
    {51, "EQUIPAMENTOS", "IC_RELE_SECUNDARIO1_EQP", "VARCHAR(1)", QStringLiteral("N"), "DHSYUC", Valor::Texto},
    {52, "PARAMETROS", "IC_VAGAS_MAO_UNICA_PAR", "VARCHAR(1)", QStringLiteral("N"), "JY0(8D", Valor::Texto},
    {53, "PARAMETROS", "CD_VERSAO_VELMOR_PAR", "VARCHAR(15)", QStringLiteral("1.23.21"), "PqWERs", Valor::Texto},
    {54, "PESSOA_CRYP", "NR_RG_PSC", "VARBINARY(255)", QString(""), "ER56HG", Valor::Texto},
    {55, "EQUIPAMENTO_TIPOS", "IC_LIMPA_EQUIPAMENTO_EQT", "VARCHAR(1)", QStringLiteral("N"), "jJ*9*7", Valor::Texto},
    {56, "GRUPO_HORARIOS", "IC_VISITANTE_GRH", "VARCHAR(1)", QStringLiteral("N"), "HGT%$3", Valor::Texto},
    {57, "VISITANTE", "CD_ATUALIZACAO_VIS", "VARCHAR(10)", QString(""), "YTHR76", Valor::Texto},
    // The stamp column is added empty: the stamp itself is written only when the whole
    // upgrade went through, or a failure further down would leave the schema stamped current.
    {58, "PARAMETROS", "CD_ULT_VERSAO_ATUA_PAR", "VARCHAR(10)", QStringLiteral("NULL"), "gTREU&", Valor::Texto},
    {59, "VISITANTE", "TS_LIMPEZA_AUTOM_VIS", "DATETIME", QStringLiteral("NULL"), "HDGR!@", Valor::Texto},
    {60, "EQUIPAMENTO_TIPOS", "TP_COMUNICAO_EQT", "VARCHAR(5)", QStringLiteral("IP"), "hgy$#)", Valor::Texto},
    {61, "VEICULOS", "DS_OBS_VEI", "VARCHAR(50)", QString(""), "gTER$3)", Valor::Texto},
    {62, "PARAMETROS", "CD_PORTA_HTTP_ALPHADIG_LPR_PAR", "INT", QStringLiteral("5900"), "PRTALP", Valor::Texto},
    {63, "DISPOSITIVO_TIPOS", "DS_PADRAO_CODIGO_DPT", "VARCHAR(20)", QString(""), "drtedds", Valor::Texto},
    {64, "DISPOSITIVO_TIPOS", "QT_CARACTERES_MIN_DPT", "INT", QStringLiteral("0"), "gTR$%3", Valor::Texto},
    {65, "DISPOSITIVO_TIPOS", "QT_CARACTERES_MAX_DPT", "INT", QStringLiteral("0"), "gRT$%3", Valor::Texto},
    {66, "PARAMETROS", "CD_PORTA_HTTP_FACE_NICE_PAR", "INT", QStringLiteral("6000"), "PRTNIC", Valor::Texto},
    {67, "PARAMETROS", "CD_THEMES_PAR", "VARCHAR(20)", QStringLiteral("Windows10 SlateGray"), "yu76gb", Valor::Texto},
    {68, "PARAMETROS", "DS_DIR_TEMPORARIO_PAR", "VARCHAR(60)", QStringLiteral("C:\\SORVEND_VELMOR\\Temp\\"), "DIRTEM", Valor::Texto},
    {69, "PARAMETROS", "IC_COMPACTA_IMG_PAR", "VARCHAR(1)", QStringLiteral("N"), "COMPCT", Valor::Texto},
    {70, "LIMPEZA_PESSOA_EQUIPAMENTOS", "QT_EXCL_EFETUADAS_LPE", "INT", QStringLiteral("0"), "HGUr$3", Valor::Texto},
    {71, "EQUIPAMENTOS", "NR_INTER_ENTR_LEIT_MSM_TAG_EQP", "INT", QStringLiteral("4"), "JGTRE#", Valor::Texto},
    {72, "EQUIPAMENTOS", "NR_INTER_ENTR_LEIT_TAG_DIF_EQP", "INT", QStringLiteral("2"), "HOP98&", Valor::Texto},
    {73, "PARAMETROS", "CD_PORTA_ANT_NICE_PAR", "INT", QStringLiteral("7000"), "PRTANI", Valor::Texto},
    {74, "EQUIPAMENTOS", "IC_GRAVA1_DD_EQP", "VARCHAR(1)", QStringLiteral("S"), "DD12C1", Valor::Texto},
    {75, "EQUIPAMENTOS", "IC_GRAVA2_DD_EQP", "VARCHAR(1)", QStringLiteral("S"), "DD12C2", Valor::Texto},
    {76, "EQUIPAMENTOS", "IC_GRAVA3_DD_EQP", "VARCHAR(1)", QStringLiteral("S"), "DD12C3", Valor::Texto},
    {77, "EQUIPAMENTOS", "IC_GRAVA4_DD_EQP", "VARCHAR(1)", QStringLiteral("S"), "DD12C4", Valor::Texto},
    {78, "PASSAGEM_DIVERSOS", "ID_PESSOA_PAD", "INT", QStringLiteral("0"), "wertQW", Valor::Texto},
    {79, "PARAMETROS", "QT_CARGA_FACE_SIMUL_CTI_PAR", "INT", QStringLiteral("25"), "JKuRE#", Valor::Texto},
    {80, "VISITANTE_TIPOS", "IC_BAIXA_VIS_SAIDA_VTP", "VARCHAR(1)", QStringLiteral("S"), "NgT1#4", Valor::Texto},
    {81, "VISITANTE_TIPOS", "CD_STATUS_VTP", "VARCHAR(10)", QStringLiteral("ATIVO"), "AH(@84", Valor::Texto},
    {82, "VISITANTE_TIPOS", "CD_USU_ULT_ATU_VTP", "INT", QStringLiteral("1"), "hJUYte", Valor::Texto},
    {83, "VISITANTE_TIPOS", "TS_ULT_ATU_VTP", "DATETIME", QStringLiteral("20/11/2023 15:30:00"), "lIKjyH", Valor::Texto},
    {84, "RTSPPHOTOSTATION", "CD_STATUS_RTS", "VARCHAR(10)", QStringLiteral("ATIVO"), "bVCDe#", Valor::Texto},
    {85, "RTSPPHOTOSTATION", "CD_USU_ULT_ATU_RTS", "INT", QStringLiteral("1"), "LKuy!2", Valor::Texto},
    {86, "RTSPPHOTOSTATION", "TS_ULT_ATU_RTS", "DATETIME", QStringLiteral("20/11/2023 15:30:00"), "DHYT%$", Valor::Texto},
    {87, "PARAMETROS", "IC_IMPRIMIR_LGPD_PAR", "VARCHAR(1)", QStringLiteral("N"), "yu76gb", Valor::Texto},
    {88, "UNIDADES", "DS_POSICAO_VAGAS_UNI", "VARCHAR(20)", QString(""), "jHY%$3", Valor::Texto},
    {89, "PARAMETROS", "DS_DIR_TEMPORARIO_REM_PAR", "VARCHAR(60)", QStringLiteral("C:\\SORVEND_VELMOR\\Imagens\\Temp\\"), "TMDREM", Valor::Texto},
    };
    return list;
}

struct ProgramaNovo {
    const char *botao;
    const char *menu;
    int ordem;
    const char *descricao;
    std::array<bool, 6> direitos;
};

const QList<ProgramaNovo> &programasNovos()
{
    static const QList<ProgramaNovo> list = {
    {"btnVisConRapida", "Utilitários", 7, "CONSULTA RAPIDA VISITANTE", {true, false, false, false, true, false}},
    {"btnCartaoVisitante", "Infra Estrutura", 5, "CADASTRO CARTAO DE VISITANTE", {true, true, true, true, true, true}},
    {"btnParentesco", "Infra Estrutura", 6, "CADASTRO DE PARENTESCO", {true, true, true, true, true, true}},
    {"btnCores", "Infra Estrutura", 7, "CADASTRO DE CORES", {true, true, true, true, true, false}},
    {"btnFabricante", "Infra Estrutura", 8, "CADASTRO DE FABRICANTES", {true, true, true, true, true, false}},
    {"btnModelo", "Infra Estrutura", 9, "CADASTRO DE MODELOS", {true, true, true, true, true, false}},
    {"btnTipoEncomenda", "Infra Estrutura", 10, "CADASTRO DE TIPO DE ENCOMENDA", {true, true, true, true, true, false}},
    {"btnGeracaoCSV", "Relatórios", 1, "GERAÇÃO DE ARQUIVO CSV", {true, false, false, false, true, false}},
    {"btnVisitante", "Cadastros", 2, "CADASTRO DE VISITANTES", {true, true, true, true, true, true}},
    {"btnImpUnidade", "Utilitários", 5, "IMPORTAÇÃO DE UNIDADES", {true, false, false, false, false, false}},
    {"btnTipoDispositivo", "Infra Estrutura", 12, "CADASTRO DE TIPO DE DISPOSITIVOS", {true, false, true, false, false, false}},
    {"btnImpPessoas", "Utilitários", 4, "IMPORTAÇÃO DE PESSOAS", {true, false, false, false, false, false}},
    {"btnImpOrdal", "Utilitários", 6, "IMPORTAÇÃO SISTEMA ORDAL", {true, false, false, false, false, false}},
    {"btnAvisoVisitantes", "Cadastros", 7, "CADASTRO DE AVISOS DE VISITANTES", {true, true, true, true, true, false}},
    {"btnTpEqpTpDisp", "Infra Estrutura", 13, "CADASTRO DE TIPO EQPTO X TIPO DISP", {true, true, false, false, true, false}},
    {"btnGruAceBravas", "Infra Estrutura", 14, "CADASTRO GRUPO DE ACESSO BRAVAS", {true, true, true, false, false, false}},
    {"btnGruHrBravas", "Infra Estrutura", 15, "CADASTRO GRUPO DE HORARIO BRAVAS", {true, true, true, false, false, false}},
    {"btnRestoreBck", "Utilitários", 7, "RESTORE DATABASE", {true, false, false, false, false, false}},
    {"btnBotoaVirtual", "Utilitários", 8, "BOTOEIRA VIRTUAL", {true, false, false, false, false, false}},
    {"btnBotoeiraVirtual", "Infra Estrutura", 16, "CADASTRO BOTOEIRA VIRTUAL", {true, true, true, true, true, false}},
    {"btnOcorrencia", "Cadastros", 8, "CADASTRO DE OCORRENCIAS", {true, true, true, true, true, false}},
    {"btnTipoVisitante", "Infra Estrutura", 17, "CADASTRO TIPO VISITANTE", {true, true, true, true, true, false}},
    {"btnPesConRapida", "Utilitários", 9, "CONSULTA RAPIDA PESSOA", {true, false, false, false, true, false}},
    {"btnConfigRTSP", "Infra Estrutura", 18, "CADASTRO CONFIGURACAO RTSP", {true, true, true, true, true, false}},
    {"btnDHCP", "Configurações", 7, "CONFIGURACAO DHCP", {true, false, false, false, false, false}},
    {"btnIPFixo", "Configurações", 8, "CONFIGURACAO IP FIXO", {true, false, false, false, false, false}},
    {"btnAnydesk", "Utilitários", 10, "ACESSO REMOTO ANYDESK", {true, false, false, false, false, false}},
    {"btnTeamviewer", "Utilitários", 11, "ACESSO REMOTO TEAMVIEWER", {true, false, false, false, false, false}},
    {"btnAreasCond", "Infra Estrutura", 19, "CADASTRO AREAS DO CONDOMINIO", {true, true, true, true, true, false}},
    {"btnCtrlChaves", "Cadastros", 9, "CONTROLE DE CHAVES", {true, true, true, true, true, true}},
    };
    return list;
}

struct Critica {
    const char *sigla;
    const char *descricao;
    const char *libera;
    const char *cor;
    const char *passagem;
};

const Critica kCriticas[] = {
    {"BV", "BOTOEIRA VIRTUAL", "S", "4", "D"},
    {"AP", "ACESSO PROIBIDO", "N", "2", "P"},
};

QString txt(const char *s) { return QString::fromUtf8(s); }

// A read of the information schema. The server may refuse a prepared read of it once, when
// its table cache turned over since the statement was prepared ("needs to be re-prepared");
// the read is tried again before it counts as failed.
bool consultaDicionario(SqlQuery &q, const QString &sql, const QVariantList &values)
{
    for (int tentativa = 0; tentativa < 3; ++tentativa) {
        if (q.exec(sql, values))
            return true;
    }
    return false;
}

QString formatoData(const QDateTime &t) { return t.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")); }

} // namespace

AtualizacaoSistema::AtualizacaoSistema(const QSqlDatabase &db, int operador, std::function<QDateTime()> agora)
    : m_db(db), m_operador(operador), m_agora(std::move(agora))
{
    if (!m_agora)
        m_agora = [] { return QDateTime::currentDateTime(); };
}

const QStringList &AtualizacaoSistema::tabelasNovas()
{
    static const QStringList list = {
        QStringLiteral("AREAS_CONDOMINIO"), QStringLiteral("CONTROLE_CHAVES"), QStringLiteral("LOG_RESET_VAGA"),
        QStringLiteral("OCORRENCIA"), QStringLiteral("EQUIPAMENTO_DISPOSITIVO_TIPOS"), QStringLiteral("BOTOEIRA"),
        QStringLiteral("GRUPO_HORARIOS"), QStringLiteral("LIMPEZA_PESSOA_EQUIPAMENTOS"),
        QStringLiteral("DISTRIBUICAO_DISP_EQUIP"), QStringLiteral("HORARIO_ACESSO_BRAVAS"),
        QStringLiteral("GRUPO_HORARIO_ACESSO_BRAVAS"), QStringLiteral("BIO_HIKVISION"),
        QStringLiteral("VISITANTE_AVISOS"), QStringLiteral("LOG_LIBERACAO_VAGA"), QStringLiteral("PESSOA"),
        QStringLiteral("VISITANTE"), QStringLiteral("BAIXA_VISITANTE_EQUIP"), QStringLiteral("ENCOMENDAS"),
        QStringLiteral("PESSOA_CRYP"), QStringLiteral("TEMPLATES"), QStringLiteral("WORK_TABLE"),
        QStringLiteral("UNIDADES"), QStringLiteral("DISPOSITIVOS"),
    };
    return list;
}

const QList<QPair<int, int>> &AtualizacaoSistema::paresEquipamentoDispositivo()
{
    static const QList<QPair<int, int>> list = {
        {2, 1}, {3, 3}, {4, 6}, {6, 3}, {6, 6}, {6, 8}, {7, 3}, {7, 8}, {8, 2}, {8, 3},
        {9, 5}, {9, 3}, {10, 6}, {11, 3}, {12, 3}, {12, 5}, {14, 2}, {14, 9}, {15, 2}, {15, 9},
        {16, 10}, {17, 11}, {18, 2}, {18, 3}, {19, 2}, {19, 3}, {20, 2}, {20, 3},
    };
    return list;
}

void AtualizacaoSistema::falha(const QString &text)
{
    m_falhas << text;
    ShowMessage(text);
}

bool AtualizacaoSistema::executarComando(const QString &sql, const QVariantList &values, const QString &prefixo)
{
    SqlQuery q(m_db);
    if (q.exec(sql, values))
        return true;
    falha(prefixo + kQuebra + sql);
    return false;
}

bool AtualizacaoSistema::btnAtualizarClick()
{
    if (!AskYesNo(QStringLiteral("Confirma a execução desta operação?")))
        return false;
    if (!m_db.isOpen()) {
        ShowMessage(QStringLiteral("Banco não conectado!"));
        return false;
    }
    executar();
    ShowMessage(QStringLiteral("Atualização realizada!"));
    return true;
}

bool AtualizacaoSistema::executar()
{
    m_falhas.clear();
    m_versaoGravada = false;
    // Each step runs to its own end whatever the previous one did; the stamp is withheld
    // when a newer table could not be created, as the schema would then not be at this level.
    m_tabelasCriadas = Criacao_Tabelas_NOVAS();
    const bool pacote = Pacote_Atualizacao();
    const bool especificas = Atualizacoes_Especificas();
    return m_tabelasCriadas && pacote && especificas && m_falhas.isEmpty();
}

bool AtualizacaoSistema::Criacao_Tabelas_NOVAS()
{
    bool ok = true;
    const QString edt = QStringLiteral("EQUIPAMENTO_DISPOSITIVO_TIPOS");
    for (const QString &tabela : tabelasNovas()) {
        const QString sql = createStatement(tabela);
        if (sql.isEmpty()) {
            falha(QStringLiteral("Erro ") + tabela + kQuebra);
            ok = false;
            continue;
        }
        if (tabela == edt) {
            // The pairs are seeded only together with the table: an existing table keeps
            // the pairs its operators chose.
            SqlQuery existe(m_db);
            if (existe.exec(QStringLiteral("SELECT * FROM EQUIPAMENTO_DISPOSITIVO_TIPOS LIMIT 0")))
                continue;
            if (!executarComando(sql, {}, QStringLiteral("Erro ") + tabela)) {
                ok = false;
                continue;
            }
            for (const auto &par : paresEquipamentoDispositivo()) {
                const QString ins = QStringLiteral("INSERT INTO EQUIPAMENTO_DISPOSITIVO_TIPOS (ID_CODIGO_EQT_EDT, "
                                                   "ID_CODIGO_DPT_EDT, CD_USU_CAD_EDT, TS_CADASTRO_EDT) VALUES (")
                    + QString::number(par.first) + QStringLiteral(", ") + QString::number(par.second)
                    + QStringLiteral(", 1, NOW())");
                if (!executarComando(ins, {}, QStringLiteral("Sql Erro"))) {
                    ok = false;
                    break;
                }
            }
            continue;
        }
        if (!executarComando(sql, {}, QStringLiteral("Erro ") + tabela)) {
            ok = false;
            continue;
        }
        if (tabela == QLatin1String("WORK_TABLE")) {
            // The work table's row, inserted on every run.
            executarComando(QStringLiteral("INSERT INTO WORK_TABLE (ID_CODIGO_WTB) VALUES (1)"), {},
                            QStringLiteral("Erro Sql"));
        }
    }
    return ok;
}

bool AtualizacaoSistema::ColunaExiste(const QSqlDatabase &db, const QString &tabela, const QString &coluna)
{
    // Only the current database counts: another database on the same server (a copy,
    // a test database) may hold the same table with other columns.
    SqlQuery q(db);
    if (!consultaDicionario(q, QStringLiteral("SELECT COUNT(*) FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA = "
                                              "DATABASE() AND TABLE_NAME = ? AND COLUMN_NAME = ?"),
                            {tabela, coluna}))
        return false;
    return q.next() && q.value(0).toLongLong() > 0;
}

bool AtualizacaoSistema::CriaAtuReg(const QString &tabela, const QString &coluna, const QString &tipo,
                                    const QString &valor, const QString &tag)
{
    // Existence is asked of the information schema: reading the column from the table
    // would read every row of it.
    if (ColunaExiste(m_db, tabela, coluna))
        return true;
    // The rows of this moment receive the value as the column's default when it is added,
    // which the server records without rewriting the rows (an UPDATE of an event table of
    // millions of rows would hold the upgrade for minutes); the default then goes back to
    // NULL, so rows inserted later get what their writer gives.
    QString padrao = QStringLiteral("NULL");
    if (valor.toUpper() != QLatin1String("NULL")) {
        if (tipo.toUpper() == QLatin1String("DATETIME")) {
            const QDateTime t = QDateTime::fromString(valor.mid(0, 10) + QLatin1Char(' ') + valor.mid(11, 8),
                                                      QStringLiteral("dd/MM/yyyy HH:mm:ss"));
            if (t.isValid())
                padrao = QLatin1Char('\'') + t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1Char('\'');
        } else {
            QString v = valor;
            v.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
            v.replace(QLatin1Char('\''), QStringLiteral("\\'"));
            padrao = QLatin1Char('\'') + v + QLatin1Char('\'');
        }
    }
    const QString alter = QStringLiteral("ALTER TABLE `") + tabela + QStringLiteral("` ADD `") + coluna
        + QStringLiteral("` ") + tipo + QStringLiteral(" DEFAULT ") + padrao;
    if (!executarComando(alter, {}, QStringLiteral("Erro ") + tag))
        return false;
    if (padrao == QLatin1String("NULL"))
        return true;
    return executarComando(QStringLiteral("ALTER TABLE `") + tabela + QStringLiteral("` ALTER COLUMN `") + coluna
                               + QStringLiteral("` SET DEFAULT NULL"),
                           {}, QStringLiteral("Erro ") + tag);
}

// A column whose value comes from the installation settings: added empty, then written with
// the value bound.
bool AtualizacaoSistema::criaColunaDeConfiguracao(const QString &tabela, const QString &coluna, const QString &tipo,
                                                  const QString &valor, const QString &tag)
{
    if (ColunaExiste(m_db, tabela, coluna))
        return true;
    if (!CriaAtuReg(tabela, coluna, tipo, QStringLiteral("NULL"), tag))
        return false;
    return executarComando(QStringLiteral("UPDATE ") + tabela + QStringLiteral(" SET ") + coluna + QStringLiteral(" = ?"),
                           {valor}, QStringLiteral("Erro ") + tag);
}

// A database upgraded by an earlier release may hold a device password in clear text in a
// character column: the column becomes binary and the value is written again encrypted.
bool AtualizacaoSistema::migrarSenhaEmClaro(const QString &coluna, const QString &tag)
{
    SqlQuery tipo(m_db);
    const QString sqlTipo = QStringLiteral("SELECT DATA_TYPE FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA = "
                                           "DATABASE() AND TABLE_NAME = 'PARAMETROS' AND COLUMN_NAME = ?");
    if (!consultaDicionario(tipo, sqlTipo, {coluna})) {
        falha(QStringLiteral("Erro ") + tag + kQuebra + sqlTipo);
        return false;
    }
    if (!tipo.next())
        return true;
    const QString dataType = tipo.text(0).toLower();
    if (dataType != QLatin1String("varchar") && dataType != QLatin1String("char"))
        return true;
    SqlQuery atual(m_db);
    const QString select = QStringLiteral("SELECT ") + coluna + QStringLiteral(" FROM PARAMETROS");
    if (!atual.exec(select)) {
        falha(QStringLiteral("Erro ") + tag + kQuebra + select);
        return false;
    }
    QVariant clear;
    if (atual.next())
        clear = atual.value(0);
    if (!executarComando(QStringLiteral("ALTER TABLE `PARAMETROS` MODIFY `") + coluna
                             + QStringLiteral("` VARBINARY(255) DEFAULT NULL"),
                         {}, QStringLiteral("Erro ") + tag))
        return false;
    if (clear.isNull())
        return true;
    const QString value =
        clear.typeId() == QMetaType::QByteArray ? QString::fromUtf8(clear.toByteArray()) : clear.toString();
    if (!gravarSenhaParametro(m_db, coluna, value)) {
        falha(QStringLiteral("Erro ") + tag + kQuebra + QStringLiteral("UPDATE PARAMETROS SET ") + coluna
              + QStringLiteral(" = AES_ENCRYPT(?, ?)"));
        return false;
    }
    return true;
}

bool AtualizacaoSistema::Verificando_Indices(const QString &tabela, const QString &indice)
{
    SqlQuery q(m_db);
    if (!consultaDicionario(q, QStringLiteral("SELECT DISTINCT INDEX_NAME FROM INFORMATION_SCHEMA.STATISTICS "
                                              "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ?"),
                            {tabela}))
        return false;
    while (q.next()) {
        if (q.text(0) == indice)
            return true;
    }
    return false;
}

bool AtualizacaoSistema::criarIndice(const QString &tabela, const QString &indice, const QString &colunas)
{
    if (Verificando_Indices(tabela, indice))
        return true;
    return executarComando(QStringLiteral("ALTER TABLE ") + tabela + QStringLiteral(" ADD INDEX ") + indice
                               + QStringLiteral(" (") + colunas + QStringLiteral(") USING BTREE"),
                           {}, QStringLiteral("Erro Sql"));
}

bool AtualizacaoSistema::Pacote_Atualizacao()
{
    const QString agora = formatoData(m_agora());
    bool indices = true;
    for (const ColunaNova &c : colunasNovas()) {
        const QString tabela = txt(c.tabela);
        const QString coluna = txt(c.coluna);
        const QString tipo = txt(c.tipo);
        const QString tag = txt(c.tag);
        bool ok = true;
        switch (c.origem) {
        case Valor::Texto:
            ok = CriaAtuReg(tabela, coluna, tipo, c.valor, tag);
            break;
        case Valor::Agora:
            ok = CriaAtuReg(tabela, coluna, tipo, agora, tag);
            break;
        case Valor::UsuarioWeb:
            ok = criaColunaDeConfiguracao(tabela, coluna, tipo, installSetting(Instalacao::UsuarioWebEquip), tag);
            break;
        case Valor::UsuarioLocal:
            ok = criaColunaDeConfiguracao(tabela, coluna, tipo, installSetting(Instalacao::UsuarioLocalEquip), tag);
            break;
        case Valor::SenhaWeb:
        case Valor::SenhaLocal:
            if (ColunaExiste(m_db, tabela, coluna)) {
                ok = migrarSenhaEmClaro(coluna, tag);
            } else if ((ok = CriaAtuReg(tabela, coluna, tipo, QStringLiteral("NULL"), tag))) {
                const QString senha = installSetting(c.origem == Valor::SenhaWeb ? Instalacao::SenhaWebEquip
                                                                                 : Instalacao::SenhaLocalEquip);
                ok = gravarSenhaParametro(m_db, coluna, senha);
                if (!ok)
                    falha(QStringLiteral("Erro ") + tag + kQuebra + QStringLiteral("UPDATE PARAMETROS SET ") + coluna
                          + QStringLiteral(" = AES_ENCRYPT(?, ?)"));
            }
            break;
        }
        // The first column that fails ends the step: nothing after it, no stamp.
        if (!ok)
            return false;
        if (c.n == 48)
            indices &= criarIndice(QStringLiteral("DISPOSITIVOS"), QStringLiteral("IDX_CD_DISPOSITIVO_DSP"),
                                   QStringLiteral("CD_DISPOSITIVO_DSP"));
    }
    indices &= criarIndice(QStringLiteral("PESSOA"), QStringLiteral("IDX_UNI_PES"), QStringLiteral("ID_CODIGO_UNI_PES"));
    indices &= criarIndice(QStringLiteral("DISPOSITIVOS"), QStringLiteral("IDX_PES_DPT"),
                           QStringLiteral("ID_CODIGO_PES_DSP, ID_CODIGO_DPT_DSP"));
    indices &= criarIndice(QStringLiteral("VISITANTE"), QStringLiteral("IDX_NOME_VIS"),
                           QStringLiteral("NM_VISITANTE_VIS"));

    // The stamp says the schema is at this level: it is written only when every newer
    // table, column and index is in place, so an incomplete schema is asked for again.
    if (indices && m_tabelasCriadas) {
        if (!executarComando(QStringLiteral("UPDATE PARAMETROS SET CD_ULT_VERSAO_ATUA_PAR = ?"), {VersaoSistema},
                             QStringLiteral("Erro Sql")))
            return false;
        m_versaoGravada = true;
    }
    for (const ProgramaNovo &p : programasNovos())
        Atua_Programa(txt(p.botao), txt(p.menu), p.ordem, txt(p.descricao), p.direitos);
    return m_versaoGravada;
}

void AtualizacaoSistema::Atua_Programa(const QString &botao, const QString &menu, int ordem,
                                       const QString &descricao, const std::array<bool, 6> &direitos)
{
    SqlQuery busca(m_db);
    const QString select = QStringLiteral("SELECT * FROM PROGRAMA WHERE CD_BOTAO_MENU_PRO = ?");
    if (!busca.exec(select, {botao})) {
        falha(QStringLiteral("Erro Sql") + kQuebra + select);
        return;
    }
    // A program that exists under this button keeps its texts and flags.
    if (busca.countRows() > 0)
        return;
    QVariantList values = {menu, botao, ordem, descricao};
    for (bool d : direitos)
        values << (d ? QStringLiteral("True") : QStringLiteral("False"));
    values << m_operador;
    executarComando(QStringLiteral("INSERT INTO PROGRAMA (CD_MENU_PRO, CD_BOTAO_MENU_PRO, NR_ORDEM_MENU_PRO, "
                                   "DS_PROGRAMA_PRO, IC_PERMISSAO_PRO, IC_INCLUIR_PRO, IC_ALTERAR_PRO, "
                                   "IC_EXCLUIR_PRO, IC_CONSULTAR_PRO, IC_LISTAR_PRO, CD_USU_ULT_ATU_PRO, "
                                   "TS_ULT_ATU_PRO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, NOW())"),
                    values, QStringLiteral("Erro Sql"));
}

bool AtualizacaoSistema::Atualizacoes_Especificas()
{
    // Fix 1: the unit column of the notices is gone from this release.
    if (ColunaExiste(m_db, QStringLiteral("VISITANTE_AVISOS"), QStringLiteral("ID_CODIGO_UNI_VIA"))) {
        if (!executarComando(QStringLiteral("ALTER TABLE VISITANTE_AVISOS DROP COLUMN ID_CODIGO_UNI_VIA"), {},
                             QStringLiteral("Erro Sql")))
            return false;
    }
    // Fix 2: the types whose equipment the daily cleanup empties.
    if (!executarComando(QStringLiteral("UPDATE EQUIPAMENTO_TIPOS SET IC_LIMPA_EQUIPAMENTO_EQT = \"S\" "
                                        "WHERE ID_CODIGO_EQT IN (6, 8, 9, 10, 11, 12, 14, 15, 16, 18, 19, 20)"),
                         {}, QStringLiteral("Erro Sql")))
        return false;
    // Fix 3: the critiques of this release; a failure is reported and the next one follows.
    for (const Critica &c : kCriticas) {
        SqlQuery busca(m_db);
        const QString select = QStringLiteral("SELECT * FROM CRITICAS WHERE SG_CRITICA_CRT = ?");
        if (!busca.exec(select, {txt(c.sigla)})) {
            falha(QStringLiteral("Erro SQl") + kQuebra + select);
            continue;
        }
        if (busca.countRows() > 0)
            continue;
        executarComando(QStringLiteral("INSERT INTO CRITICAS (SG_CRITICA_CRT, DS_CRITICA_CRT, IC_LIB_ACESSO_CRT, "
                                       "CD_USU_CAD_CRT, TS_CADASTRO_CRT, CD_COR_AVISO_CRT, TP_PASSAGEM_CRT) "
                                       "VALUES (?, ?, ?, ?, NOW(), ?, ?)"),
                        {txt(c.sigla), txt(c.descricao), txt(c.libera), m_operador, txt(c.cor), txt(c.passagem)},
                        QStringLiteral("Erro SQl"));
    }
    // Fix 4: a Guarita module may hold relay times and key numbers of 100 or more, and its
    // display lines are 20 characters; columns of older databases are widened to hold them.
    {
        QList<QPair<QString, int>> largas{{QStringLiteral("DS_TEMPO_RELE_PORTEIRO_GCF"), 3},
                                          {QStringLiteral("DS_TEMPO_RELE_PANICO_GCF"), 3},
                                          {QStringLiteral("DS_LINHA1_GCF"), 20},
                                          {QStringLiteral("DS_LINHA2_GCF"), 20}};
        for (int k = 1; k <= 6; ++k)
            largas << qMakePair(QStringLiteral("DS_TC%1_NUM_DISP_GCF").arg(k), 3)
                   << qMakePair(QStringLiteral("DS_TC%1_NUM_SAIDA_GCF").arg(k), 3);
        for (const auto &c : largas) {
            SqlQuery tam(m_db);
            const QString sql = QStringLiteral("SELECT CHARACTER_MAXIMUM_LENGTH FROM INFORMATION_SCHEMA.COLUMNS WHERE "
                                               "TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'GUARITA_CONFIG' AND "
                                               "COLUMN_NAME = ?");
            if (!consultaDicionario(tam, sql, {c.first})) {
                falha(QStringLiteral("Erro Sql") + kQuebra + sql);
                return false;
            }
            if (!tam.next() || tam.value(0).toInt() >= c.second)
                continue;
            // The names come from the fixed list above.
            if (!executarComando(QStringLiteral("ALTER TABLE `GUARITA_CONFIG` MODIFY `%1` VARCHAR(%2) NULL")
                                     .arg(c.first)
                                     .arg(c.second),
                                 {}, QStringLiteral("Erro Sql")))
                return false;
        }
    }
    // Fix 5: the pinned certificate of each Bravas controller (SHA-256, hex), empty until the
    // controller's first answer.
    if (!CriaAtuReg(QStringLiteral("EQUIPAMENTOS"), QStringLiteral("CD_CERTIFICADO_EQP"), QStringLiteral("VARCHAR(64)"),
                    QStringLiteral("NULL"), QStringLiteral("CerEqp")))
        return false;
    // Fix 6: the indexes by which the rules engine, the distribution pass and the screens look
    // up link rows (without them each event or pair scans whole tables), and a row-number key
    // for the tables without one. A failure is reported and the next one follows.
    bool ok = true;
    for (const LaterIndex &i : laterIndexes())
        ok &= criarIndice(i.table, i.name, i.columns.join(QStringLiteral(", ")));
    for (const auto &[tabela, coluna] : rowNumberKeys()) {
        if (Verificando_Indices(tabela, QStringLiteral("PRIMARY")))
            continue;
        // The names come from the table layout.
        ok &= executarComando(QStringLiteral("ALTER TABLE `%1` ADD COLUMN `%2` %3 NOT NULL INVISIBLE AUTO_INCREMENT, "
                                             "ADD PRIMARY KEY (`%2`)")
                                  .arg(tabela, coluna.name, coluna.type),
                              {}, QStringLiteral("Erro Sql"));
    }
    return ok;
}

} // namespace velmor::schema
