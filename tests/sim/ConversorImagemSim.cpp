// A stand-in ImageConverter: writes its arguments, one a line, to "<program>.args" beside
// itself and copies the source file to <folder><id>.jpg, as the converter's result.
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QFile registro(QFileInfo(app.applicationFilePath()).absoluteFilePath() + QStringLiteral(".args"));
    if (registro.open(QIODevice::WriteOnly | QIODevice::Truncate))
        registro.write(args.join(QLatin1Char('\n')).toUtf8());
    registro.close();
    if (args.size() != 3 || args.at(0).isEmpty())
        return 1;
    const QString destino = args.at(1) + args.at(2) + QStringLiteral(".jpg");
    QFile::remove(destino);
    return QFile::copy(args.at(0), destino) ? 0 : 1;
}
