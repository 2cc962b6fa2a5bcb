/*
 * Points VELMOR_HOME at a temporary folder for the length of a test, plants shell scripts that log
 * how they were started, and reads that log back. Script and reader share one format, so a change
 * to either needs the other: one argument per line, then "--" to close a start. A test plants the
 * script, runs the program, then polls the record.
 */
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

namespace velmor::test {

TempHome::TempHome()
    : m_previous(qgetenv("VELMOR_HOME"))
{
    qputenv("VELMOR_HOME", m_dir.path().toUtf8());
}

TempHome::~TempHome()
{
    qputenv("VELMOR_HOME", m_previous);
}

QString writeRecorderProgram(const QString &folder, const QString &name, const QString &recordFile)
{
    const QString path = folder + QLatin1Char('/') + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    QByteArray script = "#!/bin/sh\n{ for a in \"$@\"; do printf '%s\\n' \"$a\"; done; echo --; } >> '";
    script += recordFile.toUtf8();
    script += "'\n";
    f.write(script);
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

QList<QStringList> recordedStarts(const QString &recordFile, int expected, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    QList<QStringList> starts;
    for (;;) {
        // The whole record is parsed afresh each round, so a start whose closing "--" is not
        // written yet is simply counted in a later round.
        starts.clear();
        QStringList current;
        const QString all = readTextFile(recordFile);
        const QStringList lines = all.split(QLatin1Char('\n'));
        for (const QString &line : lines) {
            if (line == QLatin1String("--")) {
                starts << current;
                current.clear();
            } else if (!line.isEmpty() || !current.isEmpty()) {
                current << line;
            }
        }
        if (starts.size() >= expected || deadline.hasExpired())
            return starts;
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
}

QString readTextFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

} // namespace velmor::test
