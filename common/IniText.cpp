#include "IniText.h"

#include <QFileInfo>
#include <QSettings>
#include <QStringList>

namespace velmor::IniText {

QString read(const QString &path, const QString &section, const QString &key, const QString &defaultValue)
{
    if (!QFileInfo::exists(path))
        return defaultValue;
    QSettings ini(path, QSettings::IniFormat);
    ini.beginGroup(section);
    if (!ini.contains(key))
        return defaultValue;
    const QVariant v = ini.value(key);
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}

bool write(const QString &path, const QString &section, const QString &key, const QString &value)
{
    QSettings ini(path, QSettings::IniFormat);
    ini.beginGroup(section);
    ini.setValue(key, value);
    ini.endGroup();
    ini.sync();
    return ini.status() == QSettings::NoError;
}

} // namespace velmor::IniText
