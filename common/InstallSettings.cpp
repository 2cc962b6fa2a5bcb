#include "InstallSettings.h"
#include "IniText.h"
#include "Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace velmor {

static const QString kSection = QStringLiteral("Instalacao");

QString installSettingsPath()
{
    return installPath(QStringLiteral("Suporte/Instalacao.ini"));
}

QString installSetting(const QString &key, const QString &defaultValue)
{
    return IniText::read(installSettingsPath(), kSection, key, defaultValue);
}

bool setInstallSetting(const QString &key, const QString &value)
{
    const QString path = installSettingsPath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    if (!IniText::write(path, kSection, key, value))
        return false;
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace velmor
