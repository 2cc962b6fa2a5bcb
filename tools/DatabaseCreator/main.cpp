/*
 * Starts the Qt application, shows the creator window with its default options and runs the event
 * loop.
 */
#include "FormCriadorBanco.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("DatabaseCreator"));
    QApplication::setStyle(QStringLiteral("Fusion"));
    velmor::dbcreator::FormCriadorBanco form;
    form.show();
    return app.exec();
}
