#pragma once
#include <QString>

namespace velmor {

// The installation settings file Suporte/Instalacao.ini (section Instalacao, mode 0600):
// keys and passwords that must never be built into a program. Same values on every station.
QString installSettingsPath();
QString installSetting(const QString &key, const QString &defaultValue = QString());
bool setInstallSetting(const QString &key, const QString &value);

} // namespace velmor
