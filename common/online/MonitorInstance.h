#pragma once
#include <QString>

namespace velmor::online {

// The device monitor's single-instance lock (the named mutex "Controlador_Velmor_Multi_Marcas"):
// a lock file in the runtime folder ($XDG_RUNTIME_DIR) that holds the running monitor's PID.
// The management program's on-line panel reads the PID from it to restart that very process.
QString monitorLockPath();

// PID of the running monitor as its lock file names it, when that process is alive and is
// the monitor program; 0 otherwise.
qint64 monitorPid();

// KillVelmorMonitor's first half: ends the process named by the lock file (checked to be
// the monitor program). False, with the reason, when there is nothing to end or it fails.
bool killMonitor(QString *erro = nullptr);

} // namespace velmor::online
