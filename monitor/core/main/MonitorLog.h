#pragma once
#include <QString>

namespace velmor::monitor {

// One line of the application log on behalf of a window of the monitor (program name as
// the window logs: "Monitor", "Carga_Total", ...). Written only while the log is open.
// popup asks for the alert pop-up (allowed by the station's HabMensagens), red for the red
// alert, toFile writes the line into the month's file.
void logMonitor(const QString &programa, const QString &site, const QString &mensagem,
                bool popup = false, bool red = false, bool toFile = true);

} // namespace velmor::monitor
