#pragma once
#include "ResultadoExportacao.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class QPagedPaintDevice;
class QPrinter;

namespace velmor {

// A column of a printed listing: its caption, the result column it prints and how many
// characters of it (0: all).
struct ColunaListagem {
    QString titulo;
    QString campo;
    int corte = 0;
    int peso = 10;   // share of the line's width
};

struct DefinicaoListagem {
    QString titulo;
    QList<ColunaListagem> colunas;
};

// The listing of a page (events, visitors, people, credentials); rotulos are the three unit
// column names of the result (the unit captions reduced to their letters). None for "Export APP".
bool listagemDe(PaginaExportacao pagina, const QStringList &rotulos, DefinicaoListagem *def);

// Prints the listing of a result, A4 landscape: page header (title, "Pag.:", "Data :", the logo
// when the file exists, the captions between two lines), one detail line per row, a line at the
// foot of every page, and after the last row a line and "Total de Registros :". Returns the
// number of pages.
int imprimirListagem(QPrinter *printer, const DefinicaoListagem &def, const ResultadoExportacao &r,
                     const QString &arquivoLogo, const QDate &hoje);

// The logo printed in the page header: Imagens/Logo.bmp of the installation.
QString arquivoLogoListagem();

} // namespace velmor
