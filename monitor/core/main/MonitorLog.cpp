#include "MonitorLog.h"

#include "GravaLog.h"

namespace velmor::monitor {

void logMonitor(const QString &programa, const QString &site, const QString &mensagem, bool popup,
                bool red, bool toFile)
{
    if (!auxGAL.load())
        return;
    Grava_Log(programa, red ? cm_S_Alerta_verm : cm_N_Alerta_verm, site, cm_G_Modo_Arq_A_F,
              toFile ? cm_S_GravaLog : cm_N_GravaLog, popup ? cm_S_Exibe_Mens : cm_N_Exibe_Mens,
              cm_N_2min_Mens, mensagem, cm_N_envia_email, AppLog::habMensagens());
}

} // namespace velmor::monitor
