#pragma once
#include <QString>

namespace velmor {

// The installation folder: programs, VelmorConfig.ini of the loaders that read it there,
// and the subfolders Temp, LOG/Aplicacao, Imagens and Suporte. VELMOR_HOME names it.
QString velmorHome();
QString installPath(const QString &relative);

// Folder of the running program ("beside the program"). Tests may point it elsewhere.
QString programDir();
void setProgramDirOverride(const QString &dir);

// Where a program of the suite is found: the installation folder first, then beside
// the running program (a build tree).
QString programPath(const QString &name);

// A folder read from the database: a stored Windows form (C:\SORVEND_VELMOR\Imagens\)
// becomes the same folder under the installation folder; the result ends in "/".
QString dbFolder(const QString &stored);

} // namespace velmor
