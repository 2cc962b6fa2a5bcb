#pragma once
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace velmor::test {

// A fresh installation folder for one test: VELMOR_HOME points at it while it lives.
class TempHome {
public:
    TempHome();
    ~TempHome();
    QString path() const { return m_dir.path(); }
    QString file(const QString &relative) const { return m_dir.filePath(relative); }
private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
};

// Writes an executable stand-in for a program of the suite: each start appends its
// arguments to recordFile, one per line, followed by a line "--".
QString writeRecorderProgram(const QString &folder, const QString &name, const QString &recordFile);
// The argument lists recorded so far (waits up to timeoutMs for `expected` starts).
QList<QStringList> recordedStarts(const QString &recordFile, int expected = 0, int timeoutMs = 5000);

QString readTextFile(const QString &path);

} // namespace velmor::test
