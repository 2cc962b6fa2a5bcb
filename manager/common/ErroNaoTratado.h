#pragma once
#include <QApplication>
#include <QString>
#include <functional>

class QObject;

namespace velmor {

// Errors that no window handles: the program's application catches what escapes an event
// handler and hands it here with the error's class name and message. The standard handling
// shows the message in the message box; a window may take the errors over while it is open.
void tratarErroNaoTratado(const QString &classe, const QString &mensagem);

using TratadorErro = std::function<void(const QString &classe, const QString &mensagem)>;
// The window `dono` takes the errors over until it gives them back (or is destroyed).
void assumirErros(QObject *dono, TratadorErro tratador);
void devolverErros(QObject *dono);

// The management program's application: an exception escaping an event handler is handed to
// tratarErroNaoTratado instead of ending the program.
class VelmorApplication : public QApplication {
public:
    VelmorApplication(int &argc, char **argv) : QApplication(argc, argv) {}
    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace velmor
