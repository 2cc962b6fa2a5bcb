#include "AtuSistema.h"
#include "Db.h"
#include "InstallSettings.h"
#include "Mensagem.h"
#include "NewDatabase.h"
#include "SchemaTables.h"
#include "Seeds.h"
#include "SenhaOperador.h"
#include "TestDb.h"
#include "TestSupport.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace velmor;

namespace {

// What the tables of the system database hold, written from their descriptions:
// table, primary key, first number of the key (0: given by the writer), columns as
// name:type:nullable, indexes as name(columns). Departures from the inherited layout:
// the device passwords are encrypted (varbinary), the model identifier of the equipment
// types is varchar(5), GRUPO_USUARIO's key is NOT NULL, VISITANTE_AVISOS has lost its unit
// column to the upgrade, BIO_NICE, VISITANTE_FACIAL and CONTADOR are ours, and the two tables
// without a key of their own (GRUPO_HORARIOS_HORARIOS, WORK_TABLE) have a hidden row number.
struct Expected {
    const char *table;
    const char *key;
    int autoStart;
    const char *columns;
    const char *indexes;
};

const Expected kExpected[] = {
    {"PARAMETROS", "ID_CODIGO_PAR", 0,
     "ID_CODIGO_PAR:int:N ID_CODIGO_VTP_PAR:int:N DS_PARAMETRO_PAR:varchar(30):N "
     "CD_USU_ULT_ATU_PAR:double:N TS_ULT_ATU_PAR:datetime:N DS_UNIDADE1_PAR:varchar(10):Y "
     "DS_UNIDADE2_PAR:varchar(10):Y DS_UNIDADE3_PAR:varchar(10):Y CD_IP_SERVIDOR_PAR:varchar(15):Y "
     "CD_PORTA_SERVIDOR_PAR:int:Y CD_PORTA_FOTOS_PAR:int:Y CD_PORTA_HTTP_OFF_CTRLID_PAR:int:Y "
     "CD_PORTA_HTTP_ON_CTRLID_PAR:int:Y CD_PORTA_HTTP_HIKVISION_PAR:int:Y CD_IP_WA_PAR:varchar(15):Y "
     "CD_PORTA_WA_PAR:int:Y NR_REQUEST_TOUT_CTRLID_PAR:int:Y IC_IP_FIXO_PAR:varchar(1):Y "
     "CD_PORTA_REGRAS_PAR:int:Y IC_GUARITA_REMOTO_PAR:varchar(1):Y IC_BLOCO_NUM_PAR:varchar(1):Y "
     "IC_LEITOR_USB_VIS_PAR:varchar(1):Y IC_LER_PLACA_VIS_PAR:varchar(1):N CD_USU_CTRLID_PAR:varchar(20):N "
     "CD_PASS_CTRLID_PAR:varchar(20):N CD_USU_ADM_CTRLID_PAR:int:N CD_PASS_ADM_CTRLID_PAR:int:N "
     "NR_DIAVALIDADE_PAR:int:N NR_HRSVALIDADE_PAR:int:N NR_MINVALIDADE_PAR:int:N "
     "IC_FIM_EXPEDIENTE_PAR:varchar(1):Y HR_FIM_EXPEDIENTE_PAR:datetime:N HR_FIM_EXPED_SABADO_PAR:datetime:N "
     "HR_FIM_EXPED_DOMINGO_PAR:datetime:N TP_DOCUMENTO_DTP_PAR:varchar(10):N ID_CODIGO_ROTA_VIS_PAR:int:N "
     "NR_CARGA_SIMULTANEA_PAR:int:N DS_DIR_FOTOS_PES_PAR:varchar(60):Y DS_DIR_FOTOS_VIS_PAR:varchar(60):Y "
     "DS_DIR_FOTOS_ENC_PAR:varchar(60):Y DS_DIR_FOTOS_VEI_PAR:varchar(60):Y DS_DIR_FOTOS_VAA_PAR:varchar(60):Y "
     "DS_DIR_TEMPORARIO_PAR:varchar(60):Y DS_DIR_TEMPORARIO_REM_PAR:varchar(60):Y NR_VAGA_PADRAO_PAR:int:Y "
     "ID_CODIGO_GRH_VIS_PAR:int:Y IC_ATRASO_EVENTO_OFF_PAR:varchar(1):N DS_HOST_EMAIL_PAR:varchar(60):N "
     "DS_PORT_EMAIL_PAR:int:N DS_REME_EMAIL_PAR:varchar(60):N DS_USER_EMAIL_PAR:varchar(60):N "
     "DS_PASS_EMAIL_PAR:varbinary(255):N TP_DISP_VISITA_PAR:varchar(1):Y NR_TEMPO_EXIBE_MON_PAR:int:Y "
     "CD_USUARIO_WEB_EQUIP_PAR:varchar(20):Y CD_SENHA_WEB_EQUIP_PAR:varbinary(255):Y CD_USUARIO_LOCAL_EQUIP_PAR:varchar(20):Y "
     "CD_SENHA_LOCAL_EQUIP_PAR:varbinary(255):Y CD_PORTA_HTTP_INTELBRAS_PAR:int:Y IC_CTRL_VISITANTE_PAR:varchar(1):Y "
     "CD_GATEWAY_PAR:varchar(15):Y NR_REPIQUE_VAGAS_PAR:int:Y CD_PORTA_HTTP_BRAVAS_PAR:int:Y "
     "IC_VAGAS_MAO_UNICA_PAR:varchar(1):Y CD_VERSAO_VELMOR_PAR:varchar(15):Y CD_ULT_VERSAO_ATUA_PAR:varchar(10):Y "
     "CD_PORTA_HTTP_ALPHADIG_LPR_PAR:int:Y CD_PORTA_HTTP_FACE_NICE_PAR:int:Y CD_THEMES_PAR:varchar(20):Y "
     "IC_COMPACTA_IMG_PAR:varchar(1):Y CD_PORTA_ANT_NICE_PAR:int:Y QT_CARGA_FACE_SIMUL_CTI_PAR:int:Y "
     "IC_IMPRIMIR_LGPD_PAR:varchar(1):Y",
     ""},
    {"PESSOA", "ID_CODIGO_PES", 1,
     "ID_CODIGO_PES:int:N ID_CODIGO_UNI_PES:int:N ID_CODIGO_ROT_PES:int:N "
     "ID_CODIGO_GRH_PES:int:N ID_CODIGO_PRT_PES:int:N NM_PESSOA_PES:varchar(60):N "
     "DS_OBS_PES:blob:Y CD_TIPO_PES:varchar(6):N CD_STATUS_PES:varchar(10):N "
     "CD_SENHA_PES:varchar(8):Y IC_NIVEL_ACES1_PES:varchar(1):N IC_NIVEL_ACES2_PES:varchar(1):N "
     "IC_NIVEL_ACES3_PES:varchar(1):N DT_VALIDADE_DE_PES:datetime:Y DT_VALIDADE_ATE_PES:datetime:Y "
     "DT_VALIDADE_MISC_PES:datetime:Y CD_PESSOA_ORDAL_PES:varchar(7):Y CD_USU_CAD_PES:int:N "
     "TS_CADASTRO_PES:datetime:N CD_USU_ULT_ATU_PES:int:N TS_ULT_ATU_PES:datetime:N",
     "IDX_UNI_PES(ID_CODIGO_UNI_PES)"},
    {"PESSOA_CRYP", "ID_CODIGO_PSC", 0,
     "ID_CODIGO_PSC:int:N DS_EMAIL_PSC:varbinary(255):Y NR_TELEFONE_PSC:varbinary(255):Y "
     "NR_TELEFONE_CEL_PSC:varbinary(255):Y NR_CPF_PSC:varbinary(255):Y NR_RG_PSC:varbinary(255):Y "
     "DT_NASCIMENTO_PSC:varbinary(255):Y CD_USU_CAD_PSC:int:N TS_CADASTRO_PSC:datetime:N "
     "CD_USU_ULT_ATU_PSC:int:N TS_ULT_ATU_PSC:datetime:N",
     ""},
    {"UNIDADES", "ID_CODIGO_UNI", 1,
     "ID_CODIGO_UNI:int:N CD_UNIDADE1_UNI:varchar(10):N CD_UNIDADE2_UNI:varchar(10):N "
     "CD_UNIDADE3_UNI:varchar(10):Y DS_ENDERECO_UNI:varchar(150):Y CD_STATUS_UNI:varchar(10):N "
     "QT_VAGAS_UNI:int:N QT_VAGAS_OCUPADA_UNI:int:Y DS_POSICAO_VAGAS_UNI:varchar(20):Y "
     "CD_USU_CAD_UNI:int:Y TS_CADASTRO_UNI:datetime:Y CD_USU_ULT_ATU_UNI:int:N "
     "TS_ULT_ATU_UNI:datetime:N",
     ""},
    {"CONDOMINIO", "ID_CODIGO_CND", 0,
     "ID_CODIGO_CND:int:N NM_CONDOMINIO_CND:varchar(100):N CD_USU_ULT_ATU_CND:int:N "
     "TS_ULT_ATU_CND:datetime:N",
     ""},
    {"PARENTESCO", "ID_CODIGO_PRT", 1,
     "ID_CODIGO_PRT:int:N DS_PARENTESCO_PRT:varchar(20):N CD_STATUS_PRT:varchar(10):N "
     "CD_USU_CAD_PRT:int:N TS_CADASTRO_PRT:datetime:N CD_USU_ULT_ATU_PRT:int:N "
     "TS_ULT_ATU_PRT:datetime:N",
     "IND_DS_PARENTESCO_PRT(DS_PARENTESCO_PRT)"},
    {"VEICULOS", "ID_CODIGO_VEI", 1,
     "ID_CODIGO_VEI:int:N ID_CODIGO_UNI_VEI:int:N ID_CODIGO_FBV_VEI:int:N "
     "ID_CODIGO_COR_VEI:int:N ID_CODIGO_MDV_VEI:int:N CD_PLACA_VEI:varchar(7):N "
     "DS_VAGA_VEI:varchar(20):N DS_OBS_VEI:varchar(50):Y CD_STATUS_VEI:varchar(10):N "
     "CD_USU_CAD_VEI:int:N TS_CADASTRO_VEI:datetime:N CD_USU_ULT_ATU_VEI:int:N "
     "TS_ULT_ATU_VEI:datetime:N",
     ""},
    {"FABRICANTES_VEIC", "ID_CODIGO_FBV", 1,
     "ID_CODIGO_FBV:int:N DS_FABRICANTE_FBV:varchar(30):N CD_GUARITA_FBV:int:N "
     "CD_STATUS_FBV:varchar(10):N CD_USU_CAD_FBV:int:N TS_CADASTRO_FBV:datetime:N "
     "CD_USU_ULT_ATU_FBV:int:N TS_ULT_ATU_FBV:datetime:N",
     ""},
    {"MODELOS_VEIC", "ID_CODIGO_MDV", 1,
     "ID_CODIGO_MDV:int:N ID_CODIGO_FBV_MDV:int:N DS_MODELO_MDV:varchar(30):N "
     "CD_STATUS_MDV:varchar(10):N CD_USU_CAD_MDV:int:N TS_CADASTRO_MDV:datetime:N "
     "CD_USU_ULT_ATU_MDV:int:N TS_ULT_ATU_MDV:datetime:N",
     ""},
    {"CORES", "ID_CODIGO_COR", 1,
     "ID_CODIGO_COR:int:N DS_COR_COR:varchar(30):N CD_GUARITA_COR:int:N "
     "CD_STATUS_COR:varchar(10):N CD_USU_CAD_COR:int:N TS_CADASTRO_COR:datetime:N "
     "CD_USU_ULT_ATU_COR:int:N TS_ULT_ATU_COR:datetime:N",
     ""},
    {"DISPOSITIVOS", "ID_CODIGO_DSP", 1,
     "ID_CODIGO_DSP:int:N ID_CODIGO_PES_DSP:int:N ID_CODIGO_DPT_DSP:int:N "
     "ID_CODIGO_VEI_DSP:int:N CD_DISPOSITIVO_DSP:varchar(20):N CD_STATUS_DSP:varchar(10):N "
     "IC_ATUAL_DIST_DSP:varchar(1):N TS_ATUAL_DIST_DSP:datetime:Y IC_ULT_SENTIDO_VAGA_DSP:varchar(1):Y "
     "IC_ULT_SENTIDO_DSP:varchar(1):Y IC_RECUSADO_DSP:varchar(1):Y ID_CODIGO_EQP_DSP:int:Y "
     "TS_CTRL_VAGA_DSP:datetime:Y TS_ULTIMO_ACESSO_DSP:datetime:Y CD_USU_CAD_DSP:int:N "
     "TS_CADASTRO_DSP:datetime:N CD_USU_ULT_ATU_DSP:int:N TS_ULT_ATU_DSP:datetime:N",
     "IDX_ATUAL_DIST_DSP(IC_ATUAL_DIST_DSP) "
     "IDX_CD_DISPOSITIVO_DSP(CD_DISPOSITIVO_DSP) "
     "IDX_PES_DPT(ID_CODIGO_PES_DSP,ID_CODIGO_DPT_DSP)"},
    {"DISPOSITIVO_TIPOS", "ID_CODIGO_DPT", 0,
     "ID_CODIGO_DPT:int:N DS_TIPO_CODIGO_DPT:varchar(20):N CD_STATUS_DPT:varchar(10):N "
     "QT_DISPOSITIVO_DPT:int:N CD_CTRL_GUARITA_DPT:varchar(5):Y CD_CTRL_CONTROLID_DPT:varchar(5):Y "
     "CD_CTRL_HIKVISION_DPT:varchar(5):Y CD_CTRL_ZKTECO_NUM_DPT:varchar(5):Y CD_CTRL_INTELBRAS_DPT:varchar(5):Y "
     "DS_PADRAO_CODIGO_DPT:varchar(20):Y CD_USU_CAD_DPT:int:N TS_CADASTRO_DPT:datetime:N "
     "CD_USU_ULT_ATU_DPT:int:N TS_ULT_ATU_DPT:datetime:N IC_ACEITA_PANICO_DPT:varchar(1):Y "
     "QT_CARACTERES_MIN_DPT:int:Y QT_CARACTERES_MAX_DPT:int:Y",
     ""},
    {"TEMPLATES", "ID_CODIGO_TPL", 1,
     "ID_CODIGO_TPL:int:N ID_CODIGO_PES_TPL:int:N ID_CODIGO_DPT_TPL:int:N "
     "CD_SEQUENCIA_TPL:int:N CD_STATUS_TPL:varchar(10):N CD_TEMPLATE01_TPL:blob:Y "
     "CD_TEMPLATE02_TPL:blob:Y CD_TEMPLATE03_TPL:blob:Y CD_TEMPLATE04_TPL:blob:Y "
     "CD_TEMPLATE05_TPL:blob:Y CD_TEMPLATE06_TPL:blob:Y CD_TEMPLATE07_TPL:blob:Y "
     "CD_TEMPLATE08_TPL:blob:Y CD_TEMPLATE09_TPL:blob:Y CD_TEMPLATE10_TPL:blob:Y "
     "CD_USU_CAD_TPL:int:N TS_CADASTRO_TPL:datetime:N CD_USU_ULT_ATU_TPL:int:N "
     "TS_ULT_ATU_TPL:datetime:N",
     "IDX_ID_CODIGO_PES_TPL(ID_CODIGO_PES_TPL) "
     "IDX_ID_CODIGO_DPT_TPL(ID_CODIGO_DPT_TPL)"},
    {"BIO_CONTROL_ID", "ID_CODIGO_BCI,NR_FINGER_BCI", 0,
     "ID_CODIGO_BCI:int:N NR_FINGER_BCI:int:N IC_PANICO_BCI:varchar(1):N "
     "CD_TEMPLATE_BCI:blob:N CD_STATUS_BCI:varchar(10):N IC_ATUAL_DIST_BCI:varchar(1):N "
     "TS_ATUAL_DIST_BCI:datetime:Y CD_USU_CAD_BCI:int:N TS_CADASTRO_BCI:datetime:N "
     "CD_USU_ULT_ATU_BCI:int:N TS_ULT_ATU_BCI:datetime:N",
     ""},
    {"BIO_HIKVISION", "ID_CODIGO_BHK,NR_FINGER_BHK", 0,
     "ID_CODIGO_BHK:int:N NR_FINGER_BHK:int:N IC_PANICO_BHK:varchar(1):N "
     "CD_TEMPLATE_BHK:blob:N CD_STATUS_BHK:varchar(10):N IC_ATUAL_DIST_BHK:varchar(1):N "
     "TS_ATUAL_DIST_BHK:datetime:Y CD_USU_CAD_BHK:int:N TS_CADASTRO_BHK:datetime:N "
     "CD_USU_ULT_ATU_BHK:int:N TS_ULT_ATU_BHK:datetime:N",
     ""},
    {"BIO_NICE", "ID_CODIGO_BHK,NR_FINGER_BHK", 0,
     "ID_CODIGO_BHK:int:N NR_FINGER_BHK:int:N IC_PANICO_BHK:varchar(1):N "
     "CD_TEMPLATE_BHK:blob:N CD_STATUS_BHK:varchar(10):N IC_ATUAL_DIST_BHK:varchar(1):N "
     "TS_ATUAL_DIST_BHK:datetime:Y CD_USU_CAD_BHK:int:N TS_CADASTRO_BHK:datetime:N "
     "CD_USU_ULT_ATU_BHK:int:N TS_ULT_ATU_BHK:datetime:N",
     ""},
    {"EQUIPAMENTOS", "ID_CODIGO_EQP", 1,
     "ID_CODIGO_EQP:int:N ID_CODIGO_EQT_EQP:int:N DS_EQUIPAMENTO_EQP:varchar(40):N CD_CERTIFICADO_EQP:varchar(64):Y "
     "IC_HABILITADO_EQP:varchar(5):N CD_IP_EQP:varchar(15):Y CD_PORTA_EQP:int:Y "
     "CD_SEQUENCIA_EQP:int:Y CD_NIVEL_ACES_EQP:varchar(1):N CD_STATUS_EQP:varchar(10):N "
     "IC_GRAVA_EVENTO_EQP:varchar(1):N IC_VIRTUAL_AUTOM_EQP:varchar(1):N IC_WIEG_HEXA_EQP:varchar(1):N "
     "IC_HORARIO_LIVRE_EQP:varchar(1):N IC_RETIRAR_APOS_ACESSO_EQP:varchar(1):N IC_RELE_SECUNDARIO1_EQP:varchar(1):N "
     "CD_PORTA_SERVER_EQP:int:Y CD_SERIAL_NUMBER_EQP:varchar(30):Y IC_GRAVA1_DD_EQP:varchar(1):N "
     "IC_GRAVA2_DD_EQP:varchar(1):N IC_GRAVA3_DD_EQP:varchar(1):N IC_GRAVA4_DD_EQP:varchar(1):N "
     "CD_USU_CAD_EQP:bigint:N TS_CADASTRO_EQP:datetime:N CD_USU_ULT_ATU_EQP:int:N "
     "TS_ULT_ATU_EQP:datetime:N DS_POSICAO1_EQP:varchar(30):N DS_POSICAO2_EQP:varchar(30):N "
     "DS_POSICAO3_EQP:varchar(30):N DS_POSICAO4_EQP:varchar(30):N TP_ACESSO1_ES_EQP:varchar(1):N "
     "TP_ACESSO2_ES_EQP:varchar(1):N TP_ACESSO3_ES_EQP:varchar(1):N TP_ACESSO4_ES_EQP:varchar(1):N "
     "IC_CONTROLA1_ES_EQP:varchar(1):N IC_CONTROLA2_ES_EQP:varchar(1):N IC_CONTROLA3_ES_EQP:varchar(1):N "
     "IC_CONTROLA4_ES_EQP:varchar(1):N IC_CONTROLA1_ES_VIS_EQP:varchar(1):N IC_CONTROLA2_ES_VIS_EQP:varchar(1):N "
     "IC_CONTROLA3_ES_VIS_EQP:varchar(1):N IC_CONTROLA4_ES_VIS_EQP:varchar(1):N IC_ACIONA_RELE1_EQP:varchar(1):N "
     "IC_ACIONA_RELE2_EQP:varchar(1):N IC_ACIONA_RELE3_EQP:varchar(1):N IC_ACIONA_RELE4_EQP:varchar(1):N "
     "IC_SAIDA_LIVRE1_EQP:varchar(1):N IC_SAIDA_LIVRE2_EQP:varchar(1):N IC_SAIDA_LIVRE3_EQP:varchar(1):N "
     "IC_SAIDA_LIVRE4_EQP:varchar(1):N IC_SAIDA_BAIXA1_EQP:varchar(1):N IC_SAIDA_BAIXA2_EQP:varchar(1):N "
     "IC_SAIDA_BAIXA3_EQP:varchar(1):N IC_SAIDA_BAIXA4_EQP:varchar(1):N IC_CONTROLE_VAGA1_EQP:varchar(1):N "
     "IC_CONTROLE_VAGA2_EQP:varchar(1):N IC_CONTROLE_VAGA3_EQP:varchar(1):N IC_CONTROLE_VAGA4_EQP:varchar(1):N "
     "IC_CATRACA_INVERT_EQP:varchar(1):N CD_PORTA_SEC_1_EQP:int:Y CD_RECEPTOR_EQP:int:Y "
     "NR_INTER_ENTR_LEIT_MSM_TAG_EQP:int:Y NR_INTER_ENTR_LEIT_TAG_DIF_EQP:int:Y CD_CONTROL_ID_EQP:bigint:Y "
     "CD_ATIVA_SER_OL_CTRLID_EQP:bigint:Y CD_CONTROL_ID_LINK_EQP:bigint:Y IC_PANICO1_EQP:varchar(1):Y "
     "IC_PANICO2_EQP:varchar(1):Y IC_PANICO3_EQP:varchar(1):Y IC_PANICO4_EQP:varchar(1):Y "
     "TP_MODO_OPERACAO_EQP:varchar(1):Y NR_ATUALIZAR_TIME_EQP:int:Y TP_ATUALIZAR_TOTAL_EQP:varchar(1):Y "
     "IC_ACESSO_LIVRE1_EQP:varchar(1):Y IC_ACESSO_LIVRE2_EQP:varchar(1):Y IC_ACESSO_LIVRE3_EQP:varchar(1):Y "
     "IC_ACESSO_LIVRE4_EQP:varchar(1):Y IC_BAIXAR_APOS_ACESSO_EQP:varchar(1):Y",
     "IDX_CD_IP_EQP(CD_IP_EQP) "
     "IDX_CD_CONTROL_ID_EQP(CD_CONTROL_ID_EQP)"},
    {"EQUIPAMENTO_TIPOS", "ID_CODIGO_EQT", 0,
     "ID_CODIGO_EQT:int:N ID_CODIGO_CTL_EQT:int:N DS_TIPO_EQUIPAMENTO_EQT:varchar(40):N "
     "CD_PAINEL_EQUIPAMENTO_EQT:int:N DS_FOTO_EQUIPAMENTO_EQT:varchar(40):N CD_STATUS_EQT:varchar(10):N "
     "IC_CATRACA_EQT:varchar(1):N IC_FACIAL_EQT:varchar(1):N IC_EXIBE_ROTA_EQT:varchar(1):N "
     "IC_INTEGRADO_BRAVAS_EQT:varchar(1):N CD_TIPO_CODIFICACAO_EQT:varchar(1):N CD_USU_ULT_ATU_EQT:int:N "
     "TS_ULT_ATU_EQT:datetime:N IC_LIMPA_EQUIPAMENTO_EQT:varchar(1):Y TP_COMUNICAO_EQT:varchar(5):Y "
     "CD_IDENTIFICADOR_MODELO_EQT:varchar(5):Y IC_QRCODE_EQT:varchar(1):Y",
     "IDX_ID_CODIGO_CTL_EQT(ID_CODIGO_CTL_EQT)"},
    {"CONTROLADORES", "ID_CODIGO_CTL", 0,
     "ID_CODIGO_CTL:int:N DS_CONTROLADOR_CTL:varchar(20):N CD_STATUS_CTL:varchar(10):N "
     "CD_USU_ULT_ATU_CTL:int:N TS_ULT_ATU_CTL:datetime:N",
     ""},
    {"EQUIPAMENTO_DISPOSITIVO_TIPOS", "ID_CODIGO_EQT_EDT,ID_CODIGO_DPT_EDT", 0,
     "ID_CODIGO_EQT_EDT:int:N ID_CODIGO_DPT_EDT:int:N CD_USU_CAD_EDT:int:N "
     "TS_CADASTRO_EDT:datetime:N",
     ""},
    {"RECEPTORES", "ID_CODIGO_RCP", 1,
     "ID_CODIGO_RCP:int:N TP_RECEPTOR_RCP:varchar(20):N CD_RECEPTOR_RCP:int:N "
     "CD_USU_CAD_RCP:int:N TS_CADASTRO_RCP:datetime:N",
     "IDX_CD_RECEPTOR_RCP(CD_RECEPTOR_RCP)"},
    {"ROTAS", "ID_CODIGO_ROT", 1,
     "ID_CODIGO_ROT:int:N DS_ROTA_ROT:varchar(40):N CD_STATUS_ROT:varchar(10):N "
     "TP_ROTA_ROT:varchar(1):N CD_USU_CAD_ROT:int:N TS_CADASTRO_ROT:datetime:N "
     "CD_USU_ULT_ATU_ROT:int:N TS_ULT_ATU_ROT:datetime:N",
     ""},
    {"EQUIPAMENTO_ROTAS", "ID_CODIGO_EQR", 1,
     "ID_CODIGO_EQR:int:N ID_CODIGO_EQP_EQR:int:N ID_CODIGO_ROT_EQR:int:N "
     "CD_STATUS_EQR:varchar(10):N CD_USU_CAD_EQR:int:N TS_CADASTRO_EQR:datetime:N "
     "CD_USU_ULT_ATU_EQR:int:N TS_ULT_ATU_EQR:datetime:N",
     "IDX_ROTA_EQP_EQR(ID_CODIGO_ROT_EQR,ID_CODIGO_EQP_EQR,CD_STATUS_EQR) IDX_EQP_EQR(ID_CODIGO_EQP_EQR,CD_STATUS_EQR)"},
    {"HORARIOS", "ID_CODIGO_HOR", 1,
     "ID_CODIGO_HOR:int:N DS_HORARIO_HOR:varchar(40):N HR_INICIO_HOR:datetime:N "
     "HR_FIM_HOR:datetime:N IC_SEG_HOR:varchar(5):N IC_TER_HOR:varchar(5):N "
     "IC_QUA_HOR:varchar(5):N IC_QUI_HOR:varchar(5):N IC_SEX_HOR:varchar(5):N "
     "IC_SAB_HOR:varchar(5):N IC_DOM_HOR:varchar(5):N CD_STATUS_HOR:varchar(10):N "
     "CD_USU_CAD_HOR:int:N TS_CADASTRO_HOR:datetime:N CD_USU_ULT_ATU_HOR:int:N "
     "TS_ULT_ATU_HOR:datetime:N",
     ""},
    {"GRUPO_HORARIOS", "ID_CODIGO_GRH", 2,
     "ID_CODIGO_GRH:int:N DS_GRUPO_HORARIO_GRH:varchar(40):N CD_STATUS_GRH:varchar(10):N "
     "IC_VISITANTE_GRH:varchar(1):N CD_USU_CAD_GRH:int:N TS_CADASTRO_GRH:datetime:N "
     "CD_USU_ULT_ATU_GRH:int:N TS_ULT_ATU_GRH:datetime:N",
     ""},
    {"GRUPO_HORARIO_EQUIPAMENTOS", "ID_CODIGO_GHE", 1,
     "ID_CODIGO_GHE:int:N ID_CODIGO_GRH_GHE:int:N ID_CODIGO_EQP_GHE:int:N "
     "CD_STATUS_GHE:varchar(10):N CD_USU_CAD_GHE:int:N TS_CADASTRO_GHE:datetime:N "
     "CD_USU_ULT_ATU_GHE:int:N TS_ULT_ATU_GHE:datetime:N",
     "IDX_GRUPO_EQP_GHE(ID_CODIGO_GRH_GHE,ID_CODIGO_EQP_GHE) IDX_EQP_GHE(ID_CODIGO_EQP_GHE)"},
    {"GRUPO_HORARIO_EQUIPAMENTO_HORARIOS", "ID_CODIGO_GEH", 1,
     "ID_CODIGO_GEH:int:N ID_CODIGO_GHE_GEH:int:N ID_CODIGO_HOR_GEH:int:N "
     "CD_STATUS_GEH:varchar(10):N CD_USU_CAD_GEH:int:N TS_CADASTRO_GEH:datetime:N "
     "CD_USU_ULT_ATU_GEH:int:N TS_ULT_ATU_GEH:datetime:N",
     "IDX_GHE_GEH(ID_CODIGO_GHE_GEH)"},
    {"HORARIO_ACESSO_BRAVAS", "ID_CODIGO_HAB", 1,
     "ID_CODIGO_HAB:int:N ID_CODIGO_HOR_HAB:int:N CD_ACESSO_BRAVAS_HAB:varchar(100):N "
     "CD_STATUS_HAB:varchar(10):N CD_USU_CAD_HAB:int:N TS_CADASTRO_HAB:datetime:N "
     "CD_USU_ULT_ATU_HAB:int:N TS_ULT_ATU_HAB:datetime:N",
     "IDX_CODIGO_HOR_HAB(ID_CODIGO_HOR_HAB,CD_ACESSO_BRAVAS_HAB)"},
    {"GRUPO_HORARIO_ACESSO_BRAVAS", "ID_CODIGO_GHA", 1,
     "ID_CODIGO_GHA:int:N ID_CODIGO_GRH_GHA:int:N ID_CODIGO_HOR_GHA:int:N "
     "CD_STATUS_GHA:varchar(10):N CD_USU_CAD_GHA:int:N TS_CADASTRO_GHA:datetime:N "
     "CD_USU_ULT_ATU_GHA:int:N TS_ULT_ATU_GHA:datetime:N",
     "IDX_INDICE1(ID_CODIGO_GRH_GHA,ID_CODIGO_HOR_GHA)"},
    {"DISTRIBUICAO_DISP_EQUIP", "ID_CODIGO_DDE", 1,
     "ID_CODIGO_DDE:int:N ID_CODIGO_DSP_DDE:int:N ID_CODIGO_EQP_DDE:int:N "
     "IC_EXCLUSAO_DDE:varchar(1):Y TS_EXCLUSAO_DDE:datetime:Y IC_INCLUSAO_DDE:varchar(1):Y "
     "TS_INCLUSAO_DDE:datetime:Y IC_EM_ROTA_DDE:varchar(1):N IC_SEGUNDA_ATUAL_ZK_DDE:varchar(1):N "
     "CD_STATUS_DDE:varchar(10):N CD_SEQ_CARGA_DDE:int:N TS_RECADASTRO_DDE:datetime:N "
     "CD_USU_CAD_DDE:int:N TS_CADASTRO_DDE:datetime:N",
     "IDX_CODIGO_DSP_DDE(ID_CODIGO_DSP_DDE) "
     "IDX_CODIGO_EQP_DDE(ID_CODIGO_EQP_DDE) "
     "IDX_CD_STATUS_DDE(CD_STATUS_DDE) "
     "IDX_IC_EXCLUSAO_DDE(IC_EXCLUSAO_DDE) "
     "IDX_IC_INCLUSAO_DDE(IC_INCLUSAO_DDE) "
     "IDX_EQP_STATUS_DDE(ID_CODIGO_EQP_DDE,CD_STATUS_DDE)"},
    {"ATUALIZACAO_GERAL", "ID_CODIGO_ATG", 1,
     "ID_CODIGO_ATG:int:N ID_CODIGO_EQP_ATG:int:N CD_STATUS_ATG:varchar(10):N "
     "TP_ATUALIZACAO_ATG:varchar(1):N NR_ATUALIZACAO_TIME_ATG:bigint:N CD_USU_CAD_ATG:int:N "
     "TS_CADASTRO_ATG:datetime:N CD_USU_ULT_ATU_ATG:int:N TS_ULT_ATU_ATG:datetime:N",
     "IDX_ID_CODIGO_EQP_ATG(ID_CODIGO_EQP_ATG,CD_STATUS_ATG)"},
    {"Controle_Carga", "ID_CODIGO_CTC", 0,
     "ID_CODIGO_CTC:int:N ID_CODIGO_EQP_CTC:int:N CD_CONTROLADOR_CTC:int:N "
     "CD_STATUS_CTC:varchar(10):N TS_EXECUCAO_CTC:datetime:Y CD_USU_CAD_CTC:int:N "
     "TS_CADASTRO_CTC:datetime:N",
     ""},
    {"LIMPEZA_PESSOA_EQUIPAMENTOS", "ID_CODIGO_LPE", 1,
     "ID_CODIGO_LPE:int:N ID_CODIGO_PES_LPE:int:N ID_CODIGO_EQP_LPE:int:N "
     "CD_STATUS_LPE:varchar(10):N QT_EXCL_EFETUADAS_LPE:int:N TS_EXCL_EFETIVA_LPE:datetime:Y "
     "CD_USU_CAD_LPE:int:N TS_CADASTRO_LPE:datetime:N CD_USU_ULT_ATU_LPE:int:N "
     "TS_ULT_ATU_LPE:datetime:N",
     "IDX_PESSOA_EQPTO(ID_CODIGO_PES_LPE,ID_CODIGO_EQP_LPE)"},
    {"GRUPO_HORARIOS_HORARIOS", "ID_LINHA_GHH", 1,
     "ID_CODIGO_GRH_GHH:int:N ID_CODIGO_HOR_GHH:int:N CD_STATUS_GHH:varchar(10):N "
     "CD_USU_ULT_ATU_GHH:int:N TS_ULT_ATU_GHH:datetime:N ID_LINHA_GHH:bigint:N",
     ""},
    {"CRITICAS", "ID_CODIGO_CRT", 1,
     "ID_CODIGO_CRT:int:N SG_CRITICA_CRT:varchar(2):N DS_CRITICA_CRT:varchar(30):N "
     "IC_LIB_ACESSO_CRT:varchar(1):N CD_COR_AVISO_CRT:varchar(1):N TP_PASSAGEM_CRT:varchar(1):N "
     "CD_USU_CAD_CRT:int:N TS_CADASTRO_CRT:datetime:N",
     "IDX_SG_CRITICA_CRT(SG_CRITICA_CRT)"},
    {"PASSAGEM", "ID_CODIGO_PAS", 1,
     "ID_CODIGO_PAS:int:N ID_CODIGO_PES_PAS:int:Y ID_CODIGO_DSP_PAS:int:N "
     "ID_CODIGO_EQP_PAS:int:N IC_TIPO_PESSOA_PAS:varchar(1):N CD_CRITICA_PAS:varchar(2):N "
     "NR_LEITOR_PAS:int:N IC_SENTIDO_PAS:varchar(1):N TP_EVENTO_PAS:varchar(3):N "
     "TS_EVENTO_PAS:datetime:N TS_CADASTRO_PAS:datetime:N",
     "IDX_CODIGO_PES_PAS(ID_CODIGO_PES_PAS) "
     "IDX_CODIGO_EQP_PAS(ID_CODIGO_EQP_PAS) "
     "IDX_PESSOA_TS_EVENTO(ID_CODIGO_PES_PAS,TS_EVENTO_PAS)"},
    {"PASSAGEM_DIVERSOS", "ID_CODIGO_PAD", 1,
     "ID_CODIGO_PAD:int:N ID_CODIGO_EQP_PAD:int:N CD_CRITICA_PAD:varchar(2):N "
     "NR_LEITOR_PAD:int:N IC_SENTIDO_PAD:varchar(1):N CD_DISPOSITIVO_PAD:varchar(100):N "
     "TP_EVENTO_PAD:varchar(3):N TS_EVENTO_PAD:datetime:N TS_CADASTRO_PAD:datetime:N "
     "ID_PESSOA_PAD:int:Y",
     "IDX_CD_CRITICA_PAD(CD_CRITICA_PAD) "
     "IDX_TS_EVENTO_PAD(TS_EVENTO_PAD)"},
    {"CONTROLE_PANICO", "ID_CODIGO_CTP", 1,
     "ID_CODIGO_CTP:int:N ID_CODIGO_PES_CTP:int:N ID_CODIGO_EQP_CTP:int:N "
     "TS_EVENTO_CTP:datetime:N NR_RELE_CTP:int:N CD_STATUS_CTP:varchar(10):N "
     "CD_CLIENT_CLOSE_CTP:int:Y CD_USU_ULT_ATU_CTP:int:Y TS_ULT_ATU_CTP:datetime:Y",
     "IDX_CD_STATUS_CTP(CD_STATUS_CTP)"},
    {"LOG_LIBERACAO_VAGA", "ID_CODIGO_LLV", 1,
     "ID_CODIGO_LLV:int:N ID_CODIGO_PES_LLV:int:N SG_CRITICA_CRT_LLV:varchar(2):Y "
     "CD_USU_CAD_LLV:int:N TS_CADASTRO_LLV:datetime:N",
     ""},
    {"LOG_RESET_VAGA", "ID_CODIGO_LRV", 1,
     "ID_CODIGO_LRV:int:N CD_USU_CAD_LRV:int:N TS_CADASTRO_LRV:datetime:N",
     ""},
    {"VISITANTE", "ID_CODIGO_VIS", 50001,
     "ID_CODIGO_VIS:int:N ID_CODIGO_UNI_VIS:int:N ID_CODIGO_ROT_VIS:int:N "
     "ID_CODIGO_GRH_VIS:int:N ID_CODIGO_VTP_VIS:int:N ID_CODIGO_VOR_VIS:int:Y "
     "ID_CODIGO_FBV_VIS:int:Y ID_CODIGO_MDV_VIS:int:Y ID_CODIGO_COR_VIS:int:Y "
     "ID_CODIGO_FOTO_VIS:int:N CD_PESSOA_ORDAL_VIS:varchar(10):Y CD_DISP_ACESSO_VIS:varchar(30):N "
     "TP_DISP_ACESSO_VIS:varchar(2):N CD_STATUS_VIS:varchar(10):N TS_LIMPEZA_AUTOM_VIS:datetime:Y "
     "NM_VISITANTE_VIS:varchar(60):N NM_NOME_AUTORIZOU_VIS:varchar(60):N CD_DOCUMENTO_VIS:varchar(20):N "
     "TP_DOCUMENTO_VIS:varchar(10):N DS_TELEFONE_VIS:varchar(25):Y TS_CHEGADA_VIS:datetime:N "
     "TS_EXPIRA_VIS:datetime:N TS_SAIDA_VIS:datetime:Y TS_CRIA_BAIXA_EQP_VIS:datetime:Y "
     "IC_NIVEL_ACES1_VIS:varchar(1):Y IC_NIVEL_ACES2_VIS:varchar(1):Y IC_NIVEL_ACES3_VIS:varchar(1):Y "
     "CD_PLACA_VEIC_VIS:varchar(7):Y DS_OBSERVACAO_VIS:varchar(2000):Y CD_ATUALIZACAO_VIS:varchar(10):Y "
     "CD_USU_CAD_VIS:int:N TS_CADASTRO_VIS:datetime:N CD_USU_ULT_ATU_VIS:int:N "
     "TS_ULT_ATU_VIS:datetime:N CD_FOTO_MIGRACAO_ORDAL_VIS:varchar(10):Y",
     "IDX_CD_DISP_ACESSO_VIS(CD_DISP_ACESSO_VIS,CD_STATUS_VIS) "
     "IDX_TS_CHEGADA_VIS(TS_CHEGADA_VIS) "
     "IDX_TS_SAIDA_VIS(TS_SAIDA_VIS) "
     "IDX_CD_PLACA_VEIC_VIS(CD_PLACA_VEIC_VIS) "
     "IDX_CD_DOCUMENTO_VIS(CD_DOCUMENTO_VIS) "
     "IDX_NOME_VIS(NM_VISITANTE_VIS)"},
    {"VISITANTE_TIPOS", "ID_CODIGO_VTP", 1,
     "ID_CODIGO_VTP:int:N DS_TIPOS_VISITA_VTP:varchar(30):N CD_USU_CAD_VTP:int:N "
     "TS_CADASTRO_VTP:datetime:N IC_BAIXA_VIS_SAIDA_VTP:varchar(1):Y CD_STATUS_VTP:varchar(10):Y "
     "CD_USU_ULT_ATU_VTP:int:Y TS_ULT_ATU_VTP:datetime:Y",
     ""},
    {"VISITANTE_ORIGEM", "ID_CODIGO_VOR", 0,
     "ID_CODIGO_VOR:int:N DS_ORIGEM_VOR:varchar(15):N CD_USU_CAD_VOR:int:N "
     "TS_CADASTRO_VOR:datetime:N",
     ""},
    {"VISITANTE_CARTOES", "ID_CODIGO_VCT", 1,
     "ID_CODIGO_VCT:int:N CD_CARTAO_VCT:varchar(10):N CD_STATUS_VCT:varchar(10):N "
     "CD_USU_CAD_VCT:int:N TS_CADASTRO_VCT:datetime:N",
     "IDX_CD_CARTAO_VCT(CD_CARTAO_VCT)"},
    {"VISITANTE_AVISOS", "ID_CODIGO_VIA", 1,
     "ID_CODIGO_VIA:int:N ID_CODIGO_PES_VIA:int:N CD_DOCUMENTO_VIA:varchar(20):N "
     "TP_DOCUMENTO_VIA:varchar(10):N DS_NOME_VIA:varchar(100):N DS_AVISO_VIA:varchar(254):N "
     "CD_STATUS_VIA:varchar(10):N CD_PERMISSAO_VIA:varchar(10):N DT_INI_VALIDADE_VIA:datetime:N "
     "DT_FIM_VALIDADE_VIA:datetime:N CD_USU_CAD_VIA:int:N TS_CADASTRO_VIA:datetime:N "
     "CD_USU_ULT_ATU_VIA:int:N TS_ULT_ATU_VIA:datetime:N",
     "IDX_CD_DOCUMENTO_VIA(CD_DOCUMENTO_VIA)"},
    {"BAIXA_VISITANTE_EQUIP", "ID_CODIGO_BVE", 1,
     "ID_CODIGO_BVE:int:N ID_CODIGO_VIS_BVE:int:N ID_CODIGO_EQP_BVE:int:N "
     "CD_STATUS_BVE:varchar(10):N TS_BAIXA_BVE:datetime:Y CD_USU_CAD_BVE:int:N "
     "TS_CADASTRO_BVE:datetime:N CD_USU_ULT_ATU_BVE:int:N TS_ULT_ATU_BVE:datetime:N",
     "IDX_CODIGOS(ID_CODIGO_VIS_BVE,ID_CODIGO_EQP_BVE) "
     "IDX_CD_STATUS_BVE(CD_STATUS_BVE)"},
    {"DOCUMENTO_TIPOS", "TP_DOCUMENTO_DTP", 0,
     "TP_DOCUMENTO_DTP:varchar(10):N CD_USU_CAD_DTP:int:N TS_CADASTRO_DTP:datetime:N",
     ""},
    {"ENCOMENDAS", "ID_CODIGO_ENC", 1,
     "ID_CODIGO_ENC:int:N ID_CODIGO_PES_ENC:int:N ID_CODIGO_ECT_ENC:int:N "
     "CD_ENCOMENDA_ENC:varchar(30):Y CD_RETIRADA_ENC:varchar(10):Y DS_DESTINADO_PARA_ENC:varchar(30):Y "
     "DS_RETIRADO_POR_ENC:varchar(30):Y DS_OBSERVACAO_ENC:varchar(250):Y CD_STATUS_ENC:varchar(10):N "
     "TS_RETIRADA_ENC:datetime:Y CD_USU_CADASTRO_ENC:int:Y TS_CADASTRO_ENC:datetime:Y "
     "CD_USU_ULT_ATU_ENC:int:Y TS_ULT_ATU_ENC:datetime:Y",
     "IDX_CD_RETIRADA_ENC(CD_RETIRADA_ENC) "
     "IDX_ID_CODIGO_PES_ENC(ID_CODIGO_PES_ENC) "
     "IDX_ID_CODIGO_ECT_ENC(ID_CODIGO_ECT_ENC)"},
    {"ENCOMENDA_TIPOS", "ID_CODIGO_ECT", 1,
     "ID_CODIGO_ECT:int:N DS_TIPO_ENCOMENDA_ECT:varchar(30):N CD_STATUS_ECT:varchar(10):N "
     "CD_USU_CAD_ECT:int:N TS_CADASTRO_ECT:datetime:N CD_USU_ULT_ATU_ECT:int:N "
     "TS_ULT_ATU_ECT:datetime:N",
     ""},
    {"ENCOMENDA_AVISOS", "ID_CODIGO_ECA", 1,
     "ID_CODIGO_ECA:int:N ID_CODIGO_PES_ECA:int:N ID_CODIGO_ENC_ECA:int:N "
     "CD_SITUACAO_ECA:varchar(15):N CD_STATUS_ECA:varchar(10):N DS_OBS_ECA:varchar(100):Y "
     "CD_USU_CADASTRO_ECA:int:N TS_CADASTRO_ECA:datetime:N",
     "IDX_ID_CODIGO_PES_ECA(ID_CODIGO_PES_ECA) "
     "IDX_ID_CODIGO_ENC_ECA(ID_CODIGO_ENC_ECA)"},
    {"CONTROLE_CHAVES", "ID_CODIGO_CTC", 1,
     "ID_CODIGO_CTC:int:N ID_CODIGO_PES_CTC:int:N ID_CODIGO_ARC_CTC:int:N "
     "TS_RETIRADA_CTC:datetime:N TS_DEVOLUCAO_CTC:datetime:Y CD_STATUS_CTC:varchar(10):N "
     "DS_OBSERVACAO_CTC:varchar(150):Y CD_USU_CAD_CTC:int:N TS_CADASTRO_CTC:datetime:N "
     "CD_USU_ULT_ATU_CTC:int:N TS_ULT_ATU_CTC:datetime:N",
     "IDX_PESSOA_PES_CTC(ID_CODIGO_PES_CTC) "
     "IDX_PESSOA_ARC_CTC(ID_CODIGO_ARC_CTC)"},
    {"AREAS_CONDOMINIO", "ID_CODIGO_ARC", 1,
     "ID_CODIGO_ARC:int:N DS_AREA_COND_ARC:varchar(100):N CD_STATUS_ARC:varchar(10):N "
     "CD_USU_CAD_ARC:int:N TS_CADASTRO_ARC:datetime:N CD_USU_ULT_ATU_ARC:int:N "
     "TS_ULT_ATU_ARC:datetime:N",
     ""},
    {"OCORRENCIA", "ID_CODIGO_OCO", 1,
     "ID_CODIGO_OCO:int:N ID_CODIGO_PES_OCO:int:N DS_OCORRENCIA_OCO:blob:Y "
     "TP_OCORRENCIA_OCO:varchar(10):N CD_STATUS_OCO:varchar(10):N CD_USU_CAD_OCO:int:N "
     "TS_CADASTRO_OCO:datetime:N CD_USU_ULT_ATU_OCO:int:N TS_ULT_ATU_OCO:datetime:N",
     ""},
    {"VISITANTE_FACIAL", "ID_CODIGO_VSF", 1,
     "ID_CODIGO_VSF:int:N DS_JSON37_VSF:blob:Y CD_STATUS_VSF:varchar(10):N "
     "CD_USU_CAD_VSF:int:N TS_CADASTRO_VSF:datetime:N CD_USU_ULT_ATU_VSF:int:N "
     "TS_ULT_ATU_VSF:datetime:N",
     ""},
    {"USUARIO", "ID_CODIGO_USU", 1,
     "ID_CODIGO_USU:int:N ID_CODIGO_GRU_USU:int:N CD_USUARIO_USU:varchar(20):N "
     "CD_STATUS_USU:varchar(10):N NM_USUARIO_USU:varchar(40):N CD_SENHA_USU:varbinary(255):Y "
     "IC_PRIM_ACESSO_USU:varchar(1):N IC_AUTORIZACAO_USU:varchar(5):N IC_INFRA_ESTR_USU:varchar(5):N "
     "IC_CADASTRO_USU:varchar(5):N IC_RELATORIO_USU:varchar(5):N IC_UTILITARIO_USU:varchar(5):N "
     "IC_CONFIGURACAO_USU:varchar(5):N CD_USU_CAD_USU:int:N TS_CADASTRO_USU:datetime:N "
     "CD_USU_ULT_ATU_USU:int:N TS_ULT_ATU_USU:datetime:N",
     ""},
    {"GRUPO_USUARIO", "ID_CODIGO_GRU", 1,
     "ID_CODIGO_GRU:int:N DS_GRUPO_GRU:varchar(30):N CD_USU_ULT_ATU_GRU:double:N "
     "TS_ULT_ATU_GRU:datetime:N",
     ""},
    {"GRUPO_USUARIO_PROG", "ID_CODIGO_GUP", 1,
     "ID_CODIGO_GUP:int:N ID_CODIGO_PRO_GUP:int:N ID_CODIGO_GRU_GUP:int:N "
     "IC_PERMISSAO_GUP:varchar(5):N IC_INCLUIR_GUP:varchar(5):N IC_ALTERAR_GUP:varchar(5):N "
     "IC_EXCLUIR_GUP:varchar(5):N IC_CONSULTAR_GUP:varchar(5):N IC_LISTAR_GUP:varchar(5):N "
     "CD_USU_ULT_ATU_GUP:int:N TS_ULT_ATU_GRU:datetime:N",
     ""},
    {"PROGRAMA", "ID_CODIGO_PRO", 1,
     "ID_CODIGO_PRO:int:N CD_MENU_PRO:varchar(20):N CD_BOTAO_MENU_PRO:varchar(20):N "
     "NR_ORDEM_MENU_PRO:int:N DS_PROGRAMA_PRO:varchar(40):N IC_PERMISSAO_PRO:varchar(5):N "
     "IC_INCLUIR_PRO:varchar(5):N IC_ALTERAR_PRO:varchar(5):N IC_EXCLUIR_PRO:varchar(5):N "
     "IC_CONSULTAR_PRO:varchar(5):N IC_LISTAR_PRO:varchar(5):N CD_USU_ULT_ATU_PRO:int:N "
     "TS_ULT_ATU_PRO:datetime:N",
     ""},
    {"GUARITA_CONFIG", "ID_CODIGO_GCF", 0,
     "ID_CODIGO_GCF:int:N DS_ROTULO_UNIDADE_GCF:varchar(20):Y IC_BIP_DUP_PASS_GCF:varchar(10):Y "
     "DS_BAUDRATE_CAN_GCF:varchar(20):Y IC_BUZZER_GUAR_GCF:varchar(10):Y DS_FILT_EVENTOS_EXT_GCF:varchar(20):Y "
     "IC_PANICO_B4_GCF:varchar(10):Y IC_PANICO_B3_GCF:varchar(10):Y IC_PANICO_B2_GCF:varchar(10):Y "
     "IC_PANICO_B1_GCF:varchar(10):Y IC_DESP_PORT_SILEN_GCF:varchar(10):Y IC_PANICO_SILEN_GCF:varchar(10):Y "
     "IC_MOD_VOZ_BATERIA_GCF:varchar(10):Y IC_MOD_VOZ_ALARMES_GCF:varchar(10):Y IC_MOD_VOZ_PLACA_GCF:varchar(10):Y "
     "IC_MOD_VOZ_COR_GCF:varchar(10):Y IC_MOD_VOZ_MARCA_GCF:varchar(10):Y IC_MOD_VOZ_ROT2_GCF:varchar(10):Y "
     "IC_MOD_VOZ_ROT1_GCF:varchar(10):Y IC_MOD_VOZ_ROT1_2_GCF:varchar(10):Y DS_REENTRADA_GCF:varchar(20):Y "
     "IC_SOBREPOR_ACIO_GCF:varchar(10):Y IC_MOD_VOZ_PORTEIRO_GCF:varchar(10):Y DS_ROTULO_BLOCO_GCF:varchar(20):Y "
     "DS_NUM_LOGS_GCF:varchar(20):Y DS_TEMPO_LOGS_GCF:varchar(10):Y DS_TEMPO_TECLAS_GCF:varchar(10):Y "
     "CD_CONTADOR_GCF:varchar(2):Y DS_TEMPO_DESP_PORT_GCF:varchar(20):Y DS_HORA_INICIO_GCF:varchar(2):Y "
     "DS_HORA_FIM_GCF:varchar(2):Y DS_TEMPO_RELE_PORTEIRO_GCF:varchar(3):Y DS_TEMPO_RELE_PANICO_GCF:varchar(3):Y "
     "DS_VEL_PORTA_SERIAL_GCF:varchar(20):Y DS_TC1_TIPO_DISP_GCF:varchar(20):Y DS_TC1_NUM_DISP_GCF:varchar(3):Y "
     "DS_TC1_NUM_SAIDA_GCF:varchar(3):Y DS_TC2_TIPO_DISP_GCF:varchar(20):Y DS_TC2_NUM_DISP_GCF:varchar(3):Y "
     "DS_TC2_NUM_SAIDA_GCF:varchar(3):Y DS_TC3_TIPO_DISP_GCF:varchar(15):Y DS_TC3_NUM_DISP_GCF:varchar(3):Y "
     "DS_TC3_NUM_SAIDA_GCF:varchar(3):Y DS_TC4_TIPO_DISP_GCF:varchar(15):Y DS_TC4_NUM_DISP_GCF:varchar(3):Y "
     "DS_TC4_NUM_SAIDA_GCF:varchar(3):Y DS_TC5_TIPO_DISP_GCF:varchar(15):Y DS_TC5_NUM_DISP_GCF:varchar(3):Y "
     "DS_TC5_NUM_SAIDA_GCF:varchar(3):Y DS_TC6_TIPO_DISP_GCF:varchar(15):Y DS_TC6_NUM_DISP_GCF:varchar(3):Y "
     "DS_TC6_NUM_SAIDA_GCF:varchar(3):Y DS_LINHA1_GCF:varchar(20):Y DS_LINHA2_GCF:varchar(20):Y "
     "CD_USU_ULT_ATU_CFG:int:N TS_ULT_ATU_CFG:datetime:N",
     ""},
    {"GUARITA_LABELS", "ID_LABEL_GLB", 0,
     "ID_LABEL_GLB:int:N DS_DISPOSITIVO_GLB:varchar(15):N DS_DISP_ATUAL_GLB:varchar(8):N "
     "DS_DISP_SAIDA1_GLB:varchar(8):N DS_DISP_SAIDA2_GLB:varchar(8):N DS_DISP_SAIDA3_GLB:varchar(8):N "
     "DS_DISP_SAIDA4_GLB:varchar(8):N CD_USU_CAD_GLB:int:N TS_CADASTRO_GLB:datetime:N",
     ""},
    {"GUARITA_BLOCOS", "CD_BLOCO_GBL", 0,
     "CD_BLOCO_GBL:varchar(1):N DS_BLOCO_GBL:varchar(8):N CD_USU_CAD_GBL:int:N "
     "TS_CADASTRO_GBL:datetime:N",
     ""},
    {"BOTOEIRA", "ID_CODIGO_BOT", 1,
     "ID_CODIGO_BOT:int:N ID_CODIGO_EQP_BOT:int:N DS_BOTOEIRA_BOT:varchar(20):N "
     "NR_RELE_BOT:varchar(1):N CD_CLIENT_HAB_BOT:varchar(50):N CD_STATUS_BOT:varchar(10):N "
     "CD_USU_CAD_BOT:int:N TS_CADASTRO_BOT:datetime:N CD_USU_ULT_ATU_BOT:int:N "
     "TS_ULT_ATU_BOT:datetime:N",
     ""},
    {"RTSPPHOTOSTATION", "CD_CAMERA_RTS", 1,
     "CD_CAMERA_RTS:int:N DS_LOCAL_RTS:varchar(30):N DS_RTSP_CONNECT_RTS:varchar(200):N "
     "CD_USUARIO_RTS:int:N TS_CADASTRO_RTS:datetime:N CD_STATUS_RTS:varchar(10):Y "
     "CD_USU_ULT_ATU_RTS:int:Y TS_ULT_ATU_RTS:datetime:Y",
     ""},
    {"WORK_TABLE", "ID_LINHA_WTB", 1,
     "ID_CODIGO_WTB:int:N WK_DSP_GUARITA_CAD_WTB:varchar(10):Y ID_LINHA_WTB:bigint:N",
     ""},
    {"QUERYS", "ID_CODIGO_QRY", 1,
     "ID_CODIGO_QRY:int:N NM_QUERY_QRY:varchar(40):Y DS_QUERY_QRY:blob:Y",
     ""},
    {"CONTADOR", "CD_CONTADOR_CTD", 0,
     "CD_CONTADOR_CTD:varchar(10):N NR_CONTADOR_CTD:int:N DS_CONTADOR_CTD:varchar(60):Y",
     ""},
};

QString normType(QString t)
{
    t = t.toLower();
    static const QRegularExpression intWidth(QStringLiteral("^(int|bigint)\\(\\d+\\)"));
    t.replace(intWidth, QStringLiteral("\\1"));
    return t;
}

QStringList split(const char *text)
{
    return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Columns of a table as name:type:nullable, sorted.
QStringList actualColumns(const QSqlDatabase &db, const QString &table)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT COLUMN_NAME, COLUMN_TYPE, IS_NULLABLE FROM information_schema.COLUMNS "
                             "WHERE TABLE_SCHEMA = DATABASE() AND UPPER(TABLE_NAME) = UPPER(?)"));
    q.addBindValue(table.toUtf8());
    QStringList cols;
    if (q.exec())
        while (q.next())
            cols << q.value(0).toString() + QLatin1Char(':') + normType(q.value(1).toString()) + QLatin1Char(':')
                    + (q.value(2).toString() == QLatin1String("YES") ? QLatin1Char('Y') : QLatin1Char('N'));
    cols.sort();
    return cols;
}

QStringList expectedColumns(const Expected &e)
{
    QStringList cols = split(e.columns);
    cols.sort();
    return cols;
}

QString scalar(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {})
{
    SqlQuery q(db);
    if (!q.exec(sql, values) || !q.next())
        return QStringLiteral("<erro: %1>").arg(q.lastError());
    return q.text(0);
}

const Expected *expectedFor(const QString &table)
{
    for (const Expected &e : kExpected)
        if (QString::fromLatin1(e.table).compare(table, Qt::CaseInsensitive) == 0)
            return &e;
    return nullptr;
}

} // namespace

class TstSchema : public QObject {
    Q_OBJECT
    test::TestDatabase *m_db = nullptr;
    const QString m_senha = QStringLiteral("Inicial-2026!");

    QSqlDatabase db() const { return m_db->db(); }

    void checkTable(const QSqlDatabase &db, const Expected &e)
    {
        const QString table = QString::fromLatin1(e.table);
        QCOMPARE(actualColumns(db, table), expectedColumns(e));

        QSqlQuery t(db);
        t.prepare(QStringLiteral("SELECT ENGINE, TABLE_COLLATION, AUTO_INCREMENT FROM information_schema.TABLES "
                                 "WHERE TABLE_SCHEMA = DATABASE() AND UPPER(TABLE_NAME) = UPPER(?)"));
        t.addBindValue(table.toUtf8());
        QVERIFY(t.exec() && t.next());
        QCOMPARE(t.value(0).toString(), QStringLiteral("InnoDB"));
        QVERIFY2(t.value(1).toString().startsWith(QLatin1String("utf8mb4")), qPrintable(t.value(1).toString()));

        QSqlQuery s(db);
        s.prepare(QStringLiteral("SELECT INDEX_NAME, COLUMN_NAME FROM information_schema.STATISTICS "
                                 "WHERE TABLE_SCHEMA = DATABASE() AND UPPER(TABLE_NAME) = UPPER(?) "
                                 "ORDER BY INDEX_NAME, SEQ_IN_INDEX"));
        s.addBindValue(table.toUtf8());
        QVERIFY(s.exec());
        QMap<QString, QStringList> indexes;
        while (s.next())
            indexes[s.value(0).toString()] << s.value(1).toString();
        QCOMPARE(indexes.take(QStringLiteral("PRIMARY")).join(QLatin1Char(',')), QString::fromLatin1(e.key));
        QStringList actual;
        for (auto it = indexes.cbegin(); it != indexes.cend(); ++it)
            actual << it.key() + QLatin1Char('(') + it.value().join(QLatin1Char(',')) + QLatin1Char(')');
        QStringList expected = split(e.indexes);
        actual.sort();
        expected.sort();
        QCOMPARE(actual, expected);

        if (e.autoStart > 0) {
            // A row-number key is left out of SELECT *.
            const QString key = QString::fromLatin1(e.key);
            QCOMPARE(scalar(db, QStringLiteral("SELECT EXTRA FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = "
                                               "DATABASE() AND UPPER(TABLE_NAME) = UPPER(?) AND COLUMN_NAME = ?"),
                            {table, key}),
                     key.startsWith(QLatin1String("ID_LINHA_")) ? QStringLiteral("auto_increment, INVISIBLE")
                                                                : QStringLiteral("auto_increment"));
        }
    }

private slots:
    void initTestCase()
    {
        Mensagens::startRecording();
        m_db = new test::TestDatabase(QStringLiteral("schema"));
        QVERIFY2(m_db->ok(), qPrintable(m_db->error()));
        QString error;
        QVERIFY2(schema::createNewDatabase(db(), m_senha, &error), qPrintable(error));
    }
    void cleanupTestCase() { delete m_db; }

    // Every table with its columns, types, nullability, keys and indexes; nothing else.
    void everyTable_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < int(std::size(kExpected)); ++i)
            QTest::newRow(kExpected[i].table) << i;
    }
    void everyTable()
    {
        QFETCH(int, index);
        checkTable(db(), kExpected[index]);
    }
    void noOtherTables()
    {
        QCOMPARE(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE()")),
                 QString::number(std::size(kExpected)));
        QCOMPARE(schema::tableNames().size(), int(std::size(kExpected)));
    }

    void versionAndParameters()
    {
        QCOMPARE(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM PARAMETROS")), QStringLiteral("1"));
        QCOMPARE(scalar(db(), QStringLiteral("SELECT CD_ULT_VERSAO_ATUA_PAR FROM PARAMETROS")), QStringLiteral("1.24.1"));
        // Ports of every server, the base ones and the ones the upgrade fills in.
        for (const char *porta : {"CD_PORTA_SERVIDOR_PAR", "CD_PORTA_REGRAS_PAR", "CD_PORTA_FOTOS_PAR",
                                  "CD_PORTA_HTTP_OFF_CTRLID_PAR", "CD_PORTA_HTTP_ON_CTRLID_PAR",
                                  "CD_PORTA_HTTP_HIKVISION_PAR", "CD_PORTA_HTTP_INTELBRAS_PAR", "CD_PORTA_HTTP_BRAVAS_PAR",
                                  "CD_PORTA_HTTP_ALPHADIG_LPR_PAR", "CD_PORTA_HTTP_FACE_NICE_PAR"}) {
            const int p = scalar(db(), QStringLiteral("SELECT %1 FROM PARAMETROS").arg(QLatin1String(porta))).toInt();
            QVERIFY2(p > 1024 && p < 65536, porta);
        }
        QCOMPARE(scalar(db(), QStringLiteral("SELECT NR_TEMPO_EXIBE_MON_PAR FROM PARAMETROS")), QStringLiteral("15"));
        // The defaults a new visitor takes name rows that exist.
        QCOMPARE(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM PARAMETROS P JOIN VISITANTE_TIPOS V ON "
                                             "V.ID_CODIGO_VTP = P.ID_CODIGO_VTP_PAR JOIN ROTAS R ON R.ID_CODIGO_ROT = "
                                             "P.ID_CODIGO_ROTA_VIS_PAR JOIN GRUPO_HORARIOS G ON G.ID_CODIGO_GRH = "
                                             "P.ID_CODIGO_GRH_VIS_PAR JOIN DOCUMENTO_TIPOS D ON D.TP_DOCUMENTO_DTP = "
                                             "P.TP_DOCUMENTO_DTP_PAR")),
                 QStringLiteral("1"));
        const QString pasta = scalar(db(), QStringLiteral("SELECT DS_DIR_FOTOS_PES_PAR FROM PARAMETROS"));
        QVERIFY2(pasta.endsWith(QLatin1Char('/')) || pasta.endsWith(QLatin1Char('\\')), qPrintable(pasta));
    }

    void catalogues()
    {
        const QSqlDatabase d = db();
        // Controller families, the drivers' ones among them.
        QCOMPARE(scalar(d, QStringLiteral("SELECT GROUP_CONCAT(ID_CODIGO_CTL ORDER BY ID_CODIGO_CTL) FROM CONTROLADORES")),
                 QStringLiteral("1,2,3,4,5,6,7,8,9,10,12"));
        QCOMPARE(scalar(d, QStringLiteral("SELECT DS_CONTROLADOR_CTL FROM CONTROLADORES WHERE ID_CODIGO_CTL = 2")),
                 QStringLiteral("CONTROLSDORAS NICE"));
        // Equipment types: 1 to 22 as seeded, and the families 9, 10 and 12 with types 25 and 27.
        QCOMPARE(scalar(d, QStringLiteral("SELECT COUNT(*) FROM EQUIPAMENTO_TIPOS WHERE ID_CODIGO_EQT BETWEEN 1 AND 22")),
                 QStringLiteral("22"));
        QCOMPARE(scalar(d, QStringLiteral("SELECT CONCAT(ID_CODIGO_CTL_EQT, ' ', DS_TIPO_EQUIPAMENTO_EQT, ' ', "
                                          "CD_IDENTIFICADOR_MODELO_EQT, ' ', IC_INTEGRADO_BRAVAS_EQT, ' ', "
                                          "CD_PAINEL_EQUIPAMENTO_EQT) FROM EQUIPAMENTO_TIPOS WHERE ID_CODIGO_EQT = 4")),
                 QStringLiteral("1 RMF TAG NICE 6 S 4"));
        QCOMPARE(scalar(d, QStringLiteral("SELECT ID_CODIGO_CTL_EQT FROM EQUIPAMENTO_TIPOS WHERE ID_CODIGO_EQT = 25")),
                 QStringLiteral("10"));
        QCOMPARE(scalar(d, QStringLiteral("SELECT ID_CODIGO_CTL_EQT FROM EQUIPAMENTO_TIPOS WHERE ID_CODIGO_EQT = 27")),
                 QStringLiteral("12"));
        QVERIFY(scalar(d, QStringLiteral("SELECT COUNT(*) FROM EQUIPAMENTO_TIPOS WHERE ID_CODIGO_CTL_EQT = 9")).toInt() > 0);
        QCOMPARE(scalar(d, QStringLiteral("SELECT GROUP_CONCAT(ID_CODIGO_EQT ORDER BY ID_CODIGO_EQT) FROM "
                                          "EQUIPAMENTO_TIPOS WHERE IC_LIMPA_EQUIPAMENTO_EQT = 'S'")),
                 QStringLiteral("6,8,9,10,11,12,14,15,16,18,19,20"));
        // Credential types 1 to 14 with their Guarita codes.
        QCOMPARE(scalar(d, QStringLiteral("SELECT GROUP_CONCAT(ID_CODIGO_DPT ORDER BY ID_CODIGO_DPT) FROM DISPOSITIVO_TIPOS")),
                 QStringLiteral("1,2,3,4,5,6,7,8,9,10,11,12,13,14"));
        QCOMPARE(scalar(d, QStringLiteral("SELECT GROUP_CONCAT(CONCAT(ID_CODIGO_DPT, '=', CD_CTRL_GUARITA_DPT) ORDER BY "
                                          "ID_CODIGO_DPT) FROM DISPOSITIVO_TIPOS WHERE CD_CTRL_GUARITA_DPT <> '0'")),
                 QStringLiteral("1=1,3=3,6=6"));
        // The make codes the loaders and drivers read: Control iD cards and tags, ZKTeco verify
        // types, Intelbras identification methods; Hikvision reads none.
        for (const auto &[coluna, esperado] :
             {std::pair{"CD_CTRL_CONTROLID_DPT", "3=2,6=5"}, std::pair{"CD_CTRL_ZKTECO_NUM_DPT", "2=15,3=4,4=3,11=25,12=1"},
              std::pair{"CD_CTRL_INTELBRAS_DPT", "2=15,9=1"}, std::pair{"CD_CTRL_HIKVISION_DPT", ""}})
            QCOMPARE(scalar(d, QStringLiteral("SELECT COALESCE(GROUP_CONCAT(CONCAT(ID_CODIGO_DPT, '=', %1) ORDER BY "
                                              "ID_CODIGO_DPT), '') FROM DISPOSITIVO_TIPOS WHERE %1 <> ''")
                                   .arg(QLatin1String(coluna))),
                     QLatin1String(esperado));
        QCOMPARE(scalar(d, QStringLiteral("SELECT DS_TIPO_CODIGO_DPT FROM DISPOSITIVO_TIPOS WHERE ID_CODIGO_DPT = 12")),
                 QStringLiteral("BIOMETRIA ZKTECO"));
        // The 28 pairs.
        QCOMPARE(scalar(d, QStringLiteral("SELECT COUNT(*) FROM EQUIPAMENTO_DISPOSITIVO_TIPOS")), QStringLiteral("28"));
        QCOMPARE(scalar(d, QStringLiteral("SELECT COUNT(*) FROM EQUIPAMENTO_DISPOSITIVO_TIPOS WHERE ID_CODIGO_EQT_EDT = 17 "
                                          "AND ID_CODIGO_DPT_EDT = 11")),
                 QStringLiteral("1"));
        // Makes and colours numbered in seed order, with the Guarita codes from 0.
        QCOMPARE(scalar(d, QStringLiteral("SELECT COUNT(*) FROM FABRICANTES_VEIC")), QStringLiteral("32"));
        QCOMPARE(scalar(d, QStringLiteral("SELECT CONCAT(DS_FABRICANTE_FBV, ' ', CD_GUARITA_FBV) FROM FABRICANTES_VEIC "
                                          "WHERE ID_CODIGO_FBV = 23")),
                 QStringLiteral("VEICULO 22"));
        QCOMPARE(scalar(d, QStringLiteral("SELECT CONCAT(DS_FABRICANTE_FBV, ' ', CD_GUARITA_FBV) FROM FABRICANTES_VEIC "
                                          "WHERE ID_CODIGO_FBV = 32")),
                 QStringLiteral("SEM VEICULO 31"));
        QCOMPARE(scalar(d, QStringLiteral("SELECT COUNT(*) FROM CORES")), QStringLiteral("16"));
        QCOMPARE(scalar(d, QStringLiteral("SELECT CONCAT(DS_COR_COR, ' ', CD_GUARITA_COR) FROM CORES WHERE ID_CODIGO_COR = 7")),
                 QStringLiteral("FANTASIA 6"));
        // Guarita configuration and labels.
        QCOMPARE(scalar(d, QStringLiteral("SELECT CONCAT(DS_BAUDRATE_CAN_GCF, '|', DS_VEL_PORTA_SERIAL_GCF, '|', "
                                          "DS_TC6_NUM_SAIDA_GCF, '|', DS_LINHA1_GCF) FROM GUARITA_CONFIG WHERE ID_CODIGO_GCF = 0")),
                 QStringLiteral("01-> 125 Kbps|01-> 19.200  Bps|02|TESTE DE IMPORTACA"));
        QCOMPARE(scalar(d, QStringLiteral("SELECT COUNT(*) FROM GUARITA_LABELS")), QStringLiteral("32"));
        QCOMPARE(scalar(d, QStringLiteral("SELECT GROUP_CONCAT(CONCAT(ID_LABEL_GLB, '=', DS_DISPOSITIVO_GLB) ORDER BY "
                                          "ID_LABEL_GLB) FROM GUARITA_LABELS WHERE ID_LABEL_GLB IN (27, 62, 67, 107, 147, 182)")),
                 QStringLiteral("27=Receptor RF 1,62=Receptor RF 8,67=Receptor TA 1,107=Receptor CT 1,"
                                "147=Receptor TP 1,182=Receptor TP 8"));
        QCOMPARE(scalar(d, QStringLiteral("SELECT CONCAT('[', DS_DISP_SAIDA4_GLB, ']', DS_DISP_ATUAL_GLB) FROM "
                                          "GUARITA_LABELS WHERE ID_LABEL_GLB = 182")),
                 QStringLiteral("[SAIDA 4 ]REC TP 8"));
        // Cameras without credentials in their addresses, the work row, the counter.
        QCOMPARE(scalar(d, QStringLiteral("SELECT COUNT(*) FROM RTSPPHOTOSTATION WHERE CD_STATUS_RTS = 'ATIVO' AND "
                                          "DS_RTSP_CONNECT_RTS LIKE 'rtsp://%' AND DS_RTSP_CONNECT_RTS NOT LIKE '%@%'")),
                 QStringLiteral("3"));
        QCOMPARE(scalar(d, QStringLiteral("SELECT COUNT(*) FROM WORK_TABLE WHERE ID_CODIGO_WTB = 1")), QStringLiteral("1"));
        QCOMPARE(scalar(d, QStringLiteral("SELECT CONCAT(NR_CONTADOR_CTD, ' ', DS_CONTADOR_CTD) FROM CONTADOR WHERE "
                                          "CD_CONTADOR_CTD = 'ATUCTT'")),
                 QStringLiteral("0 CONTADOR DE CONTATOS"));
        // Rows the programs take for granted.
        QCOMPARE(scalar(d, QStringLiteral("SELECT DS_GRUPO_HORARIO_GRH FROM GRUPO_HORARIOS WHERE ID_CODIGO_GRH = 1")),
                 QStringLiteral("Livre"));
        QCOMPARE(scalar(d, QStringLiteral("SELECT GROUP_CONCAT(TP_DOCUMENTO_DTP ORDER BY TP_DOCUMENTO_DTP) FROM DOCUMENTO_TIPOS")),
                 QStringLiteral("CPF,OUTRO,RG"));
        QCOMPARE(scalar(d, QStringLiteral("SELECT COUNT(*) FROM CONDOMINIO")), QStringLiteral("1"));
    }

    // A row for every critique code the rules engine and the drivers set.
    void critiques_data()
    {
        QTest::addColumn<QString>("codigo");
        for (const char *c : {"OK", "CL", "PI", "PN", "PB", "PV", "LV", "FR", "FH", "VE", "DD", "DS", "DC", "PC", "PD",
                              "GR", "TC", "SV", "AP", "BV", "LM", "ED", "OF", "TO", "PA", "AV", "AR"})
            QTest::newRow(c) << QString::fromLatin1(c);
    }
    void critiques()
    {
        QFETCH(QString, codigo);
        SqlQuery q(db());
        QVERIFY(q.exec(QStringLiteral("SELECT DS_CRITICA_CRT, IC_LIB_ACESSO_CRT, CD_COR_AVISO_CRT, TP_PASSAGEM_CRT "
                                      "FROM CRITICAS WHERE SG_CRITICA_CRT = ?"),
                       {codigo}));
        QCOMPARE(q.countRows(), 1);
        QVERIFY(q.next());
        QVERIFY(!q.text(0).isEmpty());
        QVERIFY(q.text(0) == q.text(0).toUpper());
        QVERIFY(QStringList({"S", "N"}).contains(q.text(1)));
        QVERIFY(QStringList({"1", "2", "3", "4"}).contains(q.text(2)));
        QVERIFY(QStringList({"P", "D"}).contains(q.text(3)));
        const QString linha = q.text(1) + q.text(2) + q.text(3);
        if (codigo == QLatin1String("BV"))
            QCOMPARE(q.text(0) + linha, QStringLiteral("BOTOEIRA VIRTUALS4D"));
        if (codigo == QLatin1String("AP"))
            QCOMPARE(q.text(0) + linha, QStringLiteral("ACESSO PROIBIDON2P"));
        if (codigo == QLatin1String("OK") || codigo == QLatin1String("GR"))
            QCOMPARE(linha, QStringLiteral("S1P"));
        if (codigo == QLatin1String("PI"))
            QCOMPARE(q.text(2), QStringLiteral("3"));
        if (codigo == QLatin1String("FR") || codigo == QLatin1String("FH") || codigo == QLatin1String("PB"))
            QCOMPARE(linha, QStringLiteral("N2P"));
        if (codigo == QLatin1String("DD") || codigo == QLatin1String("DS") || codigo == QLatin1String("ED"))
            QCOMPARE(linha, QStringLiteral("N2D"));
    }

    // A program row for every menu button of the main window, once each.
    void menuPrograms()
    {
        const QStringList buttons = {
            "btnGrupoPriv", "btnPessoa", "btnAtuaSistema", "btnConfiguracao", "btnDB_SQL", "btnGruPrivProg",
            "btnUsuarios", "btnEquipamento", "btnRotas", "btnParametros", "btnUnidades", "btnHorarios",
            "btnGrupoHorarios", "btnDispositivos", "btnMonitor", "btnTipoEqpto", "btnGuarita", "btnVisitante",
            "btnVeiculos", "btnGrupoHorarioEqpto", "btnCargas", "btnCartaoVisitante", "btnDistribuicao",
            "btnEncomenda", "btnImpUnidade", "btnParentesco", "btnVisConRapida", "btnCores", "btnFabricante",
            "btnModelo", "btnTipoEncomenda", "btnGeracaoCSV", "btnTipoDispositivo", "btnImpPessoas", "btnImpOrdal",
            "btnAvisoVisitantes", "btnTpEqpTpDisp", "btnGruAceBravas", "btnGruHrBravas", "btnRestoreBck",
            "btnBotoaVirtual", "btnBotoeiraVirtual", "btnServerVisitante", "btnEqptoOnLine", "btnOcorrencia",
            "btnTipoVisitante", "btnPesConRapida", "btnConfigRTSP", "btnAreasCond", "btnCtrlChaves", "btnDHCP",
            "btnIPFixo", "btnAnydesk", "btnTeamviewer"};
        for (const QString &b : buttons)
            QVERIFY2(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM PROGRAMA WHERE CD_BOTAO_MENU_PRO = ?"), {b})
                         == QLatin1String("1"),
                     qPrintable(b));
        const QStringList sections = {"Autorizações", "Infra Estrutura", "Cadastros", "Relatórios", "Utilitários",
                                      "Configurações"};
        SqlQuery q(db());
        QVERIFY(q.exec(QStringLiteral("SELECT DISTINCT CD_MENU_PRO FROM PROGRAMA")));
        while (q.next())
            QVERIFY2(sections.contains(q.text(0)), qPrintable(q.text(0)));
    }

    // The first operator: hashed password to be changed at the first login, every right but
    // the SQL console.
    void firstOperator()
    {
        SqlQuery q(db());
        QVERIFY(q.exec(QStringLiteral("SELECT CD_USUARIO_USU, CD_SENHA_USU, IC_PRIM_ACESSO_USU, CD_STATUS_USU, "
                                      "ID_CODIGO_GRU_USU, IC_AUTORIZACAO_USU, IC_CONFIGURACAO_USU FROM USUARIO")));
        QCOMPARE(q.countRows(), 1);
        QVERIFY(q.next());
        QCOMPARE(q.text(0), QStringLiteral("admin"));
        const QString stored = QString::fromLatin1(q.value(1).toByteArray());
        QVERIFY(ehHashSenha(stored));
        QVERIFY(conferirSenhaOperador(m_senha, stored));
        QVERIFY(!conferirSenhaOperador(QStringLiteral("admin"), stored));
        QVERIFY(!stored.contains(m_senha));
        QCOMPARE(q.text(2), QStringLiteral("S"));
        QCOMPARE(q.text(3), QStringLiteral("ATIVO"));
        QCOMPARE(q.text(5), QStringLiteral("True"));
        QCOMPARE(q.text(6), QStringLiteral("True"));
        const QString grupo = q.text(4);
        QCOMPARE(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM PROGRAMA P LEFT JOIN GRUPO_USUARIO_PROG G ON "
                                             "G.ID_CODIGO_PRO_GUP = P.ID_CODIGO_PRO AND G.ID_CODIGO_GRU_GUP = ? "
                                             "WHERE G.ID_CODIGO_GUP IS NULL"),
                        {grupo}),
                 QStringLiteral("0"));
        QCOMPARE(scalar(db(), QStringLiteral("SELECT CONCAT(IC_PERMISSAO_GUP, IC_INCLUIR_GUP, IC_LISTAR_GUP) FROM "
                                             "GRUPO_USUARIO_PROG G JOIN PROGRAMA P ON P.ID_CODIGO_PRO = G.ID_CODIGO_PRO_GUP "
                                             "WHERE P.CD_BOTAO_MENU_PRO = 'btnDB_SQL' AND G.ID_CODIGO_GRU_GUP = ?"),
                        {grupo}),
                 QStringLiteral("FalseFalseFalse"));
        QCOMPARE(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM GRUPO_USUARIO_PROG G JOIN PROGRAMA P ON "
                                             "P.ID_CODIGO_PRO = G.ID_CODIGO_PRO_GUP WHERE P.CD_BOTAO_MENU_PRO <> 'btnDB_SQL' "
                                             "AND CONCAT(IC_PERMISSAO_GUP, IC_INCLUIR_GUP, IC_ALTERAR_GUP, IC_EXCLUIR_GUP, "
                                             "IC_CONSULTAR_GUP, IC_LISTAR_GUP) <> 'TrueTrueTrueTrueTrueTrue'")),
                 QStringLiteral("0"));
    }

    // A new database refuses to be made without the first operator's password.
    void refusesWithoutPassword()
    {
        QString error;
        QVERIFY(!schema::createNewDatabase(db(), QString(), &error));
        QVERIFY(!error.isEmpty());
    }

    // A database at the level of an older release has no newer table and no upgrade column;
    // the upgrade brings it to the same layout.
    void olderLevel()
    {
        test::TestDatabase old(QStringLiteral("schema_old"));
        QVERIFY2(old.ok(), qPrintable(old.error()));
        QString error;
        QVERIFY2(schema::createOlderLevelTables(old.db(), &error), qPrintable(error));
        QCOMPARE(scalar(old.db(), QStringLiteral("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = "
                                                 "DATABASE() AND UPPER(TABLE_NAME) IN ('PESSOA', 'VISITANTE', 'DISPOSITIVOS')")),
                 QStringLiteral("0"));
        QVERIFY(!actualColumns(old.db(), QStringLiteral("PARAMETROS")).join(' ').contains("NR_TEMPO_EXIBE_MON_PAR"));
        QVERIFY(actualColumns(old.db(), QStringLiteral("PARAMETROS")).join(' ').contains("CD_PORTA_HTTP_HIKVISION_PAR"));
        QVERIFY2(schema::seedParametros(old.db(), &error), qPrintable(error));

        schema::AtualizacaoSistema up(old.db(), 0);
        QVERIFY2(up.executar(), qPrintable(up.falhas().join('\n')));
        for (const QString &t : schema::tableNames()) {
            if (schema::tableDef(t)->origin == schema::TableOrigin::Optional)
                continue;
            const Expected *e = expectedFor(t);
            QVERIFY(e);
            QCOMPARE(actualColumns(old.db(), t), expectedColumns(*e));
        }
        QCOMPARE(scalar(old.db(), QStringLiteral("SELECT CONCAT(CD_ULT_VERSAO_ATUA_PAR, ' ', NR_TEMPO_EXIBE_MON_PAR) "
                                                 "FROM PARAMETROS")),
                 QStringLiteral("1.24.1 15"));
    }

    // velmor-schema create, end to end: first run creates, a second run leaves it alone.
    void commandLine()
    {
        test::TestDatabase target(QStringLiteral("schema_cli"));
        QVERIFY2(target.ok(), qPrintable(target.error()));
        test::TempHome home;
        QTemporaryDir progDir;
        const QString program = progDir.filePath(QStringLiteral("velmor-schema"));
        QVERIFY(QFile::copy(QStringLiteral(VELMOR_BIN_DIR "/velmor-schema"), program));
        QVERIFY(QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner));
        {
            QFile ini(progDir.filePath(QStringLiteral("VelmorConfig.ini")));
            QVERIFY(ini.open(QIODevice::WriteOnly));
            ini.write("[VelmorConfig]\nEstacao=1\nBanco=MYSQL\nUsuario_DB=\nProvider_DB=MSDASQL.1\nInstancia_DB=\""
                      + target.dataSource().toUtf8() + "\"\n");
        }
        auto run = [&](const QStringList &env, QString *out) {
            QProcess p;
            QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
            e.remove(QStringLiteral("VELMOR_FIRST_PASSWORD"));
            e.remove(QStringLiteral("VELMOR_FIRST_OPERATOR"));
            for (const QString &kv : env)
                e.insert(kv.section('=', 0, 0), kv.section('=', 1));
            p.setProcessEnvironment(e);
            p.start(program, {QStringLiteral("create")});
            p.waitForFinished(240000);
            *out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
            return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        };

        QString out;
        QCOMPARE(run({}, &out), 0);
        const QString arquivo = home.file(QStringLiteral("Suporte/SenhaOperadorInicial.txt"));
        QVERIFY2(out.contains(arquivo), qPrintable(out));
        const QFileDevice::Permissions perms = QFileInfo(arquivo).permissions();
        QVERIFY(perms & QFileDevice::ReadOwner);
        QVERIFY(!(perms & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
                           | QFileDevice::WriteOther)));
        const QString conteudo = test::readTextFile(arquivo);
        const QString senha = conteudo.section(QStringLiteral("senha="), 1).trimmed();
        QVERIFY(senha.size() >= 12);
        QVERIFY(!out.contains(senha));
        const QString stored = scalar(target.db(), QStringLiteral("SELECT CD_SENHA_USU FROM USUARIO WHERE CD_USUARIO_USU = 'admin'"));
        QVERIFY(conferirSenhaOperador(senha, stored));
        QCOMPARE(scalar(target.db(), QStringLiteral("SELECT CD_ULT_VERSAO_ATUA_PAR FROM PARAMETROS")), QStringLiteral("1.24.1"));
        QVERIFY(QRegularExpression(QStringLiteral("^[A-Z]{6}$")).match(installSetting(Instalacao::ChaveEmail)).hasMatch());
        const QString chave = installSetting(Instalacao::ChaveEmail);

        // Again: nothing changes, the password file and the key stay as they are.
        QCOMPARE(run({}, &out), 0);
        QCOMPARE(test::readTextFile(arquivo), conteudo);
        QCOMPARE(installSetting(Instalacao::ChaveEmail), chave);
        QCOMPARE(scalar(target.db(), QStringLiteral("SELECT COUNT(*) FROM USUARIO")), QStringLiteral("1"));

        // A database left half-made by a failed creation is reported, not taken as done.
        QVERIFY(target.exec(QStringLiteral("DELETE FROM USUARIO")));
        QVERIFY(run({}, &out) != 0);
        QVERIFY2(out.contains(QLatin1String("incompleto")), qPrintable(out));

        // A data source that does not answer: a failure status, nothing created.
        {
            QFile ini(progDir.filePath(QStringLiteral("VelmorConfig.ini")));
            QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ini.write("[VelmorConfig]\nEstacao=1\nBanco=MYSQL\nUsuario_DB=\nInstancia_DB=SemFonte\n");
        }
        QVERIFY(run({}, &out) != 0);
    }

    // The operator and password given by the environment; no password file.
    void commandLineGivenOperator()
    {
        test::TestDatabase target(QStringLiteral("schema_cli2"));
        QVERIFY2(target.ok(), qPrintable(target.error()));
        test::TempHome home;
        QTemporaryDir progDir;
        const QString program = progDir.filePath(QStringLiteral("velmor-schema"));
        QVERIFY(QFile::copy(QStringLiteral(VELMOR_BIN_DIR "/velmor-schema"), program));
        QVERIFY(QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner));
        QFile ini(progDir.filePath(QStringLiteral("VelmorConfig.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[VelmorConfig]\nBanco=MYSQL\nUsuario_DB=\nInstancia_DB=\"" + target.dataSource().toUtf8() + "\"\n");
        ini.close();
        QProcess p;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("VELMOR_FIRST_OPERATOR"), QStringLiteral("zelador"));
        e.insert(QStringLiteral("VELMOR_FIRST_PASSWORD"), QStringLiteral("Guarita-77"));
        p.setProcessEnvironment(e);
        p.start(program, {QStringLiteral("create")});
        QVERIFY(p.waitForFinished(240000));
        QCOMPARE(p.exitCode(), 0);
        QVERIFY(!QFile::exists(home.file(QStringLiteral("Suporte/SenhaOperadorInicial.txt"))));
        const QString stored = scalar(target.db(), QStringLiteral("SELECT CD_SENHA_USU FROM USUARIO WHERE CD_USUARIO_USU = 'zelador'"));
        QVERIFY(conferirSenhaOperador(QStringLiteral("Guarita-77"), stored));
    }

    // The catalogue inserts that name only some columns work under the strict session mode:
    // the columns they leave out have defaults.
    void shortInserts_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("make") << QStringLiteral("INSERT INTO FABRICANTES_VEIC (DS_FABRICANTE_FBV, CD_GUARITA_FBV, "
                                                "CD_USU_CAD_FBV, TS_CADASTRO_FBV) VALUES ('NOVA', 40, 1, NOW())");
        QTest::newRow("colour") << QStringLiteral("INSERT INTO CORES (DS_COR_COR, CD_GUARITA_COR, CD_USU_CAD_COR, "
                                                  "TS_CADASTRO_COR) VALUES ('CREME', 20, 1, NOW())");
        QTest::newRow("equipment type") << QStringLiteral(
            "INSERT INTO EQUIPAMENTO_TIPOS (ID_CODIGO_EQT, ID_CODIGO_CTL_EQT, DS_TIPO_EQUIPAMENTO_EQT, "
            "CD_PAINEL_EQUIPAMENTO_EQT, DS_FOTO_EQUIPAMENTO_EQT, IC_INTEGRADO_BRAVAS_EQT, CD_IDENTIFICADOR_MODELO_EQT, "
            "CD_STATUS_EQT, CD_USU_ULT_ATU_EQT, TS_ULT_ATU_EQT) VALUES (90, 8, 'TESTE', 90, '', 'N', '0', 'ATIVO', 0, NOW())");
        QTest::newRow("credential type") << QStringLiteral(
            "INSERT INTO DISPOSITIVO_TIPOS (ID_CODIGO_DPT, DS_TIPO_CODIGO_DPT, CD_STATUS_DPT, CD_CTRL_GUARITA_DPT, "
            "CD_USU_CAD_DPT, TS_CADASTRO_DPT) VALUES (90, 'TESTE', 'ATIVO', '0', 1, NOW())");
        QTest::newRow("work row") << QStringLiteral("INSERT INTO WORK_TABLE (ID_CODIGO_WTB) VALUES (1)");
    }
    void shortInserts()
    {
        QFETCH(QString, sql);
        SqlQuery q(db());
        QVERIFY2(q.exec(sql), qPrintable(q.lastError()));
    }

    // Identifiers: visits from 50001, schedule groups from 2 (row 1 is the free group).
    void numbering()
    {
        SqlQuery q(db());
        QVERIFY2(q.exec(QStringLiteral(
                     "INSERT INTO VISITANTE (ID_CODIGO_UNI_VIS, ID_CODIGO_ROT_VIS, ID_CODIGO_GRH_VIS, ID_CODIGO_VTP_VIS, "
                     "ID_CODIGO_FOTO_VIS, CD_DISP_ACESSO_VIS, TP_DISP_ACESSO_VIS, CD_STATUS_VIS, NM_VISITANTE_VIS, "
                     "NM_NOME_AUTORIZOU_VIS, CD_DOCUMENTO_VIS, TP_DOCUMENTO_VIS, TS_CHEGADA_VIS, TS_EXPIRA_VIS, "
                     "CD_USU_CAD_VIS, TS_CADASTRO_VIS, CD_USU_ULT_ATU_VIS, TS_ULT_ATU_VIS) VALUES (1, 1, 1, 1, 0, '0', "
                     "'CT', 'ATIVO', ?, 'MORADOR', '123', 'RG', NOW(), NOW(), 1, NOW(), 1, NOW())"),
                 {QStringLiteral("VISITA")}),
                 qPrintable(q.lastError()));
        QCOMPARE(q.lastInsertId(), 50001);
        QVERIFY2(q.exec(QStringLiteral("INSERT INTO GRUPO_HORARIOS (DS_GRUPO_HORARIO_GRH, CD_STATUS_GRH, IC_VISITANTE_GRH, "
                                       "CD_USU_CAD_GRH, TS_CADASTRO_GRH, CD_USU_ULT_ATU_GRH, TS_ULT_ATU_GRH) VALUES "
                                       "('MANHA', 'ATIVO', 'N', 1, NOW(), 1, NOW())")),
                 qPrintable(q.lastError()));
        QCOMPARE(q.lastInsertId(), 2);
    }
};

QTEST_GUILESS_MAIN(TstSchema)
#include "tst_schema.moc"
