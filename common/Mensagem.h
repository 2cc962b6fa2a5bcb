#pragma once
#include <QString>
#include <QStringList>

namespace velmor {

// The one routine through which every program shows a message to the operator.
// Windowed programs get a message box; tests switch it to recording; unattended
// programs switch it to the standard error stream so that nothing waits on a box.
enum class MessageMode { Show, Record, Unattended };

void ShowMessage(const QString &text);
// A yes/no question; true for yes. Recording answers from the scripted answers (default yes).
bool AskYesNo(const QString &text);

namespace Mensagens {
void setMode(MessageMode mode);
MessageMode mode();
void startRecording();          // Record mode, with an empty record
QStringList recorded();         // messages and questions shown since startRecording()
void clear();
void setAnswers(const QList<bool> &answers); // answers to the next questions, in order
} // namespace Mensagens

} // namespace velmor
