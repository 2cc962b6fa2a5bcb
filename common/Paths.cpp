#include "Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace velmor {

QString velmorHome()
{
    QString home = qEnvironmentVariable("VELMOR_HOME");
    if (home.isEmpty())
        home = QStringLiteral("/opt/sorvend_velmor");
    while (home.size() > 1 && home.endsWith(QLatin1Char('/')))
        home.chop(1);
    return home;
}

QString installPath(const QString &relative)
{
    if (relative.isEmpty())
        return velmorHome();
    return velmorHome() + QLatin1Char('/') + relative;
}

static QString &programDirOverride()
{
    static QString dir;
    return dir;
}

void setProgramDirOverride(const QString &dir)
{
    programDirOverride() = dir;
}

QString programDir()
{
    if (!programDirOverride().isEmpty())
        return programDirOverride();
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

QString programPath(const QString &name)
{
    const QString installed = installPath(name);
    if (QFileInfo(installed).isExecutable())
        return installed;
    const QString beside = programDir() + QLatin1Char('/') + name;
    if (QFileInfo(beside).isExecutable())
        return beside;
    return installed;
}

QString dbFolder(const QString &stored)
{
    QString s = stored.trimmed();
    if (s.isEmpty())
        return s;
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:[\\\\/]"));
    if (drive.match(s).hasMatch()) {
        s = s.mid(3);
        s.replace(QLatin1Char('\\'), QLatin1Char('/'));
        static const QRegularExpression root(QStringLiteral("^sorvend_velmor(/|$)"),
                                             QRegularExpression::CaseInsensitiveOption);
        s.remove(root);
        s = s.isEmpty() ? velmorHome() : installPath(s);
    } else {
        s.replace(QLatin1Char('\\'), QLatin1Char('/'));
    }
    if (!s.endsWith(QLatin1Char('/')))
        s += QLatin1Char('/');
    return s;
}

} // namespace velmor
