// MessageScreen: shows one alert of a program of the suite as a card that rises from the
// bottom-right corner.   MessageScreen <close after 2 min S/N> <alarm S/N> <text>
#include "OrdalMensagem.h"

#include <QApplication>

int main(int argc, char **argv)
{
    // Programs that run unattended log their alerts; without a display there is no card.
    if (!velmor::popup::existeTela())
        return 0;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("MessageScreen"));
    velmor::popup::aplicarEstilo(app);
    velmor::popup::OrdalMensagem form(app.arguments());
    form.show();
    return app.exec();
}
