#pragma once
#include <QString>
#include <QtGlobal>

#include <memory>

namespace velmor {

// The text that marks a task the window made for itself (no message behind it).
inline const QString cm_Tarefa_Interna = QStringLiteral("<NULL>");

// One task of a window's request queue. The queue only carries the fields; what they mean
// belongs to the window (fIdx is the task number it dispatches on).
struct THttpDados {
    QString fParametro;      // the message that caused the task, or "<NULL>" for an internal task
    qint32 fIdx = 0;         // task number
    QString fUrl;            // URL of an HTTP request, or a placeholder such as "NULL"
    QString fRequest;        // request body or a second text, or "NULL"
    quint32 fTimeoutSeg = 0; // time-out of the work in seconds
    bool fAddSession = false;
    qint32 fPosicao = 0;     // as a rule the index of the equipment in the window's list
    QString fClient;         // station or client that asked for the work

    bool interna() const { return fParametro == cm_Tarefa_Interna; }
};

using THttpDadosPtr = std::shared_ptr<THttpDados>;

} // namespace velmor
