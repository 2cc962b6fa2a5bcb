#pragma once

namespace velmor {
// Registers the windows the shell itself builds (upgrade, station settings, SQL console,
// parameters, RTSP cameras).
void registrarJanelasShell();
} // namespace velmor
