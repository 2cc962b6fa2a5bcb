#include "Mensagem.h"

#include <QApplication>
#include <QMessageBox>
#include <QMutex>
#include <QThread>
#include <cstdio>

namespace velmor {

namespace {
QMutex g_lock;
MessageMode g_mode = MessageMode::Show;
QStringList g_recorded;
QList<bool> g_answers;

bool canShowBox()
{
    return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr
        && QThread::currentThread() == QCoreApplication::instance()->thread();
}
} // namespace

void ShowMessage(const QString &text)
{
    MessageMode mode;
    {
        QMutexLocker l(&g_lock);
        mode = g_mode;
        if (mode == MessageMode::Record) {
            g_recorded << text;
            return;
        }
    }
    if (mode == MessageMode::Show && canShowBox()) {
        QMessageBox::information(QApplication::activeWindow(), QCoreApplication::applicationName(), text);
        return;
    }
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
}

bool AskYesNo(const QString &text)
{
    MessageMode mode;
    {
        QMutexLocker l(&g_lock);
        mode = g_mode;
        if (mode == MessageMode::Record) {
            g_recorded << text;
            return g_answers.isEmpty() ? true : g_answers.takeFirst();
        }
    }
    if (mode == MessageMode::Show && canShowBox())
        return QMessageBox::question(QApplication::activeWindow(), QCoreApplication::applicationName(), text,
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    return false;
}

namespace Mensagens {
void setMode(MessageMode mode) { QMutexLocker l(&g_lock); g_mode = mode; }
MessageMode mode() { QMutexLocker l(&g_lock); return g_mode; }
void startRecording() { QMutexLocker l(&g_lock); g_mode = MessageMode::Record; g_recorded.clear(); g_answers.clear(); }
QStringList recorded() { QMutexLocker l(&g_lock); return g_recorded; }
void clear() { QMutexLocker l(&g_lock); g_recorded.clear(); }
void setAnswers(const QList<bool> &answers) { QMutexLocker l(&g_lock); g_answers = answers; }
} // namespace Mensagens

} // namespace velmor
