// GeraPlanilha --file <data.json>: writes <data>.xlsx beside the data file; exit 0 on success.
#include "Planilha.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <sys/stat.h>

int main(int argc, char **argv)
{
    // Whatever this program writes is readable by its owner only (the rows may hold personal data).
    umask(077);
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int i = int(args.indexOf(QStringLiteral("--file")));
    if (i < 0 || i + 1 >= args.size()) {
        std::fprintf(stderr, "usage: GeraPlanilha --file <data.json>\n");
        return velmor::planilha::Uso;
    }
    QString erro;
    const auto saida = velmor::planilha::gerarPlanilha(args.at(i + 1), &erro);
    if (saida != velmor::planilha::Ok)
        std::fprintf(stderr, "GeraPlanilha: %s\n", erro.toUtf8().constData());
    return saida;
}
