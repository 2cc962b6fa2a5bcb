#include "Listagens.h"

#include "Paths.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>

namespace velmor {

bool listagemDe(PaginaExportacao pagina, const QStringList &rotulos, DefinicaoListagem *def)
{
    const QString u1 = rotulos.value(0), u2 = rotulos.value(1), u3 = rotulos.value(2);
    switch (pagina) {
    case PaginaExportacao::Eventos:
        *def = {QStringLiteral("Relatório de Eventos"),
                {{QStringLiteral("Nome"), QStringLiteral("NOME"), 0, 24},
                 {QStringLiteral("Apto"), QStringLiteral("CD_UNIDADE1_UNI"), 0, 6},
                 {QStringLiteral("Bloco"), QStringLiteral("CD_UNIDADE2_UNI"), 0, 6},
                 {QStringLiteral("Quadra"), QStringLiteral("CD_UNIDADE3_UNI"), 0, 6},
                 {QStringLiteral("Critica"), QStringLiteral("CRITICA"), 0, 16},
                 {QStringLiteral("Data Evento"), QStringLiteral("DATA"), 0, 15},
                 {QStringLiteral("Sentido"), QStringLiteral("SENTIDO"), 0, 6},
                 {QStringLiteral("Equipamento"), QStringLiteral("EQUIPAMENTO"), 0, 16},
                 {QStringLiteral("Dispositivo"), QStringLiteral("DISPOSITIVO"), 0, 12},
                 {QStringLiteral("Tipo"), QStringLiteral("TIPO"), 0, 4}}};
        return true;
    case PaginaExportacao::Visitantes:
        *def = {QStringLiteral("Relatório de Visitantes"),
                {{QStringLiteral("Nome do Visitante"), QStringLiteral("NOME"), 28, 22},
                 {QStringLiteral("Documento"), QStringLiteral("DOCUMENTO"), 0, 12},
                 {QStringLiteral("Entrada"), QStringLiteral("CHEGADA"), 0, 15},
                 {QStringLiteral("Saída"), QStringLiteral("SAIDA"), 0, 15},
                 {QStringLiteral("Autorizado"), QStringLiteral("AUTORIZADO"), 0, 16},
                 {QStringLiteral("Unid 1"), u1, 0, 6},
                 {QStringLiteral("Unid 2"), u2, 0, 6},
                 {QStringLiteral("Unid 3"), u3, 0, 6},
                 {QStringLiteral("Tipo visita"), QStringLiteral("TIPO VISITA"), 0, 12},
                 {QStringLiteral("Placa"), QStringLiteral("PLACA"), 0, 8}}};
        return true;
    case PaginaExportacao::Pessoas:
        *def = {QStringLiteral("Relatório de Pessoas"),
                {{QStringLiteral("Nome do Visitante"), QStringLiteral("NOME"), 28, 24},
                 {u1, u1, 0, 7},
                 {u2, u2, 0, 7},
                 {u3, u3, 0, 7},
                 {QStringLiteral("Parentesco"), QStringLiteral("PARENTESCO"), 0, 14},
                 {QStringLiteral("Data Cadastro"), QStringLiteral("CADASTRO"), 0, 15},
                 {QStringLiteral("Data Validade DE"), QStringLiteral("VALIDADE DE"), 0, 15},
                 {QStringLiteral("Data Validade Até"), QStringLiteral("VALIDADE ATE"), 0, 15}}};
        return true;
    case PaginaExportacao::Dispositivos:
        *def = {QStringLiteral("Relatório de Dispositivos"),
                {{QStringLiteral("Nome do Visitante"), QStringLiteral("NOME"), 28, 20},
                 {u1, u1, 0, 6},
                 {u2, u2, 0, 6},
                 {u3, u3, 0, 6},
                 {QStringLiteral("Tipo"), QStringLiteral("TIPO"), 0, 12},
                 {QStringLiteral("Dispositivo"), QStringLiteral("DISPOSITIVO"), 0, 12},
                 {QStringLiteral("Placa"), QStringLiteral("PLACA"), 0, 7},
                 {QStringLiteral("Fabricante"), QStringLiteral("FABRICANTE"), 0, 10},
                 {QStringLiteral("Cor"), QStringLiteral("COR"), 0, 7},
                 {QStringLiteral("Modelo"), QStringLiteral("MODELO"), 0, 10},
                 {QStringLiteral("Cadastro"), QStringLiteral("DT CADASTRO"), 16, 11},
                 {QStringLiteral("Ult. Acesso"), QStringLiteral("DT ULT ACESSO"), 16, 11},
                 {QStringLiteral("ST"), QStringLiteral("STATUS"), 1, 2}}};
        return true;
    case PaginaExportacao::ExportApp:
        break;
    }
    return false;
}

QString arquivoLogoListagem()
{
    return installPath(QStringLiteral("Imagens/Logo.bmp"));
}

int imprimirListagem(QPrinter *printer, const DefinicaoListagem &def, const ResultadoExportacao &r,
                     const QString &arquivoLogo, const QDate &hoje)
{
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setPageOrientation(QPageLayout::Landscape);
    printer->setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    QPainter p;
    if (!p.begin(printer))
        return 0;
    const QRect area = printer->pageLayout().paintRectPixels(printer->resolution());
    const int largura = area.width();

    QFont detalhe(QStringLiteral("DejaVu Sans"));
    detalhe.setPointSizeF(7.5);
    QFont titulo = detalhe;
    titulo.setPointSizeF(14);
    titulo.setBold(true);
    QFont cabecalho = detalhe;
    cabecalho.setBold(true);
    const QFontMetrics fmDetalhe(detalhe, printer);
    const int alturaLinha = fmDetalhe.height() * 12 / 10;
    const int alturaTitulo = QFontMetrics(titulo, printer).height();

    // Column positions by their shares of the width.
    QList<int> x;
    QList<int> idx;
    int soma = 0;
    for (const ColunaListagem &c : def.colunas)
        soma += c.peso;
    int acumulado = 0;
    for (const ColunaListagem &c : def.colunas) {
        x << area.left() + int(qint64(largura) * acumulado / qMax(1, soma));
        acumulado += c.peso;
        idx << r.coluna(c.campo);
    }
    x << area.right();

    QImage logo;
    if (!arquivoLogo.isEmpty() && QFileInfo::exists(arquivoLogo))
        logo.load(arquivoLogo);
    const QString data = hoje.toString(QStringLiteral("dd/MM/yyyy"));
    const int caneta = qMax(1, printer->resolution() / 150);
    p.setPen(QPen(Qt::black, caneta));

    int pagina = 0;
    int y = 0;
    const int rodape = area.bottom() - alturaLinha;   // the page footer's line
    auto linhaHorizontal = [&](int yy) { p.drawLine(area.left(), yy, area.right(), yy); };
    auto celula = [&](int i, int yy, const QString &texto) {
        p.drawText(QRect(x[i] + caneta * 2, yy, x[i + 1] - x[i] - caneta * 4, alturaLinha),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, texto);
    };
    auto cabecalhoPagina = [&]() {
        if (pagina > 0) {
            linhaHorizontal(rodape);
            printer->newPage();
        }
        ++pagina;
        y = area.top();
        int alturaLogo = 0;
        if (!logo.isNull()) {
            const QImage l = logo.scaledToHeight(alturaTitulo * 2, Qt::SmoothTransformation);
            p.drawImage(QPoint(area.left(), y), l);
            alturaLogo = l.height();
        }
        p.setFont(titulo);
        p.drawText(QRect(area.left(), y, largura, alturaTitulo), Qt::AlignHCenter | Qt::AlignVCenter, def.titulo);
        p.setFont(detalhe);
        p.drawText(QRect(area.left(), y, largura, alturaLinha), Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("Pag.: ") + QString::number(pagina));
        p.drawText(QRect(area.left(), y + alturaLinha, largura, alturaLinha), Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("Data : ") + data);
        y += qMax(qMax(alturaTitulo, 2 * alturaLinha), alturaLogo) + alturaLinha / 2;
        linhaHorizontal(y);
        p.setFont(cabecalho);
        for (int i = 0; i < def.colunas.size(); ++i)
            celula(i, y, def.colunas.at(i).titulo);
        y += alturaLinha;
        linhaHorizontal(y);
        p.setFont(detalhe);
    };

    cabecalhoPagina();
    for (const QStringList &row : r.linhas) {
        if (y + alturaLinha > rodape)
            cabecalhoPagina();
        for (int i = 0; i < def.colunas.size(); ++i) {
            QString v = idx[i] >= 0 ? row.value(idx[i]) : QString();
            if (def.colunas.at(i).corte > 0)
                v.truncate(def.colunas.at(i).corte);
            celula(i, y, v);
        }
        y += alturaLinha;
    }
    // Report footer: a line and the total, on a new page when this one is full.
    if (y + 2 * alturaLinha > rodape)
        cabecalhoPagina();
    y += alturaLinha / 2;
    linhaHorizontal(y);
    p.drawText(QRect(area.left(), y, largura, alturaLinha), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Total de Registros : ") + QString::number(r.linhas.size()));
    linhaHorizontal(rodape);
    p.end();
    return pagina;
}

} // namespace velmor
