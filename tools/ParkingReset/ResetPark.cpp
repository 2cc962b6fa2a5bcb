#include "ResetPark.h"

#include "Db.h"
#include "GravaLog.h"
#include "Mensagem.h"
#include "StationConfig.h"

namespace velmor::parking {

const QString ResetPark::kPrograma = QStringLiteral("ResetPark");
const QString ResetPark::kSqlUnidades = QStringLiteral(
    "UPDATE UNIDADES SET QT_VAGAS_OCUPADA_UNI = 0, CD_USU_ULT_ATU_UNI = 0,  TS_ULT_ATU_UNI = NOW()");
const QString ResetPark::kSqlDispositivos = QStringLiteral(
    "UPDATE DISPOSITIVOS SET IC_ULT_SENTIDO_VAGA_DSP = \"A\" WHERE CD_STATUS_DSP = \"ATIVO\"");
const QString ResetPark::kSqlLog = QStringLiteral(
    "INSERT INTO LOG_RESET_VAGA (CD_USU_CAD_LRV, TS_CADASTRO_LRV) VALUES (0,NOW())");

bool ResetPark::rodar(const QString &sql, const QString &local)
{
    SqlQuery q(m_db);
    if (q.exec(sql))
        return true;
    q.logFailure(kPrograma, local, cm_S_Alerta_verm, cm_S_Exibe_Mens);
    return false;
}

int ResetPark::executar()
{
    int falhas = 0;
    falhas += rodar(kSqlUnidades, QStringLiteral("jgy7*(")) ? 0 : 1;
    falhas += rodar(kSqlDispositivos, QStringLiteral("JUAq34")) ? 0 : 1;
    falhas += rodar(kSqlLog, QStringLiteral("oghtre")) ? 0 : 1;
    return falhas;
}

bool conectar(QSqlDatabase &db)
{
    const VelmorConfig cfg = readVelmorConfig();
    configureOdbc(db, cfg.Instancia_DB, cfg.Usuario_DB);
    if (openConnection(db))
        return true;
    const QString texto = mensagemFalhaConexao(FalhaConexao::Connect, mainConnectionString(cfg));
    ShowMessage(texto);
    if (auxGAL)
        Grava_Log(ResetPark::kPrograma, cm_S_Alerta_verm, QStringLiteral("RPcon1"), cm_G_Modo_Arq_A_F, cm_S_GravaLog,
                  cm_S_Exibe_Mens, cm_N_2min_Mens, texto, cm_N_envia_email, AppLog::habMensagens());
    return false;
}

} // namespace velmor::parking
