// EventScreen: shows one access event as a card that rises from the bottom-left corner.
//   EventScreen <close S/N> <colour> <event> <photo> <name> <unit> <place> <seconds>
#include "Velmor_F_Monitor.h"

#include <QApplication>

int main(int argc, char **argv)
{
    // Without a display there is nobody to show the event to.
    if (!velmor::popup::existeTela())
        return 0;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("EventScreen"));
    velmor::popup::aplicarEstilo(app);
    velmor::popup::Velmor_F_Monitor form(velmor::popup::ArgumentosEvento::deLinhaDeComando(app.arguments()));
    form.show();
    return app.exec();
}
