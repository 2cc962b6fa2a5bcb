#pragma once
#include <QString>

namespace velmor {

// INI files read and written as text values (QSettings in INI format, with its Unix traps
// handled: a value holding commas is read back as the same text, not as a list).
namespace IniText {
QString read(const QString &path, const QString &section, const QString &key,
             const QString &defaultValue = QString());
bool write(const QString &path, const QString &section, const QString &key, const QString &value);
} // namespace IniText

} // namespace velmor
